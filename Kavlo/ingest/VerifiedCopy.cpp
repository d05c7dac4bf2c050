#include "ingest/VerifiedCopy.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/queue/SerialQueue.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex &faultMutex()
{
    static std::mutex mutex;
    return mutex;
}

VerifiedCopy::FaultHook &faultHook()
{
    static VerifiedCopy::FaultHook hook;
    return hook;
}

// The errno a test wants `step` to fail with; 0 in normal use.
int injectedFault(CopyStep step, const QString &path, qint64 offset = 0)
{
    std::lock_guard lock(faultMutex());
    return faultHook() ? faultHook()(step, path, offset) : 0;
}

// SHA-256 through OpenSSL's EVP interface.
class Sha256 final
{
public:
    Sha256()
        : m_context(EVP_MD_CTX_new())
    {
        EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr);
    }
    ~Sha256() { EVP_MD_CTX_free(m_context); }
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qint64 size) { EVP_DigestUpdate(m_context, data, size_t(size)); }
    QByteArray result()
    {
        QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char *>(digest.data()), &length);
        digest.resize(int(length));
        return digest;
    }

private:
    EVP_MD_CTX *m_context;
};

// Reads up to `size` bytes with `readSome(data, count, done)`, going on after short and
// interrupted reads; the count read (less at the end of the file), or -1 with errno set.
template<typename ReadSome> qint64 readFully(char *data, qint64 size, ReadSome readSome)
{
    qint64 total = 0;
    while (total < size) {
        const ssize_t got = readSome(data + total, size_t(size - total), total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

qint64 readUpTo(int fd, char *data, qint64 size)
{
    return readFully(
        data, size, [fd](char *at, size_t count, qint64) { return ::read(fd, at, count); });
}

// The same with pread at `offset`.
qint64 preadUpTo(int fd, char *data, qint64 size, qint64 offset)
{
    return readFully(data, size, [fd, offset](char *at, size_t count, qint64 done) {
        return ::pread(fd, at, count, offset + done);
    });
}

// Chunk buffers kept between files: a fresh allocation would fault its pages in again for every
// file. The card's reader waits while chunksInFlight of them are out for copies, so that it keeps
// that far ahead of the digest and of the slowest copy and no further.
class ChunkPool final
{
public:
    std::vector<char> takeForCopy()
    {
        std::unique_lock lock(m_mutex);
        m_returned.wait(lock, [this] { return m_outForCopies < VerifiedCopy::chunksInFlight; });
        ++m_outForCopies;
        return takeLocked();
    }

    void giveFromCopy(std::vector<char> buffer)
    {
        {
            std::lock_guard lock(m_mutex);
            --m_outForCopies;
            keepLocked(std::move(buffer));
        }
        m_returned.notify_one();
    }

    // A buffer for reading a copy back, never waited for.
    std::vector<char> take()
    {
        std::lock_guard lock(m_mutex);
        return takeLocked();
    }

    void give(std::vector<char> buffer)
    {
        std::lock_guard lock(m_mutex);
        keepLocked(std::move(buffer));
    }

private:
    std::vector<char> takeLocked()
    {
        if (m_free.empty())
            return std::vector<char>(size_t(VerifiedCopy::chunkSize));
        std::vector<char> buffer = std::move(m_free.back());
        m_free.pop_back();
        return buffer;
    }

    void keepLocked(std::vector<char> buffer)
    {
        if (buffer.size() == size_t(VerifiedCopy::chunkSize) && m_free.size() < kKept)
            m_free.push_back(std::move(buffer));
    }

    // A run's chunks in flight and the read-back of a copy.
    static constexpr size_t kKept = VerifiedCopy::chunksInFlight + 1;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    int m_outForCopies = 0;
    std::vector<std::vector<char>> m_free;
};

ChunkPool &chunkPool()
{
    static ChunkPool pool;
    return pool;
}

// One chunk read from the card, shared by the digest and every copy of the file; its buffer goes
// back to the pool when the last of them is done with it.
struct Chunk
{
    std::vector<char> bytes = chunkPool().takeForCopy();
    qint64 length = 0;

    Chunk() = default;
    Chunk(const Chunk &) = delete;
    Chunk &operator=(const Chunk &) = delete;
    ~Chunk() { chunkPool().giveFromCopy(std::move(bytes)); }
};

// Dirty bytes a copy may hold in memory before its writer waits for the disk: enough to keep
// the disk's queue full, little beside a large import.
constexpr qint64 writeBehind = 64 * 1024 * 1024;

// One copy being written.
struct Output
{
    QString target;
    QByteArray temporary; // encoded path
    int fd = -1;
    qint64 written = 0;
    // Bytes known to be on the disk and dropped from memory.
    qint64 settled = 0;
    // The errno of the write that failed; nothing more is written then.
    int error = 0;
    // The length of the chunk whose write failed.
    qint64 failedLength = 0;
};

// Writes one chunk to one copy and starts its writeback; once more than writeBehind bytes are
// in flight, waits for the oldest to reach the disk and drops them from the page cache, so that
// a large import does not fill memory with copies. Returns 0 or the errno of the failed write.
int writeChunk(Output &output, const char *data, qint64 length)
{
    if (const int fault = injectedFault(CopyStep::write, output.target, output.written))
        return fault;
    if (!AtomicFile::writeAll(output.fd, data, length))
        return errno;
    ::sync_file_range(output.fd, output.written, length, SYNC_FILE_RANGE_WRITE);
    output.written += length;
    const qint64 settle = output.written - writeBehind - output.settled;
    if (settle > 0) {
        ::sync_file_range(output.fd, output.settled, settle,
            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        ::posix_fadvise(output.fd, output.settled, settle, POSIX_FADV_DONTNEED);
        output.settled += settle;
    }
    return 0;
}

// Whether the file system refused both the no-replace rename and the hard link (FUSE exFAT).
bool refusesNoReplace(int error)
{
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL;
}

// Renames the finished copy to its final name without replacing a file. Where the file system
// offers neither renameat2's no-replace flag nor hard links, the name is tested just before a
// plain rename. Returns 0 or the errno.
int placeCopy(const Output &output)
{
    if (const int fault = injectedFault(CopyStep::rename, output.target))
        return fault;
    const QString temporary = FileNames::decode(output.temporary);
    const AtomicFile::Result placed = AtomicFile::renameNoReplace(temporary, output.target);
    if (placed)
        return 0;
    if (!refusesNoReplace(placed.error))
        return placed.error;
    const QByteArray target = FileNames::encode(output.target);
    struct stat status
    {
    };
    if (::lstat(target.constData(), &status) == 0)
        return EEXIST;
    return ::rename(output.temporary.constData(), target.constData()) == 0 ? 0 : errno;
}

QString message(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

QString VerifiedCopy::temporaryName()
{
    return QStringLiteral(".kavlo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".part");
}

struct PendingCopy::State
{
    CopyOutcome outcome;
    IngestProgressBox *progress = nullptr;
    // The copies still to be placed; their flushes, in the same order, once the writes are done.
    std::vector<Output> outputs;
    Sha256 digest;
    // The lanes that take the file's chunks in the order they were read, each on a thread of its
    // own so that a slow write or a slow read never holds up the others: the digest's first, then
    // each copy's in the order of the outputs. They run on while the run reads the next files,
    // until settle().
    std::vector<std::unique_ptr<SerialQueue>> lanes;
    // Copies whose write failed; the card's reading stops once every copy has.
    std::atomic<int> failedOutputs = 0;
    // The file is given up: the lanes let their chunks go untouched.
    std::atomic<bool> abandoned = false;
    bool settled = false;
    std::vector<std::future<int>> closings;
    bool flushStarted = false;
    // The card file's access and modification times, which the copies take.
    timespec times[2] {};
    std::optional<QByteArray> hash;

    State() = default;
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State()
    {
        // Never placed: the lanes and the flushes hold the outputs, so they end first.
        abandoned = true;
        lanes.clear();
        for (std::future<int> &closing : closings) {
            if (closing.valid())
                closing.wait();
        }
        for (Output &output : outputs) {
            if (output.fd >= 0)
                ::close(output.fd);
            ::unlink(output.temporary.constData());
        }
    }

    // Starts the digest's lane and one lane for each output.
    void startLanes()
    {
        for (size_t i = 0; i <= outputs.size(); ++i)
            lanes.push_back(std::make_unique<SerialQueue>(QStringLiteral("copy")));
    }

    // Hands one chunk to the digest's lane and to every copy's.
    void push(const std::shared_ptr<const Chunk> &chunk)
    {
        lanes[0]->async([this, chunk] {
            if (!abandoned)
                digest.add(chunk->bytes.data(), chunk->length);
        });
        for (size_t i = 0; i < outputs.size(); ++i) {
            lanes[i + 1]->async([this, chunk, &output = outputs[i]] {
                if (abandoned || output.error != 0)
                    return;
                if (const int error = writeChunk(output, chunk->bytes.data(), chunk->length)) {
                    output.error = error;
                    output.failedLength = chunk->length;
                    ++failedOutputs;
                    return;
                }
                progress->addBytes(chunk->length);
            });
        }
    }

    bool everyWriteFailed() const { return failedOutputs >= int(outputs.size()); }

    // Waits for the lanes, gives up each copy whose write failed and, unless the file was given
    // up, takes the digest.
    void settle()
    {
        if (settled)
            return;
        settled = true;
        lanes.clear();
        countLastFailedChunk();
        for (size_t i = outputs.size(); i-- > 0;) {
            if (outputs[i].error != 0) {
                drop(outputs[i], systemErrorText(outputs[i].error));
                outputs.erase(outputs.begin() + qsizetype(i));
            }
        }
        if (!abandoned)
            hash = digest.result();
    }

    // The card's bytes count as handled once even when no copy took them: when every write has
    // failed, the chunk at which the last copy (in the file's order) failed counts once.
    void countLastFailedChunk()
    {
        if (outputs.empty() || !everyWriteFailed())
            return;
        const Output *last = &outputs.front();
        for (const Output &output : outputs) {
            if (output.written > last->written)
                last = &output;
        }
        progress->addBytes(last->failedLength);
    }

    // Gives up one copy: its temporary file goes, its target gets `reason`.
    void drop(Output &output, const QString &reason)
    {
        if (output.fd >= 0)
            ::close(output.fd);
        output.fd = -1;
        ::unlink(output.temporary.constData());
        outcome.failures.insert(output.target, reason);
    }
};

PendingCopy::PendingCopy()
    : m_state(std::make_unique<State>())
{ }

PendingCopy::PendingCopy(PendingCopy &&other) noexcept = default;
PendingCopy &PendingCopy::operator=(PendingCopy &&other) noexcept = default;
PendingCopy::~PendingCopy() = default;

CopyOutcome VerifiedCopy::copyToDestinations(const QString &source, const QStringList &targets,
    IngestProgressBox &progress, const IngestCancel &cancel, CopySync sync)
{
    return finishCopy(startCopy(source, targets, progress, cancel), sync);
}

PendingCopy VerifiedCopy::startCopy(const QString &source, const QStringList &targets,
    IngestProgressBox &progress, const IngestCancel &cancel)
{
    PendingCopy pending;
    PendingCopy::State &copy = *pending.m_state;
    const QByteArray sourceName = FileNames::encode(source);
    int in = -1;
    if (const int fault = injectedFault(CopyStep::openSource, source))
        errno = fault;
    else
        in = ::open(sourceName.constData(), O_RDONLY | O_CLOEXEC);
    struct stat status
    {
    };
    if (in >= 0 && (::fstat(in, &status) != 0 || S_ISDIR(status.st_mode))) {
        ::close(in);
        in = -1;
    }
    if (in < 0) {
        copy.abandoned = true;
        for (const QString &target : targets)
            copy.outcome.failures.insert(target, message("no se puede leer el original"));
        return pending;
    }
    const auto closeSource = qScopeGuard([in] { ::close(in); });
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::vector<Output> &outputs = copy.outputs;
    for (const QString &target : targets) {
        Output output;
        output.target = target;
        output.temporary
            = FileNames::encode(QFileInfo(target).path() + QLatin1Char('/') + temporaryName());
        // 0666 under the umask, as any new file: the copy keeps this mode.
        if (const int fault = injectedFault(CopyStep::createTemporary, target))
            errno = fault;
        else
            output.fd = ::open(
                output.temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (output.fd < 0) {
            copy.outcome.failures.insert(target, message("no se puede crear el archivo"));
            continue;
        }
        outputs.push_back(std::move(output));
    }

    // Reading, hashing and writing overlap: this thread reads the card's chunks and hands each
    // to the digest's lane and to every copy's, up to chunksInFlight ahead of the slowest. The
    // lanes run on while the run reads the next file.
    copy.progress = &progress;
    copy.startLanes();
    QString runError;
    qint64 offset = 0;
    for (;;) {
        auto chunk = std::make_shared<Chunk>();
        if (copy.everyWriteFailed())
            break;
        if (cancel.cancelled()) {
            runError = message("importación cancelada");
            break;
        }
        if (const int fault = injectedFault(CopyStep::readSource, source, offset)) {
            errno = fault;
            chunk->length = -1;
        } else {
            chunk->length = readUpTo(in, chunk->bytes.data(), chunkSize);
        }
        if (chunk->length < 0) {
            runError = message("error al leer la tarjeta: ") + systemErrorText(errno);
            break;
        }
        if (chunk->length == 0)
            break;
        ::posix_fadvise(in, offset, chunk->length, POSIX_FADV_DONTNEED);
        offset += chunk->length;
        const bool whole = chunk->length == chunkSize;
        copy.push(chunk);
        // A short read is the end of the file.
        if (!whole)
            break;
    }
    // A cancel seen before the whole file is in hand abandons it too.
    if (runError.isEmpty() && !copy.everyWriteFailed() && cancel.cancelled())
        runError = message("importación cancelada");

    if (!runError.isEmpty()) {
        copy.abandoned = true;
        copy.settle();
        for (Output &output : outputs)
            copy.drop(output, runError);
        outputs.clear();
        return pending;
    }
    // The copies take the card file's times (to the nanosecond: the skip test of the next import
    // compares them) when they are flushed.
    copy.times[0] = status.st_atim;
    copy.times[1] = status.st_mtim;
    return pending;
}

void VerifiedCopy::startFlush(PendingCopy &pending)
{
    PendingCopy::State &copy = *pending.m_state;
    if (copy.flushStarted)
        return;
    copy.flushStarted = true;
    copy.settle();
    // Each copy reaches the disk whole and leaves the page cache; finishCopy() names it only
    // then: Linux may store a rename before the data it names.
    const timespec times[2] = { copy.times[0], copy.times[1] };
    for (Output &output : copy.outputs) {
        // Each copy flushes on its own thread: a slow disk does not hold up the other, and the
        // flushes of several files meet in one commit of the file system's journal.
        copy.closings.push_back(std::async(std::launch::async, [&output, times] {
            int error = 0;
            // A copy without the card file's times fails: the next import's skip test compares
            // modification times, and would take such a copy for another file and copy it
            // again under a "-2" name.
            if (::futimens(output.fd, times) != 0)
                error = errno;
            else if (const int fault = injectedFault(CopyStep::sync, output.target))
                error = fault;
            else if (::fsync(output.fd) != 0)
                error = errno;
            if (error == 0)
                ::posix_fadvise(output.fd, 0, 0, POSIX_FADV_DONTNEED);
            const int closed = ::close(output.fd);
            output.fd = -1;
            return error != 0 ? error : (closed != 0 ? errno : 0);
        }));
    }
}

CopyOutcome VerifiedCopy::finishCopy(PendingCopy pending, CopySync sync)
{
    startFlush(pending);
    PendingCopy::State &copy = *pending.m_state;
    QSet<QString> folders;
    for (size_t i = 0; i < copy.closings.size(); ++i) {
        Output &output = copy.outputs[i];
        if (const int error = copy.closings[i].get()) {
            copy.drop(output, systemErrorText(error));
            continue;
        }
        if (const int placeError = placeCopy(output)) {
            copy.drop(output,
                message("no se pudo poner el nombre definitivo: ") + systemErrorText(placeError));
            continue;
        }
        folders.insert(QFileInfo(output.target).path());
    }
    // Every copy is now placed or dropped: nothing is left for the state's end to remove.
    copy.outputs.clear();
    copy.closings.clear();
    if (sync == CopySync::full) {
        for (const QString &folder : std::as_const(folders))
            AtomicFile::syncFolder(folder);
    }
    CopyOutcome outcome = std::move(copy.outcome);
    outcome.hash = copy.hash;
    return outcome;
}

bool VerifiedCopy::alreadyCopied(const QString &source, const QString &destination, qint64 size)
{
    struct stat sourceStatus
    {
    };
    struct stat destinationStatus
    {
    };
    const QByteArray sourceName = FileNames::encode(source);
    const QByteArray destinationName = FileNames::encode(destination);
    // The planned name's own entry, not what a link there points to: a link to the card file,
    // or to its copy on the other disk, is no copy, and taking it for one would leave the file
    // without a copy on this disk.
    if (::stat(sourceName.constData(), &sourceStatus) != 0
        || ::lstat(destinationName.constData(), &destinationStatus) != 0)
        return false;
    if (!S_ISREG(destinationStatus.st_mode) || destinationStatus.st_size != size)
        return false;
    const auto nanoseconds
        = [](const timespec &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    const qint64 apart = nanoseconds(sourceStatus.st_mtim) - nanoseconds(destinationStatus.st_mtim);
    if (qAbs(apart) > 2000000000)
        return false;

    const int in = ::open(sourceName.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    const int existing = ::open(destinationName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (existing < 0)
        return false;
    const auto closeExisting = qScopeGuard([existing] { ::close(existing); });

    std::vector<char> ours(static_cast<size_t>(compareWindow));
    std::vector<char> theirs(static_cast<size_t>(compareWindow));
    const auto sameWindow = [&](qint64 offset) {
        const qint64 a = preadUpTo(in, ours.data(), compareWindow, offset);
        const qint64 b = preadUpTo(existing, theirs.data(), compareWindow, offset);
        return a >= 0 && a == b && std::memcmp(ours.data(), theirs.data(), size_t(a)) == 0;
    };
    if (!sameWindow(0))
        return false;
    return size <= compareWindow || sameWindow(size - compareWindow);
}

VerifiedCopy::ReadBack VerifiedCopy::readBack(
    const QString &path, IngestProgressBox &progress, const IngestCancel *cancel)
{
    ReadBack result;
    const int fd = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // Pages still in memory would prove nothing about the disk: write back what is pending,
    // then drop them.
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 digest;
    std::vector<char> buffer = chunkPool().take();
    const auto giveBack = qScopeGuard([&buffer] { chunkPool().give(std::move(buffer)); });
    for (;;) {
        if (cancel && cancel->cancelled()) {
            result.state = ReadBack::State::cancelled;
            return result;
        }
        qint64 got = -1;
        if (injectedFault(CopyStep::readBack, path, result.size) == 0)
            got = readUpTo(fd, buffer.data(), chunkSize);
        if (got < 0)
            return result;
        if (got == 0)
            break;
        ::posix_fadvise(fd, result.size, got, POSIX_FADV_DONTNEED);
        digest.add(buffer.data(), got);
        result.size += got;
        progress.addBytes(got);
    }
    result.state = ReadBack::State::read;
    result.hash = digest.result();
    return result;
}

void VerifiedCopy::dropCachedPages(const QString &path)
{
    const int fd = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void VerifiedCopy::setFaultForTesting(FaultHook hook)
{
    std::lock_guard lock(faultMutex());
    faultHook() = std::move(hook);
}
