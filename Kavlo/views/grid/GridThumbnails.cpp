#include "views/grid/GridThumbnails.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "imaging/QuarterTurn.h"
#include "model/Photo.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>

struct GridThumbnails::Entry
{
    // The thumbnail as decoded (unturned) and the preview file it was made from.
    std::shared_ptr<ImageBox> box;
    QString boxURL;
    // A turned thumbnail without its box (the cache had let it go by the time it arrived): used
    // only for the same file and rotation.
    QImage turned;
    QString turnedURL;
    int turnedRotation = -1;

    // The request on its way, and what it was made for.
    quint64 request = 0;
    QFuture<QImage> future;
    QPointer<QFutureWatcher<QImage>> watcher;
    QString pendingURL;
    std::weak_ptr<Photo> pendingPhoto;

    // The stand-in shown until the thumbnail is there, turned by `standInRotation`, and the
    // file it came from.
    QImage standIn;
    QString standInURL;
    int standInRotation = 0;
    // The stand-in's request on its way.
    quint64 standInRequest = 0;
    QFuture<QImage> standInFuture;
    QPointer<QFutureWatcher<QImage>> standInWatcher;

    // The file whose thumbnail could not be made while the photo stayed in view.
    std::optional<QString> failedURL;

    // The picture scaled for drawing: smoothly, or roughly while the smooth one is made.
    QPixmap scaled;
    qint64 scaledSource = 0;
    bool smooth = false;
    // The smooth scaling on its way, and what it was started for.
    QFuture<QImage> scaling;
    qint64 scalingSource = 0;
    QSize scalingSize;

    bool isPending() const { return request != 0; }

    void stopScaling()
    {
        if (scalingSource == 0)
            return;
        scaling.cancel();
        scalingSource = 0;
        scalingSize = QSize();
    }

    void withdrawStandIn()
    {
        if (standInRequest == 0)
            return;
        standInFuture.cancel();
        delete standInWatcher.data();
        standInRequest = 0;
    }

    void dropStandIn()
    {
        withdrawStandIn();
        standIn = QImage();
        standInURL.clear();
    }

    void withdraw()
    {
        withdrawStandIn();
        if (!isPending())
            return;
        future.cancel();
        delete watcher.data();
        request = 0;
        pendingURL.clear();
        pendingPhoto.reset();
    }
};

namespace {

// Hands the future's picture to `done`: at once when it is already there (a null picture when it
// was cancelled; then true is returned), else when it arrives (never when it is cancelled).
// `held` keeps the watcher while it waits, so that a withdrawal can drop it.
template<typename Done>
bool whenReady(QObject *context, const QFuture<QImage> &future,
    QPointer<QFutureWatcher<QImage>> &held, Done done)
{
    if (future.isFinished()) {
        done(future.isCanceled() ? QImage() : future.result());
        return true;
    }
    auto *watcher = new QFutureWatcher<QImage>(context);
    held = watcher;
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            const QFuture<QImage> arrived = watcher->future();
            if (!arrived.isCanceled())
                done(arrived.result());
        });
    watcher->setFuture(future);
    return false;
}

} // namespace

GridThumbnails::GridThumbnails(ImagePipeline &pipeline, QObject *parent)
    : QObject(parent)
    , m_pipeline(pipeline)
{
    m_scalers.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    m_scalers.setObjectName(QStringLiteral("com.morvek.kavlo.gridscale"));
}

GridThumbnails::~GridThumbnails()
{
    for (const std::shared_ptr<Entry> &entry : std::as_const(m_entries)) {
        entry->withdraw();
        entry->stopScaling();
    }
    // The scalings still running take a fraction of a millisecond each.
    m_scalers.waitForDone();
}

QImage GridThumbnails::picture(const Photo &photo)
{
    const QString &url = photo.previewURL();
    if (const std::shared_ptr<ImageBox> cached = m_pipeline.thumbCache().object(url))
        return ImageBox::rotatedImage(cached, photo);
    const auto found = m_entries.constFind(photo.id());
    if (found == m_entries.cend())
        return {};
    const Entry &entry = **found;
    if (entry.box && entry.boxURL == url)
        return ImageBox::rotatedImage(entry.box, photo);
    if (!entry.turned.isNull() && entry.turnedURL == url
        && entry.turnedRotation == photo.rotation()) {
        return entry.turned;
    }
    if (entry.standIn.isNull() || entry.standInURL != url)
        return {};
    Entry &kept = **found;
    const int turns = (photo.rotation() - kept.standInRotation) & 3;
    if (turns != 0) {
        kept.standIn = rotateCGImage(kept.standIn, turns);
        kept.standInRotation = photo.rotation();
    }
    return kept.standIn;
}

