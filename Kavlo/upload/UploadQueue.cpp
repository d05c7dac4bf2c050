/*
 * Turns photos and a server into jobs, runs them one after another on a worker thread and brings
 * each result back to the main thread. enqueue and retryFailed leave jobs waiting and call
 * startNext, which copies what the task needs from the first waiting job and hands it to the pool.
 * finish records the result and calls startNext again, so the chain goes on until no job waits.
 * The task reports through queued calls that carry the job's id, because the list may grow, shrink
 * or move in memory while it works.
 */
#include "upload/UploadQueue.h"

#include "export/ExportItem.h"
#include "marks/FileKinds.h"
#include "marks/IPTCData.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/TemplateVariables.h"
#include "platform/queue/ThreadPriority.h"
#include "platform/workspace/Workspace.h"
#include "upload/UploadPasswords.h"
#include "upload/UploadPreparation.h"
#include "upload/UploadRemote.h"
#include "upload/UploadStore.h"
#include "upload/UploadTransfer.h"
#include "upload/UploadWork.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Lower case lets the result be looked up in the FileKinds sets: "IMG_1.JPG" gives "jpg". Only the
// part after the last dot counts.
QString extensionOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// What the job task needs, taken on the main thread when the job starts.
struct JobInput
{
    // Values copied from the job and its photo, so that the task never reads m_jobs or the Photo,
    // which belong to the main thread.
    QUuid id;
    UploadServer server;
    std::optional<ExportPreset> preset;
    ExportItem item;
    std::optional<QString> jpegFile;
    UploadWork work;
};

// Builds the export item for one photo. The file to read depends on the preset: the photo's own
// file when it develops RAW, the preview in every other case, including no preset.
ExportItem itemFor(const Photo &photo, const std::optional<ExportPreset> &preset)
{
    const bool develop = preset && preset->settings.rawMode == RawMode::develop;
    const QFileInfo main(photo.url());
    ExportItem item;
    item.source = develop ? photo.url() : photo.previewURL();
    // Judged by the chosen source, not by the photo: a RAW photo sent from its JPEG preview is not
    // treated as RAW.
    item.isRaw = FileKinds::rawExtensions().contains(extensionOf(item.source));
    // Name and folder come from the photo's main file even when the preview is the source. Only
    // the last extension goes: "a.b.jpg" gives "a.b".
    item.originalBase = main.completeBaseName();
    item.folder = main.absolutePath();
    const std::optional<PhotoMeta> &meta = photo.meta();
    // The date for name patterns falls back from the metadata to the file's creation and then to
    // now, so a pattern with a date has a value to use.
    if (meta && meta->date)
        item.values.date = *meta->date;
    else if (photo.fileCreated())
        item.values.date = *photo.fileCreated();
    else
        item.values.date = QDateTime::currentDateTime();
    // Each job renders a single photo, so the sequence number is 1 for every upload and does not
    // count through a batch.
    item.values.seq = 1;
    item.values.digits = 3;
    item.values.camera = meta ? meta->model : std::nullopt;
    item.values.original = item.originalBase;
    item.values.folder = Workspace::displayName(item.folder);
    item.rotation = photo.rotation();
    item.crop = photo.crop();
    item.iptcTarget = IPTCTarget { photo.files(), photo.url() };
    return item;
}

