/*
 * Keeps the samples in a list with an index from key to position, both filled from disk by the
 * first method that needs them. Readers, add and setModel take the lock and call ensureLoaded
 * before touching the fields, and put keeps list and index in step. add and setModel change memory
 * under the lock and write their file after releasing it. encodeSamples and decodeSamples are
 * static and share no state with the store.
 */
#include "preselect/TasteStore.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

constexpr char kMagic[4] = { 'K', 'G', 'U', '1' };
// Larger files are not samples files of this store (20,000 vectors of a few hundred floats).
constexpr qint64 kMaxFileBytes = qint64(1) << 30;

// `present` tells a missing file from one that exists but cannot be opened or is too large. Both
// give empty bytes, but for the samples only the second counts as damage.
QByteArray readFile(const QString &path, bool *present)
{
    QFile file(path);
    *present = file.exists();
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return {};
    return file.readAll();
}

// Fixes the byte order, so the file reads the same on any processor.
void appendUInt32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian<quint32>(value, buffer);
    bytes.append(buffer, 4);
}

} // namespace

TasteStore &TasteStore::shared()
{
    static TasteStore store(AppPaths::appSupportDir());
    return store;
}

TasteStore::TasteStore(const QString &folder)
    : m_folder(folder)
{ }

// Creates the folder, unlike samplesPath() and modelPath(), which only build a name. Writers go
// through here; loading and forgetting do not create anything.
QString TasteStore::folder() const
{
    AppPaths::ensureDir(m_folder);
    return m_folder;
}

QString TasteStore::samplesPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("gusto-datos.bin"));
}

QString TasteStore::modelPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("gusto-modelo.json"));
}

// The caller must hold m_mutex. The flag is set before reading, so a failed read is not tried
// again on each call.
void TasteStore::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    bool present = false;
    const QByteArray bytes = readFile(samplesPath(), &present);
    if (present) {
        Decoded decoded = decodeSamples(bytes);
        m_entries.clear();
        m_index.clear();
        for (const Entry &entry : std::as_const(decoded.entries))
            put(entry);
        // The entries decoded before the damage are already in memory and stay usable; the flag
        // makes the next add keep the old file's bytes.
        m_damaged = !decoded.whole;
    }
    bool modelPresent = false;
    m_model = TasteModel::fromJson(readFile(modelPath(), &modelPresent));
}

// The caller must hold m_mutex. A known key is overwritten in place, so the positions in m_index
// stay right; a new key gets the list's size before the append, which is its position after it.
void TasteStore::put(const Entry &entry)
{
    const auto found = m_index.constFind(entry.key);
    if (found != m_index.cend()) {
        m_entries[*found] = entry;
        return;
    }
    m_index.insert(entry.key, m_entries.size());
    m_entries.append(entry);
}

std::pair<qsizetype, qsizetype> TasteStore::counts()
{
    const std::lock_guard lock(m_mutex);
    ensureLoaded();
    const qsizetype picked = std::count_if(
        m_entries.cbegin(), m_entries.cend(), [](const Entry &entry) { return entry.picked; });
    return { m_entries.size(), picked };
}

std::optional<QList<float>> TasteStore::vector(const QString &key)
{
    const std::lock_guard lock(m_mutex);
    ensureLoaded();
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return std::nullopt;
    // Returned by value, so the caller's vector stays valid after the lock is released and the
    // entry changes.
    return m_entries.at(*found).vector;
}

std::optional<TasteModel> TasteStore::model()
{
    const std::lock_guard lock(m_mutex);
    ensureLoaded();
    return m_model;
}

QList<std::pair<bool, QList<float>>> TasteStore::samples()
{
    const std::lock_guard lock(m_mutex);
    ensureLoaded();
    QList<std::pair<bool, QList<float>>> result;
    result.reserve(m_entries.size());
    for (const Entry &entry : std::as_const(m_entries))
        result.append({ entry.picked, entry.vector });
    return result;
}

