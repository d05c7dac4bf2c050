/*
 * Looks up thumbnails in the shared cache and asks the session bus for those not there yet. Both
 * sides depend on uri(): its hash names the cache file, its text must equal the one stored in the
 * image, and it is what the thumbnailer is sent. request() notes the path in m_asked, and
 * onReady() announces only noted paths. ready() carries no image, so the receiver fetches it with
 * cached().
 */
#include "platform/workspace/FileThumbnails.h"

#include "platform/files/FileNames.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
const QString kPath = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");
const QString kInterface = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/thumbnails");
}

} // namespace

FileThumbnails::FileThumbnails(QObject *parent)
    : QObject(parent)
{
    // The connection is made by signature, so onReady() must keep taking a uint and a string list.
    QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Ready"),
        this, SLOT(onReady(uint, QStringList)));
}

QString FileThumbnails::flavor(int pixels)
{
    // The bounds are inclusive: 128 gives "normal", 129 gives "large", and anything above 512
    // gives "xx-large".
    if (pixels <= 128)
        return QStringLiteral("normal");
    if (pixels <= 256)
        return QStringLiteral("large");
    if (pixels <= 512)
        return QStringLiteral("x-large");
    return QStringLiteral("xx-large");
}

QString FileThumbnails::uri(const QString &path)
{
    // The path is made absolute first, because the cache is keyed by the full URI.
    return QString::fromUtf8(FileNames::toUrl(QFileInfo(path).absoluteFilePath()).toEncoded());
}

QString FileThumbnails::cacheName(const QString &path)
{
    return QString::fromLatin1(
               QCryptographicHash::hash(uri(path).toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

QImage FileThumbnails::cached(const QString &path, int pixels)
{
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    const QString wanted = uri(path);
    // Whole seconds, as text, because that is how the cache records the time.
    const QString mtime = QString::number(file.lastModified().toSecsSinceEpoch());
    // The wanted size first, then the larger ones, then the smaller ones.
    static const QStringList flavors = { QStringLiteral("normal"), QStringLiteral("large"),
        QStringLiteral("x-large"), QStringLiteral("xx-large") };
    const qsizetype wantedAt = flavors.indexOf(flavor(pixels));
    // For 200 pixels the order is large, x-large, xx-large, normal.
    QStringList order = flavors.mid(wantedAt);
    for (qsizetype i = wantedAt - 1; i >= 0; --i)
        order.append(flavors.at(i));
    for (const QString &folder : order) {
        QImage image(cacheRoot() + QLatin1Char('/') + folder + QLatin1Char('/') + cacheName(path));
        if (image.isNull())
            continue;
        // A stale image does not end the search; another size may have been renewed since.
        if (image.text(QStringLiteral("Thumb::URI")) == wanted
            && image.text(QStringLiteral("Thumb::MTime")) == mtime)
            return image;
    }
    return {};
}

void FileThumbnails::request(const QString &path, const QString &mimeType, int pixels)
{
    if (m_asked.contains(path))
        return;
    // The path alone is the key, so asking again for another size sends nothing.
    m_asked.insert(path);
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Queue"));
    call << QStringList { uri(path) } << QStringList { mimeType } << flavor(pixels)
         << QStringLiteral("default") << uint(0);
    // The answer is only the request's number; the thumbnail is announced by Ready.
    QDBusConnection::sessionBus().asyncCall(call);
}

void FileThumbnails::onReady(uint, const QStringList &uris)
{
    for (const QString &done : uris) {
        // URIs are built from absolute paths, so the path given to request() must be absolute to
        // be matched here.
        const QString path = FileNames::fromUrl(QUrl(done));
        if (m_asked.contains(path))
            emit ready(path);
    }
}
