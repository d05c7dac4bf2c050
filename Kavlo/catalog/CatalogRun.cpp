#include "catalog/CatalogRun.h"

#include "catalog/CatalogRecords.h"
#include "imaging/ImagePipeline.h"
#include "marks/FileKinds.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/BackgroundTask.h"
#include "model/CoreState.h"
#include "model/PhotoMetaReader.h"
#include "model/ScanResult.h"
#include "model/TreeScan.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/log/ArchivosLog.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cmath>
#include <numeric>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kImageLimit = 500'000;
constexpr int kBatchSize = 48;
constexpr double kUnchangedSeconds = 1.0;
constexpr int kSourceSize = 320;
constexpr int kPreviewMinimum = 160;
constexpr int kSmallSource = 120;
constexpr int kThumbSize = 180;
constexpr int kThumbQuality = 60;

const QString kWalking = QStringLiteral("Buscando imágenes");
const QString kReading = QStringLiteral("Leyendo datos y miniaturas");

double modificationSeconds(const ScannedItem &item)
{
    return item.modified ? double(item.modified->toMSecsSinceEpoch()) / 1000.0 : 0.0;
}

// The modification time stored for an image whose thumbnail was lost on the way: two seconds
// before its own, so that the next run takes the image for changed and makes its thumbnail again.
double lostThumbnailSeconds(const ScannedItem &item)
{
    return modificationSeconds(item) - 2 * kUnchangedSeconds;
}

QString relativePath(const QString &file, const QString &root)
{
    const QString path = QDir::cleanPath(file);
    const QString prefix = root + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

// The colour class and rating an image's marks give now (each absent when the marks lack it or
// there are none).
struct MarksNow
{
    std::optional<int> c;
    std::optional<int> r;
};

// The marks of the run's images: each folder's marks file read once (the folders' files read on
// the parallel loop), then, on the parallel loop in slices, the attributes of the files the marks
// file does not name. A cancelled token leaves the remaining slices unread, and then there is no
// result.
std::optional<std::vector<MarksNow>> readMarks(
    const QList<ScannedItem> &images, const LoadToken &token)
{
    constexpr qsizetype kSlice = 256;
    // The images of one folder come together from the walk: an image's folder is worked out
    // again only when the path before its name differs from the previous image's.
    QStringList folders;
    QHash<QString, qsizetype> folderIndices;
    std::vector<qsizetype> folderOfImage(images.size());
    QStringView lastParent;
    qsizetype lastFolder = -1;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QString &url = images.at(i).url;
        const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
        const QStringView parent = QStringView(url).left(std::max<qsizetype>(slash, 0));
        if (lastFolder < 0 || parent != lastParent) {
            const QString folder = MarksFile::folderOf(url);
            const auto known = folderIndices.constFind(folder);
            if (known != folderIndices.cend()) {
                lastFolder = *known;
            } else {
                lastFolder = folders.size();
                folderIndices.insert(folder, lastFolder);
                folders.append(folder);
            }
            lastParent = parent;
        }
        folderOfImage[std::size_t(i)] = lastFolder;
    }
    std::vector<FolderMarks> folderMarks(std::size_t(folders.size()));
    std::vector<qsizetype> folderSlots(folderMarks.size());
    std::iota(folderSlots.begin(), folderSlots.end(), 0);
    QtConcurrent::blockingMap(folderSlots, [&folders, &folderMarks](qsizetype folder) {
        // Only read: nothing on the volume is cleared or written.
        const std::optional<MarksFile> file = MarksFile::loadReadOnly(folders.at(folder));
        if (file)
            folderMarks[std::size_t(folder)] = file->marks;
    });

    std::vector<MarksNow> found(images.size());
    std::vector<qsizetype> slices((images.size() + kSlice - 1) / kSlice);
    std::iota(slices.begin(), slices.end(), 0);
    std::atomic_bool complete = true;
    QtConcurrent::blockingMap(slices, [&](qsizetype slice) {
        if (token.cancelled()) {
            complete = false;
            return;
        }
        for (qsizetype i = slice * kSlice; i < std::min(images.size(), (slice + 1) * kSlice); ++i) {
            const ScannedItem &image = images.at(i);
            const FolderMarks &folder = folderMarks[std::size_t(folderOfImage[std::size_t(i)])];
            std::optional<Marks> marks;
            const auto record = folder.constFind(MarksFile::fileKey(image.url));
            if (record != folder.cend()) {
                marks = *record;
            } else {
                for (const QString &file : image.files) {
                    // Most files hold neither attribute: one listing of their attributes
                    // tells them apart, where the file system can list them.
                    const ExtendedAttributes::Names names = ExtendedAttributes::list(file);
                    if (names.status == ExtendedAttributes::Status::Ok
                        && !names.names.contains(MarksStore::attributeName())
                        && !names.names.contains(MarksStore::formerAttributeName()))
                        continue;
                    if (MarksStore::readXattr(file, MarksStore::attributeName())
                        || MarksStore::readXattr(file, MarksStore::formerAttributeName())) {
                        // The attribute may be gone by now: then the image has no marks.
                        marks = MarksStore::readXattrWithLegacy(file);
                        break;
                    }
                }
            }
            if (marks && marks->c)
                found[i].c = int(*marks->c);
            if (marks && marks->r)
                found[i].r = int(*marks->r);
        }
    });
    if (!complete)
        return std::nullopt;
    return found;
}

