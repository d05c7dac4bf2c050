/*
 * Fetches the map tiles wanted at the moment and keeps the decoded images in memory, with a disk
 * cache under the network. setWanted cancels requests no longer wanted and starts the missing
 * ones; onFinished stores and announces a tile, falls back to the disk cache, or notes the
 * failure. The pending map ties each key to its current reply and decides whether a finished reply
 * still counts. With an empty URL template nothing is requested.
 */
#include "platform/maps/TileLoader.h"

#include "platform/maps/TileDiskCache.h"
#include "platform/paths/AppPaths.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

TileLoader::TileLoader(const QString &cacheDirectory, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    const QString directory = cacheDirectory.isEmpty()
        ? AppPaths::ensureDir(AppPaths::cachesDir() + QStringLiteral("/tiles"))
        : cacheDirectory;
    m_network->setCache(
        new TileDiskCache(directory, TileDiskCache::kDefaultMaximumBytes, m_network));
}

TileLoader::~TileLoader()
{
    for (const auto &reply : std::as_const(m_pending)) {
        if (reply)
            reply->abort();
    }
}

QString TileLoader::userAgent()
{
    return QStringLiteral("Kavlo/" KAVLO_VERSION);
}

QUrl TileLoader::tileUrl(const QString &urlTemplate, const TileKey &key)
{
    QString text = urlTemplate;
    text.replace(QLatin1String("{z}"), QString::number(key.z))
        .replace(QLatin1String("{x}"), QString::number(key.x))
        .replace(QLatin1String("{y}"), QString::number(key.y));
    return QUrl(text);
}

void TileLoader::setUrlTemplate(const QString &urlTemplate)
{
    if (urlTemplate == m_template)
        return;
    // Tile keys do not name their source, so old requests are cancelled and images and failures
    // dropped; otherwise tiles of the old template would show under the new one.
    setWanted({});
    m_template = urlTemplate;
    m_memory.clear();
    m_failedAt.clear();
    setUnreachable(false);
}

void TileLoader::setUnreachable(bool unreachable)
{
    if (std::exchange(m_unreachable, unreachable) != unreachable)
        Q_EMIT reachabilityChanged();
}

void TileLoader::setWanted(const QList<TileKey> &keys)
{
    const QSet<TileKey> wanted(keys.begin(), keys.end());
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // The entry goes before the abort because abort emits finished at once: onFinished must
        // find no entry, or it would treat the cancelled tile as failed and change the map during
        // this loop. The copied pointer outlives the erased entry.
        const QPointer<QNetworkReply> reply = it.value();
        it = m_pending.erase(it);
        if (reply)
            reply->abort();
    }
    if (m_template.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const TileKey &key : keys) {
        if (m_memory.contains(key) || m_pending.contains(key))
            continue;
        const auto failed = m_failedAt.constFind(key);
        // A failed tile is asked for again only by a setWanted call at least kRetrySeconds after
        // the failure.
        if (failed != m_failedAt.cend() && failed->secsTo(now) < kRetrySeconds)
            continue;
        request(key, false);
    }
}

// Null when the tile is not in memory. The cache owns the image and may delete it on a later
// insert, so callers must not keep the pointer.
const QImage *TileLoader::tile(const TileKey &key) const
{
    return m_memory.object(key);
}

void TileLoader::request(const TileKey &key, bool cacheOnly)
{
    QNetworkRequest request(tileUrl(m_template, key));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // PreferCache goes to the network when the disk has no usable copy; AlwaysCache never does,
    // and accepts a stale one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
        cacheOnly ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    request.setTransferTimeout(20000);
    QNetworkReply *reply = m_network->get(request);
    m_pending.insert(key, reply);
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, key, cacheOnly] { onFinished(reply, key, cacheOnly); });
}

void TileLoader::onFinished(QNetworkReply *reply, const TileKey &key, bool cacheOnly)
{
    reply->deleteLater();
    const auto pending = m_pending.constFind(key);
    if (pending == m_pending.cend() || pending->data() != reply)
        return; // aborted, or asked again since
    // Removed before the fallback below, which enters a new reply under the same key.
    m_pending.remove(key);
    if (!cacheOnly) {
        // Errors below 200 are the connection's and the proxy's: the server was not reached.
        // An HTTP status, or a tile fetched anew, means it was.
        const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        // A cached reply can carry an HTTP status too, so it does not prove the server is
        // reachable. A 404 from the network does, though the tile failed.
        const bool fromCache
            = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
        if (reply->error() != QNetworkReply::NoError && !answered && reply->error() < 200)
            setUnreachable(true);
        else if (answered && !fromCache)
            setUnreachable(false);
    }
    if (reply->error() == QNetworkReply::NoError) {
        QImage image;
        // Data that does not decode goes straight to the failure note, with no disk attempt.
        if (image.loadFromData(reply->readAll())) {
            m_failedAt.remove(key);
            m_memory.insert(key, new QImage(std::move(image)));
            Q_EMIT tileArrived(key);
            return;
        }
    }
    // No answer from the server: what the disk cache holds, stale or not, is better than nothing.
    if (!cacheOnly && reply->error() != QNetworkReply::NoError) {
        // The second request has cacheOnly set, so its failure cannot start a third and leaves the
        // reachability as it is.
        request(key, true);
        return;
    }
    m_failedAt.insert(key, QDateTime::currentDateTimeUtc());
}
