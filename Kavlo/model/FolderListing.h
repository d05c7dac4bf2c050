#pragma once

#include <QByteArray>

#include <vector>

// One level of a folder as the directory reports it, read with readdir: names (bytes, as stored)
// and entry types, without "." and ".." and without hidden entries (names starting with a full
// stop). The type comes from the directory itself; only file systems that do not report it cost
// an lstat. Symbolic links are reported as links, never followed.
struct FolderListing
{
    enum class Type {
        file,
        directory,
        symlink,
        // FIFOs, sockets, devices.
        special,
        // The type could not be read.
        unknown,
    };

    struct Entry
    {
        QByteArray name;
        Type type = Type::unknown;
    };

    enum class Follow {
        // The folder itself may be reached through a symbolic link (a folder the user chose).
        rootLink,
        // A link in place of the folder is not followed (folders met during a walk).
        never,
    };

    // Lists `path` (local 8-bit bytes). On failure, `entries` is empty and `error` holds errno.
    static FolderListing read(const QByteArray &path, Follow follow);

    bool ok() const { return error == 0; }

    std::vector<Entry> entries;
    int error = 0;
};
