#pragma once

#include <QHash>
#include <QImage>

#include <memory>

class Photo;

// One decoded image of the pipeline's memory caches: the image as decoded (unturned), the preview
// target it was made for (0 for thumbnails), and the turned variants made from it so far, kept so
// that a turned photo is turned once. Main thread only.
class ImageBox final
{
public:
    ImageBox(QImage image, int target);

    const QImage &image() const { return m_image; }
    int target() const { return m_target; }

    // The image turned by `turns` clockwise quarter turns (reduced with & 3): the image itself for
    // none, else the kept variant, made and kept on first use.
    QImage turned(int turns);
    // Keeps a variant made elsewhere (on a worker) for `turns`.
    void keepTurned(int turns, const QImage &image);
    bool hasTurned(int turns) const;

    // The box's image turned by the photo's rotation; null without a box.
    static QImage rotatedImage(const std::shared_ptr<ImageBox> &box, const Photo &photo);

private:
    QImage m_image;
    int m_target = 0;
    QHash<int, QImage> m_rotated;
};
