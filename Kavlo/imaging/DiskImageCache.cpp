/*
 * Stores images as JPEG files named by a digest of the source file's state, and reads them back by
 * that name. A caller gets a key first, then passes it to read, write or writeAsync; a changed
 * source gives another key, so its old entry is simply no longer found and stays until clear or
 * prune removes it. Queued writes go through one serial queue per cache, with an atomic byte count
 * limiting the pixels that wait. Pruning takes access times and sizes from the file system.
 */
#include "imaging/DiskImageCache.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/paths/AppPaths.h"
#include "platform/queue/SerialQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kPreviewCap = 4'294'967'296;

QString cacheFolder(const QString &name)
{
    QString base = AppPaths::cachesDir();
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/kavlo");
    return base + QLatin1Char('/') + name;
}

// The shortest decimal form that reads back as the same double, always with a fraction.
QString secondsText(double seconds)
{
    QString text = QLocale::c().toString(seconds, 'f', QLocale::FloatingPointShortest);
    // A whole number comes out without a point, so 12 becomes "12.0" while 12.5 stays "12.5".
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// An entry as prune saw it, read once so that sorting and summing need no further file calls.
struct Item
{
    QString path;
    qint64 accessed; // nanoseconds since 1970
    qint64 size;
};

// Made before main, so that they outlive the caches, whose writers may still run as the
// process ends.
std::mutex writeHookMutex;
std::function<bool(const QString &)> writeHook;

bool passesWriteHook(const QString &key)
{
    std::function<bool(const QString &)> hook;
    {
        std::lock_guard lock(writeHookMutex);
        // Copied under the lock and called outside it, so a slow hook, or one that sets another
        // hook, cannot block on this mutex.
        hook = writeHook;
    }
    return !hook || hook(key);
}

// Writes the bytes to a new file at `path`, without flushing them to the disk.
bool writeNewFile(const QString &path, const QByteArray &bytes)
{
    const QByteArray name = FileNames::encode(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = AtomicFile::writeAll(fd, bytes.constData(), bytes.size());
    // The close comes first in the test so that the descriptor is released even after a failed
    // write; either failure removes the partial file.
    if (::close(fd) != 0 || !written) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

qint64 imageBytes(const QImage &image)
{
    return qint64(image.bytesPerLine()) * image.height();
}

qint64 nowNanoseconds()
{
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000;
}

QStringList listFolder(const QString &dir)
{
    QDir folder(dir);
    if (!folder.exists())
        return {};
    QStringList paths;
    // Takes files of any name, so temporary files left by an interrupted write are also counted,
    // cleared and pruned.
    const QStringList names = folder.entryList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &name : names)
        paths.append(folder.filePath(name));
    return paths;
}

} // namespace

DiskImageCache &DiskImageCache::thumbs()
{
    static DiskImageCache cache(cacheFolder(QStringLiteral("thumbs")), 0.82, 0);
    return cache;
}

DiskImageCache &DiskImageCache::previews()
{
    static DiskImageCache cache(cacheFolder(QStringLiteral("previews")), 0.88, kPreviewCap);
    return cache;
}

DiskImageCache::DiskImageCache(const QString &dir, double quality, qint64 maxBytes)
    : m_dir(dir)
    , m_quality(quality)
    , m_maxBytes(maxBytes)
    , m_queue(std::make_unique<SerialQueue>(
          QStringLiteral("com.morvek.kavlo.diskcache"), SerialQueue::Priority::utility))
{
    QDir().mkpath(m_dir);
}

// Defined here, where SerialQueue is a complete type, as the unique_ptr needs to delete it.
DiskImageCache::~DiskImageCache() = default;

std::optional<QString> DiskImageCache::keyText(const QString &path, int variant)
{
    const std::optional<QString> text = keyText(path);
    if (!text)
        return std::nullopt;
    return *text + QLatin1Char('|') + QString::number(variant);
}

std::optional<QString> DiskImageCache::keyText(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(FileNames::encode(path).constData(), &info) != 0)
        return std::nullopt;
    const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    const QString standardized = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // For example, "/a/b.jpg" modified at 12.5 seconds with 300 bytes gives "/a/b.jpg|12.5|300";
    // the other overload adds "|256" for variant 256. Changing this format makes existing entries
    // unreachable.
    return standardized + QLatin1Char('|') + secondsText(modified) + QLatin1Char('|')
        + QString::number(qint64(info.st_size));
}

QString DiskImageCache::hexDigest(const QString &text)
{
    const QByteArray bytes = FileNames::encode(text);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr)
        != 1)
        return {};
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

std::optional<QString> DiskImageCache::key(const QString &path, int variant)
{
    const std::optional<QString> text = keyText(path, variant);
    if (!text)
        return std::nullopt;
    const QString digest = hexDigest(*text);
    // A failed digest gives no key; otherwise all such files would share one entry.
    if (digest.isEmpty())
        return std::nullopt;
    return digest;
}

QString DiskImageCache::entryPath(const QString &key) const
{
    return m_dir + QLatin1Char('/') + key + QStringLiteral(".jpg");
}

