#pragma once

#include "platform/vision/FaceDetector.h"

#include <QImage>
#include <QList>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

// A face detector that answers from a list: each face's box and confidence, and its two eyes as
// six points each, given at the size of the image the faces were listed for and scaled to the
// image asked about (the larger decode). Faces are sure unless given a confidence; when
// `picture` is set, its mirror image shows each face at the mirrored place, with its
// `mirrored` confidence (none there when 0). Installed for the life of the object.
class SharpnessFakeDetector : public FaceDetector
{
public:
    struct Face
    {
        QRectF rect;
        float confidence = 1.0f;
        QList<QPointF> eyeA;
        QList<QPointF> eyeB;
        float mirrored = 1.0f;
    };

    bool available() const override { return true; }

    QList<DetectedFace> detect(const QImage &image) const override
    {
        const bool mirror = !picture.isNull() && image.size() == picture.size() && image != picture
            && image == picture.mirrored(true, false);
        QList<DetectedFace> found;
        for (const Face &face : faces) {
            if (!mirror) {
                found.append({ face.rect, face.confidence });
            } else if (face.mirrored > 0) {
                const QRectF rect(image.width() - face.rect.right(), face.rect.top(),
                    face.rect.width(), face.rect.height());
                found.append({ rect, face.mirrored });
            }
        }
        return found;
    }

    QList<QPointF> landmarks(const QImage &image, const QRectF &rect) const override
    {
        if (landmarksHook)
            landmarksHook(image);
        const double scale = baseWidth > 0 ? double(image.width()) / baseWidth : 1.0;
        for (const Face &face : faces) {
            const QRectF scaled(face.rect.topLeft() * scale, face.rect.size() * scale);
            if ((scaled.center() - rect.center()).manhattanLength() > 2)
                continue;
            QList<QPointF> points(68, rect.center());
            for (int i = 0; i < 6 && i < face.eyeA.size(); ++i)
                points[36 + i] = face.eyeA[i] * scale;
            for (int i = 0; i < 6 && i < face.eyeB.size(); ++i)
                points[42 + i] = face.eyeB[i] * scale;
            if (face.eyeA.isEmpty() && face.eyeB.isEmpty())
                return {};
            return points;
        }
        return {};
    }

    std::optional<bool> eyeOpen(const QImage &, const QList<QPointF> &) const override
    {
        return eyeOpenAnswer;
    }

    QList<Face> faces;
    QImage picture;
    int baseWidth = 0;
    std::optional<bool> eyeOpenAnswer;
    std::function<void(const QImage &)> landmarksHook;
};

// Installs a detector for one scope.
class InstalledDetector final
{
public:
    explicit InstalledDetector(std::shared_ptr<const FaceDetector> detector)
    {
        FaceDetector::setShared(std::move(detector));
    }
    ~InstalledDetector() { FaceDetector::setShared(nullptr); }
    InstalledDetector(const InstalledDetector &) = delete;
    InstalledDetector &operator=(const InstalledDetector &) = delete;
};

// Six contour points of an eye centred at `centre`, `width` wide and `height` high.
inline QList<QPointF> eyeContour(QPointF centre, double width, double height)
{
    const double w = width / 2;
    const double h = height / 2;
    return { centre + QPointF(-w, 0), centre + QPointF(-w / 3, -h), centre + QPointF(w / 3, -h),
        centre + QPointF(w, 0), centre + QPointF(w / 3, h), centre + QPointF(-w / 3, h) };
}
