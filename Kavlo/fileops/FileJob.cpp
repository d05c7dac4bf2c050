#include "fileops/FileJob.h"

#include "marks/FileNamedSidecars.h"
#include "model/AppState.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "naming/FolderNames.h"
#include "navigation/FolderPath.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/workspace/Workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QScopeGuard>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr qint64 kProgressIntervalMs = 50;
// Copies made at once ahead of a run: their writes and syncs overlap, while each is still put
// in place, and its folder synced, in the run's order. On a virtio disk four in flight took
// half the time of one (more only added to each folder sync's wait).
constexpr int kCopiesAhead = 4;

// The pool that makes the copies ahead of the runs.
QThreadPool &copiesAheadPool()
{
    // Never destroyed, as the file jobs' pool.
    static auto *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("com.morvek.kavlo.filecopies"));
        made->setMaxThreadCount(kCopiesAhead);
        return made;
    }();
    return *pool;
}

} // namespace

QThreadPool &fileJobsPool()
{
    // Never destroyed: a run may still be ending while the process's statics go.
    static auto *const pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("com.morvek.kavlo.filejobs"));
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

namespace {

// The extension a renamed file keeps: both of a sidecar named after its file's whole name
// ("CR2.xmp" of "IMG_1.CR2.xmp"), which follows that file's new name.
QString extensionOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    if (const std::optional<QString> named = FileNamedSidecars::fileExtension(name))
        return *named + QLatin1Char('.') + name.mid(dot + 1);
    return name.mid(dot + 1);
}

// The end of the line of a replacement that failed before the file it replaces was touched.
const QString kOldStays = QStringLiteral("; el archivo anterior sigue en su sitio");

// Why a job was not done.
struct JobFailure
{
    QString reason;
    // The copy was abandoned at the cancel flag: nothing went wrong, there is nothing to tell.
    bool cancelled = false;
};

// Puts the job's file in place of `existing`, which goes to the Trash only once the new file is
// whole beside it: under a hidden temporary name of the destination's folder (a hard link of the
// source for a move within one file system, else a copy), held open so that no sweep of stale
// temporary files takes it. A move removes its source last. Nothing on success.
std::optional<JobFailure> replace(
    const FileJob &job, const QString &existing, FileOpKind kind, const CancelFlag &cancel)
{
    const QString prepared = QFileInfo(job.dst).absolutePath() + QStringLiteral("/.kavlo-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".part");
    const QByteArray preparedName = FileNames::encode(prepared);
    const QByteArray source = FileNames::encode(job.src);
    AtomicFile::Result written;
    if (kind == FileOpKind::move && ::link(source.constData(), preparedName.constData()) == 0)
        written.ok = true;
    else
        written = AtomicFile::copyNoReplace(
            job.src, prepared, [&cancel] { return cancel.cancelled(); });
    if (!written) {
        return JobFailure { systemErrorText(written.error) + kOldStays,
            written.error == ECANCELED && cancel.cancelled() };
    }
    auto removePrepared = qScopeGuard([&preparedName] { ::unlink(preparedName.constData()); });
    const int held = ::open(preparedName.constData(), O_RDONLY | O_CLOEXEC);
    if (held < 0)
        return JobFailure { systemErrorText(errno) + kOldStays };
    const auto release = qScopeGuard([held] { ::close(held); });
    if (const std::optional<QString> error = Workspace::moveToTrash(existing)) {
        return JobFailure { QStringLiteral("no se pudo mover el archivo anterior a la Papelera (")
            + *error + QStringLiteral("); sigue en su sitio") };
    }
    const AtomicFile::Result placed = AtomicFile::renameNoReplace(prepared, job.dst);
    if (!placed) {
        return JobFailure { systemErrorText(placed.error)
            + QStringLiteral("; el archivo anterior está en la Papelera") };
    }
    removePrepared.dismiss();
    AtomicFile::syncFolder(QFileInfo(job.dst).absolutePath());
    if (kind == FileOpKind::move && ::unlink(source.constData()) != 0)
        return JobFailure { systemErrorText(errno) };
    return std::nullopt;
}

// Makes the copies of a copy run a few jobs ahead of it on the copy pool, each whole under its
// hidden temporary name and synced, so that the run only has to put them in place. A job's copy
// starts only once the run has come within kCopiesAhead jobs of it, past the cancel flag of the
// job it is at; the run takes a copy that no thread has started and makes it itself. What is
// not taken goes, its temporary file removed, once the copies under way have stopped.
class CopiesAhead final
{
public:
    CopiesAhead(const QList<FileJob> &jobs, const CancelFlag &cancel)
        : m_jobs(jobs)
        , m_cancel(cancel)
        , m_state(jobs.size(), State::waiting)
        , m_copies(jobs.size())
    {
        const qsizetype threads = std::min<qsizetype>(kCopiesAhead, jobs.size());
        for (qsizetype i = 0; i < threads; ++i)
            m_threads.append(QtConcurrent::run(&copiesAheadPool(), [this] { work(); }));
    }
    ~CopiesAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
        for (QFuture<void> &thread : m_threads)
            thread.waitForFinished();
    }
    CopiesAhead(const CopiesAhead &) = delete;
    CopiesAhead &operator=(const CopiesAhead &) = delete;

    // The run is at job `index`, past its cancel flag (it takes the jobs in turn): the copy
    // made for it, waited for when under way, or nothing when no thread had started it (the run
    // copies it itself) or it failed there.
    std::optional<AtomicFile::PreparedCopy> take(qsizetype index)
    {
        std::unique_lock lock(m_mutex);
        m_reached = index + 1;
        if (m_state[index] == State::waiting)
            m_state[index] = State::byRun;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_state[index] != State::copying; });
        std::optional<AtomicFile::PreparedCopy> copy = std::move(m_copies[index]);
        m_copies[index].reset();
        return copy;
    }

