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

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kProgressIntervalMs = 50;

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

// Copies or moves one job's file; nothing on success.
std::optional<JobFailure> transfer(const FileJob &job, FileOpKind kind, const CancelFlag &cancel)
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
    const AtomicFile::Result result = kind == FileOpKind::copy
        ? AtomicFile::copyNoReplace(job.src, job.dst, [&cancel] { return cancel.cancelled(); })
        : AtomicFile::moveNoReplace(job.src, job.dst);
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
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (cancel.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const FileJob &job = jobs.at(i);
        std::optional<JobFailure> failure;
        if (kind) {
            sweepDestination(job, swept);
            failure = transfer(job, *kind, cancel);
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
