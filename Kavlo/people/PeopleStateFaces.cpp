// The face pass over the open folder: every photo not yet analysed is looked up in the face
// cache or read and analysed, on pools of its own, and the results come back to the main thread
// in chunks of 16; opening another folder abandons the pass after its current chunk, quitting
// at its next photo and the analyses under way at their next step.

#include "model/AppState.h"
#include "people/PeopleState.h"

#include "imaging/ImagePipeline.h"
#include "marks/FileKinds.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "people/FaceCache.h"
#include "people/FacePass.h"
#include "people/PeopleLibrary.h"
#include "platform/queue/ThreadPriority.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// The runs under way, so that a pass's background loop can see between chunks that it has been
// abandoned (the state's faceRun is main-thread data).
std::mutex runsLock;
QSet<QUuid> liveRuns;

bool isLive(const QUuid &run)
{
    std::lock_guard lock(runsLock);
    return liveRuns.contains(run);
}

// Raised for good as the application quits: the passes stop at their next photo rather than at
// the end of their chunk.
std::atomic<bool> passesStopped = false;

void setLive(const QUuid &run, bool live)
{
    std::lock_guard lock(runsLock);
    if (live)
        liveRuns.insert(run);
    else
        liveRuns.remove(run);
}

// How many of a worker's photos are analysed at once.
constexpr int analysedPerWorker = 3;

// The reading threads of face passes, one for each of a pass's workers (at most 4). Like the
// analysing threads they run at utility priority: the pass gives way to what the user waits for.
QThreadPool &passPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("FacePass"));
        made->setMaxThreadCount(4);
        return made;
    }();
    return *pool;
}

// The threads that analyse the photos the workers have read.
QThreadPool &analysisPool()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setObjectName(QStringLiteral("FacePassAnalysis"));
        made->setMaxThreadCount(analysedPerWorker);
        return made;
    }();
    return *pool;
}

// The background loop of one pass. Worker w reads photos w, w + workers, ... of each chunk, one
// after another, on to the end; each photo it has read is analysed on the analysis pool, at
// most `analysedPerWorker` of a worker's at once, so that the disk is read by as many workers as
// the pass has while the networks keep the processors busy. This thread hands each chunk's
// results to the state once all of them are there. Once the pass is abandoned (or the state is
// gone) the workers start no further chunk.
void runPass(const QList<FacePass::Item> &items, const QUuid &run, int workers,
    const QPointer<PeopleState> &state, const std::shared_ptr<std::atomic<bool>> &halt)
{
    const auto halted = [&halt] { return passesStopped.load() || halt->load(); };
    const qsizetype count = items.size();
    const qsizetype chunks = (count + FacePass::chunkSize - 1) / FacePass::chunkSize;
    std::vector<std::optional<QList<FaceRecord>>> results(static_cast<size_t>(count));
    // The photos of each chunk analysed or left out.
    std::vector<qsizetype> settled(size_t(chunks), 0);
    std::mutex settledLock;
    std::condition_variable settledChanged;
    std::atomic<bool> stopped = false;
    const auto settle = [&](qsizetype i) {
        {
            std::lock_guard guard(settledLock);
            ++settled[size_t(i / FacePass::chunkSize)];
        }
        settledChanged.notify_all();
    };
    const auto work = [&](int w) {
        ThreadPriority::lowerToUtility();
        std::deque<QFuture<void>> analysing;
        for (qsizetype start = 0; start < count; start += FacePass::chunkSize) {
            const qsizetype end = std::min<qsizetype>(start + FacePass::chunkSize, count);
            const bool wanted = start == 0 || (!stopped && isLive(run));
            for (qsizetype i = start + w; i < end; i += workers) {
                if (!wanted || halted()) {
                    settle(i);
                    continue;
                }
                FacePass::Loaded loaded = FacePass::load(items[i]);
                if (std::ssize(analysing) == analysedPerWorker) {
                    analysing.front().waitForFinished();
                    analysing.pop_front();
                }
                analysing.push_back(QtConcurrent::run(
                    &analysisPool(), [&, i, loaded = std::move(loaded)]() mutable {
                        ThreadPriority::lowerToUtility();
                        // Quitting gives up an analysis under way between its steps.
                        if (!halted())
                            results[size_t(i)]
                                = FacePass::finish(items[i], std::move(loaded), halted);
                        settle(i);
                    }));
            }
        }
        for (QFuture<void> &analysis : analysing)
            analysis.waitForFinished();
    };
    analysisPool().setMaxThreadCount(workers * analysedPerWorker);
    QList<QFuture<void>> running;
    for (int w = 0; w < workers; ++w)
        running.append(QtConcurrent::run(&passPool(), work, w));

    for (qsizetype chunk = 0; chunk < chunks; ++chunk) {
        const qsizetype start = chunk * FacePass::chunkSize;
        const qsizetype end = std::min<qsizetype>(start + FacePass::chunkSize, count);
        {
            std::unique_lock guard(settledLock);
            settledChanged.wait(guard, [&] { return settled[size_t(chunk)] == end - start; });
        }
        if (!state) {
            stopped = true;
            break;
        }
        const QList<std::optional<QList<FaceRecord>>> done(
            results.begin() + start, results.begin() + end);
        QMetaObject::invokeMethod(state.data(), [state, run, items, start, end, done] {
            if (!state || state->faceRun() != run)
                return;
            QHash<QUuid, QList<FaceRecord>> index = state->faceIndex();
            for (qsizetype i = start; i < end; ++i) {
                // No answer (detection not available): nothing is kept, so that a later pass
                // looks at the photo again.
                if (done[i - start])
                    index.insert(items[i].photo, *done[i - start]);
            }
            state->setFaceIndex(index);
            state->setFacesDone(int(end));
        });
        if (!isLive(run)) {
            stopped = true;
            break;
        }
    }
    for (QFuture<void> &worker : running)
        worker.waitForFinished();
    FaceCache::shared().save();
    if (state) {
        QMetaObject::invokeMethod(state.data(), [state, run] {
            if (state)
                state->finishFaceScan(run);
        });
    }
}

} // namespace

