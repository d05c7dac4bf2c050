// The face pass over the open folder: every photo not yet analysed is looked up in the face
// cache or analysed, on a pool of its own, and the results come back to the main thread in
// chunks of 16; opening another folder abandons the pass after its current chunk.

#include "model/AppState.h"

#include "imaging/ImagePipeline.h"
#include "model/AppState_p.h"
#include "model/FileKinds.h"
#include "people/FaceCache.h"
#include "people/FacePass.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <mutex>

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

void setLive(const QUuid &run, bool live)
{
    std::lock_guard lock(runsLock);
    if (live)
        liveRuns.insert(run);
    else
        liveRuns.remove(run);
}

// The analysing threads of face passes; each pass sets the width it needs (passes never
// overlap on one state).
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

// The background loop of one pass.
void runPass(const QList<FacePass::Item> &items, const QUuid &run, int workers,
             const QPointer<AppState> &state)
{
    for (qsizetype start = 0; start < items.size(); start += FacePass::chunkSize) {
        const qsizetype end = std::min<qsizetype>(start + FacePass::chunkSize, items.size());
        QList<std::optional<QList<FaceRecord>>> results(end - start);
        QList<int> workerNumbers;
        for (int w = 0; w < workers; ++w)
            workerNumbers.append(w);
        QtConcurrent::blockingMap(&passPool(), workerNumbers, [&](int w) {
            for (qsizetype i = w; i < end - start; i += workers)
                results[i] = FacePass::scanItem(items[start + i]);
        });
        if (!state)
            break;
        QMetaObject::invokeMethod(state.data(), [state, run, items, start, end, results] {
            if (!state || state->faceRun() != run)
                return;
            QHash<QUuid, QList<FaceRecord>> index = state->faceIndex();
            for (qsizetype i = start; i < end; ++i) {
                // No answer (detection not available): nothing is kept, so that a later pass
                // looks at the photo again.
                if (results[i - start])
                    index.insert(items[i].photo, *results[i - start]);
            }
            state->setFaceIndex(index);
            state->setFacesDone(int(end));
        });
        if (!isLive(run))
            break;
    }
    FaceCache::shared().save();
    if (state) {
        QMetaObject::invokeMethod(state.data(), [state, run] {
            if (state)
                state->finishFaceScan(run);
        });
    }
}

} // namespace

void AppState::resetFaces()
{
    if (d->faceRun)
        setLive(*d->faceRun, false);
    setFaceRun(std::nullopt);
    setFaceIndex({});
    setFacePrints({});
    setFacesTotal(0);
    setFacesDone(0);
}

void AppState::startFaceScan()
{
    QList<FacePass::Item> items;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->photos)) {
        if (d->faceIndex.contains(photo->id())
            || FileKinds::videoExtensions().contains(QFileInfo(photo->url()).suffix().toLower()))
            continue;
        items.append({ photo->id(), photo->previewURL(), photo->previewIsRaw() });
    }
    if (items.isEmpty() || d->faceRun)
        return;
    const QUuid run = QUuid::createUuid();
    setLive(run, true);
    setFaceRun(run);
    setFacesTotal(int(items.size()));
    setFacesDone(0);
    const bool rotational = ImagePipeline::shared().diskKind() == DiskKind::rotational;
    const int workers = FacePass::workerCount(QThread::idealThreadCount(), rotational);
    const QPointer<AppState> state(this);
    QThreadPool::globalInstance()->start([items, run, workers, state] {
        runPass(items, run, workers, state);
    });
}

void AppState::finishFaceScan(const QUuid &run)
{
    if (d->faceRun != run)
        return;
    setLive(run, false);
    setFaceRun(std::nullopt);
    setFacesTotal(0);
    applyOwners();
}
