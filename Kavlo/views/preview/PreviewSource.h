#pragma once

#include <QFuture>
#include <QImage>

#include <memory>

class ImagePipeline;
class Photo;

// What the large preview asks of the image loader: the images already in memory, looked up
// without waiting, and the asynchronous thumbnail, preview and full-resolution image, each
// finished on the main thread with a null image when there is none. Every image is turned by the
// photo's rotation except full(), which is upright. The application's preview uses the shared
// ImagePipeline; tests give their own.
class PreviewSource
{
public:
    virtual ~PreviewSource() = default;

    // The preview in the memory cache, whatever size it was made for; null when none.
    virtual QImage cachedPreview(const Photo &photo) = 0;
    // The thumbnail in the memory cache; null when none.
    virtual QImage cachedThumbnail(const Photo &photo) = 0;
    // The memory cache holds a preview good enough for the current target.
    virtual bool hasPreview(const Photo &photo) const = 0;
    // A preview good enough for the current target is being made (asked ahead by the prefetch).
    virtual bool isMakingPreview(const Photo &photo) const
    {
        Q_UNUSED(photo);
        return false;
    }
    // Steps of a held key come faster than previews are made: a photo reached is left before
    // its preview, or a thumbnail decoded from its file, could come.
    virtual bool isOutpaced() const { return false; }
    virtual QFuture<QImage> thumbnail(const std::shared_ptr<Photo> &photo) = 0;
    // The preview for the current target, asked at the highest priority.
    virtual QFuture<QImage> preview(const std::shared_ptr<Photo> &photo) = 0;
    // The full image already held for the photo, turned; null when none.
    virtual QImage loadedFull(const Photo &photo) = 0;
    virtual QFuture<QImage> full(const std::shared_ptr<Photo> &photo) = 0;
    virtual QImage rotatedFull(const QImage &image, const Photo &photo) = 0;
    // The long side in pixels previews are made at now.
    virtual int previewTarget() const = 0;
    // The preview area's size in device pixels.
    virtual void updateViewport(double width, double height) = 0;
};

// The source on an ImagePipeline (the application's: ImagePipeline::shared()).
class PipelinePreviewSource final : public PreviewSource
{
public:
    explicit PipelinePreviewSource(ImagePipeline &pipeline);
    static PipelinePreviewSource &shared();

    QImage cachedPreview(const Photo &photo) override;
    QImage cachedThumbnail(const Photo &photo) override;
    bool hasPreview(const Photo &photo) const override;
    bool isMakingPreview(const Photo &photo) const override;
    bool isOutpaced() const override;
    QFuture<QImage> thumbnail(const std::shared_ptr<Photo> &photo) override;
    QFuture<QImage> preview(const std::shared_ptr<Photo> &photo) override;
    QImage loadedFull(const Photo &photo) override;
    QFuture<QImage> full(const std::shared_ptr<Photo> &photo) override;
    QImage rotatedFull(const QImage &image, const Photo &photo) override;
    int previewTarget() const override;
    void updateViewport(double width, double height) override;

private:
    ImagePipeline &m_pipeline;
};