private:
    enum class State { waiting, copying, made, byRun };

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            qsizetype next = -1;
            m_changed.wait(lock, [&] {
                if (m_stopped)
                    return true;
                const qsizetype end = std::min<qsizetype>(
                    m_jobs.size(), m_reached == 0 ? 0 : m_reached - 1 + kCopiesAhead);
                for (qsizetype i = m_reached == 0 ? 0 : m_reached - 1; i < end; ++i) {
                    if (m_state[i] == State::waiting) {
                        next = i;
                        return true;
                    }
                }
                return m_reached >= m_jobs.size();
            });
            if (m_stopped || next < 0)
                return;
            m_state[next] = State::copying;
            const qsizetype first = m_reached - 1;
            lock.unlock();
            // Near a full disk the run copies one by one, so that no copy ahead takes the room
            // of an earlier job's.
            if (!roomUpTo(first, next)) {
                lock.lock();
                m_state[next] = State::byRun;
                m_changed.notify_all();
                continue;
            }
            AtomicFile::PreparedCopy copy;
            // A replacement is copied when its turn comes, beside the file it replaces.
            if (!m_jobs.at(next).replace && !m_cancel.cancelled()) {
                copy = AtomicFile::prepareCopy(
                    m_jobs.at(next).src, m_jobs.at(next).dst, [this] { return stopping(); });
            }
            lock.lock();
            if (copy.result())
                m_copies[next] = std::move(copy);
            m_state[next] = State::made;
            m_changed.notify_all();
        }
    }

    // Whether the destination of job `last` has room for the files of the jobs from `first`
    // to `last`, each whole.
    bool roomUpTo(qsizetype first, qsizetype last) const
    {
        qint64 needed = 0;
        for (qsizetype i = first; i <= last; ++i) {
            struct stat status
            {
            };
            if (::stat(FileNames::encode(m_jobs.at(i).src).constData(), &status) == 0)
                needed += status.st_size;
        }
        struct statvfs disk
        {
        };
        const QByteArray folder = FileNames::encode(QFileInfo(m_jobs.at(last).dst).absolutePath());
        return ::statvfs(folder.constData(), &disk) == 0
            && qint64(disk.f_bavail) * qint64(disk.f_frsize) >= needed;
    }

    bool stopping()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped || m_cancel.cancelled();
    }

    const QList<FileJob> &m_jobs;
    const CancelFlag &m_cancel;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<State> m_state;
    std::vector<std::optional<AtomicFile::PreparedCopy>> m_copies;
    // One past the job the run is at; none yet while 0.
    qsizetype m_reached = 0;
    bool m_stopped = false;
    QList<QFuture<void>> m_threads;
};

// Copies or moves one job's file; nothing on success. `ahead` is the job's copy made ahead of
// the run, if any.
std::optional<JobFailure> transfer(const FileJob &job, FileOpKind kind, const CancelFlag &cancel,
    std::optional<AtomicFile::PreparedCopy> ahead = std::nullopt)
{
    if (isSameFile(job.src, job.dst))
        return JobFailure { QStringLiteral("es el mismo archivo; no se ha tocado") };
    if (const std::optional<QString> existing = Photo::existingPathIgnoringCase(job.dst)) {
        if (isSameFile(job.src, *existing))
            return JobFailure { QStringLiteral("es el mismo archivo; no se ha tocado") };
        if (!job.replace)
            return JobFailure { systemErrorText(EEXIST) };
        // Only the file of the very name is replaced; one whose name differs in letter case
        // alone is another file, and the job's file cannot arrive beside it.
        if (QFileInfo(*existing).fileName() != QFileInfo(job.dst).fileName()) {
            return JobFailure { QStringLiteral("ya existe «") + QFileInfo(*existing).fileName()
                + QStringLiteral("», con el mismo nombre en otras mayúsculas; no se ha tocado") };
        }
        return replace(job, *existing, kind, cancel);
    }
    // A copy made ahead is put in place; when none was, or it failed there, the copy is made
    // now, so that a failure is the one of this moment.
    AtomicFile::Result result;
    if (kind == FileOpKind::move) {
        result = AtomicFile::moveNoReplace(job.src, job.dst);
    } else if (ahead) {
        result = AtomicFile::place(*ahead);
    } else {
        result
            = AtomicFile::copyNoReplace(job.src, job.dst, [&cancel] { return cancel.cancelled(); });
    }
    if (result)
        return std::nullopt;
    return JobFailure { systemErrorText(result.error),
        result.error == ECANCELED && cancel.cancelled() };
}

