#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The size and dates of one directory entry, read without following a link.
struct FileFacts
{
    qint64 size = 0;
    // Milliseconds since the Unix epoch; absent when the file system does not keep them.
    std::optional<qint64> createdMs;
    std::optional<qint64> modifiedMs;

    // Nothing when the entry cannot be read.
    static std::optional<FileFacts> of(const QString &path);
};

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
        // Read with the listing for the entries it was asked for (see Facts).
        std::optional<FileFacts> facts;
    };

    enum class Follow {
        // The folder itself may be reached through a symbolic link (a folder the user chose).
        rootLink,
        // A link in place of the folder is not followed (folders met during a walk).
        never,
    };

    enum class Facts {
        none,
        // Size and dates of every entry that is not a folder and whose name has a photo or
        // video extension, read relative to the open folder while listing it.
        mediaFiles,
    };

    // Lists `path` (local 8-bit bytes). On failure, `entries` is empty and `error` holds errno.
    static FolderListing read(const QByteArray &path, Follow follow, Facts facts = Facts::none);

    bool ok() const { return error == 0; }

    std::vector<Entry> entries;
    int error = 0;
    // Among the hidden entries left out: a temporary file of Kavlo's (AtomicFile), which a
    // write cut short may have left.
    bool hasTemporaries = false;
};
