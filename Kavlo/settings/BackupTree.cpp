/*
 * Works on whole folder trees through open folder descriptors, so that each step down names one
 * entry inside a folder already held open and refuses to pass through a link. Three recursive
 * helpers remove a tree, strip dot entries from one, or fill one from another; the public
 * functions open the top folders and hand them over. Two more public functions put a finished tree
 * in the place of another and flush its file system. Results are 0 or an errno value, and the
 * first error ends the work with whatever was done so far left in place.
 */
#include "settings/BackupTree.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"

#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Deeper trees are no data folder of ours.
constexpr int kMaxDepth = 64;
constexpr size_t kChunkSize = 256 * 1024;

int openFolderAt(int parent, const char *name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in an open folder, "." and ".." left out; errno on failure.
int namesIn(int folder, std::vector<QByteArray> &names)
{
    // closedir() closes the descriptor it was given, so the stream gets a duplicate and the
    // caller's stays open. Both share one read position, hence the rewind before reading.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return errno;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        const int error = errno;
        ::close(copy);
        return error;
    }
    ::rewinddir(dir);
    // readdir() returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    return error;
}

// Removes `name` in `parent`, a folder with everything in it.
int removeAt(int parent, const char *name, int depth)
{
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return 0;
    // unlinkat() without AT_REMOVEDIR refuses a folder with EISDIR on Linux and EPERM under POSIX;
    // only these two lead on to the recursive removal.
    if (errno != EISDIR && errno != EPERM)
        return errno;
    if (depth > kMaxDepth)
        return ELOOP;
    const int folder = openFolderAt(parent, name);
    if (folder < 0)
        return errno;
    // The names are gathered before anything is removed, so the listing never runs over a folder
    // that is changing.
    std::vector<QByteArray> names;
    int error = namesIn(folder, names);
    for (const QByteArray &entry : names) {
        if (error == 0)
            error = removeAt(folder, entry.constData(), depth + 1);
    }
    ::close(folder);
    if (error == 0 && ::unlinkat(parent, name, AT_REMOVEDIR) != 0)
        error = errno;
    return error;
}

// Removes each entry whose name begins with a dot, with all it holds, and descends into the other
// folders. The folder passed in stays.
int removeHiddenIn(int folder, int depth)
{
    if (depth > kMaxDepth)
        return ELOOP;
    std::vector<QByteArray> names;
    if (const int error = namesIn(folder, names))
        return error;
    for (const QByteArray &name : names) {
        if (name.startsWith('.')) {
            if (const int error = removeAt(folder, name.constData(), depth))
                return error;
            continue;
        }
        const int inner = openFolderAt(folder, name.constData());
        if (inner < 0) {
            if (errno == ENOTDIR || errno == ELOOP)
                continue; // a file (or a link, which a fresh tree never holds)
            return errno;
        }
        const int error = removeHiddenIn(inner, depth + 1);
        ::close(inner);
        if (error)
            return error;
    }
    return 0;
}

