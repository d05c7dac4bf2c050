// The metadata pass of the open folder: reading the summaries of photos that have none, in
// chunks on all cores, applying them on the main thread, and the filter refresh that follows.

#include "model/AppState.h"

#include "marks/CameraID.h"
#include "model/AppState_p.h"
#include "model/BackgroundTask.h"
#include "model/PhotoMetaReader.h"
#include "platform/files/FolderNameIndex.h"
#include "platform/queue/ThreadPriority.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <span>

#include <numeric>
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

struct MetadataPass
{
    AppState::PhotoList missing;
    // The folders' names, listed once for the whole pass: each photo looks its sidecar up here.
    std::shared_ptr<FolderNameIndex> names = std::make_shared<FolderNameIndex>();
    std::shared_ptr<LoadToken> token;
    bool forSort = false;
    // Photos handed to the readers, and photos applied.
    qsizetype started = 0;
    qsizetype done = 0;
    std::function<void()> finished;
};

void finishPass(AppState *state, const std::shared_ptr<MetadataPass> &pass)
{
    if (pass->forSort && state->isSorting())
        state->setSorting(false);
    state->setMetaTotal(0);
    if (!pass->forSort && state->loadToken() == pass->token)
        state->liveRefilter(true);
    if (pass->finished)
        pass->finished();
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

double clockOffset(const QHash<QString, double> &offsets, const PhotoMeta &meta)
{
    if (offsets.isEmpty())
        return 0;
    const std::optional<QString> camera = cameraID(meta);
    return camera ? offsets.value(*camera, 0) : 0;
}

// Reads the next chunk of the pass, if any is left, on the pass's readers; each photo's summary
// is made ready to apply (its date moved by the camera clock offsets of the moment, its facet
// values worked out) there too, so that the main thread only stores it.
void readNextChunk(AppState *state, const std::shared_ptr<MetadataPass> &pass)
{
    if (pass->started >= pass->missing.size())
        return;
    const qsizetype start = pass->started;
    const qsizetype end = std::min(start + kChunkSize, pass->missing.size());
    pass->started = end;

    auto photos = std::make_shared<std::vector<ChunkPhoto>>();
    photos->reserve(size_t(end - start));
    for (qsizetype i = start; i < end; ++i) {
        const Photo &photo = *pass->missing.at(i);
        photos->push_back({ { photo.url(), photo.previewURL() }, photo.files(), photo.fileCreated(),
            photo.fileModified() });
    }
    const QHash<QString, double> offsets = state->cameraOffsets();
    auto results = std::make_shared<std::vector<Photo::PreparedMeta>>(photos->size());
    // The loop runs over the indices in place: the functor keeps them alive as long as it runs.
    auto indices = std::make_shared<std::vector<qsizetype>>(photos->size());
    std::iota(indices->begin(), indices->end(), 0);

    // A child of the state: when the state goes, so does the callback.
    auto *watcher = new QFutureWatcher<void>(state);
    QObject::connect(watcher, &QFutureWatcherBase::finished, state,
        [state, pass, watcher, photos, results, offsets, start, end] {
            watcher->deleteLater();
            if (state->loadToken() != pass->token) {
                finishPass(state, pass);
                return;
            }
            // The readers go on with the next chunk while this one is applied.
            readNextChunk(state, pass);
            const QHash<QString, double> &offsetsNow = state->cameraOffsets();
            const bool sameOffsets = offsetsNow == offsets;
            for (qsizetype i = start; i < end; ++i) {
                Photo &photo = *pass->missing.at(i);
                // Another pass may have filled it meanwhile: that stays.
                if (photo.meta())
                    continue;
                const Photo::PreparedMeta &prepared = (*results)[size_t(i - start)];
                const ChunkPhoto &read = (*photos)[size_t(i - start)];
                // Offsets, files or dates that changed while the chunk was read are worked
                // out again here.
                if (sameOffsets && photo.files() == read.files
                    && photo.fileCreated() == read.created && photo.fileModified() == read.modified)
                    photo.applyPreparedMeta(prepared);
                else
                    photo.applyMeta(prepared.read, clockOffset(offsetsNow, prepared.read));
            }
            pass->done = end;
            state->setMetaDone(int(end));
            if (!pass->forSort)
                state->liveRefilter(false);
            if (pass->done >= pass->missing.size())
                finishPass(state, pass);
        });
    watcher->setFuture(QtConcurrent::map(&metadataPool(pass->forSort), *indices,
        [indices, photos, results, offsets, names = pass->names, forSort = pass->forSort](
            qsizetype index) {
            if (!forSort)
                lowerBackgroundThread();
            const ChunkPhoto &photo = (*photos)[size_t(index)];
            const PhotoMeta meta = readPhotoItem(photo.item, &PhotoMeta::read, names.get());
            (*results)[size_t(index)] = Photo::prepareMeta(
                meta, clockOffset(offsets, meta), photo.files, photo.created, photo.modified);
        }));
}

} // namespace

void AppState::loadMetadata(
    const PhotoList &photos, bool forSort, const std::function<void()> &finished)
{
    auto pass = std::make_shared<MetadataPass>();
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (!photo->meta())
            pass->missing.append(photo);
    }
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
    readNextChunk(this, pass);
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
        items.append({photo->url(), photo->previewURL()});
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
