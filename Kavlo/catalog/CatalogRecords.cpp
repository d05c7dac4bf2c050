/*
 * Turns stored volumes into records and back, and serves the thumbnails packed beside them. A
 * volume's JSON is decoded whole or refused whole, so one bad entry refuses the entire volume.
 * Each entry carries an offset and length, "to" and "tl", which ThumbnailPack uses to find its
 * bytes in the pack file. The Catalog functions derive both file paths from the uuid, list and
 * summarise what the folder holds, and match volumes with those mounted now. The volume sources
 * they keep are shared by the whole process behind one mutex.
 */
#include "catalog/CatalogRecords.h"

#include "catalog/CatalogJson.h"
#include "model/NameOrder.h"
#include "platform/files/DamagedFile.h"
#include "platform/files/JsonValues.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <numeric>
#include <vector>

#include <unistd.h>

namespace {

// Appended by volumeFilePath and stripped by catalogVolumeIDs, so "abc" becomes "abc.json" on disk
// and "abc" again when the folder is listed.
const QString kVolumeSuffix = QStringLiteral(".json");

std::optional<double> jsonReal(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// "c" and "r": absent when missing or null, else a whole number.
bool readOptionalInt(const QJsonObject &object, const char *key, std::optional<int> &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    const std::optional<qint64> number = jsonInteger(value);
    // The range is checked while the number is still 64 bits wide: 3000000000 is refused here
    // instead of being narrowed to another value.
    if (!number || *number < std::numeric_limits<int>::min()
        || *number > std::numeric_limits<int>::max())
        return false;
    field = int(*number);
    return true;
}

// Entries read together in one step of the parallel loop.
constexpr qsizetype kSliceSize = 256;

// Rounds up so that a partial last slice counts: 256 entries make 1 slice, 257 make 2, and 0 make
// none.
std::size_t sliceCount(qsizetype entries)
{
    return std::size_t((entries + kSliceSize - 1) / kSliceSize);
}

// A missing file counts as 0 bytes, so catalogSummary can add up both files of a volume that has
// no pack.
qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

// Fails only when the metadata cannot be expressed as JSON; the caller then gets no object rather
// than an entry without its "meta".
std::optional<QJsonObject> CatalogEntry::toJson() const
{
    const std::optional<QJsonObject> metaObject = meta.toJson();
    if (!metaObject)
        return std::nullopt;
    QJsonObject object {
        { QStringLiteral("rel"), rel },
        { QStringLiteral("files"), QJsonArray::fromStringList(files) },
        { QStringLiteral("size"), size },
        { QStringLiteral("mtime"), mtime },
        { QStringLiteral("meta"), *metaObject },
        { QStringLiteral("to"), to },
        { QStringLiteral("tl"), tl },
    };
    // Unset values leave their key out altogether, which readOptionalInt reads back as unset.
    if (c)
        object.insert(QStringLiteral("c"), *c);
    if (r)
        object.insert(QStringLiteral("r"), *r);
    return object;
}

// Every key but "c" and "r" must be present with the right type, otherwise the whole entry is
// refused. Unknown keys are ignored.
std::optional<CatalogEntry> CatalogEntry::fromJson(const QJsonObject &object)
{
    CatalogEntry entry;
    const QJsonValue rel = object.value(QStringLiteral("rel"));
    const QJsonValue files = object.value(QStringLiteral("files"));
    const QJsonValue meta = object.value(QStringLiteral("meta"));
    const std::optional<qint64> size = jsonInteger(object.value(QStringLiteral("size")));
    const std::optional<double> mtime = jsonReal(object.value(QStringLiteral("mtime")));
    const std::optional<qint64> to = jsonInteger(object.value(QStringLiteral("to")));
    const std::optional<qint64> tl = jsonInteger(object.value(QStringLiteral("tl")));
    if (!rel.isString() || !files.isArray() || !meta.isObject() || !size || !mtime || !to || !tl)
        return std::nullopt;
    entry.rel = rel.toString();
    for (const QJsonValue &name : files.toArray()) {
        if (!name.isString())
            return std::nullopt;
        entry.files.append(name.toString());
    }
    const std::optional<PhotoMeta> decoded = PhotoMeta::fromJson(meta.toObject());
    if (!decoded)
        return std::nullopt;
    entry.meta = *decoded;
    entry.size = *size;
    entry.mtime = *mtime;
    // The offset and length are taken as they come, negative ones included. ThumbnailPack::holds
    // later decides whether they point at readable bytes.
    entry.to = *to;
    entry.tl = *tl;
    if (!readOptionalInt(object, "c", entry.c) || !readOptionalInt(object, "r", entry.r))
        return std::nullopt;
    return entry;
}

std::optional<QByteArray> CatalogVolume::encoded() const
{
    return CatalogJson::write(*this);
}

// Tries the direct reader first and falls back to QJsonDocument, so a refusal by the first costs
// time but does not yet mean the data is bad. An empty result means that both refused it.
std::optional<CatalogVolume> CatalogVolume::decode(const QByteArray &json)
{
    if (std::optional<CatalogVolume> volume = CatalogJson::read(json))
        return volume;
    // Whatever the direct reader does not take is read as a JSON document, whose verdict counts.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue uuid = object.value(QStringLiteral("uuid"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue root = object.value(QStringLiteral("root"));
    const std::optional<double> date = jsonReal(object.value(QStringLiteral("date")));
    const QJsonValue entries = object.value(QStringLiteral("entries"));
    if (!uuid.isString() || !name.isString() || !root.isString() || !date || !entries.isArray())
        return std::nullopt;
    CatalogVolume volume;
    volume.uuid = uuid.toString();
    volume.name = name.toString();
    volume.root = root.toString();
    volume.date = PhotoMeta::dateFromReferenceSeconds(*date);
    // The entries are read in slices on the parallel loop; the array is only read there.
    const QJsonArray list = entries.toArray();
    // The list gets its final size before the loop, and data() detaches it here once. The workers
    // then write through the raw pointer, each to its own indices, so the list must not be resized
    // or copied until they finish.
    volume.entries.resize(list.size());
    CatalogEntry *read = volume.entries.data();
    // One char per slice, not vector<bool>, whose packed bits would make neighbouring slices write
    // to the same byte from different threads.
    std::vector<char> sliceRead(sliceCount(list.size()), 0);
    std::vector<qsizetype> indices(sliceRead.size());
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(indices, [&list, read, &sliceRead](qsizetype slice) {
        // The last slice stops at the end of the list: with 600 entries, slice 2 covers 512 to
        // 599, not 767.
        const qsizetype end = std::min(list.size(), (slice + 1) * kSliceSize);
        for (qsizetype i = slice * kSliceSize; i < end; ++i) {
            const QJsonValue value = list.at(i);
            if (!value.isObject())
                return;
            std::optional<CatalogEntry> entry = CatalogEntry::fromJson(value.toObject());
            if (!entry)
                return;
            read[i] = std::move(*entry);
        }
        // Reached only if the slice decoded to its end. An early return leaves the 0 that makes
        // the check after the loop refuse the volume.
        sliceRead[slice] = 1;
    });
    if (std::find(sliceRead.begin(), sliceRead.end(), 0) != sliceRead.end())
        return std::nullopt;
    return volume;
}

std::optional<MountedVolume> MountedVolume::forURL(
    const QString &path, const VolumeIdentities::Sources &sources)
{
    const std::optional<VolumeIdentity> identity = VolumeIdentities::forPath(path, sources);
    if (!identity)
        return std::nullopt;
    return MountedVolume { identity->mountPoint, identity->uuid, identity->name };
}

// The pack is accepted only if its size equals the sum of the entries' positive lengths, so it
// needs the volume's full entry list. Lengths of 100, 0 and 50 demand a file of exactly 150 bytes.
// On a mismatch the pack stays closed and every read comes back empty.
ThumbnailPack::ThumbnailPack(const QString &path, const QList<CatalogEntry> &entries)
    : m_file(path)
{
    qint64 expected = 0;
    for (const CatalogEntry &entry : entries) {
        if (entry.tl > 0)
            expected += entry.tl;
    }
    m_open = m_file.open(QIODevice::ReadOnly) && m_file.size() == expected;
    if (!m_open)
        m_file.close();
    m_size = expected;
}

// Goes through the list version, which returns one result per entry asked for, so the first
// element is always there.
std::optional<QByteArray> ThumbnailPack::read(const CatalogEntry &entry)
{
    return read(QList<const CatalogEntry *> { &entry }).constFirst();
}

// The length is compared with the room left after the offset, since adding the two could overflow.
// In a pack of 100 bytes, offset 90 with length 20 fails because only 10 remain.
bool ThumbnailPack::holds(const CatalogEntry &entry) const
{
    // Only what lies inside the pack can be read whole.
    return m_open && entry.tl > 0 && entry.to >= 0 && entry.to <= m_size
        && entry.tl <= m_size - entry.to;
}

// Copies a raw byte range of the pack to the given offset of an open descriptor, using explicit
// offsets so that neither file's position moves. A length of 0 succeeds without writing. On
// failure part of the range may already have been written.
bool ThumbnailPack::copy(qint64 from, qint64 length, int descriptor, qint64 to)
{
    if (!m_open || from < 0 || length < 0 || from > m_size || length > m_size - from)
        return false;
    const int source = m_file.handle();
    off_t in = from;
    off_t out = to;
    qint64 left = length;
    while (left > 0) {
        const ssize_t copied
            = ::copy_file_range(source, &in, descriptor, &out, std::size_t(left), 0);
        if (copied < 0 && errno == EINTR)
            continue;
        // An error or a zero count ends only the kernel's attempt. The offsets and the remaining
        // length stay where it stopped, so the buffer loop continues from there instead of
        // starting over.
        if (copied <= 0)
            break;
        left -= copied;
    }
    // Where the kernel cannot copy between these files, through a buffer.
    QByteArray buffer;
    while (left > 0) {
        if (buffer.isEmpty())
            buffer.resize(qsizetype(std::min<qint64>(left, 1 << 20)));
        const ssize_t read = ::pread(
            source, buffer.data(), std::size_t(std::min<qint64>(left, buffer.size())), in);
        if (read < 0 && errno == EINTR)
            continue;
        // A zero count means the file ended before the requested length, so the copy cannot be
        // completed.
        if (read <= 0)
            return false;
        qint64 written = 0;
        // pwrite may take fewer bytes than offered, so the rest of the buffer is offered again
        // until all that was read is written.
        while (written < read) {
            const ssize_t step = ::pwrite(
                descriptor, buffer.constData() + written, std::size_t(read - written), out);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                return false;
            written += step;
            out += step;
        }
        in += read;
        left -= read;
    }
    return true;
}

// Results keep the order and count of the request; an entry that is null, outside the pack or not
// fully read has an empty result. Neighbours are joined only if they are also adjacent in the
// request, so asking in pack order saves reads.
QList<std::optional<QByteArray>> ThumbnailPack::read(const QList<const CatalogEntry *> &entries)
{
    QList<std::optional<QByteArray>> thumbs(entries.size());
    const auto readable = [this](const CatalogEntry *entry) { return entry && holds(*entry); };
    qsizetype first = 0;
    while (m_open && first < entries.size()) {
        const CatalogEntry *start = entries.at(first);
        if (!readable(start)) {
            ++first;
            continue;
        }
        // The entries that follow it back to back in the pack are read with it.
        qsizetype last = first + 1;
        qint64 end = start->to + start->tl;
        // With offset and length pairs 0+100, 100+50 and 200+30, the first two join into one read
        // of 150 bytes, and the gap at 150 starts another run.
        while (last < entries.size() && readable(entries.at(last)) && entries.at(last)->to == end) {
            end += entries.at(last)->tl;
            ++last;
        }
        if (m_file.seek(start->to)) {
            const QByteArray bytes = m_file.read(end - start->to);
            for (qsizetype i = first; i < last; ++i) {
                const qint64 at = entries.at(i)->to - start->to;
                // After a short read, the entries that arrived whole are still delivered and only
                // the cut ones stay empty.
                if (at + entries.at(i)->tl <= bytes.size())
                    thumbs[i] = bytes.sliced(at, entries.at(i)->tl);
            }
        }
        first = last;
    }
    return thumbs;
}

namespace Catalog {

namespace {

std::mutex &sourcesLock()
{
    static std::mutex lock;
    return lock;
}

VolumeIdentities::Sources &storedSources()
{
    static VolumeIdentities::Sources sources;
    return sources;
}

} // namespace

// Returns a copy made while the lock is held, so callers can use it freely while another thread
// replaces the stored sources.
VolumeIdentities::Sources volumeSources()
{
    const std::lock_guard guard(sourcesLock());
    return storedSources();
}

void setVolumeSources(const VolumeIdentities::Sources &sources)
{
    const std::lock_guard guard(sourcesLock());
    storedSources() = sources;
}

// The folder is created on the first call only and the path is kept for the life of the process.
QString catalogFolder()
{
    static const QString folder = [] {
        const QString path = AppPaths::appSupportDir() + QStringLiteral("/Catalogo");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString volumeFilePath(const QString &uuid)
{
    return catalogFolder() + QLatin1Char('/') + uuid + kVolumeSuffix;
}

QString packPath(const QString &uuid)
{
    return catalogFolder() + QLatin1Char('/') + uuid + QStringLiteral(".miniaturas");
}

QString newPackPath(const QString &uuid)
{
    return packPath(uuid) + QStringLiteral(".nuevo");
}

// Hidden and system files are asked for explicitly because entryList otherwise leaves them out.
// The order is whatever the folder gives; catalogSummaries does its own sorting.
QStringList catalogVolumeIDs()
{
    QStringList ids;
    const QDir dir(catalogFolder());
    for (const QString &name :
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        // A volume file kept aside because it did not read names no volume.
        if (name.endsWith(kVolumeSuffix) && !DamagedFile::isAsideName(name))
            ids.append(name.chopped(kVolumeSuffix.size()));
    }
    return ids;
}

// Decodes the complete volume just to count its entries, so the cost grows with the catalog. An
// unreadable volume gives no summary, and catalogSummaries then skips it.
std::optional<CatalogSummary> catalogSummary(const QString &uuid)
{
    QFile file(volumeFilePath(uuid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<CatalogVolume> volume = CatalogVolume::decode(file.readAll());
    if (!volume)
        return std::nullopt;
    return CatalogSummary { uuid, volume->name, volume->entries.size(), volume->date,
        fileSize(volumeFilePath(uuid)) + fileSize(packPath(uuid)) };
}

QList<CatalogSummary> catalogSummaries()
{
    QList<CatalogSummary> summaries;
    for (const QString &uuid : catalogVolumeIDs()) {
        if (std::optional<CatalogSummary> summary = catalogSummary(uuid))
            summaries.append(std::move(*summary));
    }
    const QCollator collator = nameCollator();
    // The stable sort keeps volumes whose names compare equal in the order they were listed.
    std::stable_sort(summaries.begin(), summaries.end(),
        [&collator](const CatalogSummary &a, const CatalogSummary &b) {
            return collator.compare(a.name, b.name) < 0;
        });
    return summaries;
}

// Gives the mount point of the first mounted volume with this uuid, or nothing when none has it.
std::optional<QString> mountedVolumeURL(
    const QString &uuid, const VolumeIdentities::Sources &sources)
{
    for (const VolumeIdentity &identity : VolumeIdentities::mounted(sources)) {
        if (identity.uuid == uuid)
            return identity.mountPoint;
    }
    return std::nullopt;
}

QList<MountedVolume> mountedVolumes(const VolumeIdentities::Sources &sources)
{
    QList<MountedVolume> volumes;
    for (const VolumeIdentity &identity : VolumeIdentities::mounted(sources))
        volumes.append(MountedVolume { identity.mountPoint, identity.uuid, identity.name });
    return volumes;
}

// The volume file goes first, which takes the uuid out of catalogVolumeIDs before its pack is
// removed.
void deleteCatalog(const QString &uuid)
{
    QFile::remove(volumeFilePath(uuid));
    QFile::remove(packPath(uuid));
}

} // namespace Catalog
