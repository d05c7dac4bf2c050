// The metadata pass of the open folder: reading the summaries of photos that have none, in
// chunks on all cores, applying them on the main thread, and the filter refresh that follows.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/BackgroundTask.h"
#include "model/CameraID.h"
#include "model/FolderScan.h"
#include "model/PhotoMetaReader.h"
#include "platform/files/FolderNameIndex.h"
#include "platform/queue/ThreadPriority.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <numeric>
#include <span>
#include <vector>

namespace {

constexpr qsizetype kChunkSize = 48;
constexpr qint64 kLiveRefreshInterval = 800;

// The readers of a pass that a sort waits for, and of the passes that run behind the grid at a
// lower priority. Both as wide as the machine.
QThreadPool &metadataPool(bool forSort)
{
    struct Pools
    {
        Pools() { background.setThreadPriority(QThread::LowPriority); }
        QThreadPool urgent;
        QThreadPool background;
    };
    static Pools pools;
    return forSort ? pools.urgent : pools.background;
}

// Lowers the calling background reader's thread, so that the readers do not slow down the grid's
// thumbnail decodes (the pool's low priority alone leaves them level).
void lowerBackgroundThread()
{
    // A chunk may still be read while the process ends, after the application object is gone;
    // its priority no longer matters then.
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        ThreadPriority::lowerToUtility();
}

// What the readers take of one photo: plain values, never the photo. Its files and their dates
// go into the facet values the readers work out.
struct ChunkPhoto
{
    PhotoItem item;
    QStringList files;
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
};

// A chunk the readers gave back: its photos as they were taken, their summaries ready to apply,
// the camera clock offsets they were read with, and its place in the pass.
struct ReadChunk
{
    std::shared_ptr<std::vector<ChunkPhoto>> photos;
    std::shared_ptr<std::vector<Photo::PreparedMeta>> results;
    QHash<QString, double> offsets;
    qsizetype start = 0;
    qsizetype end = 0;
};

struct MetadataPass
{
    AppState::PhotoList missing;
    // The folders' names, listed once for the whole pass: each photo looks its sidecar up here.
    std::shared_ptr<FolderNameIndex> names = std::make_shared<FolderNameIndex>();
    // Whether the scan that found the photos told which have a sidecar, and those that have one:
    // the others' sidecars are not looked for, and a folder without any is never listed.
    bool sidecarsKnown = false;
    QSet<const Photo *> sidecars;
    std::shared_ptr<LoadToken> token;
    bool forSort = false;
    // Chunks handed to the readers, the chunks read but not yet applied (by their first index),
    // photos applied, and whether the pass has ended.
    qsizetype started = 0;
    QHash<qsizetype, ReadChunk> read;
    qsizetype done = 0;
    bool ended = false;
    // Set once the pass stops: chunks still waiting for a reader are then skipped.
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> finished;
};

void finishPass(AppState *state, const std::shared_ptr<MetadataPass> &pass)
{
    if (pass->ended)
        return;
    pass->ended = true;
    pass->stopped->store(true);
    pass->read.clear();
    if (pass->forSort && state->isSorting())
        state->setSorting(false);
    state->setMetaTotal(0);
    if (!pass->forSort && state->loadToken() == pass->token)
        state->liveRefilter(true);
    if (pass->finished)
        pass->finished();
}

double clockOffset(const QHash<QString, double> &offsets, const PhotoMeta &meta)
{
    if (offsets.isEmpty())
        return 0;
    const std::optional<QString> camera = cameraID(meta);
    return camera ? offsets.value(*camera, 0) : 0;
}

// Chunks being read at once: enough to keep every reader busy while the main thread applies
// what came back, few enough that a pass that stops leaves little read for nothing.
int chunksInFlight(bool forSort)
{
    return std::max(2, 2 * metadataPool(forSort).maxThreadCount());
}

void readChunks(AppState *state, const std::shared_ptr<MetadataPass> &pass);

// Stores the summaries of a chunk on its photos, on the main thread.
void applyChunk(AppState *state, const std::shared_ptr<MetadataPass> &pass, const ReadChunk &chunk)
{
    const QHash<QString, double> &offsetsNow = state->cameraOffsets();
    const bool sameOffsets = offsetsNow == chunk.offsets;
    for (qsizetype i = chunk.start; i < chunk.end; ++i) {
        Photo &photo = *pass->missing.at(i);
        // Another pass may have filled it meanwhile: that stays.
        if (photo.meta())
            continue;
        Photo::PreparedMeta &prepared = (*chunk.results)[size_t(i - chunk.start)];
        const ChunkPhoto &read = (*chunk.photos)[size_t(i - chunk.start)];
        // Offsets, files or dates that changed while the chunk was read are worked out again
        // here.
        if (sameOffsets && photo.files() == read.files && photo.fileCreated() == read.created
            && photo.fileModified() == read.modified)
            photo.applyPreparedMeta(std::move(prepared));
        else
            photo.applyMeta(prepared.read, clockOffset(offsetsNow, prepared.read));
    }
    pass->done = chunk.end;
    state->setMetaDone(int(chunk.end));
    if (!pass->forSort)
        state->liveRefilter(false);
}

// Applies, in order, every chunk that has come back and whose turn it is, then hands the
// readers as many new chunks as were applied.
void applyReadChunks(AppState *state, const std::shared_ptr<MetadataPass> &pass)
{
    while (!pass->ended) {
        const auto next = pass->read.find(pass->done);
        if (next == pass->read.end())
            break;
        const ReadChunk chunk = std::move(next.value());
        pass->read.erase(next);
        applyChunk(state, pass, chunk);
    }
    if (pass->ended)
        return;
    if (pass->done >= pass->missing.size()) {
        finishPass(state, pass);
        return;
    }
    readChunks(state, pass);
}

// Hands the readers the next chunks of the pass, up to the number in flight. Each chunk is read
// whole by one reader, photo after photo, and each photo's summary is made ready to apply (its
// date moved by the camera clock offsets of the moment, its facet values worked out) there too,
// so that the main thread only stores it. Chunks come back in any order and are applied in
// the pass's order.
void readChunks(AppState *state, const std::shared_ptr<MetadataPass> &pass)
{
    const qsizetype limit
        = std::min(pass->missing.size(), pass->done + chunksInFlight(pass->forSort) * kChunkSize);
    while (pass->started < limit) {
        const qsizetype start = pass->started;
        const qsizetype end = std::min(start + kChunkSize, pass->missing.size());
        pass->started = end;

        auto photos = std::make_shared<std::vector<ChunkPhoto>>();
        photos->reserve(size_t(end - start));
        for (qsizetype i = start; i < end; ++i) {
            const Photo &photo = *pass->missing.at(i);
            const bool sidecar = !pass->sidecarsKnown || pass->sidecars.contains(&photo);
            photos->push_back({ { photo.url(), photo.previewURL(), sidecar }, photo.files(),
                photo.fileCreated(), photo.fileModified() });
        }
        const QHash<QString, double> offsets = state->cameraOffsets();
        auto results = std::make_shared<std::vector<Photo::PreparedMeta>>(photos->size());

        // A child of the state: when the state goes, so does the callback.
        auto *watcher = new QFutureWatcher<void>(state);
        QObject::connect(watcher, &QFutureWatcherBase::finished, state,
            [state, pass, watcher, photos, results, offsets, start, end] {
                watcher->deleteLater();
                if (pass->ended)
                    return;
                if (state->loadToken() != pass->token) {
                    finishPass(state, pass);
                    return;
                }
                pass->read.insert(start, ReadChunk { photos, results, offsets, start, end });
                applyReadChunks(state, pass);
            });
        watcher->setFuture(QtConcurrent::run(&metadataPool(pass->forSort),
            [photos, results, offsets, names = pass->names, stopped = pass->stopped,
                token = pass->token, forSort = pass->forSort] {
                if (!forSort)
                    lowerBackgroundThread();
                // A load that another has overtaken needs no more of its photos read.
                if (token && token->cancelled())
                    return;
                for (size_t index = 0; index < photos->size(); ++index) {
                    if (stopped->load(std::memory_order_relaxed))
                        return;
                    const ChunkPhoto &photo = (*photos)[index];
                    const PhotoMeta meta = readPhotoItem(photo.item, &PhotoMeta::read, names.get());
                    (*results)[index] = Photo::prepareMeta(meta, clockOffset(offsets, meta),
                        photo.files, photo.created, photo.modified);
                }
            }));
    }
}

} // namespace

