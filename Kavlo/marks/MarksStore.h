#pragma once

#include "marks/MarksFile.h"
#include "marks/MarksStorage.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class SerialQueue;

// The single writer of the folders' marks files, and the writers of the marks attribute of image
// files.
//
// Marking never waits for the disk: scheduleMerge() records the entries a folder's file is to
// change and returns; 0.4 s after the last schedule of any folder, every pending folder is
// written together on the store's queue ("com.morvek.kavlo.marks"), and never later than 1 s
// after the oldest change still unwritten, however the marking goes on. flush() writes them at
// once. Write failures reach onError() on the main thread, worded for the user; the changes of a
// failed write are kept and written with the folder's next changes.
//
// Other processes may write the same file (a second Kavlo of another account on a shared disk,
// of another machine on a network folder): a write changes only the entries this process
// changed, applied to what the file holds at that moment, read under an advisory lock on the
// folder (flock(), which every Kavlo takes around its read, merge and write). Where the file
// system has no such locks, a file that changed while it was being read is read again before
// it is replaced. Entries, offsets and members written by the others are kept.
//
// A file key or a folder whose name cannot be written as the same bytes it was read from (text
// that names no file, see FileNames::isExact()) is never written under another name: the write
// of that entry or folder fails and is reported.
//
// A marks file that cannot be decoded is never lost: before it is replaced, a copy is kept
// beside it (DamagedFile) and the user is told how many photos' records were salvaged. One that
// cannot be read at all (no permission, not a regular file) is never replaced.
//
// The marks attribute ("com.morvek.kavlo.marks", a "user." attribute on Linux) of every image
// file holds that file's own record; its writes run on xattrQueue() ("com.morvek.kavlo.xattr"),
// in the order given. A file system without user attributes is not an error: the marks file and
// the sidecars still hold the marks. The former product's file (".tavik.json") and attribute
// ("com.morvek.tavik.marks") are read when the current ones are missing and removed once the
// current form is written.
class MarksStore final
{
public:
    // A change of one entry of a folder's records: the `fields` of `record` set on the entry
    // (an empty one first when the folder's file has none; every field replaces the entry's
    // record whole), or no record to remove the entry. A change of some fields leaves the
    // entry's other fields as the file holds them when it is written, whoever wrote them.
    struct MarksChange
    {
        std::optional<Marks> record;
        Marks::Fields fields = Marks::allFields;

        MarksChange() = default;
        MarksChange(std::nullopt_t) { }
        MarksChange(const Marks &marks, Marks::Fields changed = Marks::allFields)
            : record(marks)
            , fields(changed)
        { }
        MarksChange(const std::optional<Marks> &marks)
            : record(marks)
        { }
        // `later` made after this one: what applying both gives.
        MarksChange followedBy(const MarksChange &later) const;
        // Applies the change to the entry `key` of `records`.
        void applyTo(FolderMarks &records, const QString &key) const;

        friend bool operator==(const MarksChange &, const MarksChange &) = default;
    };
    // Changes to apply to a folder's records, by file key.
    using MarksChanges = QHash<QString, MarksChange>;
    // One photo's record and the files that carry it.
    using FileMarks = std::pair<Marks, QStringList>;

    struct WriteResult
    {
        bool ok = true;
        // The system's description of what failed.
        QString error;
        // The copy of the damaged file that was replaced, and the records it still gave.
        QString keptAside;
        qsizetype salvaged = 0;
        // The file keys whose entries were not written because their names cannot be (the rest
        // of the file was).
        QStringList refusedKeys;

        explicit operator bool() const { return ok; }
    };

    static MarksStore &shared();
    ~MarksStore();

    static constexpr std::chrono::milliseconds saveDelay { 400 };
    // The longest a change waits for its write while changes keep coming.
    static constexpr std::chrono::milliseconds maxSaveDelay { 1000 };
    // The wait before the next write, once the oldest unwritten change has waited `waited`.
    static std::chrono::milliseconds saveWait(std::chrono::milliseconds waited);

    static QString attributeName() { return QStringLiteral("com.morvek.kavlo.marks"); }
    static QString formerAttributeName() { return QStringLiteral("com.morvek.tavik.marks"); }
    // Attribute values of this size or more are not read.
    static constexpr qint64 maxAttributeBytes = 4096;

    SerialQueue &queue();
    // The one queue of every marks attribute write of the application.
    static SerialQueue &xattrQueue();

    // True when the preference "marksStorage" holds "xmp"; read at every call.
    static bool usesXMP();

    // ---- Folder marks files ---------------------------------------------------------------

    // Schedules changes of the folder's file; returns at once. When the write comes they are
    // applied to what the file then holds; the entries of other keys stay as they are there.
    // Changes of a folder already pending are laid over its earlier ones; every schedule
    // restarts the wait of all folders. Empty changes still write the folder (its offsets).
    void scheduleMerge(const MarksChanges &changes, const QString &folder);
    // The same with every record of `records` to be stored.
    void scheduleSave(const FolderMarks &records, const QString &folder);
    // Writes every pending folder now. On the store's queue.
    void writePending();
    // Cancels the scheduled write and writes every pending folder, waiting for it.
    void flush();
    // Merges records and offsets into the folder's file, waiting for it; nothing when both are
    // empty. Does not look at pending folders: callers flush first. A failure reaches onError()
    // like any other write: the records merged belong to photos that have just arrived here,
    // and after a move they leave the file of the folder they came from.
    void mergeNow(const FolderMarks &records, const QString &folder, const CameraOffsets &offsets);
    // The merging step of mergeNow(), on the store's queue.
    WriteResult merge(
        const FolderMarks &records, const QString &folder, const CameraOffsets &offsets);

