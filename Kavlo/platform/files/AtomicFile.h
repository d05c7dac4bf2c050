#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// Writes a file whole or not at all: the bytes go to a hidden temporary file beside the target
// (".kavlo-<name>-XXXXXX.tmp"), are flushed to disk and renamed over the target. A file that
// already exists keeps its permission bits and its "user." extended attributes. A temporary file
// is locked (flock) for as long as its write or copy lives; one that a killed process left
// behind holds no lock, and removeStaleTemporaries() clears it.
class AtomicFile final
{
public:
    struct Result
    {
        bool ok = false;
        int error = 0; // errno of the step that failed
        QString message; // what failed, without the path

        explicit operator bool() const { return ok; }
    };

    // What the rename into place does to a file already at the path.
    enum class Placement { replace, noReplace };

    AtomicFile() = delete;

    // With Placement::noReplace the write fails with EEXIST when the path exists by the time the
    // whole file is ready, and leaves nothing behind. `beforePlacing`, when set, runs once the
    // temporary file is whole and synced, just before the rename.
    static Result write(const QString &path, const QByteArray &data,
        Placement placement = Placement::replace, const std::function<void()> &beforePlacing = {});

    // Creates an empty hidden temporary file beside `target`, ".kavlo-<name>-XXXXXX" + `ending`
    // (".tmp" or ".part"), locked for as long as the returned descriptor stays open, so that no
    // sweep of leftovers takes it; its path goes to `tempPath`. -1 with errno on failure. The
    // caller closes the descriptor once the file is renamed into place or removed.
    static int createTemporary(const QString &target, const QString &ending, QString *tempPath);

    // Removes the temporary files of writes and copies into `folder` that were cut short:
    // regular files named like ours (also ".kavlo-<UUID>.part", the card import's copies, and
    // ".kavlo-<UUID>.tmp", a JPEG whose metadata was being rebuilt), untouched for a minute or
    // more, that no write or copy holds locked and no write or copy of this process has open.
    static void removeStaleTemporaries(const QString &folder);
    // As removeStaleTemporaries(), but ".kavlo-<name>-XXXXXX.tmp" and ".part" go as soon as no
    // process holds their lock, however fresh: what a killed write left in a folder that a run
    // of Kavlo's is about to write to.
    static void removeLeftoverTemporaries(const QString &folder);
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
    static Result copyNoReplace(
        const QString &from, const QString &to, const std::function<bool()> &cancelled = {});

    // A copy made whole under its hidden temporary name and not yet in place: the first part of
    // copyNoReplace(), up to the rename. The temporary file stays locked while the object lives,
    // and goes with it unless place() has put it in place.
    class PreparedCopy final
    {
    public:
        PreparedCopy();
        PreparedCopy(PreparedCopy &&other) noexcept;
        PreparedCopy &operator=(PreparedCopy &&other) noexcept;
        ~PreparedCopy();

        // Whether the copy was made; what failed when it was not.
        const Result &result() const { return m_result; }

    private:
        friend class AtomicFile;
        struct Temporary;
        std::unique_ptr<Temporary> m_temporary;
        Result m_result;
    };
    // Copies `from` beside `to` as copyNoReplace() does, stopping before the rename.
    static PreparedCopy prepareCopy(
        const QString &from, const QString &to, const std::function<bool()> &cancelled = {});
    // Renames a prepared copy into place without replacing (EEXIST when its destination exists
    // by then) and syncs the folder. The temporary file goes when it fails.
    static Result place(PreparedCopy &copy);
    // Moves without ever replacing: a rename within one file system, else copyNoReplace() and,
    // once the copy is in place, the removal of the source.
    static Result moveNoReplace(const QString &from, const QString &to);

    // Called after the temporary file is complete and before it is renamed into place. Returning
    // false abandons the write as a crash would at that moment: the temporary file stays behind
    // and the target is untouched. Only tests set this.
    static void setBeforeRenameHookForTesting(std::function<bool(const QString &tempPath)> hook);
};
