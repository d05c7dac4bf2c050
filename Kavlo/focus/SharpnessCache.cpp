/*
 * Loads a JSON object of measures into a hash once, at construction, then answers lookups and
 * stores from memory until save() writes the whole hash back. A store only marks the hash dirty,
 * so results reach the disk only if save() is called afterwards. save() and clear() take the file
 * mutex before the value mutex; taking them in the opposite order anywhere could deadlock.
 */
#include "focus/SharpnessCache.h"

#include "imaging/DiskImageCache.h"
#include "platform/files/AtomicFile.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFileName = QStringLiteral("nitidez-v10.json");
const QStringList kSupersededNames = { QStringLiteral("nitidez.json"),
    QStringLiteral("nitidez-caras.json"), QStringLiteral("nitidez-v3.json"),
    QStringLiteral("nitidez-v4.json"), QStringLiteral("nitidez-v5.json"),
    QStringLiteral("nitidez-v6.json"), QStringLiteral("nitidez-v7.json"),
    QStringLiteral("nitidez-v8.json"), QStringLiteral("nitidez-v9.json") };
constexpr int kKeyDigits = 24;

// One entry that is not an object, or that SharpResult::fromJson rejects, discards the whole file,
// so a partly readable cache is never mixed in.
QHash<QString, SharpResult> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    QHash<QString, SharpResult> values;
    values.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            return {};
        const std::optional<SharpResult> result = SharpResult::fromJson(it.value().toObject());
        if (!result)
            return {};
        values.insert(it.key(), *result);
    }
    return values;
}

} // namespace

SharpnessCache &SharpnessCache::shared()
{
    static SharpnessCache cache(standardFilePath());
    return cache;
}

SharpnessCache::SharpnessCache(const QString &filePath)
    : m_filePath(filePath)
    , m_values(readFile(filePath))
{ }

QString SharpnessCache::standardFilePath()
{
    QString folder = AppPaths::ensureDir(AppPaths::cachesDir());
    if (folder.isEmpty())
        folder = AppPaths::privateTempDir();
    const QDir dir(folder);
    // Runs whenever the path is asked for, not only at start; removing a name that does not exist
    // does nothing.
    for (const QString &name : kSupersededNames)
        QFile::remove(dir.filePath(name));
    return dir.filePath(kFileName);
}

std::optional<SharpResult> SharpnessCache::lookup(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    // Returned by value, so the caller's result stays valid after the lock is released and the
    // hash changes.
    return *it;
}

void SharpnessCache::store(const QString &key, const SharpResult &result)
{
    std::lock_guard lock(m_mutex);
    m_values.insert(key, result);
    m_dirty = true;
}

void SharpnessCache::save()
{
    QHash<QString, SharpResult> copy;
    std::lock_guard fileLock(m_fileMutex);
    {
        std::lock_guard lock(m_mutex);
        if (!m_dirty)
            return;
        if (m_values.size() > maxEntries)
            m_values.clear();
        // Reset under the same lock as the copy: a store that arrives during the write sets it
        // again, and the next save picks that result up.
        m_dirty = false;
        copy = m_values;
    }
    // Written member by member: filling one QJsonObject costs time in the square of its size.
    QByteArray text = "{";
    for (auto it = copy.constBegin(); it != copy.constEnd(); ++it) {
        // Size 1 means only the opening brace is there, so the first entry gets no comma.
        if (text.size() > 1)
            text += ',';
        // Wrapping the key in an array lets Qt do the quoting and escaping: key ab gives ["ab"],
        // and dropping the first and last byte leaves "ab".
        const QByteArray name
            = QJsonDocument(QJsonArray { it.key() }).toJson(QJsonDocument::Compact);
        text += name.mid(1, name.size() - 2);
        text += ':';
        text += QJsonDocument(it.value().toJson()).toJson(QJsonDocument::Compact);
    }
    text += '}';
    AtomicFile::write(m_filePath, text);
}

void SharpnessCache::clear()
{
    std::lock_guard fileLock(m_fileMutex);
    {
        std::lock_guard lock(m_mutex);
        m_values.clear();
        m_dirty = false;
    }
    QFile::remove(m_filePath);
}

qsizetype SharpnessCache::count() const
{
    std::lock_guard lock(m_mutex);
    return m_values.size();
}

std::optional<QString> fileCacheKey(const QString &path)
{
    const std::optional<QString> text = DiskImageCache::keyText(path);
    if (!text)
        return std::nullopt;
    const QString digest = DiskImageCache::hexDigest(*text);
    // left() would quietly return a shorter key, so a digest under 24 digits gives none.
    if (digest.size() < kKeyDigits)
        return std::nullopt;
    return digest.left(kKeyDigits);
}
