// The export run: the runner's observable state on the main thread, the run task that plans the
// copies and waits for its workers, and the workers.

#include "export/ExportRunner.h"

#include "export/ExportAccumulator.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "naming/FolderNames.h"
#include "navigation/FolderPath.h"
#include "navigation/LiveFolder.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"
#include "platform/workspace/Workspace.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct ExportRunner::Outcome
{
    ExportAccumulator::Snapshot results;
    bool cancelled = false;
};

namespace {

// The run tasks, which mostly wait for their workers; each run's workers have a pool of their
// own.
QThreadPool &runTasks()
{
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(4);
        return created;
    }();
    return *pool;
}

using BackgroundTask::onMainThread;

// Raised for good as the application quits: every run stops as if its flag were raised.
std::atomic<bool> runsStopped = false;

// Makes the folder and every missing folder above it; 0, or the errno of the step that failed.
int makeFolders(const QString &path)
{
    const QByteArray bytes = FileNames::encode(path);
    struct stat status
    {
    };
    if (::stat(bytes.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    const QString parent = FolderPath::parent(path);
    if (parent != path) {
        if (const int error = makeFolders(parent))
            return error;
    }
    if (::mkdir(bytes.constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

// Writes a copy over the files it replaces: the copy goes whole to a hidden temporary beside
// them first, so that a full disk or a failed write leaves the old files where they were; only
// then do they go to the Trash, and the copy takes its name. A file that cannot go to the Trash
// is replaced all the same.
std::optional<QString> replaceWith(
    const QString &path, const QStringList &replaced, const QByteArray &data)
{
    const AtomicFile::Result written
        = AtomicFile::write(path, data, AtomicFile::Placement::replace, [&replaced] {
              for (const QString &old : replaced)
                  Workspace::moveToTrash(old);
          });
    if (!written) {
        const QString reason = written.error > 0 ? systemErrorText(written.error) : written.message;
        if (replaced.isEmpty())
            return reason;
        return reason + QStringLiteral("; el archivo anterior sigue en su sitio");
    }
    AtomicFile::syncFolder(FolderPath::parent(path));
    return std::nullopt;
}

// Whether `name` is one the run gives a copy in its folder: a job's base name with the format's
// extension, or that with a number ("-2", "-3"...) after the base name; by the folder's rule of
// letter case.
bool isCopyName(const QString &name, const QSet<QString> &bases, const QString &extension)
{
    const QString key = FolderNames::key(name);
    const QString ending = FolderNames::key(QLatin1Char('.') + extension);
    if (!key.endsWith(ending))
        return false;
    QString stem = key.left(key.size() - ending.size());
    if (bases.contains(stem))
        return true;
    const qsizetype dash = stem.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || dash == stem.size() - 1)
        return false;
    for (qsizetype i = dash + 1; i < stem.size(); ++i) {
        if (!stem.at(i).isDigit() || stem.at(i).unicode() > 0x7F)
            return false;
    }
    return bases.contains(stem.left(dash));
}

// Clears the run's folders of what earlier runs cut short left there, before any copy is named:
// hidden temporary files whose writer is gone, and the empty files that former versions made to
// hold a name before the copy was written, under the names this run gives its copies. Neither is
// anybody's photo, and the copy of that name takes its place instead of a numbered name.
void clearLeftovers(const QList<QList<ExportRunner::Job>> &jobs, const QString &extension)
{
    QHash<QString, QSet<QString>> basesByFolder;
    for (const QList<ExportRunner::Job> &itemJobs : jobs) {
        for (const ExportRunner::Job &job : itemJobs)
            basesByFolder[job.dir].insert(FolderNames::key(job.base));
    }
    for (auto it = basesByFolder.cbegin(); it != basesByFolder.cend(); ++it) {
        const QString &folder = it.key();
        AtomicFile::removeLeftoverTemporaries(folder);
        const QByteArray folderName = FileNames::encode(folder);
        DIR *dir = ::opendir(folderName.constData());
        if (!dir)
            continue;
        const int dirFd = ::dirfd(dir);
        while (const dirent *entry = ::readdir(dir)) {
            struct stat status
            {
            };
            if (entry->d_name[0] == '.'
                || ::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(status.st_mode) || status.st_size != 0)
                continue;
            if (isCopyName(FileNames::decode(entry->d_name), it.value(), extension))
                ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
}

// Everything one run's workers share.
struct Run
{
    QList<ExportItem> items;
    ExportSettings settings;
    QList<QList<ExportRunner::Job>> jobs;
    qint64 jobCount = 0;
    int workers = 0;
    std::shared_ptr<CancelFlag> flag;
    QImage logo;
    QSet<QString> sources;
    ExportAccumulator results;
    QPointer<ExportRunner> runner;
    quint64 runNumber = 0;
    std::function<void(qint64 finished, const QString &name)> progress;
    std::function<void(qint64 finished, CancelFlag &flag)> jobFinished;

    bool stopping() const { return runsStopped || flag->cancelled(); }
};

// One copy of an item: rendered, encoded, named and written; the failure's message, or nothing
// (also for a copy given up at the quit).
std::optional<QString> exportJob(Run &run, qint64 index, const ExportRunner::Job &job,
    const QImage &image, QSize source, const ImagePropertyDictionary &properties)
{
    const ExportItem &item = run.items.at(index);
    const ExportSettings &settings = run.settings;
    if (image.isNull())
        return ExportRunner::messageUnreadable();
    if (const int error = makeFolders(job.dir))
        return systemErrorText(error);
    const QSize size = ExportRunner::copySize(job.size, source, image.size(), settings.noUpscale);
    // Quitting gives the copy up between its steps: in its rendering, between two encodings of
    // its quality search, and before anything is written, so that it leaves no file behind.
    if (runsStopped)
        return std::nullopt;
    const QImage copy = ExportRunner::renderOutput(
        image, size.width(), size.height(), settings, run.logo, [] { return runsStopped.load(); });
    if (runsStopped)
        return std::nullopt;
    if (copy.isNull())
        return ExportRunner::messageNotMade();
    const std::optional<QByteArray> data = ExportRunner::searchWithinLimit(
        settings, [&](double quality) -> std::optional<QByteArray> {
            if (runsStopped)
                return std::nullopt;
            return ExportRunner::encode(settings, copy, properties, quality);
        });
    if (runsStopped)
        return std::nullopt;
    if (!data)
        return ExportRunner::messageNotMade();

    const QString candidate = job.dir + QLatin1Char('/') + job.base + QLatin1Char('.')
        + ExportFormats::fileExtension(settings.format);
    const ConflictMode mode
        = ExportRunner::effectiveMode(settings.conflict, candidate, item.folder, run.sources);
    for (;;) {
        const ExportAccumulator::Reservation reservation = run.results.reserve(candidate, mode);
        if (!reservation.path) {
            run.results.addSkip();
            return std::nullopt;
        }
        if (mode == ConflictMode::overwrite) {
            if (std::optional<QString> failure
                = replaceWith(*reservation.path, reservation.replaced, *data))
                return failure;
            run.results.addWritten(*reservation.path, data->size(), index, job.dir);
            return std::nullopt;
        }
        // The name takes the whole, synced copy in one step, and never replaces: a name that
        // another program took since the reservation sends the copy to the next free one.
        const AtomicFile::Result written
            = AtomicFile::write(*reservation.path, *data, AtomicFile::Placement::noReplace);
        if (written) {
            AtomicFile::syncFolder(job.dir);
            run.results.addWritten(*reservation.path, data->size(), index, job.dir);
            return std::nullopt;
        }
        if (written.error != EEXIST)
            return written.error > 0 ? systemErrorText(written.error) : written.message;
        if (runsStopped)
            return std::nullopt;
    }
}

// Worker k: the items k, k + n, k + 2n... each decoded once, with its metadata made once, then
// its copies in size order.
void exportStride(Run &run, int worker)
{
    const ExportSettings &settings = run.settings;
    for (qint64 index = worker; index < run.items.size(); index += run.workers) {
        if (run.stopping())
            return;
        const ExportItem &item = run.items.at(index);
        const QList<ExportRunner::Job> &jobs = run.jobs.at(index);
        QList<ExportSize> sizes;
        for (const ExportRunner::Job &job : jobs)
            sizes.append(job.size);
        const QSize source = ExportRunner::sourcePixelSize(item);
        const qint64 decode
            = ExportRunner::decodeSize(source, sizes, settings.noUpscale, item.crop);
        const QImage image = ExportRunner::itemImage(item, decode, settings);
        if (run.stopping())
            return;
        const ImagePropertyDictionary properties = image.isNull()
            ? ImagePropertyDictionary()
            : ExportRunner::outputProperties(item, settings);
        const QString name = FolderPath::lastComponent(item.source);
        for (const ExportRunner::Job &job : jobs) {
            if (run.stopping())
                return;
            const std::optional<QString> failure
                = exportJob(run, index, job, image, source, properties);
            // A copy given up at the quit is not counted.
            if (runsStopped)
                return;
            if (failure)
                run.results.addError(
                    name + QStringLiteral(" (") + job.size.name + QStringLiteral("): ") + *failure);
            const qint64 finished = run.results.finishJob();
            if (run.jobFinished)
                run.jobFinished(finished, *run.flag);
            if (finished % 2 == 0 || finished == run.jobCount)
                run.progress(finished, name);
        }
    }
}

} // namespace

ExportRunner::ExportRunner(QObject *parent)
    : QObject(parent)
    , m_startDate(QDateTime::currentDateTime())
    , m_flag(CancelFlag::make())
{ }

ExportRunner::~ExportRunner() = default;

void ExportRunner::setAppState(AppState *state)
{
    m_state = state;
}

void ExportRunner::setJobFinishedHook(std::function<void(qint64 finished, CancelFlag &flag)> hook)
{
    m_jobFinishedHook = std::move(hook);
}

void ExportRunner::waitForRuns()
{
    runTasks().waitForDone();
}

bool ExportRunner::waitForRuns(int milliseconds)
{
    return runTasks().waitForDone(milliseconds);
}

void ExportRunner::stopRuns()
{
    runsStopped = true;
}

void ExportRunner::start(
    const QList<ExportItem> &items, const ExportSettings &settings, Completion completion)
{
    m_flag = CancelFlag::make();
    const QList<ExportSize> sizes = settings.enabledSizes();
    set(m_phase, Phase::running, &ExportRunner::phaseChanged);
    set(m_done, qint64(0), &ExportRunner::doneChanged);
    set(m_total, qint64(items.size()) * sizes.size(), &ExportRunner::totalChanged);
    set(m_written, QStringList(), &ExportRunner::writtenChanged);
    set(m_skipped, qint64(0), &ExportRunner::skippedChanged);
    set(m_errors, QStringList(), &ExportRunner::errorsChanged);
    set(m_bytes, qint64(0), &ExportRunner::bytesChanged);
    set(m_cancelled, false, &ExportRunner::cancelledChanged);
    set(m_startDate, QDateTime::currentDateTime(), &ExportRunner::startDateChanged);
    set(m_folders, QStringList(), &ExportRunner::foldersChanged);
    m_workers = workerCount(sizes, QThread::idealThreadCount());

    auto run = std::make_shared<Run>();
    run->items = items;
    run->settings = settings;
    run->workers = m_workers;
    run->flag = m_flag;
    run->sources = sourceSet(items);
    run->runner = this;
    run->jobFinished = m_jobFinishedHook;
    run->runNumber = ++m_runNumber;
    const quint64 runNumber = run->runNumber;
    const QPointer<ExportRunner> self(this);
    run->progress = [self, runNumber](qint64 finished, const QString &name) {
        onMainThread(self, [runNumber, finished, name](ExportRunner *runner) {
            if (runner->m_runNumber == runNumber)
                runner->reportProgress(finished, name);
        });
    };
    // The run publishes only to a living runner.
    auto task = [run, completion = std::move(completion)] {
        if (run->settings.wmKind == WatermarkKind::image)
            run->logo = loadCGImage(run->settings.wmImagePath);
        run->jobs = planJobs(run->items, run->settings);
        clearLeftovers(run->jobs, ExportFormats::fileExtension(run->settings.format));
        for (const QList<Job> &jobs : std::as_const(run->jobs))
            run->jobCount += jobs.size();
        QThreadPool workers;
        workers.setMaxThreadCount(run->workers);
        for (int worker = 0; worker < run->workers; ++worker)
            workers.start([run, worker] { exportStride(*run, worker); });
        workers.waitForDone();
        Outcome outcome { run->results.snapshot(), run->stopping() };
        const quint64 number = run->runNumber;
        onMainThread(run->runner, [outcome, completion, number](ExportRunner *runner) {
            if (runner->m_runNumber == number)
                runner->finish(outcome, completion);
        });
    };
    // The run goes on to its end on its own; nothing waits for it but waitForRuns().
    const QFuture<void> work = QtConcurrent::run(&runTasks(), std::move(task));
}

void ExportRunner::reportProgress(qint64 finished, const QString &name)
{
    set(m_done, finished, &ExportRunner::doneChanged);
    set(m_currentName, name, &ExportRunner::currentNameChanged);
}

void ExportRunner::finish(const Outcome &outcome, const Completion &completion)
{
    set(m_done, m_total, &ExportRunner::doneChanged);
    set(m_written, outcome.results.urls, &ExportRunner::writtenChanged);
    set(m_errors, outcome.results.errors, &ExportRunner::errorsChanged);
    set(m_skipped, outcome.results.skips, &ExportRunner::skippedChanged);
    set(m_bytes, outcome.results.bytes, &ExportRunner::bytesChanged);
    set(m_cancelled, outcome.cancelled, &ExportRunner::cancelledChanged);
    set(m_folders, outcome.results.dirs, &ExportRunner::foldersChanged);
    if (m_state) {
        // The folders the copies went into, whose folder tiles count them again, and those
        // holding them: a folder the run made is new in its parent.
        QStringList written;
        for (const QString &folder : outcome.results.dirs) {
            for (const QString &path : { folder, FolderPath::parent(folder) }) {
                if (!written.contains(path))
                    written.append(path);
            }
        }
        m_state->liveFolder().noteWrittenFiles(written);
    }
    set(m_phase, Phase::finished, &ExportRunner::phaseChanged);
    if (completion)
        completion(outcome.results.items);
}
