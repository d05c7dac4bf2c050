#include "platform/files/AtomicFile.h"

#include "platform/files/FileNames.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QScopeGuard>
#include <QSet>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex &hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The temporary files of the writes under way in this process. Never destroyed: a write on a
// background queue may still end while the process's statics are torn down at exit.
struct ActiveTemporaries
{
    std::mutex mutex;
    QSet<QByteArray> names;
};

ActiveTemporaries &activeTemporaries()
{
    static auto *const active = new ActiveTemporaries;
    return *active;
}

// Holds a temporary file's name in activeTemporaries() while it lives.
class ActiveTemporary final
{
public:
    explicit ActiveTemporary(const QByteArray &name)
        : m_name(name)
    {
        ActiveTemporaries &active = activeTemporaries();
        std::lock_guard lock(active.mutex);
        active.names.insert(m_name);
    }
    ~ActiveTemporary()
    {
        ActiveTemporaries &active = activeTemporaries();
        std::lock_guard lock(active.mutex);
        active.names.remove(m_name);
    }
    ActiveTemporary(const ActiveTemporary &) = delete;
    ActiveTemporary &operator=(const ActiveTemporary &) = delete;

private:
    QByteArray m_name;
};

// ".kavlo-<UUID>.part", as the card import names its copies under way, or ".kavlo-<UUID>.tmp", as
// the JPEG metadata writer names the file it rebuilds.
bool isUuidTemporaryName(const char *name, size_t length)
{
    constexpr size_t uuid = 36;
    const bool part = length == 7 + uuid + 5 && std::strcmp(name + 7 + uuid, ".part") == 0;
    const bool tmp = length == 7 + uuid + 4 && std::strcmp(name + 7 + uuid, ".tmp") == 0;
    if (!part && !tmp)
        return false;
    for (size_t i = 0; i < uuid; ++i) {
        const char c = name[7 + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

std::function<bool(const QString &)> &beforeRenameHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

AtomicFile::Result failure(int error, const char *what)
{
    AtomicFile::Result result;
    result.error = error;
    result.message = QString::fromLatin1(what) + QStringLiteral(": ")
        + QString::fromLocal8Bit(std::strerror(error));
    return result;
}

} // namespace

bool AtomicFile::writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

namespace {

// Creates the file named by the template (its last `suffix` bytes kept) and takes its lock. A
// sweep of another process may open the fresh file and take the lock first; it then removes the
// name, and the file is made again under a new one.
int createLocked(QByteArray *name, int suffix)
{
    const QByteArray pattern = *name;
    for (int attempt = 0; attempt < 8; ++attempt) {
        *name = pattern;
        const int fd = ::mkostemps(name->data(), suffix, O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0
            && ::lstat(name->constData(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

int AtomicFile::createTemporary(const QString &target, const QString &ending, QString *tempPath)
{
    const QFileInfo info(target);
    QByteArray name = FileNames::encode(info.absolutePath() + QStringLiteral("/.kavlo-")
        + info.fileName() + QStringLiteral("-XXXXXX") + ending);
    const int fd = createLocked(&name, int(FileNames::encode(ending).size()));
    if (fd >= 0 && tempPath)
        *tempPath = FileNames::decode(name);
    return fd;
}

AtomicFile::Result AtomicFile::write(const QString &path, const QByteArray &data,
    Placement placement, const std::function<void()> &beforePlacing)
{
    const QFileInfo target(path);
    const QString tempTemplate = target.absolutePath() + QStringLiteral("/.kavlo-")
        + target.fileName() + QStringLiteral("-XXXXXX.tmp");
    QByteArray tempName = FileNames::encode(tempTemplate);
    // The descriptor stays open, holding the file's lock, until the file is in place.
    const int fd = createLocked(&tempName, 4);
    if (fd < 0)
        return failure(errno, "create temporary file");
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    // A fresh file is never stale; one that takes long to write is known to be ours.
    const ActiveTemporary active(tempName);
    const QString tempPath = FileNames::decode(tempName);

    struct stat existing
    {
    };
    const QByteArray targetName = FileNames::encode(path);
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    // mkstemp creates 0600; a new file gets the usual mode under the umask.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0 || !writeAll(fd, data.constData(), data.size())
        || ::fsync(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        return failure(error, "write temporary file");
    }
    if (exists)
        ExtendedAttributes::copyAll(path, tempPath);

    {
        std::lock_guard lock(hookMutex());
        if (beforeRenameHook() && !beforeRenameHook()(tempPath))
            return failure(ECANCELED, "interrupted before rename");
    }
    if (beforePlacing)
        beforePlacing();

    if (placement == Placement::noReplace) {
        const Result placed = renameNoReplace(tempPath, path);
        if (!placed) {
            ::unlink(tempName.constData());
            return placed;
        }
        return placed;
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        return failure(error, "rename into place");
    }
    Result result;
    result.ok = true;
    return result;
}

namespace {

// The regular files this process holds open, by device and inode.
QSet<QPair<dev_t, ino_t>> openFiles()
{
    QSet<QPair<dev_t, ino_t>> files;
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return files;
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        struct stat status
        {
        };
        if (entry->d_name[0] != '.' && ::fstatat(dirFd, entry->d_name, &status, 0) == 0
            && S_ISREG(status.st_mode))
            files.insert({ status.st_dev, status.st_ino });
    }
    return files;
}

} // namespace

// ".kavlo-<name>-XXXXXX.tmp", as write() names its temporary files, ".kavlo-<name>-XXXXXX.part"
// as copyNoReplace() does, or ".kavlo-<UUID>.part" and ".kavlo-<UUID>.tmp".
bool AtomicFile::isTemporaryName(const char *name)
{
    const size_t length = std::strlen(name);
    constexpr size_t prefix = 7; // ".kavlo-"
    if (length < prefix || std::strncmp(name, ".kavlo-", prefix) != 0)
        return false;
    if (isUuidTemporaryName(name, length))
        return true;
    for (const char *ending : { ".tmp", ".part" }) {
        const size_t suffix = 7 + std::strlen(ending); // "-XXXXXX" and the ending
        if (length >= prefix + suffix + 1 && std::strcmp(name + length - suffix + 7, ending) == 0
            && name[length - suffix] == '-')
            return true;
    }
    return false;
}

namespace {

// Whether a temporary file of ours, of `status`, is free of its writer's lock: nobody writes it
// any more. Takes the lock for a moment.
bool isUnlocked(int dirFd, const char *name, const struct stat &status)
{
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened
    {
    };
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
        && opened.st_dev == status.st_dev && opened.st_ino == status.st_ino;
    ::close(fd);
    return free;
}

enum class Sweep { stale, leftovers };

void sweepTemporaries(const QString &folder, Sweep sweep)
{
    const QByteArray folderName = FileNames::encode(folder);
    DIR *dir = ::opendir(folderName.constData());
    if (!dir)
        return;
    const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    std::optional<QSet<QPair<dev_t, ino_t>>> held;
    while (const dirent *entry = ::readdir(dir)) {
        if (!AtomicFile::isTemporaryName(entry->d_name))
            continue;
        struct stat status
        {
        };
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode))
            continue;
        // Our own writes and copies lock their temporary file while they live; the other
        // kinds carry no lock and count as left over once untouched for a while.
        const bool locking = !isUuidTemporaryName(entry->d_name, std::strlen(entry->d_name));
        const bool old = now - status.st_mtime >= AtomicFile::staleSeconds;
        if (sweep == Sweep::stale || !locking) {
            if (!old)
                continue;
        }
        if (locking && !isUnlocked(dirFd, entry->d_name, status))
            continue;
        // A copy of this process that is still being written, whoever writes it.
        if (!held)
            held = openFiles();
        if (held->contains({ status.st_dev, status.st_ino }))
            continue;
        const QByteArray path = folderName + '/' + entry->d_name;
        ActiveTemporaries &active = activeTemporaries();
        std::lock_guard lock(active.mutex);
        if (!active.names.contains(path))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

} // namespace

void AtomicFile::removeStaleTemporaries(const QString &folder)
{
    sweepTemporaries(folder, Sweep::stale);
}

void AtomicFile::removeLeftoverTemporaries(const QString &folder)
{
    sweepTemporaries(folder, Sweep::leftovers);
}

AtomicFile::Result AtomicFile::renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = FileNames::encode(from);
    const QByteArray destination = FileNames::encode(to);
    if (::renameat2(
            AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE)
        == 0) {
        Result result;
        result.ok = true;
        return result;
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return failure(error, "rename");
    // The file system refuses the flag: a hard link fails when the name exists, then the old
    // name goes.
    if (::link(source.constData(), destination.constData()) != 0)
        return failure(errno, "link");
    if (::unlink(source.constData()) != 0)
        return failure(errno, "unlink");
    Result result;
    result.ok = true;
    return result;
}

namespace {

// Copies the rest of `in` to `out`: copy_file_range within the kernel (a reflink or a server-side
// copy where the file system offers one), plain reads and writes where it is refused. Each
// chunk written is handed to the disk at once (sync_file_range without waiting), so that the
// disk writes while the next chunk is copied and the fsync that ends the copy waits only for the
// last ones, instead of the whole file being written out from the cache at the end. It changes
// nothing of what is durable when: only the fsync makes the copy so.
bool copyContents(int in, int out, const std::function<bool()> &cancelled, int *error)
{
    constexpr size_t chunk = 8 * 1024 * 1024;
    bool kernelCopy = true;
    std::vector<char> buffer;
    off_t startedUpTo = 0;
    off_t written = 0;
    for (;;) {
        if (cancelled && cancelled()) {
            *error = ECANCELED;
            return false;
        }
        ssize_t copied = 0;
        if (kernelCopy) {
            copied = ::copy_file_range(in, nullptr, out, nullptr, chunk, 0);
            if (copied < 0
                && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                    || errno == EPERM)) {
                kernelCopy = false;
                continue;
            }
        } else {
            if (buffer.empty())
                buffer.resize(1024 * 1024);
            copied = ::read(in, buffer.data(), buffer.size());
            if (copied > 0 && !AtomicFile::writeAll(out, buffer.data(), copied))
                copied = -1;
        }
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        if (copied == 0)
            return true;
        written += copied;
        if (written - startedUpTo >= off_t(chunk)) {
            // Only a hint: a file system without it writes back as it would.
            ::sync_file_range(out, startedUpTo, written - startedUpTo, SYNC_FILE_RANGE_WRITE);
            startedUpTo = written;
        }
    }
}

void syncFolderBytes(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void syncFolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    syncFolderBytes(slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : "."));
}

} // namespace

void AtomicFile::syncFolder(const QString &folder)
{
    syncFolderBytes(FileNames::encode(folder));
}

// The locked temporary file of a prepared copy, removed with it unless it was put in place.
struct AtomicFile::PreparedCopy::Temporary
{
    explicit Temporary(int descriptor, const QByteArray &path, const QString &target)
        : fd(descriptor)
        , name(path)
        , destination(target)
        , active(path)
    { }
    ~Temporary()
    {
        if (!placed)
            ::unlink(name.constData());
        ::close(fd);
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    const int fd;
    const QByteArray name;
    const QString destination;
    const ActiveTemporary active;
    bool placed = false;
};

AtomicFile::PreparedCopy::PreparedCopy() = default;
AtomicFile::PreparedCopy::PreparedCopy(PreparedCopy &&other) noexcept = default;
AtomicFile::PreparedCopy &AtomicFile::PreparedCopy::operator=(
    PreparedCopy &&other) noexcept = default;
AtomicFile::PreparedCopy::~PreparedCopy() = default;

AtomicFile::PreparedCopy AtomicFile::prepareCopy(
    const QString &from, const QString &to, const std::function<bool()> &cancelled)
{
    PreparedCopy copy;
    const QByteArray source = FileNames::encode(from);
    const int in = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        copy.m_result = failure(errno, "open source");
        return copy;
    }
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat status
    {
    };
    if (::fstat(in, &status) != 0) {
        copy.m_result = failure(errno, "stat source");
        return copy;
    }
    if (!S_ISREG(status.st_mode)) {
        copy.m_result = failure(EISDIR, "not a regular file");
        return copy;
    }

    const QFileInfo target(to);
    QByteArray partName = FileNames::encode(target.absolutePath() + QStringLiteral("/.kavlo-")
        + target.fileName() + QStringLiteral("-XXXXXX.part"));
    // Open, and so locked, until the copy is in place or removed.
    const int out = createLocked(&partName, 5);
    if (out < 0) {
        copy.m_result = failure(errno, "create temporary file");
        return copy;
    }
    auto temporary = std::make_unique<PreparedCopy::Temporary>(out, partName, to);

    int error = 0;
    const timespec times[2] = { status.st_atim, status.st_mtim };
    if (!copyContents(in, out, cancelled, &error)) {
        copy.m_result = failure(error, "copy");
        return copy;
    }
    if (::fchmod(out, status.st_mode & 07777) != 0 || ::fsync(out) != 0) {
        copy.m_result = failure(errno, "write temporary file");
        return copy;
    }
    ExtendedAttributes::copyAll(from, FileNames::decode(partName));
    // Last, so that nothing written after it moves the modification time on.
    if (::utimensat(AT_FDCWD, partName.constData(), times, 0) != 0) {
        copy.m_result = failure(errno, "set times");
        return copy;
    }
    copy.m_temporary = std::move(temporary);
    copy.m_result.ok = true;
    return copy;
}

AtomicFile::Result AtomicFile::place(PreparedCopy &copy)
{
    if (!copy.m_result || !copy.m_temporary)
        return copy.m_result;
    PreparedCopy::Temporary &temporary = *copy.m_temporary;
    const Result placed = renameNoReplace(FileNames::decode(temporary.name), temporary.destination);
    if (!placed) {
        copy.m_temporary.reset();
        return placed;
    }
    temporary.placed = true;
    syncFolderOf(FileNames::encode(temporary.destination));
    copy.m_temporary.reset();
    return placed;
}

AtomicFile::Result AtomicFile::copyNoReplace(
    const QString &from, const QString &to, const std::function<bool()> &cancelled)
{
    PreparedCopy copy = prepareCopy(from, to, cancelled);
    return place(copy);
}

AtomicFile::Result AtomicFile::moveNoReplace(const QString &from, const QString &to)
{
    Result moved = renameNoReplace(from, to);
    if (moved || moved.error != EXDEV)
        return moved;
    moved = copyNoReplace(from, to);
    if (!moved)
        return moved;
    if (::unlink(FileNames::encode(from).constData()) != 0)
        return failure(errno, "remove source");
    return moved;
}

void AtomicFile::setBeforeRenameHookForTesting(std::function<bool(const QString &)> hook)
{
    std::lock_guard lock(hookMutex());
    beforeRenameHook() = std::move(hook);
}