// Removes what copies and moves into the job's folder that were cut short left there, the first
// time the run writes to that folder.
void sweepDestination(const FileJob &job, QSet<QString> &swept)
{
    const QString folder = QFileInfo(job.dst).absolutePath();
    if (swept.contains(folder))
        return;
    swept.insert(folder);
    AtomicFile::removeStaleTemporaries(folder);
}

} // namespace

QString failureLine(const QString &path, const QString &reason)
{
    return QFileInfo(path).fileName() + QStringLiteral(": ") + reason;
}

FileJobsOutcome executeFileJobs(const QList<FileJob> &jobs, std::optional<FileOpKind> kind,
    const CancelFlag &cancel, const std::function<void(qsizetype handled)> &afterJob)
{
    FileJobsOutcome outcome;
    outcome.done.fill(false, jobs.size());
    QSet<QString> swept;
    std::optional<CopiesAhead> ahead;
    if (kind == FileOpKind::copy && jobs.size() > 1)
        ahead.emplace(jobs, cancel);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (cancel.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const FileJob &job = jobs.at(i);
        std::optional<JobFailure> failure;
        if (kind) {
            sweepDestination(job, swept);
            failure = transfer(job, *kind, cancel, ahead ? ahead->take(i) : std::nullopt);
        } else if (const std::optional<QString> error = Workspace::moveToTrash(job.src)) {
            failure = JobFailure { *error };
        }
        // A failure of its own is told even when the user cancelled meanwhile.
        if (!failure)
            outcome.done[i] = true;
        else if (!failure->cancelled)
            outcome.failures.append(failureLine(job.src, failure->reason));
        if (afterJob)
            afterJob(i + 1);
    }
    if (cancel.cancelled())
        outcome.cancelled = true;
    return outcome;
}

void runFileJobs(const QList<FileJob> &jobs, std::optional<FileOpKind> kind,
    const std::shared_ptr<CancelFlag> &cancel, QPointer<AppState> state,
    std::function<void(const FileJobsOutcome &)> completion)
{
    QCoreApplication *const application = QCoreApplication::instance();
    fileJobsPool().start([jobs, kind, cancel, state, completion, application] {
        QElapsedTimer sinceUpdate;
        const qsizetype total = jobs.size();
        const FileJobsOutcome outcome
            = executeFileJobs(jobs, kind, *cancel, [&](qsizetype handled) {
                  if (sinceUpdate.isValid() && sinceUpdate.elapsed() <= kProgressIntervalMs
                      && handled != total)
                      return;
                  sinceUpdate.start();
                  QMetaObject::invokeMethod(
                      application,
                      [state, handled] {
                          if (!state || !state->progress())
                              return;
                          state->modifyProgress([handled](std::optional<OpProgress> &progress) {
                              if (progress)
                                  progress->done = handled;
                          });
                      },
                      Qt::QueuedConnection);
              });
        QMetaObject::invokeMethod(
            application,
            [state, completion, outcome] {
                if (state) {
                    state->setProgress(std::nullopt);
                    state->setCancelFlag(nullptr);
                }
                completion(outcome);
            },
            Qt::QueuedConnection);
    });
}

bool isSameFile(const QString &a, const QString &b)
{
    if (FolderPath::standardized(a) == FolderPath::standardized(b))
        return true;
    struct stat first
    {
    };
    struct stat second
    {
    };
    if (::stat(FileNames::encode(a).constData(), &first) != 0
        || ::stat(FileNames::encode(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

QString uniqueBaseName(
    const QString &base, const QStringList &files, const QString &folder, FolderNames &names)
{
    for (qint64 n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        bool taken = false;
        for (const QString &file : files) {
            const QString extension = extensionOf(file);
            const QString name
                = extension.isEmpty() ? candidate : candidate + QLatin1Char('.') + extension;
            if (names.contains(folder, name)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return candidate;
    }
}
