#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The entries of an open directory, read straight from the kernel (getdents64) into a buffer of
// the caller's stack: no stream, no allocation, no status call but for the entries whose type the
// file system does not report. For walks that list many folders.
class DirectoryEntries final
{
public:
    DirectoryEntries() = delete;

    enum class Kind {
        directory,
        // Anything else: files, links (never followed), devices, and entries whose type cannot be
        // read.
        other,
    };

    enum class Link {
        // A symbolic link in place of the directory is followed (a folder the user chose).
        follow,
        // It is not (folders met during a walk).
        refuse,
    };

    // Opens `path` (bytes, absolute) as a directory to be read. -1 with errno set when it cannot
    // be.
    static int open(const char *path, Link link)
    {
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        if (link == Link::refuse)
            flags |= O_NOFOLLOW;
        return ::open(path, flags);
    }

    // Calls `visit(name, length, kind)` for every entry of the directory open at `fd` but "." and
    // "..", in the order the directory gives them; stops early when visit returns false. False,
    // with errno set, when reading fails.
    template<typename Visit> static bool read(int fd, Visit &&visit)
    {
        alignas(dirent64) char buffer[32 * 1024];
        for (;;) {
            const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            for (ssize_t offset = 0; offset < got;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
                offset += entry->d_reclen;
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                Kind kind = Kind::other;
                if (entry->d_type == DT_DIR) {
                    kind = Kind::directory;
                } else if (entry->d_type == DT_UNKNOWN) {
                    struct stat status
                    {
                    };
                    if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISDIR(status.st_mode))
                        kind = Kind::directory;
                }
                if (!visit(name, std::strlen(name), kind))
                    return true;
            }
        }
    }
};