void TasteStore::add(const QList<Entry> &entries)
{
    QByteArray bytes;
    {
        const std::lock_guard lock(m_mutex);
        ensureLoaded();
        for (const Entry &entry : entries)
            put(entry);
        // With 20,000 samples held and 5 new keys the excess is 5, and the first five entries go.
        // The others all move down by five, so the whole index is rebuilt.
        const qsizetype excess = m_entries.size() - maxSamples;
        if (excess > 0) {
            m_entries.remove(0, excess);
            m_index.clear();
            for (qsizetype i = 0; i < m_entries.size(); ++i)
                m_index.insert(m_entries.at(i).key, i);
        }
        // Encoded while the lock is held, so the bytes show one consistent state; only the slower
        // file write happens outside.
        bytes = encodeSamples(m_entries);
        // The unreadable file is about to be replaced: its bytes are kept once, beside it.
        if (m_damaged) {
            m_damaged = false;
            DamagedFile::keepAside(samplesPath());
        }
    }
    AtomicFile::write(QDir(folder()).filePath(QStringLiteral("gusto-datos.bin")), bytes);
}

void TasteStore::setModel(const TasteModel &model)
{
    {
        const std::lock_guard lock(m_mutex);
        // Loaded first: a later first load would put the file's model back.
        ensureLoaded();
        m_model = model;
    }
    // Works on the argument and not on m_model, so it needs no lock.
    if (const std::optional<QByteArray> json = model.toJson())
        AtomicFile::write(QDir(folder()).filePath(QStringLiteral("gusto-modelo.json")), *json);
}

void TasteStore::forget()
{
    {
        const std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_index.clear();
        m_model.reset();
        // Set even if nothing was loaded yet. The files are deleted after the lock is released,
        // and another thread calling in between would otherwise load the forgotten data again.
        m_loaded = true;
        m_damaged = false;
    }
    QFile::remove(samplesPath());
    QFile::remove(modelPath());
}

QByteArray TasteStore::encodeSamples(const QList<Entry> &entries)
{
    QByteArray bytes;
    bytes.append(kMagic, 4);
    appendUInt32(bytes, quint32(entries.size()));
    for (const Entry &entry : entries) {
        // The stored length counts UTF-8 bytes, not characters. A 5-byte key with 4 floats takes 4
        // + 5 + 1 + 4 + 16 = 30 bytes.
        const QByteArray key = entry.key.toUtf8();
        appendUInt32(bytes, quint32(key.size()));
        bytes.append(key);
        bytes.append(char(entry.picked ? 1 : 0));
        appendUInt32(bytes, quint32(entry.vector.size()));
        for (const float value : entry.vector) {
            char buffer[4];
            qToLittleEndian<float>(value, buffer);
            bytes.append(buffer, 4);
        }
    }
    return bytes;
}

// `whole` stays false on each early return, while the entries completed so far are handed back
// with it.
TasteStore::Decoded TasteStore::decodeSamples(QByteArrayView bytes)
{
    Decoded decoded;
    const qint64 size = bytes.size();
    if (size < 8 || QString::fromUtf8(bytes.first(4)) != QLatin1String(kMagic, 4))
        return decoded;
    const char *data = bytes.data();
    const quint32 count = qFromLittleEndian<quint32>(data + 4);
    QHash<QString, qsizetype> index;
    qint64 offset = 8;
    // Bounds in 64 bits, and nothing allocated before the bytes it describes are there: a count
    // or a length may claim billions.
    for (quint32 n = 0; n < count; ++n) {
        if (offset + 4 > size)
            return decoded;
        const qint64 keyLength = qFromLittleEndian<quint32>(data + offset);
        offset += 4;
        // The extra 1 is the flag byte that follows the key.
        if (offset + keyLength + 1 > size)
            return decoded;
        Entry entry;
        entry.key = QString::fromUtf8(data + offset, qsizetype(keyLength));
        offset += keyLength;
        entry.picked = data[offset] == 1;
        offset += 1;
        if (offset + 4 > size)
            return decoded;
        const qint64 length = qFromLittleEndian<quint32>(data + offset);
        offset += 4;
        // A length near 2^32 makes about 17 billion bytes here, which fits in 64 bits and fails
        // the test before resize is reached.
        if (offset + 4 * length > size)
            return decoded;
        entry.vector.resize(qsizetype(length));
        for (qint64 i = 0; i < length; ++i)
            entry.vector[qsizetype(i)] = qFromLittleEndian<float>(data + offset + 4 * i);
        offset += 4 * length;
        const auto found = index.constFind(entry.key);
        if (found != index.cend()) {
            decoded.entries[*found] = std::move(entry);
        } else {
            // The key is indexed before the entry is moved away, as the move may leave it empty.
            index.insert(entry.key, decoded.entries.size());
            decoded.entries.append(std::move(entry));
        }
    }
    decoded.whole = true;
    return decoded;
}
