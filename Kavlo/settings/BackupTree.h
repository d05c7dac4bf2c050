#pragma once

#include <QByteArray>
#include <QString>

// The folder trees of a restore: the new data folder is built complete beside the one in use
// and then takes its place in one step. Everything works on descriptors relative to the folder
// being read, never through a symbolic link, and flushes nothing by itself: the caller syncs
// the file system once when the tree is complete. Each function returns 0 or the errno of the
// step that failed.
class BackupTree final
{
public:
    BackupTree() = delete;

    // Removes every hidden item (a name that begins with a dot) of the tree at `folder`, at
    // any depth, with everything inside it.
    static int removeHidden(const QString &folder);

    // Adds to the tree at `fresh` what the tree at `current` holds and `fresh` does not: files,
    // links and other items as hard links of the same inodes (copies where the file system has
    // no hard links), folders made again with their permission bits. Where both hold a name,
    // `fresh` wins, except that a folder held by both keeps the permission bits of `current`.
    // `skipName` at the top of `current` is left out.
    static int addMissing(const QString &current, const QString &fresh, const QByteArray &skipName);

    // Puts the folder `fresh` at `current`'s path and `current` at `fresh`'s, in one step. On a
    // file system that cannot exchange two names, `current` is first renamed to `aside` and
    // `fresh` then to `current`; an interruption between the two leaves `current` missing and
    // both trees whole, for the next start to finish. Without `current`, `fresh` just takes
    // its place.
    static int exchange(const QString &fresh, const QString &current, const QString &aside);

    // Flushes everything written on the file system that holds `path` to the disk.
    static int syncFileSystem(const QString &path);
};
