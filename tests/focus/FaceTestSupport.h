#pragma once

#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/vision/FaceDetector.h"

#include <QImage>
#include <QRectF>

#include <atomic>
#include <memory>

// A face detector that finds the boxes it is given (in fractions of whatever image it gets),
// counts its detections, and puts each eye as a plain outline of six points in the box's upper
// part. Installed as the shared detector for the life of a FakeFaces.
class FakeFaceDetector final : public FaceDetector
{
public:
    struct Box
    {
        QRectF fraction;
        float confidence = 1;
    };

    explicit FakeFaceDetector(QList<Box> boxes, bool available = true)
        : m_boxes(std::move(boxes))
        , m_available(available)
    { }

    bool available() const override { return m_available; }
    QList<DetectedFace> detect(const QImage &image) const override
    {
        ++detections;
        QList<DetectedFace> faces;
        for (const Box &box : m_boxes) {
            const QRectF &f = box.fraction;
            faces.append({ QRectF(f.x() * image.width(), f.y() * image.height(),
                               f.width() * image.width(), f.height() * image.height()),
                box.confidence });
        }
        return faces;
    }
    QList<QPointF> landmarks(const QImage &, const QRectF &rect) const override
    {
        QList<QPointF> points(68, rect.center());
        const double lid = rect.width() * eyeHeight / 2;
        for (const double left : { 0.2, 0.6 }) {
            const double x0 = rect.left() + left * rect.width();
            const double w = 0.2 * rect.width();
            const double y = rect.top() + 0.38 * rect.height();
            const int first = left < 0.5 ? 36 : 42;
            const QList<QPointF> eye { { x0, y }, { x0 + w / 3, y - lid },
                { x0 + 2 * w / 3, y - lid }, { x0 + w, y }, { x0 + 2 * w / 3, y + lid },
                { x0 + w / 3, y + lid } };
            for (int i = 0; i < 6; ++i)
                points[first + i] = eye[i];
        }
        return points;
    }
    std::optional<bool> eyeOpen(const QImage &, const QList<QPointF> &) const override
    {
        return eyeJudgedOpen;
    }

    mutable std::atomic<int> detections { 0 };
    // Height of each eye outline over the face width (the openness is this over 0.2).
    double eyeHeight = 0.06;
    std::optional<bool> eyeJudgedOpen = false;

private:
    QList<Box> m_boxes;
    bool m_available = true;
};

// Installs a fake detector as the shared one while it lives.
class FakeFaces final
{
public:
    explicit FakeFaces(QList<FakeFaceDetector::Box> boxes, bool available = true)
        : detector(std::make_shared<FakeFaceDetector>(std::move(boxes), available))
    {
        FaceDetector::setShared(detector);
    }
    ~FakeFaces() { FaceDetector::setShared(nullptr); }
    FakeFaces(const FakeFaces &) = delete;
    FakeFaces &operator=(const FakeFaces &) = delete;

    std::shared_ptr<FakeFaceDetector> detector;
};

// A photo of a preview file that need not exist.
inline std::shared_ptr<Photo> facePhoto(const QString &path, int rotation = 0)
{
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    const std::shared_ptr<Photo> photo = Photo::make(item);
    photo->setRotation(rotation);
    return photo;
}