QImage DiskImageCache::read(const QString &key) const
{
    const auto source = ImageSource::createWithFile(entryPath(key));
    if (!source)
        return {};
    return source->image(0);
}

void DiskImageCache::write(const QImage &image, const QString &key) const
{
    if (image.isNull() || !passesWriteHook(key))
        return;
    const auto destination = ImageDestination::createWithData(QStringLiteral("public.jpeg"));
    if (!destination)
        return;
    ImagePropertyDictionary properties;
    properties.insert(ImageDestinationProperty::LossyCompressionQuality, m_quality);
    if (!destination->addImage(image, properties) || !destination->finalize())
        return;
    const QString finalPath = entryPath(key);
    // The temporary file is in the cache folder itself because rename replaces a file in one step
    // only within a file system: a reader finds the old entry or the new one, not a half-written
    // one. The UUID keeps two writers of one key apart.
    const QString tempPath = m_dir + QLatin1Char('/') + key + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".tmp");
    if (!writeNewFile(tempPath, destination->data()))
        return;
    if (std::rename(
            FileNames::encode(tempPath).constData(), FileNames::encode(finalPath).constData())
        != 0)
        QFile::remove(tempPath);
}

void DiskImageCache::writeAsync(const QImage &image, const QString &key)
{
    if (image.isNull())
        return;
    const qint64 bytes = imageBytes(image);
    // A write is dropped only behind others: one image alone always goes, whatever its size.
    const qint64 before = m_queuedBytes.fetch_add(bytes);
    // fetch_add returned the count before this image. With images of 48,000,000 bytes and a limit
    // of 134,217,728, two may wait; a third would make 144,000,000, so it is dropped and its bytes
    // are taken back.
    if (before > 0 && before + bytes > maxQueuedBytes) {
        m_queuedBytes -= bytes;
        return;
    }
    // The captured QImage keeps the pixels alive until the write runs, and the captured pointer
    // requires the cache to outlive it.
    m_queue->async([this, image, key, bytes] {
        write(image, key);
        // Released after write returns, whether or not it succeeded, so the image being written
        // still counts towards the limit.
        m_queuedBytes -= bytes;
    });
}

void DiskImageCache::setWriteHookForTesting(std::function<bool(const QString &key)> hook)
{
    std::lock_guard lock(writeHookMutex);
    writeHook = std::move(hook);
}

void DiskImageCache::waitForWrites()
{
    m_queue->sync();
}

void DiskImageCache::clear() const
{
    for (const QString &path : listFolder(m_dir))
        QFile::remove(path);
}

qint64 DiskImageCache::totalSize() const
{
    qint64 total = 0;
    for (const QString &path : listFolder(m_dir)) {
        struct stat info
        {
        };
        // A file that vanished after the listing adds nothing.
        if (::stat(FileNames::encode(path).constData(), &info) == 0)
            total += info.st_size;
    }
    return total;
}

void DiskImageCache::prune(int days, const std::function<bool()> &stopped) const
{
    const auto stopping = [&stopped] { return stopped && stopped(); };
    const QStringList paths = listFolder(m_dir);
    const qint64 now = nowNanoseconds();
    // A count of days reaching back before 1970 removes nothing by age, and must not wrap round
    // into a cutoff in the future, which would remove everything.
    constexpr qint64 dayNanoseconds = 24LL * 3600 * 1'000'000'000LL;
    // The division checks the range before the multiplication below, so that product cannot
    // overflow.
    const qint64 cutoff = days <= 0 || days > now / dayNanoseconds
        ? std::numeric_limits<qint64>::min()
        : now - qint64(days) * dayNanoseconds;
    QList<Item> kept;
    for (const QString &path : paths) {
        if (stopping())
            return;
        struct stat info
        {
        };
        // If stat fails, the item counts as accessed now with size 0: it is not removed for its
        // age and adds nothing to the sum.
        Item item { path, now, 0 };
        if (::stat(FileNames::encode(path).constData(), &info) == 0) {
            item.accessed = qint64(info.st_atim.tv_sec) * 1'000'000'000LL + info.st_atim.tv_nsec;
            item.size = info.st_size;
        }
        if (days > 0 && item.accessed < cutoff) {
            QFile::remove(path);
            continue;
        }
        kept.append(item);
    }
    // Without a cap, only age removes entries.
    if (m_maxBytes <= 0)
        return;
    qint64 sum = 0;
    for (const Item &item : std::as_const(kept))
        sum += item.size;
    if (sum <= m_maxBytes)
        return;
    std::stable_sort(kept.begin(), kept.end(),
        [](const Item &a, const Item &b) { return a.accessed < b.accessed; });
    // Going below the cap leaves room for new entries before the next prune has to remove more: a
    // cap of 4,294,967,296 bytes gives a target of 3,435,973,836.
    const qint64 target = m_maxBytes * 8 / 10;
    // Goes from the oldest access to the newest and stops as soon as the target is reached.
    for (const Item &item : std::as_const(kept)) {
        if (stopping())
            return;
        QFile::remove(item.path);
        sum -= item.size;
        if (sum <= target)
            break;
    }
}
