#pragma once

#include <QFuture>
#include <QImage>

#include <memory>

class Photo;

// Where the loupe's images come from: the image pipeline, which a higher folder gives the loupe
// (the loupe's state may not call it).
class LoupeImages
{
public:
    // The photo's full image, as it arrives.
    virtual QFuture<QImage> full(const std::shared_ptr<Photo> &photo) = 0;
    // The photo's thumbnail, as it arrives.
    virtual QFuture<QImage> thumbnail(const std::shared_ptr<Photo> &photo) = 0;
    // The full image already held for the photo, turned; null when none is held.
    virtual QImage loadedFull(const Photo &photo) = 0;
    // The image turned by the photo's rotation.
    virtual QImage rotatedFull(const QImage &image, const Photo &photo) = 0;

protected:
    ~LoupeImages() = default;
};
