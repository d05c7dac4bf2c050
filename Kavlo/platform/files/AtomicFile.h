#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes a file whole or not at all: the bytes go to a hidden temporary file beside the target
// (".kavlo-<name>-XXXXXX.tmp"), are flushed to disk and renamed over the target. A file that
// already exists keeps its permission bits and its "user." extended attributes. A write that is
// killed leaves its temporary file behind; removeStaleTemporaries() clears those.
class AtomicFile final
{
public:
    struct Result
    {
        bool ok = false;
        int error = 0;     // errno of the step that failed
        QString message;   // what failed, without the path

        explicit operator bool() const { return ok; }
    };

    AtomicFile() = delete;

    static Result write(const QString &path, const QByteArray &data);

    // Removes the temporary files of writes and copies into `folder` that were cut short:
    // regular files named like ours (also ".kavlo-<UUID>.part", the card import's copies, and
    // ".kavlo-<UUID>.tmp", a JPEG whose metadata was being rebuilt),
    // untouched for a minute or more, that no write or copy of this process holds or has open.
    static void removeStaleTemporaries(const QString &folder);
    // Whether a directory entry's name is one of those temporary files' names (stale or not).
    static bool isTemporaryName(const char *name);
    // How long a temporary file must lie untouched before it counts as stale.
    static constexpr int staleSeconds = 60;

    // Writes all of `data` to the open file `fd`, going on after interrupted writes; errno tells
    // when it fails.
    static bool writeAll(int fd, const char *data, qsizetype size);

    // Renames without ever replacing: fails with EEXIST when the destination exists.
    static Result renameNoReplace(const QString &from, const QString &to);
    // Flushes a folder's entries to the disk (a rename or a new file inside it survives a
    // power cut once this returns).
    static void syncFolder(const QString &folder);

    // Copies a regular file to `to` without ever replacing: the bytes go to a hidden
    // ".kavlo-<name>-XXXXXX.part" beside `to`, are synced, take the source's permission bits,
    // times and "user." attributes, and the file is renamed into place (failing with EEXIST when
    // `to` exists by then). `cancelled`, asked between chunks, abandons the copy. A failed or
    // abandoned copy leaves no temporary file.
    static Result copyNoReplace(const QString &from, const QString &to,
                                const std::function<bool()> &cancelled = {});
    // Moves without ever replacing: a rename within one file system, else copyNoReplace() and,
    // once the copy is in place, the removal of the source.
    static Result moveNoReplace(const QString &from, const QString &to);

    // Called after the temporary file is complete and before it is renamed into place. Returning
    // false abandons the write as a crash would at that moment: the temporary file stays behind
    // and the target is untouched. Only tests set this.
    static void setBeforeRenameHookForTesting(std::function<bool(const QString &tempPath)> hook);
};