    // The records of the folder's file as they are now, with the changes of this process that
    // are not written yet laid over them; nothing when the file cannot be read whole (damaged or
    // unreadable). Runs on the store's queue and waits for it: never on the main thread.
    std::optional<FolderMarks> readWithPending(const QString &folder);

    // The clock offsets stored for a folder (by the camera clock synchronisation); every later
    // write of that folder writes them.
    void setOffsets(const QString &folder, const CameraOffsets &offsets);
    std::optional<CameraOffsets> offsets(const QString &folder) const;

    // Receives the words of a failed write, on the main thread. Set once by the application.
    void setOnError(std::function<void(const QString &)> onError);
    // Hands a text to onError() on the main thread; nothing without a hook. Any thread.
    void reportError(const QString &text);
    // Reports what a write of the folder's file gave: its failure, or the damaged file it kept
    // aside, and the entries it left out.
    void reportWrite(const QString &folder, const WriteResult &result);

    // What a write does to the folder's content: it receives the records and offsets that the
    // folder's file holds (the former file's when there is no current one) and changes them.
    using ContentChange = std::function<void(FolderMarks &records, CameraOffsets &offsets)>;
    // Reads the folder's file, applies `change` and writes the result, all under the folder's
    // lock (see above), with the rules of writeFile().
    static WriteResult updateFile(const QString &folder, const ContentChange &change);
    // How long a write waits for another process's lock on the folder before it fails.
    static constexpr std::chrono::milliseconds lockWait { 10000 };

    // Writes the folder's ".kavlo.json" with these records in place of the ones it holds, and
    // the offsets (without offsets, those the folder's file holds now), or deletes it when there
    // is neither a record nor an offset. Under the folder's lock, as every write of the file.
    // The members of the file that this version does not know are written back unchanged.
    // Then the former ".tavik.json" goes, unless the current file was there but damaged (its
    // former file was then never read); it goes with a deleted file too, so that marks cleared
    // here never come back from it. Whole-or-nothing write; a number that is not finite
    // fails the write rather than reach the file. A damaged file is kept aside first (the write
    // fails when it cannot be); a file that cannot be read is left alone and the write fails.
    // Stale temporary files of interrupted writes are cleared.
    static WriteResult writeFile(const FolderMarks &records,
        const std::optional<CameraOffsets> &offsets, const QString &folder);

    // ---- Marks attributes -------------------------------------------------------------------

    // The record in an attribute of a file (of the entry itself: a symbolic link is never
    // followed); nothing when absent, empty, too large or not a record.
    static std::optional<Marks> readXattr(const QString &path, const QString &name);
    // The current attribute's record, else the former one's.
    static std::optional<Marks> readXattrWithLegacy(const QString &file);
    // Stores the record in the attribute of each file and removes the former attribute; the
    // empty record removes both. Nothing is reported; a record that cannot be encoded leaves
    // every attribute as it is and is logged.
    static void writeXattrs(const Marks &marks, const QStringList &files);
    // One file's step of writeXattrs(), with the encoded value.
    static void writeXattr(const QString &path, const Marks &marks, const QByteArray &value);
    // When a photo's marks were last stored here and where they went besides the marks
    // attribute (the folder's file or the sidecar), kept in the attribute
    // "com.morvek.kavlo.marked" of each of its files as {"at":<ms since 1970>,"in":"<mode>"},
    // the mode as "marksStorage" names it. The store of the other mode did not receive those
    // marks: a load in that mode takes the marks attribute over it.
    struct Stamp
    {
        qint64 at = 0;
        MarksStorage storage = MarksStorage::folderFile;

        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    static QString stampAttributeName() { return QStringLiteral("com.morvek.kavlo.marked"); }
    // The stamp of the first of the files that has one; nothing when none has a valid one.
    static std::optional<Stamp> readStamp(const QStringList &files);
    // Stores the stamp on each file (kept when the marks are cleared: a clearing is a change).
    static void writeStamps(const Stamp &stamp, const QStringList &files);
    // The marks the attributes of the files hold, for a photo whose stamp says they were stored
    // after its record in the store of `storage`: the first file's record, the empty record when
    // none has one (the marks were cleared). Nothing when the stamp does not say so.
    static std::optional<Marks> newerAttributeMarks(const QStringList &files, MarksStorage storage);

    // Brings the attributes of the photos' files in line with their records, on xattrQueue():
    // only files whose attribute differs are written. Returns at once.
    void mirrorToXattrs(const QList<FileMarks> &photos);

private:
    MarksStore();
    struct Private;
    std::unique_ptr<Private> d;
};
