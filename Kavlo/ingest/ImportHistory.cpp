/*
 * Keeps a set of strings in one JSON file and edits it by reading, changing and rewriting the
 * whole. add and remove both go through change, which holds the process lock from the read to the
 * write and gives up before writing if the old contents could not be read or kept aside. readFile
 * tells apart three cases that the edit depends on: nothing there, contents that do not parse, and
 * a file that cannot be read. read and load take no lock and drop the reason for a failed read.
 */
#include "ingest/ImportHistory.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kFileName = QStringLiteral("importadas.json");

// Serialises every read-modify-write of the file in this process.
std::mutex &writeMutex()
{
    // Made on first use, which the language guarantees to happen once even when several threads
    // arrive together.
    static std::mutex mutex;
    return mutex;
}

// The file as read: missing, unreadable, or its contents.
struct Read
{
    ImportHistory::Contents contents;
    // Why the file could not be read; empty when it was, or is missing.
    QString error;
};

// Reads the whole file; errno tells when it fails.
bool readAll(int fd, QByteArray &bytes)
{
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            // A signal interrupted the read before any byte came, so nothing is lost by asking
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        bytes.append(buffer, count);
    }
}

Read readFile(const QString &path)
{
    Read read;
    // Never waits on a pipe put in the file's place.
    const int fd = ::open(FileNames::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            read.error = systemErrorText(errno);
        return read;
    }
    // Closes the descriptor on every return below; the error texts are taken from errno before
    // this runs.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        read.error = systemErrorText(errno);
        return read;
    }
    // The check is made on the open descriptor, so it concerns the very file that is read next. A
    // folder or a pipe counts as unreadable, not as damaged, and so is never replaced.
    if (!S_ISREG(status.st_mode)) {
        read.error = systemErrorText(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
        return read;
    }
    QByteArray bytes;
    if (!readAll(fd, bytes)) {
        read.error = systemErrorText(errno);
        return read;
    }
    // An empty file holds no key to lose.
    if (bytes.isEmpty())
        return read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Damaged until proven otherwise: each early return below leaves the mark set and the keys
    // empty. One element that is not a string, as in ["a",1], condemns the whole file.
    read.contents.damaged = true;
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return read;
    const QJsonArray array = document.array();
    QSet<QString> keys;
    keys.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return read;
        keys.insert(value.toString());
    }
    read.contents.keys = keys;
    read.contents.damaged = false;
    return read;
}

void writeKeys(const QString &path, const QSet<QString> &keys)
{
    // Sorted, so that the same keys always give the same file.
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    AtomicFile::write(
        path, QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact));
}

enum class Edit {
    add,
    remove,
};

ImportHistory::Change change(const QStringList &keys, Edit how)
{
    ImportHistory::Change result;
    if (keys.isEmpty())
        return result;
    // Held until the write is done. Were it released after the read, two threads could start from
    // the same keys and the later write would drop the earlier one's.
    std::lock_guard lock(writeMutex());
    const QString path = ImportHistory::location();
    const Read read = readFile(path);
    // The keys on disk are unknown here, and writing would replace them with only the ones given.
    if (!read.error.isEmpty()) {
        result.error = QStringLiteral("no se pudo leer el historial de importaciones (")
            + read.error + QStringLiteral("), así que no se reemplaza");
        ArchivosLog::error(result.error, path);
        return result;
    }
    // The copy aside must succeed before anything is written, because the keys start from an empty
    // set from here on: adding "a" to a damaged file leaves just "a" in the new one.
    if (read.contents.damaged) {
        const DamagedFile::Result aside = DamagedFile::keepAside(path);
        if (!aside) {
            result.error = QStringLiteral("el historial de importaciones está dañado y no se pudo "
                                          "guardar aparte: ")
                + aside.error;
            ArchivosLog::error(result.error, path);
            return result;
        }
        result.keptAside = aside.path;
        ArchivosLog::error(
            QStringLiteral(
                "Historial de importaciones dañado: se guarda aparte y se empieza de cero"),
            path);
    }
    // Being a set, it absorbs keys added twice, and removing an absent key changes nothing. The
    // file is written in either case; a removal from a missing file writes an empty array.
    QSet<QString> current = read.contents.keys;
    for (const QString &key : keys) {
        if (how == Edit::add)
            current.insert(key);
        else
            current.remove(key);
    }
    writeKeys(path, current);
    return result;
}

} // namespace

QString ImportHistory::location()
{
    const bool hasDataFolder
        = !QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).isEmpty();
    const QString folder = hasDataFolder ? AppPaths::appSupportDir() : AppPaths::privateTempDir();
    AppPaths::ensureDir(folder);
    return folder + QLatin1Char('/') + kFileName;
}

ImportHistory::Contents ImportHistory::read()
{
    return readFile(location()).contents;
}

QSet<QString> ImportHistory::load()
{
    return read().keys;
}

ImportHistory::Change ImportHistory::add(const QStringList &keys)
{
    return change(keys, Edit::add);
}

ImportHistory::Change ImportHistory::remove(const QStringList &keys)
{
    return change(keys, Edit::remove);
}

bool ImportHistory::clear()
{
    // The same lock as in change, so that a deletion cannot fall between another thread's read and
    // its write, which would bring the old keys back.
    std::lock_guard lock(writeMutex());
    const QString path = location();
    if (::unlink(FileNames::encode(path).constData()) == 0)
        return true;
    // Saved at once, since later calls may overwrite errno.
    const int error = errno;
    // Nothing by that name: there is no history to forget.
    if (error == ENOENT || error == ENOTDIR)
        return true;
    ArchivosLog::error(QStringLiteral("No se pudo borrar el historial de importaciones: ")
            + systemErrorText(error),
        path);
    return false;
}
