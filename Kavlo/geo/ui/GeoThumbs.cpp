/*
 * Gives out thumbnails by photo id, first from its own bounded cache, then from the pipeline's
 * memory cache, and otherwise through one asynchronous request whose answer is announced with
 * arrived().
 */
#include "geo/ui/GeoThumbs.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/Photo.h"

#include <QFutureWatcher>

GeoThumbs::GeoThumbs(QObject *parent)
    : QObject(parent)
{ }

// The cache owns the returned picture and a later insertion may evict it, so use it at once and do
// not store the pointer.
const QImage *GeoThumbs::image(const std::shared_ptr<Photo> &photo)
{
    const QUuid id = photo->id();
    if (const QImage *kept = m_images.object(id))
        return kept;
    ImagePipeline &pipeline = ImagePipeline::shared();
    QImage cached = ImageBox::rotatedImage(
        pipeline.thumbCache().object(ImagePipeline::thumbKey(*photo)), *photo);
    if (!cached.isNull()) {
        m_images.insert(id, new QImage(std::move(cached)));
        return m_images.object(id);
    }
    if (m_waiting.contains(id) || m_missing.contains(id))
        return nullptr;
    m_waiting.insert(id);
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        m_waiting.remove(id);
        const QFuture<QImage> future = watcher->future();
        const QImage answer
            = future.isCanceled() || future.resultCount() == 0 ? QImage() : future.result();
        if (answer.isNull())
            m_missing.insert(id);
        else
            m_images.insert(id, new QImage(answer));
        Q_EMIT arrived(id);
    });
    // Set after the connection, so that a future already finished is not missed.
    watcher->setFuture(pipeline.thumbnail(photo));
    return nullptr;
}

// Asks image() first, which may itself start a request; only then does m_waiting tell "on its way"
// from "has none".
void GeoThumbs::follow(const std::shared_ptr<Photo> &photo, QImage &shown)
{
    if (const QImage *image = this->image(photo))
        shown = *image;
    else if (!m_waiting.contains(photo->id()))
        shown = QImage();
}