// The previous entries by rel. They come in the walk's order, so an image's old entry is
// usually the one after the last found; any other is looked up in an index made on first need.
// The run moves each entry it keeps out of the list: a moved entry's rel is empty, and no image
// has an empty rel.
class OldEntries final
{
public:
    explicit OldEntries(QList<CatalogEntry> &entries)
        : m_entries(entries)
    { }

    CatalogEntry *find(const QString &rel)
    {
        if (m_next < m_entries.size() && m_entries.at(m_next).rel == rel)
            return &m_entries[m_next++];
        if (!m_indexed) {
            m_index.reserve(m_entries.size());
            for (qsizetype i = 0; i < m_entries.size(); ++i)
                m_index.insert(m_entries.at(i).rel, i);
            m_indexed = true;
        }
        const auto found = m_index.constFind(rel);
        if (found == m_index.cend())
            return nullptr;
        m_next = *found + 1;
        return &m_entries[*found];
    }

private:
    QList<CatalogEntry> &m_entries;
    QHash<QString, qsizetype> m_index;
    bool m_indexed = false;
    qsizetype m_next = 0;
};

// Copies thumbnails of the previous pack into the new one on a thread of its own while the run
// goes on. Thumbnails that follow one another in both packs are joined into one run, handed
// over once it is long enough; each thumbnail's place in the new pack is fixed when it is added.
// A run that cannot be copied whole (a bad place in the previous pack) is copied again thumbnail
// by thumbnail, so that only the thumbnails that lie on the bad place are lost.
class PackCopier final
{
public:
    PackCopier(ThumbnailPack &from, int to)
        : m_from(from)
        , m_to(to)
    {
        m_pool.setMaxThreadCount(1);
    }
    ~PackCopier() { m_pool.waitForDone(); }

    void add(qint64 from, qint64 length, qint64 to)
    {
        if (m_length > 0 && from == m_start + m_length && to == m_target + m_length) {
            m_length += length;
        } else {
            start();
            m_start = from;
            m_target = to;
            m_length = length;
        }
        m_pieces.push_back(Piece { from, length, to });
        if (m_length >= kRunBytes)
            start();
    }

    // Waits for every copy; the places in the new pack of the thumbnails that could not be
    // copied, in ascending order.
    std::vector<qint64> finish()
    {
        start();
        m_pool.waitForDone();
        std::sort(m_lost.begin(), m_lost.end());
        return m_lost;
    }

private:
    static constexpr qint64 kRunBytes = 1 << 20;

    struct Piece
    {
        qint64 from = 0;
        qint64 length = 0;
        qint64 to = 0;
    };

    void start()
    {
        if (m_length == 0)
            return;
        // The copies run one at a time on the pool's one thread, the only one that touches the
        // lost places until finish() has waited for them.
        m_pool.start(
            [this, from = m_start, length = m_length, to = m_target, pieces = std::move(m_pieces)] {
                if (m_from.copy(from, length, m_to, to))
                    return;
                for (const Piece &piece : pieces) {
                    if (!m_from.copy(piece.from, piece.length, m_to, piece.to))
                        m_lost.push_back(piece.to);
                }
            });
        m_pieces = {};
        m_length = 0;
    }

