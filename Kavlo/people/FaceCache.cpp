/*
 * Serves face results from a hash that is filled from a JSON file once, at construction, and
 * written back whole by save. A store only marks the hash dirty; save copies it under m_mutex,
 * then encodes and writes the copy with just m_fileMutex held, so lookups go on meanwhile. Code
 * that needs both mutexes takes m_fileMutex first, as save and clear do: the opposite order could
 * deadlock with them.
 */
#include "people/FaceCache.h"

#include "platform/files/AtomicFile.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFileName = QStringLiteral("caras-v1.json");

QHash<QString, QList<FaceRecord>> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    QHash<QString, QList<FaceRecord>> values;
    values.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // A value that is no list, or a face that does not parse, rejects the whole file: keeping
        // the faces that did parse would pass a partial list off as a complete result.
        if (!it.value().isArray())
            return {};
        QList<FaceRecord> records;
        for (const QJsonValue &face : it.value().toArray()) {
            const std::optional<FaceRecord> record
                = face.isObject() ? FaceRecord::fromJson(face.toObject()) : std::nullopt;
            if (!record)
                return {};
            records.append(*record);
        }
        values.insert(it.key(), records);
    }
    return values;
}

} // namespace

FaceCache &FaceCache::shared()
{
    // A local static is initialised once even if several workers arrive together; the others wait
    // while the first reads the file.
    static FaceCache cache(standardFilePath());
    return cache;
}

FaceCache::FaceCache(const QString &filePath)
    : m_filePath(filePath)
    , m_values(readFile(filePath))
{ }

QString FaceCache::standardFilePath()
{
    QString folder = AppPaths::ensureDir(AppPaths::cachesDir());
    if (folder.isEmpty())
        folder = AppPaths::privateTempDir();
    return QDir(folder).filePath(kFileName);
}

std::optional<QList<FaceRecord>> FaceCache::lookup(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

void FaceCache::store(const QString &key, const QList<FaceRecord> &records)
{
    std::lock_guard lock(m_mutex);
    m_values.insert(key, records);
    m_dirty = true;
}

void FaceCache::save()
{
    QHash<QString, QList<FaceRecord>> copy;
    std::lock_guard fileLock(m_fileMutex);
    {
        std::lock_guard lock(m_mutex);
        if (!m_dirty)
            return;
        if (m_values.size() > maxEntries)
            m_values.clear();
        // Reset in the same locked step as the copy, so a store that comes in during the write
        // sets it again and the next save picks it up.
        m_dirty = false;
        copy = m_values;
    }
    // Written member by member: filling one QJsonObject costs time in the square of its size.
    QByteArray text = "{";
    for (auto it = copy.constBegin(); it != copy.constEnd(); ++it) {
        // Only the opening brace is there before the first member, so a size of 1 means no comma.
        if (text.size() > 1)
            text += ',';
        // QJsonDocument takes an array or an object, so the key is escaped inside a one-element
        // array and the brackets are cut off: ["ab"] is 6 bytes, and the 4 from index 1 are "ab"
        // with its quotes.
        const QByteArray name
            = QJsonDocument(QJsonArray { it.key() }).toJson(QJsonDocument::Compact);
        text += name.mid(1, name.size() - 2);
        text += ':';
        QJsonArray faces;
        for (const FaceRecord &record : it.value())
            faces.append(record.toJson());
        text += QJsonDocument(faces).toJson(QJsonDocument::Compact);
    }
    text += '}';
    AtomicFile::write(m_filePath, text);
}

void FaceCache::clear()
{
    std::lock_guard fileLock(m_fileMutex);
    {
        std::lock_guard lock(m_mutex);
        m_values.clear();
        m_dirty = false;
    }
    QFile::remove(m_filePath);
}

qsizetype FaceCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_values.size();
}