GridThumbnails::Entry &GridThumbnails::entryOf(const Photo &photo)
{
    std::shared_ptr<Entry> &slot = m_entries[photo.id()];
    if (!slot)
        slot = std::make_shared<Entry>();
    return *slot;
}

bool GridThumbnails::scaleSmoothly(
    const QUuid &id, Entry &entry, const QImage &picture, QSize pixels)
{
    const qint64 source = picture.cacheKey();
    if (entry.smooth && entry.scaledSource == source && entry.scaled.size() == pixels)
        return true;
    if (picture.size() == pixels) {
        entry.stopScaling();
        entry.scaled = QPixmap::fromImage(picture);
        entry.scaledSource = source;
        entry.smooth = true;
        return true;
    }
    if (entry.scalingSource != source || entry.scalingSize != pixels)
        scaleInBackground(id, entry, picture, pixels);
    return false;
}

QPixmap GridThumbnails::scaled(
    const Photo &photo, const QImage &picture, QSize pixels, qreal devicePixelRatio)
{
    if (picture.isNull() || pixels.isEmpty())
        return {};
    Entry &entry = entryOf(photo);
    const qint64 source = picture.cacheKey();
    if (!scaleSmoothly(photo.id(), entry, picture, pixels)
        && (entry.scaledSource != source || entry.scaled.size() != pixels)) {
        // A rough copy now; the smooth one is made off the main thread.
        entry.scaled = QPixmap::fromImage(
            picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        entry.scaledSource = source;
        entry.smooth = false;
    }
    if (entry.scaled.devicePixelRatio() != devicePixelRatio)
        entry.scaled.setDevicePixelRatio(devicePixelRatio);
    return entry.scaled;
}

bool GridThumbnails::scaleAhead(const Photo &photo, const QImage &picture, QSize pixels)
{
    if (picture.isNull() || pixels.isEmpty())
        return false;
    return scaleSmoothly(photo.id(), entryOf(photo), picture, pixels);
}

bool GridThumbnails::isScaled(const Photo &photo, const QImage &picture, QSize pixels) const
{
    const auto found = m_entries.constFind(photo.id());
    return found != m_entries.cend() && (*found)->smooth
        && (*found)->scaledSource == picture.cacheKey() && (*found)->scaled.size() == pixels;
}

void GridThumbnails::scaleInBackground(
    const QUuid &id, Entry &entry, const QImage &picture, QSize pixels)
{
    entry.stopScaling();
    const qint64 source = picture.cacheKey();
    entry.scalingSource = source;
    entry.scalingSize = pixels;
    entry.scaling = QtConcurrent::run(&m_scalers, [picture, pixels] {
        return picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, source, pixels] {
        watcher->deleteLater();
        if (watcher->isCanceled())
            return;
        const auto found = m_entries.find(id);
        if (found == m_entries.end())
            return;
        Entry &done = **found;
        if (done.scalingSource != source || done.scalingSize != pixels)
            return;
        done.scalingSource = 0;
        done.scalingSize = QSize();
        const qreal ratio = done.scaled.devicePixelRatio();
        done.scaled = QPixmap::fromImage(watcher->result());
        done.scaled.setDevicePixelRatio(ratio);
        done.scaledSource = source;
        done.smooth = true;
        Q_EMIT pictureChanged(id);
    });
    watcher->setFuture(entry.scaling);
}

bool GridThumbnails::hasPicture(const Photo &photo) const
{
    if (hasThumbnail(photo))
        return true;
    const auto found = m_entries.constFind(photo.id());
    return found != m_entries.cend() && !(*found)->standIn.isNull()
        && (*found)->standInURL == photo.previewURL();
}

bool GridThumbnails::hasThumbnail(const Photo &photo) const
{
    const QString &url = photo.previewURL();
    if (m_pipeline.thumbCache().contains(url))
        return true;
    const auto found = m_entries.constFind(photo.id());
    if (found == m_entries.cend())
        return false;
    const Entry &entry = **found;
    return (entry.box && entry.boxURL == url)
        || (!entry.turned.isNull() && entry.turnedURL == url
            && entry.turnedRotation == photo.rotation());
}

bool GridThumbnails::hasFailed(const Photo &photo) const
{
    const auto found = m_entries.constFind(photo.id());
    return found != m_entries.cend() && !(*found)->isPending()
        && (*found)->failedURL == photo.previewURL() && !hasPicture(photo);
}

void GridThumbnails::follow(const QList<std::shared_ptr<Photo>> &wanted, const QSet<QUuid> &keep)
{
    QSet<QUuid> wantedIDs;
    wantedIDs.reserve(wanted.size());
    for (const std::shared_ptr<Photo> &photo : wanted)
        wantedIDs.insert(photo->id());

    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entry &entry = **it;
        if (!wantedIDs.contains(it.key())) {
            entry.withdraw();
            // Shown anew later, it tries again.
            entry.failedURL.reset();
        }
        if (!keep.contains(it.key()) && !wantedIDs.contains(it.key())) {
            entry.stopScaling();
            it = m_entries.erase(it);
        } else
            ++it;
    }

    for (const std::shared_ptr<Photo> &photo : wanted) {
        if (hasThumbnail(*photo))
            continue;
        std::shared_ptr<Entry> &slot = m_entries[photo->id()];
        if (!slot)
            slot = std::make_shared<Entry>();
        Entry &entry = *slot;
        const QString &url = photo->previewURL();
        if (entry.failedURL == url)
            continue;
        if (entry.isPending()) {
            if (entry.pendingURL == url)
                continue;
            entry.withdraw();
        }
        request(photo, entry);
    }
}