// The preview's path when it can go out as it is. A rotation or a crop rules it out, since the
// file's own bytes would not show them; the photo then has to be rendered.
std::optional<QString> unchangedJpeg(const Photo &photo)
{
    if (FileKinds::jpegExtensions().contains(extensionOf(photo.previewURL()))
        && photo.rotation() == 0 && !photo.crop())
        return photo.previewURL();
    return std::nullopt;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Takes blanks off the ends only; those inside the text stay, and a text of nothing but blanks
// becomes empty.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// Created on first use and never deleted, so the destructor, which waits for the task, does not
// run for this queue at exit.
UploadQueue &UploadQueue::shared()
{
    static UploadQueue *queue = new UploadQueue;
    return *queue;
}

UploadQueue::UploadQueue(UploadStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // One thread keeps tasks from overlapping even if one is started while the last is still
    // returning; m_running alone is cleared by a queued call.
    m_pool.setMaxThreadCount(1);
}

UploadQueue::~UploadQueue()
{
    // The task holds a bare `this`, so it must have ended before the members go. Cancelling first
    // shortens the wait; calls it has already queued are dropped with the QObject.
    if (m_box)
        m_box->cancel();
    m_pool.waitForDone();
}

UploadStore &UploadQueue::store() const
{
    return m_store ? *m_store : UploadStore::shared();
}

void UploadQueue::setState(AppState *state)
{
    m_state = state;
}

AppState *UploadQueue::state() const
{
    return m_state;
}

QString UploadQueue::countText(qint64 count)
{
    return count == 1 ? QStringLiteral("1 imagen")
                      : QString::number(count) + QStringLiteral(" imágenes");
}

void UploadQueue::setRetryDelays(const QList<int> &milliseconds)
{
    m_retryDelays = milliseconds;
}

// The pointer holds only until m_jobs next changes, so callers look the job up anew in each queued
// call. Null means the job has left the list, which they must accept.
UploadJob *UploadQueue::job(const QUuid &id)
{
    for (UploadJob &job : m_jobs) {
        if (job.id == id)
            return &job;
    }
    return nullptr;
}

void UploadQueue::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

int UploadQueue::enqueue(
    const QList<std::shared_ptr<Photo>> &photos, const UploadServer &server, bool force)
{
    int added = 0;
    bool removed = false;
    for (const std::shared_ptr<Photo> &photo : photos) {
        // Null photos and videos are passed over without a word; the returned count is how the
        // caller learns of it.
        if (!photo || FileKinds::videoExtensions().contains(extensionOf(photo->url())))
            continue;
        if (server.skipSent && !force && store().isSent(*photo, server.id))
            continue;
        // The key catches the same file behind another Photo object, which a comparison of
        // pointers alone would miss.
        const QString key = UploadStore::sentKey(*photo);
        const auto sameTarget = [&](const UploadJob &job) {
            return job.serverID == server.id && (job.photo == photo || job.sentKey == key);
        };
        const bool pending = std::any_of(m_jobs.cbegin(), m_jobs.cend(),
            [&](const UploadJob &job) { return job.isPending() && sameTarget(job); });
        if (pending)
            continue;
        // removeIf stands on the left of || so that it runs for each photo. The other way round,
        // the first removal would short-circuit the later ones and leave old finished jobs beside
        // the new ones.
        removed
            = m_jobs.removeIf([&](const UploadJob &job) { return sameTarget(job); }) > 0 || removed;
        UploadJob job;
        job.photo = photo;
        job.sentKey = key;
        job.serverID = server.id;
        job.serverName = server.name;
        job.name = photo->name();
        m_jobs.append(job);
        ++added;
    }
    if (added > 0 || removed)
        Q_EMIT jobsChanged();
    // Recorded even when no photo was added: choosing the server is what counts.
    store().setLastServer(server.id);
    startNext();
    return added;
}

void UploadQueue::autoSendForColor(const QList<std::shared_ptr<Photo>> &photos, ColorClass color)
{
    if (color == ColorClass::none)
        return;
    const QList<UploadServer> servers = store().servers();
    for (const UploadServer &server : servers) {
        if (server.autoColor != ColorClasses::rawValue(color))
            continue;
        QList<std::shared_ptr<Photo>> unsent;
        for (const std::shared_ptr<Photo> &photo : photos) {
            // Filters by the ledger whatever the server's skipSent says, so giving a photo the
            // same colour again does not resend it.
            if (photo && !store().isSent(*photo, server.id))
                unsent.append(photo);
        }
        const int added = enqueue(unsent, server);
        if (added > 0 && m_state) {
            m_state->showToast(countText(added) + QStringLiteral(" a la cola de «") + server.name
                + QStringLiteral("»"));
        }
    }
}

// Starts the first waiting job unless one is running. It can be called at any time: with a job in
// progress or nothing waiting it returns without effect.
void UploadQueue::startNext()
{
    if (m_running)
        return;
    const auto next = std::find_if(m_jobs.begin(), m_jobs.end(),
        [](const UploadJob &job) { return job.status == UploadJob::Status::waiting; });
    if (next == m_jobs.end())
        return;
    const std::optional<UploadServer> server = store().server(next->serverID);
    // The server may have been deleted after queueing. The job fails here without a task, and the
    // call repeats for the next one; it ends because each round takes one job out of waiting.
    if (!server) {
        next->status = UploadJob::Status::failed;
        next->error = QStringLiteral("el servidor ya no existe");
        Q_EMIT jobsChanged();
        startNext();
        return;
    }
    setRunning(true);
    // Status and attempt count change before the task starts, so views show the job as current at
    // once. The first try counts as attempt 1.
    next->status = UploadJob::Status::preparing;
    next->attempts += 1;
    Q_EMIT jobsChanged();

    // From here to the pool everything is read from the photo and the store on the main thread;
    // the task gets copies only.
    const Photo &photo = *next->photo;
    JobInput input;
    input.id = next->id;
    input.server = *server;
    input.preset = UploadStore::preset(server->presetID);
    input.item = itemFor(photo, input.preset);
    input.jpegFile = unchangedJpeg(photo);
    // Template variables in the folder are expanded per photo, so two jobs for one server can go
    // to different folders.
    const QString remoteDir = expandTemplateVariables(
        server->folder, photo.meta(), photo.url(), IPTCData(), TemplateUse::fileName);
    // The password is read by the job task: the keychain may keep it waiting.
    input.work = UploadWork::from(*server, QString(), remoteDir);
    // Replaces the host set by UploadWork::from. A blank left by pasting would otherwise stay in
    // it, and validateUploadWork refuses hosts with blanks.
    input.work.host = trimSpacesAndTabs(server->host);

    const QUuid id = input.id;
    // The box calls this from the worker, so it only posts to the main thread. The id is captured
    // by value because the job itself may be gone when the call runs.
    m_box = std::make_shared<UploadProgressBox>([this, id](double fraction) {
        QMetaObject::invokeMethod(
            this, [this, id, fraction] { reportProgress(id, fraction); }, Qt::QueuedConnection);
    });
    // The task keeps its own share of the box: finish resets m_box, and the box must last as long
    // as the transfer uses it.
    const std::shared_ptr<UploadProgressBox> box = m_box;
    // A copy, so setRetryDelays during a job takes effect from the next job on.
    const QList<int> delays = m_retryDelays;
    m_pool.start([this, input, box, delays] {
        // Preparing and sending give way to what the user waits for; the pool is the queue's own.
        ThreadPriority::lowerToUtility();
        const auto onMain = [this](auto &&function) {
            QMetaObject::invokeMethod(
                this, std::forward<decltype(function)>(function), Qt::QueuedConnection);
        };
        const std::optional<UploadPreparation::Prepared> prepared = box->isCancelled()
            ? std::nullopt
            : UploadPreparation::prepare(input.item, input.preset, input.jpegFile);
        // Without an image there is nothing to send. The box is asked again because a cancellation
        // may be the reason for the empty result; the job still goes through finish, which is what
        // starts the next one.
        if (!prepared) {
            const QString failure = box->isCancelled()
                ? QStringLiteral("cancelado")
                : QStringLiteral("no se pudo preparar la imagen");
            onMain([this, input, failure] { finish(input.id, failure, input.server); });
            return;
        }
        // Queued calls run in the order they were posted, so this change to sending comes before
        // any progress and before finish.
        onMain([this, id = input.id, name = prepared->name] {
            if (UploadJob *job = this->job(id)) {
                job->status = UploadJob::Status::sending;
                job->name = name;
                Q_EMIT jobsChanged();
            }
        });
        UploadWork work = input.work;
        const UploadPasswords::Read read = UploadPasswords::shared().read(input.server.id);
        work.password = read.password.value_or(QString());
        std::optional<QString> result;
        std::optional<QString> storedAs;
        // No keychain to give the password of a server that logs in with one, and none given in
        // this run: the server would only refuse the login.
        const bool missing = !read.password && read.problem && work.needsPassword();
        if (missing)
            result = UploadPasswords::missingText(*read.problem);
        // One round per delay, each waiting before it sends. With 0, 2000, 6000 and 15000 the
        // first try goes at once and at most three more follow.
        for (qsizetype attempt = 0; !missing && attempt < delays.size(); ++attempt) {
            if (delays.at(attempt) > 0)
                box->waitUnlessCancelled(delays.at(attempt));
            // Asked after the wait, since a cancellation may be what cut it short.
            if (box->isCancelled()) {
                result = QStringLiteral("cancelado");
                break;
            }
            const UploadTransfer::UploadOutcome outcome
                = UploadTransfer::sendUploadAs(prepared->bytes, prepared->name, work, box.get());
            result = outcome.failure;
            // Another photo held the name on the server: this one has a keep-both name there.
            if (!result && outcome.storedName != UploadRemote::uploadFileName(prepared->name))
                storedAs = outcome.storedName;
            // Stops on success and on failures that another try would not mend. The decision sees
            // only the failure's text, so the wording matters here too.
            if (!result || !UploadTransfer::isWorthRetrying(*result))
                break;
            if (attempt + 1 < delays.size()) {
                // The attempt about to begin, counted from 1: after the failure of attempt 0 the
                // job shows 2. No message follows the last try, as no other comes.
                onMain([this, id = input.id, attempts = attempt + 2] {
                    if (UploadJob *job = this->job(id)) {
                        job->attempts = attempts;
                        job->progress = 0;
                        Q_EMIT jobsChanged();
                    }
                });
            }
        }
        // The stored name is set before finish, so it is already there when finish announces the
        // job as done.
        onMain([this, input, result, storedAs] {
            if (UploadJob *job = this->job(input.id); job && storedAs)
                job->storedAs = storedAs;
            finish(input.id, result, input.server);
        });
    });
}

void UploadQueue::reportProgress(const QUuid &id, double fraction)
{
    if (UploadJob *job = this->job(id)) {
        job->progress = fraction;
        Q_EMIT jobsChanged();
    }
}

// The one end of each task, successful, failed or cancelled. It must run on the main thread and
// may find the job gone; the queue still moves on to the next.
void UploadQueue::finish(
    const QUuid &id, const std::optional<QString> &failure, const UploadServer &server)
{
    // Both are released before startNext below, which returns at once while m_running is set and
    // puts a new box in m_box.
    m_box.reset();
    setRunning(false);
    UploadJob *finished = job(id);
    if (!failure) {
        if (finished) {
            finished->status = UploadJob::Status::done;
            finished->progress = 1;
            // Photo and key are copied because removeIf may move or destroy what `finished` points
            // to; the pointer is cleared afterwards so that nobody uses it.
            const std::shared_ptr<Photo> photo = finished->photo;
            // The photo has reached the server: a failed job for the same file there is no
            // longer failed.
            const QString key = finished->sentKey;
            m_jobs.removeIf([&](const UploadJob &job) {
                return job.id != id && job.status == UploadJob::Status::failed
                    && job.serverID == server.id && job.sentKey == key;
            });
            finished = nullptr;
            Q_EMIT jobsChanged();
            // The ledger is written before the colour changes, so whatever reacts to the new
            // colour already finds the photo as sent to this server.
            store().markSent(*photo, server.id);
            const std::optional<ColorClass> color = ColorClasses::fromRaw(server.colorAfter);
            // A colorAfter of 0 or less leaves the photo's colour alone, as does a number that is
            // no colour class.
            if (server.colorAfter > 0 && color && m_state)
                m_state->setColor(*color, AppState::PhotoList { photo });
        }
        // Shown when the last pending job ends well; while others wait, a success brings no toast.
        if (pendingCount() == 0 && m_state) {
            m_state->showToast(QStringLiteral("Envío terminado: ") + countText(doneCount())
                + QStringLiteral(" en «") + server.name + QStringLiteral("»"));
        }
    } else {
        if (finished) {
            finished->status = UploadJob::Status::failed;
            finished->error = failure;
            Q_EMIT jobsChanged();
        }
        if (m_state) {
            m_state->showToast(QStringLiteral("No se pudo enviar a «") + server.name
                + QStringLiteral("»: ") + *failure);
        }
        // The problem is recovered from the failure text that missingText made in the task, so the
        // two functions must keep agreeing on it.
        if (const std::optional<KeychainStatus> problem = UploadPasswords::missingProblem(*failure))
            Q_EMIT passwordNeeded(server.id, server.name, *problem);
    }
    // The next job starts before idle is considered: the signal goes out only if nothing could be
    // started.
    startNext();
    if (!m_running)
        Q_EMIT idle();
}

void UploadQueue::retryFailed()
{
    retryFailed(std::nullopt);
}

void UploadQueue::retryFailed(const std::optional<QUuid> &server)
{
    bool changed = false;
    for (UploadJob &job : m_jobs) {
        if (job.status != UploadJob::Status::failed || (server && job.serverID != *server))
            continue;
        job.error.reset();
        // Another job may have sent the file after this one failed. The ledger settles it, which
        // avoids a second upload.
        if (job.photo && store().isSent(*job.photo, job.serverID)) {
            job.status = UploadJob::Status::done;
            job.progress = 1;
        } else {
            job.status = UploadJob::Status::waiting;
            job.progress = 0;
            // Reset so that startNext counts this run from 1 again.
            job.attempts = 0;
        }
        changed = true;
    }
    if (changed)
        Q_EMIT jobsChanged();
    startNext();
}

void UploadQueue::clearFinished()
{
    const qsizetype removed = m_jobs.removeIf([](const UploadJob &job) {
        return job.status == UploadJob::Status::done || job.status == UploadJob::Status::failed;
    });
    if (removed > 0)
        Q_EMIT jobsChanged();
}

// Waiting jobs leave the list at once. The one in progress stays until its task notices the
// cancellation and finish marks it failed with "cancelado".
void UploadQueue::cancelAll()
{
    if (m_box)
        m_box->cancel();
    const qsizetype removed = m_jobs.removeIf(
        [](const UploadJob &job) { return job.status == UploadJob::Status::waiting; });
    if (removed > 0)
        Q_EMIT jobsChanged();
}

// Covers the worker's part only. The call to finish is queued, so the job's status changes once
// the main thread returns to its event loop.
bool UploadQueue::waitForTransfer(int milliseconds)
{
    return m_pool.waitForDone(milliseconds);
}

qsizetype UploadQueue::pendingCount() const
{
    return std::count_if(
        m_jobs.cbegin(), m_jobs.cend(), [](const UploadJob &job) { return job.isPending(); });
}

qsizetype UploadQueue::failedCount() const
{
    return std::count_if(m_jobs.cbegin(), m_jobs.cend(),
        [](const UploadJob &job) { return job.status == UploadJob::Status::failed; });
}

qsizetype UploadQueue::doneCount() const
{
    return std::count_if(m_jobs.cbegin(), m_jobs.cend(),
        [](const UploadJob &job) { return job.status == UploadJob::Status::done; });
}

// A copy, so the caller can keep it while the list changes. At most one job is in these two states
// when the queue itself has set them.
std::optional<UploadJob> UploadQueue::currentJob() const
{
    for (const UploadJob &job : m_jobs) {
        if (job.status == UploadJob::Status::preparing || job.status == UploadJob::Status::sending)
            return job;
    }
    return std::nullopt;
}

void UploadQueue::setJobsForTesting(const QList<UploadJob> &jobs)
{
    m_jobs = jobs;
    Q_EMIT jobsChanged();
}
