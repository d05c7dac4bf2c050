/*
 * Times random reads to learn whether a folder's storage is slow at seeking, and remembers the
 * answer per device. A question first turns the path into a device key and looks in a table shared
 * by the whole process; only when nothing is there is a file picked and measured. The table's lock
 * is not held during the measuring, so two threads may time the same device at once, and the
 * answer stored first is the one both return. Failures are not stored, so the next question tries
 * again.
 */
#include "platform/disk/DiskSeeks.h"

#include "platform/files/FileNames.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// O_DIRECT wants the buffer, the length and the offset aligned; this one size serves for all
// three.
constexpr qint64 kBlock = 4096;
constexpr int kProbeEntries = 256;

struct Known
{
    std::mutex lock;
    QHash<QString, bool> byDevice;
};

Known &known()
{
    static Known value;
    return value;
}

// One aligned buffer for O_DIRECT reads.
struct AlignedBlock
{
    void *data = nullptr;
    AlignedBlock()
    {
        // A failed allocation shows as null, which measureFile() checks before it reads.
        if (::posix_memalign(&data, kBlock, kBlock) != 0)
            data = nullptr;
    }
    ~AlignedBlock() { std::free(data); }
};

} // namespace

std::optional<QString> DiskSeeks::deviceKey(const QString &path)
{
    struct stat info
    {
    };
    // stat() follows symbolic links, so a link gets the key of the device its target is on.
    if (::stat(FileNames::encode(path).constData(), &info) != 0)
        return std::nullopt;
    return QString::number(quint64(info.st_dev));
}

std::optional<QString> DiskSeeks::probeFile(const QString &folder, qint64 minBytes)
{
    const QFileInfo self(folder);
    if (self.isFile())
        return self.size() >= minBytes ? std::optional<QString>(self.absoluteFilePath())
                                       : std::nullopt;
    // The first few hundred entries are enough to find a photo: a folder of tens of thousands
    // is not listed whole for it.
    QDirIterator entries(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    std::optional<QString> best;
    // One below the minimum, so that the strict comparison lets in a file of exactly `minBytes`:
    // with 4194304 asked, the start is 4194303.
    qint64 bestSize = minBytes - 1;
    for (int seen = 0; seen < kProbeEntries && entries.hasNext(); ++seen) {
        const QFileInfo file = entries.nextFileInfo();
        if (file.size() > bestSize) {
            bestSize = file.size();
            best = file.absoluteFilePath();
        }
    }
    return best;
}

std::optional<DiskSeeks::Measure> DiskSeeks::measureFile(
    const QString &file, int reads, double budgetMs)
{
    const QByteArray name = FileNames::encode(file);
    bool direct = true;
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (fd < 0) {
        // File systems without O_DIRECT (tmpfs among them): each page is dropped before it is read.
        direct = false;
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    const qint64 blocks = ::fstat(fd, &info) == 0 ? qint64(info.st_size) / kBlock : 0;
    AlignedBlock buffer;
    // Less than 16 whole blocks, that is under 65536 bytes, is too small to spread reads over. A
    // failed fstat() counts as 0 blocks and ends here too.
    if (blocks < 16 || !buffer.data) {
        ::close(fd);
        return std::nullopt;
    }
    // Seeded from the file itself, so an unchanged file is read at the same offsets in each
    // measure.
    QRandomGenerator random(quint32(info.st_ino) ^ quint32(blocks));
    std::vector<double> times;
    times.reserve(size_t(std::max(0, reads)));
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < reads && double(total.nsecsElapsed()) / 1e6 < budgetMs; ++i) {
        // Only whole blocks are drawn, so a read does not run past the end: 70000 bytes make 17
        // blocks, the last offset is 65536 and its read ends at 69632.
        const off_t offset = off_t(random.bounded(quint64(blocks))) * kBlock;
        if (!direct)
            ::posix_fadvise(fd, offset, kBlock, POSIX_FADV_DONTNEED);
        QElapsedTimer one;
        one.start();
        ssize_t got = ::pread(fd, buffer.data, size_t(kBlock), offset);
        if (got < 0 && direct) {
            // O_DIRECT accepted at open but refused at read: fall back to dropped pages.
            ::close(fd);
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return std::nullopt;
            direct = false;
            ::posix_fadvise(fd, offset, kBlock, POSIX_FADV_DONTNEED);
            // Started again, so that the refused read and the reopening do not count as reading
            // time.
            one.restart();
            got = ::pread(fd, buffer.data, size_t(kBlock), offset);
        }
        // An error or an early end of the file stops the burst; the checks below decide whether
        // the times gathered so far are enough.
        if (got <= 0)
            break;
        times.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    ::close(fd);
    // Fewer than a handful of reads within the budget: each took well over seekMs.
    if (times.size() < 4 && double(total.nsecsElapsed()) / 1e6 < budgetMs)
        return std::nullopt;
    if (times.empty())
        return std::nullopt;
    std::sort(times.begin(), times.end());
    Measure measure;
    measure.reads = int(times.size());
    // With an even count this is the upper of the two middle times: 0.1, 0.2, 3 and 9 ms give 3
    // ms, which counts as seek-bound.
    measure.medianMs = times[times.size() / 2];
    measure.seekBound = measure.medianMs >= seekMs;
    return measure;
}

std::optional<bool> DiskSeeks::seekBound(const QString &folder)
{
    const std::optional<QString> device = deviceKey(folder);
    if (!device)
        return std::nullopt;
    Known &table = known();
    {
        std::lock_guard locker(table.lock);
        const auto it = table.byDevice.constFind(*device);
        if (it != table.byDevice.constEnd())
            return *it;
    }
    const std::optional<QString> file = probeFile(folder);
    if (!file)
        return std::nullopt;
    const std::optional<Measure> measure = measureFile(*file);
    if (!measure)
        return std::nullopt;
    std::lock_guard locker(table.lock);
    // A concurrent measure or a told answer that came first stays.
    return *table.byDevice.insert(*device, table.byDevice.value(*device, measure->seekBound));
}

void DiskSeeks::setKnown(const QString &path, bool seekBound)
{
    // A path that cannot be looked up has no device to store the answer for, so the call changes
    // nothing.
    const std::optional<QString> device = deviceKey(path);
    if (!device)
        return;
    std::lock_guard locker(known().lock);
    known().byDevice.insert(*device, seekBound);
}

void DiskSeeks::forgetAll()
{
    std::lock_guard locker(known().lock);
    known().byDevice.clear();
}