void GridThumbnails::request(const std::shared_ptr<Photo> &photo, Entry &entry)
{
    const quint64 number = ++m_requests;
    const QUuid id = photo->id();
    entry.request = number;
    entry.pendingURL = photo->previewURL();
    entry.pendingPhoto = photo;
    entry.future = m_pipeline.thumbnail(photo);
    // Answered at once (the memory cache, a disk that is not connected): no stand-in is needed.
    if (whenReady(this, entry.future, entry.watcher,
            [this, id, number](const QImage &image) { finish(id, number, image); }))
        return;
    if (entry.standInURL != entry.pendingURL || entry.standIn.isNull())
        requestStandIn(photo, entry);
}

void GridThumbnails::requestStandIn(const std::shared_ptr<Photo> &photo, Entry &entry)
{
    entry.dropStandIn();
    const quint64 number = ++m_requests;
    const QUuid id = photo->id();
    entry.standInRequest = number;
    entry.standInURL = photo->previewURL();
    entry.standInFuture = m_pipeline.standInThumbnail(photo);
    whenReady(this, entry.standInFuture, entry.standInWatcher,
        [this, id, number](const QImage &image) { finishStandIn(id, number, image); });
}

void GridThumbnails::finishStandIn(const QUuid &id, quint64 request, const QImage &result)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || (*found)->standInRequest != request)
        return;
    Entry &entry = **found;
    entry.standInRequest = 0;
    entry.standInWatcher = nullptr;
    // Only while the thumbnail is still on its way from the same file.
    if (result.isNull() || !entry.isPending() || entry.pendingURL != entry.standInURL) {
        entry.standInURL.clear();
        return;
    }
    const std::shared_ptr<Photo> photo = entry.pendingPhoto.lock();
    if (!photo || photo->previewURL() != entry.standInURL || hasThumbnail(*photo)) {
        entry.standInURL.clear();
        return;
    }
    entry.standIn = result;
    entry.standInRotation = photo->rotation();
    Q_EMIT pictureChanged(id);
}

void GridThumbnails::finish(const QUuid &id, quint64 request, const QImage &result)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || (*found)->request != request)
        return;
    Entry &entry = **found;
    const QString url = entry.pendingURL;
    const std::shared_ptr<Photo> photo = entry.pendingPhoto.lock();
    entry.request = 0;
    entry.pendingURL.clear();
    entry.pendingPhoto.reset();
    entry.watcher = nullptr;
    // The thumbnail is there, or is known not to come: its stand-in goes either way.
    entry.dropStandIn();
    if (result.isNull()) {
        // The cell stops waiting and says that the file cannot be read.
        entry.failedURL = url;
        Q_EMIT pictureChanged(id);
        return;
    }
    entry.failedURL.reset();
    if (std::shared_ptr<ImageBox> box = m_pipeline.thumbCache().peek(url)) {
        entry.box = std::move(box);
        entry.boxURL = url;
        entry.turned = QImage();
    } else if (photo) {
        // The pipeline turned it by the photo's rotation as it answered.
        entry.box.reset();
        entry.turned = result;
        entry.turnedURL = url;
        entry.turnedRotation = photo->rotation();
    }
    Q_EMIT pictureChanged(id);
}

int GridThumbnails::pendingCount() const
{
    int count = 0;
    for (const std::shared_ptr<Entry> &entry : std::as_const(m_entries))
        count += entry->isPending() ? 1 : 0;
    return count;
}

bool GridThumbnails::isPending(const QUuid &id) const
{
    const auto found = m_entries.constFind(id);
    return found != m_entries.cend() && (*found)->isPending();
}