void PeopleState::resetFaces()
{
    if (m_faceRun)
        setLive(*m_faceRun, false);
    setFaceRun(std::nullopt);
    setFaceIndex({});
    setFacePrints({});
    setFacesTotal(0);
    setFacesDone(0);
}

bool PeopleState::endFacePasses(QDeadlineTimer deadline)
{
    m_faceHalt->store(true);
    // Once the workers and their analyses have ended, what is left of a pass is handing over
    // what it found and saving the cache.
    if (!m_facePasses.isEmpty()
        && !(passPool().waitForDone(int(deadline.remainingTime()))
            && analysisPool().waitForDone(int(deadline.remainingTime()))))
        return false;
    for (QFuture<void> &pass : m_facePasses)
        pass.waitForFinished();
    m_facePasses.clear();
    return true;
}

void PeopleState::stopFaceScans()
{
    passesStopped = true;
    if (m_faceRun)
        setLive(*m_faceRun, false);
}

void PeopleState::startFaceScan()
{
    QList<FacePass::Item> items;
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
        if (m_faceIndex.contains(photo->id())
            || FileKinds::videoExtensions().contains(QFileInfo(photo->url()).suffix().toLower()))
            continue;
        items.append({ photo->id(), photo->previewURL(), photo->previewIsRaw() });
    }
    if (items.isEmpty() || m_faceRun || passesStopped)
        return;
    const QUuid run = QUuid::createUuid();
    setLive(run, true);
    setFaceRun(run);
    setFacesTotal(int(items.size()));
    setFacesDone(0);
    const bool rotational = ImagePipeline::shared().diskKind() == DiskKind::rotational;
    const int workers = FacePass::workerCount(QThread::idealThreadCount(), rotational);
    const QPointer<PeopleState> state(this);
    m_facePasses.removeIf([](const QFuture<void> &pass) { return pass.isFinished(); });
    m_facePasses.append(QtConcurrent::run(
        QThreadPool::globalInstance(), [items, run, workers, state, halt = m_faceHalt] {
            runPass(items, run, workers, state, halt);
        }));
}

void PeopleState::finishFaceScan(const QUuid &run)
{
    if (m_faceRun != run)
        return;
    setLive(run, false);
    setFaceRun(std::nullopt);
    setFacesTotal(0);
    applyOwners();
}

void PeopleState::scanAfterLoad(CoreState &state)
{
    if (!PeopleLibrary::shared().persons().isEmpty())
        state.people().startFaceScan();
}

void PeopleState::stopEveryFaceScan(const CoreState &state)
{
    if (auto *faces
        = static_cast<PeopleState *>(state.featureObject(CoreState::FeatureSlot::people)))
        faces->stopFaceScans();
    else
        passesStopped = true;
}

bool PeopleState::endFacePassesOf(const CoreState &state, QDeadlineTimer deadline)
{
    auto *faces = static_cast<PeopleState *>(state.featureObject(CoreState::FeatureSlot::people));
    return !faces || faces->endFacePasses(deadline);
}