    ThumbnailPack &m_from;
    const int m_to;
    QThreadPool m_pool;
    std::vector<qint64> m_lost;
    std::vector<Piece> m_pieces;
    qint64 m_start = 0;
    qint64 m_target = 0;
    qint64 m_length = 0;
};

// Moves `length` bytes of the open file `descriptor` from `from` down to `to` (below it), in
// ascending order, so that no byte is overwritten before it is read.
bool moveDown(int descriptor, qint64 from, qint64 to, qint64 length)
{
    QByteArray buffer(qsizetype(std::min<qint64>(length, 1 << 20)), Qt::Uninitialized);
    while (length > 0) {
        const ssize_t read = ::pread(
            descriptor, buffer.data(), std::size_t(std::min<qint64>(length, buffer.size())), from);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return false;
        qint64 written = 0;
        while (written < read) {
            const ssize_t step = ::pwrite(descriptor, buffer.constData() + written,
                std::size_t(read - written), to + written);
            if (step < 0 && errno == EINTR)
                continue;
            if (step <= 0)
                return false;
            written += step;
        }
        from += read;
        to += read;
        length -= read;
    }
    return true;
}

// Takes the thumbnails that could not be copied out of the entries and closes the gaps they
// leave in the new pack, so that the thumbnails lie back to back again. Such an entry keeps no
// thumbnail and a modification time that makes the next run read its image again. The pack's
// new length goes to `end`; false when the pack cannot be rewritten.
bool dropLostThumbnails(int pack, QList<CatalogEntry> &entries, const QList<ScannedItem> &images,
    const std::vector<qint64> &lost, qint64 *end)
{
    qint64 offset = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        CatalogEntry &entry = entries[i];
        if (entry.tl <= 0)
            continue;
        if (std::binary_search(lost.begin(), lost.end(), entry.to)) {
            entry.to = 0;
            entry.tl = 0;
            entry.mtime = lostThumbnailSeconds(images.at(i));
            continue;
        }
        if (entry.to != offset && !moveDown(pack, entry.to, offset, entry.tl))
            return false;
        entry.to = offset;
        offset += entry.tl;
    }
    *end = offset;
    return true;
}

// What the previous volume file gave: its entries, and whether it exists but could not be read or
// decoded.
struct Previous
{
    QList<CatalogEntry> entries;
    bool unreadable = false;
};

Previous readPrevious(const QString &uuid)
{
    QFile file(Catalog::volumeFilePath(uuid));
    if (file.open(QIODevice::ReadOnly)) {
        if (std::optional<CatalogVolume> volume = CatalogVolume::decode(file.readAll()))
            return Previous { std::move(volume->entries), false };
        return Previous { {}, true };
    }
    return Previous { {}, file.exists() };
}

// Keeps a copy of a volume file that does not read before the run replaces it; false when no
// copy could be made (the file must then stay as it is).
bool keepUnreadableVolumeFile(const QString &uuid, const QString &name)
{
    const DamagedFile::Result kept = DamagedFile::keepAside(Catalog::volumeFilePath(uuid));
    if (!kept) {
        ArchivosLog::error(QStringLiteral("No se ha podido apartar el catálogo ilegible de «%1», "
                                          "así que no se reemplaza: %2")
                               .arg(name, kept.error),
            Catalog::volumeFilePath(uuid));
        return false;
    }
    ArchivosLog::error(QStringLiteral("El catálogo de «%1» no se podía leer; se ha guardado una "
                                      "copia aparte y se hace de nuevo")
                           .arg(name),
        kept.path);
    return true;
}

QImage sourceImage(const ScannedItem &image)
{
    const QString &preview = image.previewURL;
    QImage source;
    if (image.previewIsRaw) {
        source = ImagePipeline::embeddedJPEG(preview, kSourceSize, kPreviewMinimum,
            ImagePipeline::ThumbnailMode::On, ImagePipeline::ByteSearch::Allowed)
                     .image;
    }
    if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(preview)))
        source = ImagePipeline::videoFrame(preview, kSourceSize);
    if (source.isNull())
        source = ImagePipeline::sourceThumbnail(
            preview, kSourceSize, ImagePipeline::FromImage::IfAbsent);
    if (source.isNull() || std::max(source.width(), source.height()) < kSmallSource)
        source = ImagePipeline::sourceThumbnail(
            preview, kSourceSize, ImagePipeline::FromImage::Always);
    return source;
}

} // namespace

