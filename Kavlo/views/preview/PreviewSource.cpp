/*
 * Answers the large preview's requests by passing them on to one ImagePipeline, held by reference,
 * which must outlive this object. The two cache lookups add a step of their own: they turn the
 * stored image to the photo's rotation before returning it. No state is kept here, so each answer
 * is the pipeline's at the moment of the call.
 */
#include "views/preview/PreviewSource.h"

#include "imaging/ImageBox.h"
#include "imaging/ImageOp.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/Photo.h"

PipelinePreviewSource::PipelinePreviewSource(ImagePipeline &pipeline)
    : m_pipeline(pipeline)
{ }

PipelinePreviewSource &PipelinePreviewSource::shared()
{
    // Built on the first call and kept until the program ends, so a view may hold the reference.
    static PipelinePreviewSource source(ImagePipeline::shared());
    return source;
}

QImage PipelinePreviewSource::cachedPreview(const Photo &photo)
{
    // The cache key carries no rotation: the turn is applied on the way out, and a photo turned
    // later is still found under the same key.
    return ImageBox::rotatedImage(m_pipeline.previewCache().object(photo.previewURL()), photo);
}

QImage PipelinePreviewSource::cachedThumbnail(const Photo &photo)
{
    return ImageBox::rotatedImage(
        m_pipeline.thumbCache().object(ImagePipeline::thumbKey(photo)), photo);
}

bool PipelinePreviewSource::hasPreview(const Photo &photo) const
{
    return m_pipeline.hasPreview(photo);
}

bool PipelinePreviewSource::isMakingPreview(const Photo &photo) const
{
    return m_pipeline.isMakingPreview(photo);
}

bool PipelinePreviewSource::isOutpaced() const
{
    return m_pipeline.isOutpaced();
}

QFuture<QImage> PipelinePreviewSource::thumbnail(const std::shared_ptr<Photo> &photo)
{
    return m_pipeline.thumbnail(photo);
}

QFuture<QImage> PipelinePreviewSource::preview(const std::shared_ptr<Photo> &photo)
{
    return m_pipeline.preview(photo, QueuePriority::veryHigh);
}

QImage PipelinePreviewSource::loadedFull(const Photo &photo)
{
    return m_pipeline.loadedFull(photo);
}

QFuture<QImage> PipelinePreviewSource::full(const std::shared_ptr<Photo> &photo)
{
    // Comes back upright; the loader passes the result through rotatedFull() before storing it.
    return m_pipeline.full(photo);
}

QImage PipelinePreviewSource::rotatedFull(const QImage &image, const Photo &photo)
{
    return m_pipeline.rotatedFull(image, photo);
}

int PipelinePreviewSource::previewTarget() const
{
    return m_pipeline.previewTarget();
}

void PipelinePreviewSource::updateViewport(double width, double height)
{
    m_pipeline.updateViewport(width, height);
}
