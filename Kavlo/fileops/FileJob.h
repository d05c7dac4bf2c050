#pragma once

#include "fileops/FileOpKind.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class CancelFlag;
class FolderNames;
class QThreadPool;

// One file to copy, move or send to the Trash. A Trash job has `dst` equal to `src` and
// `replace` false.
struct FileJob
{
    QString src;
    // The full destination path of a copy or a move, file name included.
    QString dst;
    // A file at `dst` (in any letter case) is replaced: it goes to the Trash once the new file
    // is written whole beside it, and stays when the new one cannot be.
    bool replace = false;

    friend bool operator==(const FileJob &, const FileJob &) = default;
};

// What a run of file jobs came to.
struct FileJobsOutcome
{
    // One line per failed job, in job order: the file's name, ": " and what went wrong.
    QStringList failures;
    // The run stopped at the cancel flag.
    bool cancelled = false;
    // Per job: whether its file arrived (copy, move) or went to the Trash.
    QList<bool> done;
};

// Works through the jobs on the calling thread: each job's `src` goes to the Trash when `kind`
// is none, else it is copied or moved to `dst`, never replacing a file (a file whose name
// differs only in letter case counts as there). A failure adds its line and the run goes on;
// the flag, read before each job (and between the chunks of a long copy), stops it. Only a copy
// abandoned at the flag fails without a line: a job that fails for a reason of its own while
// the user cancels is told. The first job into each folder first removes the temporary files
// that copies and moves cut short left there (AtomicFile::removeStaleTemporaries). A copy run
// has the next few jobs' files copied ahead on another pool, under their hidden temporary names,
// and still puts each in place, checks first, and syncs its folder in turn, after the flag.
// `afterJob` gets the number of jobs handled so far after each one.
FileJobsOutcome executeFileJobs(const QList<FileJob> &jobs, std::optional<FileOpKind> kind,
    const CancelFlag &cancel, const std::function<void(qsizetype handled)> &afterJob = {});

// Runs executeFileJobs() on the file jobs' pool. The state's progress counts the handled jobs
// (at most every 50 ms, and after the last); at the end, on the main thread, the state's
// progress and cancel flag are cleared (while the state lives) and `completion` runs, even when
// the state has gone.
void runFileJobs(const QList<FileJob> &jobs, std::optional<FileOpKind> kind,
    const std::shared_ptr<CancelFlag> &cancel, QPointer<AppState> state,
    std::function<void(const FileJobsOutcome &)> completion);

// The pool the file operations run on.
QThreadPool &fileJobsPool();

// Whether two paths name one file: the same standardized path, or the same device and inode
// (a hard link, a path through a link to a folder).
bool isSameFile(const QString &a, const QString &b);

// base + "-1", "-2"… : the first candidate under which none of the files' names (the candidate
// and each file's own extension) is taken in `folder`, letter case aside.
QString uniqueBaseName(
    const QString &base, const QStringList &files, const QString &folder, FolderNames &names);

// The failure line of a file: its name, ": " and the reason.
QString failureLine(const QString &path, const QString &reason);