namespace CatalogRun {

std::optional<QByteArray> catalogThumbJPEG(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const double scale
        = std::min(double(kThumbSize) / std::max(image.width(), image.height()), 1.0);
    const QSize size(
        std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
    QImage bitmap(size, QImage::Format_RGB32);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::black);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    }
    JpegCodec::EncodeOptions options;
    options.quality = kThumbQuality;
    options.writeJfif = false;
    QByteArray bytes = JpegCodec::encode(bitmap, options);
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void readCatalogItems(qsizetype index, const QList<bool> &needsReading,
    const QList<ScannedItem> &images, std::span<std::optional<ReadResult>> results)
{
    if (!needsReading.at(index))
        return;
    const ScannedItem &image = images.at(index);
    PhotoMeta meta;
    readPhotoMetaItem(
        0, { PhotoItem { image.url, image.previewURL } }, std::span<PhotoMeta>(&meta, 1));
    if (!meta.date)
        meta.date = image.modified;
    results[index] = ReadResult { meta, catalogThumbJPEG(sourceImage(image)) };
}

std::optional<int> runCatalog(const QString &volumeURL, const QString &uuid, const QString &name,
    const LoadToken &token, const std::function<void(const CatalogProgress &)> &progress,
    const BeforePackRename &beforePackRename)
{
    const auto report = [&](const QString &phase, qint64 done, qint64 total) {
        if (progress)
            progress(CatalogProgress { name, phase, done, total });
    };
    report(kWalking, 0, 0);
    // The previous volume file is read and decoded while the volume is walked; only this run
    // writes it.
    QFuture<Previous> previousRead = QtConcurrent::run([uuid] { return readPrevious(uuid); });
    QList<ScannedItem> images = catalogScan(volumeURL, token, kImageLimit, progress, name).items;
    if (token.cancelled()) {
        previousRead.waitForFinished();
        return std::nullopt;
    }
    // The marks are read beside the rest of the run, and given to the entries at the end; no
    // way out of the run leaves them being read.
    QFuture<std::optional<std::vector<MarksNow>>> marksRead
        = QtConcurrent::run([&images, &token] { return readMarks(images, token); });
    const auto waitForMarks = qScopeGuard([&marksRead] { marksRead.waitForFinished(); });
    // Taken out of the future, so that moving entries out of it copies none.
    Previous previousFile = previousRead.takeResult();
    QList<CatalogEntry> previous = std::move(previousFile.entries);
    if (token.cancelled())
        return std::nullopt;
    // A volume file that does not read is rebuilt, once a copy of it is kept.
    if (previousFile.unreadable && !keepUnreadableVolumeFile(uuid, name))
        return std::nullopt;
    const QString root = QDir::cleanPath(volumeURL);

    ThumbnailPack oldPack(Catalog::packPath(uuid), previous);
    OldEntries oldEntries(previous);

    const QString newPackPath = Catalog::newPackPath(uuid);
    QFile newPack(newPackPath);
    // Read as well when thumbnails that could not be copied leave gaps to close.
    if (!newPack.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered))
        return std::nullopt;
    qint64 offset = 0;
    PackCopier copier(oldPack, newPack.handle());
    // Every way out without a result leaves no new pack, and no copy writing into it.
    const auto discardNewPack = [&copier, &newPack, &newPackPath] {
        copier.finish();
        newPack.close();
        QFile::remove(newPackPath);
    };

