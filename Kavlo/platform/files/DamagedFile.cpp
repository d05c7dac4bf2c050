/*
 * Copies a regular file byte for byte to a time-stamped sibling, never over an existing file.
 * keepAside() checks and reads the source through one descriptor, tries the names asideName()
 * gives until one can be created, and has copyContent() fill and sync it. Failures come back as a
 * Result holding the system's text for an errno value. isAsideName() goes by the pattern of the
 * name alone and must follow any change to asideName().
 */
#include "platform/files/DamagedFile.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DamagedFile::Result failure(int error)
{
    DamagedFile::Result result;
    result.error = systemErrorText(error);
    return result;
}

// Copies what is left of `from` into `to`; errno tells when it fails.
bool copyContent(int from, int to)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        const ssize_t count = ::read(from, buffer.data(), size_t(buffer.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // End of file: the copy counts as made only if its bytes also reach the disk.
        if (count == 0)
            return ::fsync(to) == 0;
        if (!AtomicFile::writeAll(to, buffer.constData(), count))
            return false;
    }
}

} // namespace

QString DamagedFile::asideName(const QString &path, const QDateTime &when, int attempt)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The last dot may belong to a folder: "/a.b/photo" has its dot at 2 and its slash at 4, so
    // there is no extension and the suffix goes at the end.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A leading dot (".kavlo") hides the file; it does not start an extension.
    const bool hasExtension = dot > slash + 1;
    const QString stem = hasExtension ? path.left(dot) : path;
    const QString extension = hasExtension ? path.mid(dot) : QString();
    QString name
        = stem + QStringLiteral("-ilegible-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 1)
        name += QLatin1Char('-') + QString::number(attempt);
    return name + extension;
}

bool DamagedFile::isAsideName(const QString &fileName)
{
    static const QRegularExpression aside(
        QStringLiteral("-ilegible-\\d{8}-\\d{6}(-\\d+)?(\\.[^./]*)?$"));
    return aside.match(fileName).hasMatch();
}

DamagedFile::Result DamagedFile::keepAside(const QString &path)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the S_ISREG check below
    // then refuses it. O_NOFOLLOW makes a link fail here.
    const int source = ::open(
        FileNames::encode(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return failure(errno);
    const auto closeSource = qScopeGuard([source] { ::close(source); });
    struct stat status
    {
    };
    if (::fstat(source, &status) != 0)
        return failure(errno);
    if (!S_ISREG(status.st_mode))
        return failure(EINVAL);

    // Read once, so that the attempts differ only in their number.
    const QDateTime now = QDateTime::currentDateTime();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString aside = asideName(path, now, attempt);
        const QByteArray asideBytes = FileNames::encode(aside);
        // Never over an earlier copy.
        const int copy = ::open(asideBytes.constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0666);
        if (copy < 0) {
            if (errno == EEXIST)
                continue;
            return failure(errno);
        }
        const bool copied = copyContent(source, copy);
        // Saved at once, since close() and unlink() may overwrite errno.
        const int error = errno;
        // close() can report a late write error, so it counts too; an incomplete copy is removed.
        if (::close(copy) != 0 || !copied) {
            ::unlink(asideBytes.constData());
            return failure(copied ? errno : error);
        }
        Result result;
        result.ok = true;
        result.path = aside;
        return result;
    }
    return failure(EEXIST);
}