void AppState::loadMetadata(const PhotoList &photos, bool forSort,
    const std::function<void()> &finished, const QSet<QString> *sidecarKeys)
{
    auto pass = std::make_shared<MetadataPass>();
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (!photo->meta())
            pass->missing.append(photo);
    }
    if (sidecarKeys && !sidecarKeys->isEmpty()) {
        for (const std::shared_ptr<Photo> &photo : std::as_const(pass->missing)) {
            if (sidecarKeys->contains(itemKey(photo->url())))
                pass->sidecars.insert(photo.get());
        }
    }
    pass->sidecarsKnown = sidecarKeys != nullptr;
    if (pass->missing.isEmpty()) {
        if (finished)
            finished();
        return;
    }
    pass->token = d->loadToken;
    pass->forSort = forSort;
    pass->finished = finished;
    if (forSort)
        setSorting(true);
    setMetaTotal(int(pass->missing.size()));
    setMetaDone(0);
    readChunks(this, pass);
}

void AppState::liveRefilter(bool force)
{
    const PhotoFilter &filter = d->filter;
    if (filter.words.isEmpty() && !filter.advanced && filter.metaValueCount() < 1)
        return;
    if (d->photos.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!force && d->lastLiveRefresh.msecsTo(now) <= kLiveRefreshInterval)
        return;
    setLastLiveRefresh(now);
    applyFilter(d->filter);
}

void AppState::reloadMeta(const PhotoList &photos, const std::function<void()> &done)
{
    QList<PhotoItem> items;
    for (const auto &photo : photos)
        items.append({ photo->url(), photo->previewURL() });
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [items] {
            QList<PhotoMeta> results(items.size());
            QList<qsizetype> indices(items.size());
            std::iota(indices.begin(), indices.end(), 0);
            FolderNameIndex names;
            QtConcurrent::blockingMap(indices, [&](qsizetype index) {
                readPhotoMetaItem(index, items,
                    std::span<PhotoMeta>(results.data(), size_t(results.size())), &names);
            });
            return results;
        },
        [this, photos, done](const QList<PhotoMeta> &results) {
            const qsizetype count = std::min(photos.size(), results.size());
            for (qsizetype i = 0; i < count; ++i)
                photos[i]->applyMeta(results[i], photos[i]->timeOffset());
            applyFilter(filter());
            if (done)
                done();
        });
}
