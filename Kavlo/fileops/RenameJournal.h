#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The journal of a batch rename in progress: one entry per file of the run, its hidden temporary
// path and the path it had before. It is written (whole, synced) before the first move, so that a
// rename cut short by a crash or a power cut can be put back at the next launch, and pruned at
// the run's end. The file is ".renombrando.json" in the application's support folder; it never
// holds an empty list (the file is removed instead). Nothing is kept in memory between calls;
// no call reports a failure. The calls take no lock: one batch rename runs at a time, appending
// from its worker thread and pruning on the main thread once its moves are done, and the
// recovery runs at launch, before a rename can begin.
class RenameJournal final
{
public:
    struct Entry
    {
        QString tmp;
        QString src;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    RenameJournal() = delete;

    // The journal file's path; creates the support folder on the way (a failure is ignored).
    static QString url();
    // The entries on disk; empty when the file is missing, unreadable or not a JSON array of
    // objects with the string members "tmp" and "src".
    static QList<Entry> read();
    // Writes the entries atomically and syncs them; an empty list removes the file.
    static void write(const QList<Entry> &entries);
    // Adds one entry per pair of (temporary path, source path) after those on disk.
    static void append(const QList<QPair<QString, QString>> &pairs);
    // Keeps only the entries whose temporary file still exists, or whose folder is not there
    // (an entry an earlier recovery kept for a disk not connected now).
    static void prune();

    // Gives the files of an unfinished batch rename their former names back (or, where that
    // name is taken, "<name>-recuperado[-n].<ext>"), never replacing a file and never moving a
    // file out of its folder or one whose name does not start with ".kavlo-"; keeps the entries
    // it could not settle (a folder that is not there, a move that failed) for the next launch.
    // Called once at launch.
    static void recoverAtLaunch();

    // The first free recovery name for `src` in its folder ("a.b.jpg" gives
    // "a.b-recuperado.jpg", then "a.b-recuperado-2.jpg"...), letter case aside; after 999 taken
    // candidates, the 999th.
    static QString recoveryPath(const QString &src);
};
