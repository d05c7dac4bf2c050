#include "ingest/ImportHistory.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/paths/AppPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

const QString kFileName = QStringLiteral("importadas.json");

// Serialises every read-modify-write of the file in this process.
std::mutex &writeMutex()
{
    static std::mutex mutex;
    return mutex;
}

QSet<QString> readKeys(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    const QJsonArray array = document.array();
    QSet<QString> keys;
    keys.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return {};
        keys.insert(value.toString());
    }
    return keys;
}

void writeKeys(const QString &path, const QSet<QString> &keys)
{
    // Sorted, so that the same keys always give the same file.
    QStringList sorted(keys.cbegin(), keys.cend());
    std::sort(sorted.begin(), sorted.end());
    AtomicFile::write(
        path, QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact));
}

enum class Change {
    add,
    remove,
};

void change(const QStringList &keys, Change how)
{
    if (keys.isEmpty())
        return;
    std::lock_guard lock(writeMutex());
    const QString path = ImportHistory::location();
    QSet<QString> current = readKeys(path);
    for (const QString &key : keys) {
        if (how == Change::add)
            current.insert(key);
        else
            current.remove(key);
    }
    writeKeys(path, current);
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

QSet<QString> ImportHistory::load()
{
    return readKeys(location());
}

void ImportHistory::add(const QStringList &keys)
{
    change(keys, Change::add);
}

void ImportHistory::remove(const QStringList &keys)
{
    change(keys, Change::remove);
}

bool ImportHistory::clear()
{
    std::lock_guard lock(writeMutex());
    const QString path = location();
    if (::unlink(FileNames::encode(path).constData()) == 0)
        return true;
    const int error = errno;
    // Nothing by that name: there is no history to forget.
    if (error == ENOENT || error == ENOTDIR)
        return true;
    ArchivosLog::error(QStringLiteral("No se pudo borrar el historial de importaciones: ")
            + systemErrorText(error),
        path);
    return false;
}
