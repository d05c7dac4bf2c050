// The folder's sharpness pass: every unmeasured still photo of the open folder is measured in the
// background (from the sharpness cache when the file is known there), in chunks of 24 whose
// results reach the photos on the main thread while the pass is still the current one.

#include "model/AppState.h"

#include "focus/FocusState.h"
#include "focus/SharpnessCache.h"
#include "focus/SharpnessPass.h"
#include "imaging/ImagePipeline.h"
#include "marks/FileKinds.h"
#include "model/BackgroundTask.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Prefs.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// One pass. Lives on the main thread: the workers get only its plain jobs.
struct SharpPass
{
    QPointer<AppState> state;
    QUuid token;
    QString folder;
    QList<std::shared_ptr<Photo>> photos;
    QList<SharpnessPass::Job> jobs;
    int workers = 1;
    SharpnessPass::Measurer measure;
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    SharpnessCache *cache = nullptr;
    // The workers of every chunk: the same threads from the first chunk to the last, so that
    // what a worker builds once (the face finder's networks) is not built again for each chunk.
    // Its threads end with the pass.
    std::shared_ptr<QThreadPool> pool;
};

// Whether the pass may still write into its state: the state exists, its run is this pass and
// its folder has not changed.
bool isCurrent(const SharpPass &pass)
{
    return pass.state && pass.state->focus().sharpRun() == pass.token
        && pass.state->folder() == pass.folder;
}

// After the last chunk or a stop: the cache is saved off the main thread, then a pass that is
// still current ends and refreshes a filter that depends on its results.
void finish(const std::shared_ptr<SharpPass> &pass)
{
    SharpnessCache *cache = pass->cache;
    BackgroundTask::run(
        QCoreApplication::instance(), BackgroundTask::utility(),
        [cache] {
            cache->save();
            return true;
        },
        [pass](bool) {
            AppState *state = pass->state;
            if (!state || state->focus().sharpRun() != pass->token)
                return;
            state->focus().setSharpTotal(0);
            const PhotoFilter filter = state->filter();
            if (filter.sharp != SharpFilter::any || filter.burstBestOnly)
                state->applyFilter(filter);
        });
}

void runChunk(const std::shared_ptr<SharpPass> &pass, qsizetype start)
{
    const qsizetype total = pass->jobs.size();
    if (start >= total) {
        finish(pass);
        return;
    }
    const QList<SharpnessPass::Job> chunk = pass->jobs.mid(start, SharpnessPass::chunkSize);
    const int workers = pass->workers;
    // Once stopped, the files not yet begun are passed over, and a file under way is given up
    // at its measure's next step.
    const SharpnessPass::Measurer measure
        = [inner = pass->measure, stop = pass->stop](
              const QString &path, bool raw) -> std::optional<SharpResult> {
        if (stop->load())
            return std::nullopt;
        return inner ? inner(path, raw)
                     : SharpnessPass::measureFile(path, raw, [stop] { return stop->load(); });
    };
    SharpnessCache *cache = pass->cache;
    // The application object is the context, not the state: a pass whose state is gone still
    // comes back to save the cache.
    BackgroundTask::run(
        QCoreApplication::instance(), BackgroundTask::utility(),
        [chunk, workers, measure, cache, pool = pass->pool] {
            return SharpnessPass::measureChunk(chunk, workers, measure, *cache, pool.get());
        },
        [pass, start, total](const QList<std::optional<SharpResult>> &results) {
            if (!isCurrent(*pass)) {
                finish(pass);
                return;
            }
            for (qsizetype i = 0; i < results.size(); ++i) {
                if (const std::optional<SharpResult> &result = results.at(i))
                    result->applyTo(*pass->photos.at(start + i));
            }
            const qsizetype done = std::min(total, start + results.size());
            pass->state->focus().setSharpDone(int(done));
            pass->state->focus().markBurstBests();
            runChunk(pass, done);
        });
}

} // namespace

void FocusState::analyzeSharpness(bool force)
{
    if (!force && !Prefs::analyzeSharpness(m_state.preferences()))
        return;
    if (!m_state.folder())
        return;
    auto pass = std::make_shared<SharpPass>();
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (photo->sharpness())
            continue;
        if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            continue;
        pass->photos.append(photo);
        pass->jobs.append({ photo->previewURL(), photo->previewIsRaw() });
    }
    if (pass->jobs.isEmpty())
        return;

    pass->state = &m_state.app();
    pass->token = QUuid::createUuid();
    if (sharpStop())
        sharpStop()->store(true);
    setSharpStop(pass->stop);
    pass->folder = *m_state.folder();
    setSharpRun(pass->token);
    setSharpTotal(int(pass->jobs.size()));
    setSharpDone(0);

    const SharpnessPass::Environment &environment = SharpnessPass::environment();
    // One file at a time only where the disk is bound by seeks, as measured for the folder's
    // device, not where its flag merely calls it rotational.
    const bool seekBound = environment.diskKind ? *environment.diskKind == DiskKind::rotational
                                                : ImagePipeline::shared().seekBound();
    const int cores = environment.cores.value_or(QThread::idealThreadCount());
    pass->workers = SharpnessPass::workerCount(seekBound, cores);
    pass->pool = std::make_shared<QThreadPool>();
    pass->pool->setMaxThreadCount(pass->workers);
    pass->measure = environment.measure;
    pass->cache = environment.cache ? environment.cache : &SharpnessCache::shared();
    runChunk(pass, 0);
}

void FocusState::resetSharpness()
{
    setBurstTotal(0);
    setSharpRun(std::nullopt);
    setSharpTotal(0);
}

void FocusState::stopSharpness(const CoreState &state)
{
    auto *analyses = static_cast<FocusState *>(state.featureObject(CoreState::FeatureSlot::focus));
    if (analyses && analyses->sharpStop())
        analyses->sharpStop()->store(true);
}

bool FocusState::endSharpness(const CoreState &state, QDeadlineTimer deadline)
{
    auto *analyses = static_cast<FocusState *>(state.featureObject(CoreState::FeatureSlot::focus));
    if (!analyses || !analyses->sharpStop())
        return true;
    analyses->sharpStop()->store(true);
    return BackgroundTask::utility().waitForDone(int(deadline.remainingTime()));
}