// A file copied byte for byte where the file system refuses a hard link; links are made again,
// other special items left out.
int copyAt(int from, int to, const char *name, const struct stat &status)
{
    if (S_ISLNK(status.st_mode)) {
        // One byte more than the link's size exposes a target that grew: for a size of 5 the
        // buffer is 6, and a result of 6 may be cut short, so it becomes EIO.
        QByteArray target(qsizetype(status.st_size) + 1, Qt::Uninitialized);
        const ssize_t length = ::readlinkat(from, name, target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return length < 0 ? errno : EIO;
        target.truncate(length);
        return ::symlinkat(target.constData(), to, name) == 0 ? 0 : errno;
    }
    if (!S_ISREG(status.st_mode))
        return 0;
    const int in = ::openat(from, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return errno;
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    // O_EXCL makes this fail rather than overwrite an item that appeared under the name since the
    // caller looked.
    const int out = ::openat(
        to, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 07777);
    if (out < 0)
        return errno;
    const auto closeOut = qScopeGuard([out] { ::close(out); });
    std::vector<char> buffer(kChunkSize);
    while (true) {
        const ssize_t read = ::read(in, buffer.data(), buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return errno;
        if (read == 0)
            return 0;
        if (!AtomicFile::writeAll(out, buffer.data(), read))
            return errno;
    }
}

// Gives `to` what only `from` has. Two folders of the same name are merged, while in any other
// clash the item in `to` stays. `skipName` counts at the top level only, so a deeper entry of that
// name is still taken over.
int addMissingIn(int from, int to, const QByteArray &skipName, int depth)
{
    if (depth > kMaxDepth)
        return ELOOP;
    std::vector<QByteArray> names;
    if (const int error = namesIn(from, names))
        return error;
    for (const QByteArray &name : names) {
        if (depth == 0 && name == skipName)
            continue;
        struct stat own = {};
        if (::fstatat(from, name.constData(), &own, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile
            return errno;
        }
        struct stat there = {};
        const bool held = ::fstatat(to, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if (!held && errno != ENOENT)
            return errno;
        if (held && !(S_ISDIR(own.st_mode) && S_ISDIR(there.st_mode)))
            continue; // the copy's item wins
        if (!S_ISDIR(own.st_mode)) {
            // A hard link costs no data, but both trees then share the file: a write in place
            // through one shows in the other. With flags 0 a symbolic link is itself linked, not
            // its target.
            if (::linkat(from, name.constData(), to, name.constData(), 0) == 0)
                continue;
            // These errors mean that a link can't be made here, though a copy still may; any other
            // error ends the work.
            if (errno != EPERM && errno != EMLINK && errno != EXDEV && errno != EOPNOTSUPP)
                return errno;
            if (const int error = copyAt(from, to, name.constData(), own))
                return error;
            continue;
        }
        // Owner-only access at first, enough to fill the folder; its real mode follows once the
        // contents are in.
        if (!held && ::mkdirat(to, name.constData(), 0700) != 0)
            return errno;
        const int inner = openFolderAt(from, name.constData());
        if (inner < 0)
            return errno;
        const int target = openFolderAt(to, name.constData());
        if (target < 0) {
            const int error = errno;
            ::close(inner);
            return error;
        }
        int error = addMissingIn(inner, target, skipName, depth + 1);
        // Last, so that a folder without write permission could still be filled.
        if (error == 0 && ::fchmod(target, own.st_mode & 07777) != 0)
            error = errno;
        ::close(inner);
        ::close(target);
        if (error)
            return error;
    }
    return 0;
}

} // namespace

// Returns 0 or an errno value. `folder` itself is kept even when its own name begins with a dot.
int BackupTree::removeHidden(const QString &folder)
{
    const int fd = ::open(
        FileNames::encode(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = removeHiddenIn(fd, 0);
    ::close(fd);
    return error;
}

// Both folders must exist. `fresh` takes the permissions of `current` at the end, once it is
// filled.
int BackupTree::addMissing(const QString &current, const QString &fresh, const QByteArray &skipName)
{
    const int from = ::open(
        FileNames::encode(current).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (from < 0)
        return errno;
    const int to = ::open(
        FileNames::encode(fresh).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        return error;
    }
    int error = addMissingIn(from, to, skipName, 0);
    struct stat own = {};
    if (error == 0 && (::fstat(from, &own) != 0 || ::fchmod(to, own.st_mode & 07777) != 0))
        error = errno;
    ::close(from);
    ::close(to);
    return error;
}

// Where the old tree ends up depends on the path taken: at `fresh` after an exchange, at `aside`
// after the two renames, and nowhere when `current` did not exist.
int BackupTree::exchange(const QString &fresh, const QString &current, const QString &aside)
{
    const QByteArray freshPath = FileNames::encode(fresh);
    const QByteArray currentPath = FileNames::encode(current);
    if (::renameat2(
            AT_FDCWD, freshPath.constData(), AT_FDCWD, currentPath.constData(), RENAME_EXCHANGE)
        == 0)
        return 0;
    // An exchange needs both names to exist; with no `current`, a plain rename is enough.
    if (errno == ENOENT && ::access(currentPath.constData(), F_OK) != 0)
        return ::rename(freshPath.constData(), currentPath.constData()) == 0 ? 0 : errno;
    // These errors tell of a kernel or file system without RENAME_EXCHANGE. The two renames below
    // replace it, and between them nothing exists at `current`.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    const QByteArray asidePath = FileNames::encode(aside);
    if (::rename(currentPath.constData(), asidePath.constData()) != 0)
        return errno;
    if (::rename(freshPath.constData(), currentPath.constData()) != 0) {
        // The error is saved first, because renaming the old tree back may overwrite errno.
        const int error = errno;
        ::rename(asidePath.constData(), currentPath.constData());
        return error;
    }
    return 0;
}

// Flushes the whole file system that holds `path`, not just that item, so one call covers a
// complete tree of new files and links.
int BackupTree::syncFileSystem(const QString &path)
{
    const int fd = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}