    QList<CatalogEntry> entries;
    entries.reserve(images.size());
    for (qsizetype start = 0; start < images.size(); start += kBatchSize) {
        if (token.cancelled()) {
            discardNewPack();
            return std::nullopt;
        }
        const qsizetype count = std::min<qsizetype>(kBatchSize, images.size() - start);
        const auto image
            = [&images, start](qsizetype i) -> const ScannedItem & { return images.at(start + i); };
        QList<bool> needsReading(count, true);
        QList<double> mtimes(count);
        QList<QString> rels(count);
        QList<CatalogEntry *> olds(count, nullptr);
        for (qsizetype i = 0; i < count; ++i) {
            mtimes[i] = modificationSeconds(image(i));
            rels[i] = relativePath(image(i).url, root);
            CatalogEntry *old = oldEntries.find(rels[i]);
            // A thumbnail that the previous pack cannot give back is made again.
            if (old && old->size == image(i).size
                && std::abs(old->mtime - mtimes[i]) <= kUnchangedSeconds
                && (old->tl <= 0 || oldPack.holds(*old))) {
                olds[i] = old;
                needsReading[i] = false;
            }
        }
        std::vector<std::optional<ReadResult>> results(count);
        if (needsReading.contains(true)) {
            const QList<ScannedItem> batch = images.mid(start, count);
            std::vector<qsizetype> indices(count);
            std::iota(indices.begin(), indices.end(), 0);
            QtConcurrent::blockingMap(indices, [&](qsizetype index) {
                readCatalogItems(index, needsReading, batch, std::span(results));
            });
        }
        for (qsizetype i = 0; i < count; ++i) {
            // An unchanged image keeps its previous entry, moved out of the previous list, and
            // its thumbnail is copied from the previous pack.
            if (olds[i] && oldPack.holds(*olds[i])) {
                copier.add(olds[i]->to, olds[i]->tl, offset);
                CatalogEntry &entry = entries.emplaceBack(std::move(*olds[i]));
                entry.to = offset;
                offset += entry.tl;
                continue;
            }

            // An unchanged image without a thumbnail keeps none.
            std::optional<QByteArray> thumb;
            CatalogEntry &entry
                = olds[i] ? entries.emplaceBack(std::move(*olds[i])) : entries.emplaceBack();
            if (!olds[i]) {
                entry.rel = rels[i];
                for (const QString &file : image(i).files)
                    entry.files.append(QFileInfo(file).fileName());
                entry.size = image(i).size;
                entry.mtime = mtimes[i];
                if (results[i]) {
                    entry.meta = results[i]->meta;
                    thumb = results[i]->thumb;
                }
            }
            entry.to = 0;
            entry.tl = 0;
            if (thumb && !thumb->isEmpty()) {
                if (!newPack.seek(offset) || newPack.write(*thumb) != thumb->size()) {
                    discardNewPack();
                    return std::nullopt;
                }
                entry.to = offset;
                entry.tl = thumb->size();
                offset += entry.tl;
            }
        }
        report(kReading, start + count, images.size());
    }
    // Without the marks of every image (the run was cancelled while they were read) there is no
    // result.
    const std::optional<std::vector<MarksNow>> marks = marksRead.result();
    if (!marks) {
        discardNewPack();
        return std::nullopt;
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        entries[i].c = (*marks)[std::size_t(i)].c;
        entries[i].r = (*marks)[std::size_t(i)].r;
    }

    // The volume file is coded while the last thumbnails are copied; the new pack is whole
    // before the volume file is written. Thumbnails that could not be copied (a bad place in the
    // previous pack) are left out and their images read again by the next run; the rest of the
    // run stands.
    CatalogVolume volume { uuid, name, root, QDateTime::currentDateTimeUtc(), std::move(entries) };
    std::optional<QByteArray> json = volume.encoded();
    const std::vector<qint64> lost = copier.finish();
    if (!lost.empty()) {
        if (!dropLostThumbnails(newPack.handle(), volume.entries, images, lost, &offset)) {
            discardNewPack();
            return std::nullopt;
        }
        json = volume.encoded();
    }
    if (!json || !newPack.resize(offset)) {
        discardNewPack();
        return std::nullopt;
    }
    newPack.close();
    if (!AtomicFile::write(Catalog::volumeFilePath(uuid), *json).ok)
        return std::nullopt;
    QFile::remove(Catalog::packPath(uuid));
    if (beforePackRename)
        beforePackRename();
    if (!QFile::rename(newPackPath, Catalog::packPath(uuid)))
        return std::nullopt;
    // Freeing some ten thousand entries and images takes milliseconds: it is done once the run
    // has answered.
    const int count = int(volume.entries.size());
    BackgroundTask::dropLater(std::move(volume.entries), std::move(previous), std::move(images));
    return count;
}

} // namespace CatalogRun
