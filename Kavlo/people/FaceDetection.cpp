#include "people/FaceDetection.h"

#include "imaging/ImagePipeline.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FacePrinter.h"

#include <algorithm>
#include <cmath>

namespace FaceDetection {

namespace {

// Tiles smaller than the detector's own quarter search (640 pixels), so each runs as one pass
// of fr_detect at 320 x 240: a 600 x 450 tile is halved, and a 48-pixel face still covers about
// 26 of the detector's pixels. Tiles overlap by more than the largest face they keep, so such a
// face lies whole in at least one; larger faces are the whole image's.
constexpr int kTileLong = 600;
constexpr int kTileShort = 450;
constexpr int kTileOverlap = 140;
constexpr int kTileFaceLimit = 120;
// Two boxes are one face when they overlap this much (intersection over union), or when one lies
// mostly (this share of its area) inside the other.
constexpr double kSameOverlap = 0.3;
constexpr double kSameInside = 0.6;

struct Found
{
    QRectF rect;
    float confidence = 0;
};

bool sameFace(const QRectF &a, const QRectF &b)
{
    const QRectF common = a & b;
    const double shared = common.isEmpty() ? 0 : common.width() * common.height();
    const double areaA = a.width() * a.height();
    const double areaB = b.width() * b.height();
    const double all = areaA + areaB - shared;
    return (all > 0 && shared / all > kSameOverlap)
        || (std::min(areaA, areaB) > 0 && shared / std::min(areaA, areaB) > kSameInside);
}

QList<int> tileStarts(int length, int tile)
{
    if (length <= tile)
        return { 0 };
    const int count = int(std::ceil(double(length - kTileOverlap) / (tile - kTileOverlap)));
    QList<int> starts;
    for (int i = 0; i < count; ++i)
        starts.append(int(std::lround(double(length - tile) * i / (count - 1))));
    return starts;
}

} // namespace

bool available()
{
    return FaceDetector::shared()->available() && FacePrinter::shared()->available();
}

QList<QRectF> findFaces(const QImage &image)
{
    const std::shared_ptr<const FaceDetector> detector = FaceDetector::shared();
    QList<Found> found;
    for (const DetectedFace &face : detector->detect(image))
        found.append({ face.rect, face.confidence });
    const bool wide = image.width() >= image.height();
    const int tileWidth = std::min(image.width(), wide ? kTileLong : kTileShort);
    const int tileHeight = std::min(image.height(), wide ? kTileShort : kTileLong);
    if (tileWidth < image.width() || tileHeight < image.height()) {
        for (const int top : tileStarts(image.height(), tileHeight)) {
            for (const int left : tileStarts(image.width(), tileWidth)) {
                const QRect tile(left, top, tileWidth, tileHeight);
                const double margin = 2;
                for (const DetectedFace &face : detector->detect(image.copy(tile))) {
                    const QRectF rect = face.rect.translated(left, top);
                    // Faces cut by an inner edge of the tile are another tile's.
                    if (face.rect.height() >= kTileFaceLimit
                        || (left > 0 && face.rect.left() < margin)
                        || (top > 0 && face.rect.top() < margin)
                        || (tile.right() + 1 < image.width() && face.rect.right() > tileWidth - margin)
                        || (tile.bottom() + 1 < image.height() && face.rect.bottom() > tileHeight - margin))
                        continue;
                    found.append({ rect, face.confidence });
                }
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.confidence > b.confidence; });
    QList<QRectF> kept;
    for (const Found &face : found) {
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const QRectF &rect) { return sameFace(rect, face.rect); }))
            kept.append(face.rect);
    }
    return kept;
}

std::optional<QRect> cropRect(const QRectF &face, int width, int height)
{
    const QPointF centre = face.center();
    const double side = std::max(face.width(), face.height()) * cropEnlargement;
    const QRect square = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side)
                             .toAlignedRect()
                             .intersected(QRect(0, 0, width, height));
    if (square.width() <= smallestCrop || square.height() <= smallestCrop)
        return std::nullopt;
    return square;
}

QByteArray faceJPEG(const QImage &image, int side)
{
    if (image.isNull() || side < 1)
        return {};
    const QImage square = image.convertToFormat(QImage::Format_RGB888)
                              .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    JpegCodec::EncodeOptions options;
    options.quality = thumbQuality;
    return JpegCodec::encode(square, options);
}

QList<FaceRecord> facesIn(const QImage &image)
{
    if (image.isNull())
        return {};
    const double W = image.width();
    const double H = image.height();
    QList<QRectF> faces = findFaces(image);
    // Widest first; equal widths keep the detector's order.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const QRectF &a, const QRectF &b) { return a.width() > b.width(); });
    faces = faces.mid(0, facesExamined);
    const std::shared_ptr<const FaceDetector> detector = FaceDetector::shared();
    const std::shared_ptr<const FacePrinter> printer = FacePrinter::shared();
    QList<FaceRecord> records;
    for (const QRectF &face : faces) {
        // The box as the record keeps it: fractions, origin at the lower-left corner.
        const double x = face.x() / W;
        const double w = face.width() / W;
        const double h = face.height() / H;
        const double y = 1 - face.y() / H - h;
        if (w * W < smallestFace)
            continue;
        const std::optional<QRect> rect = cropRect(face, int(W), int(H));
        if (!rect)
            continue;
        const QImage crop = image.copy(*rect);
        if (crop.isNull())
            continue;
        const QList<QPointF> landmarks = detector->landmarks(crop, face.translated(-rect->topLeft()));
        const std::optional<FeaturePrint> print = printer->print(crop, landmarks);
        if (!print)
            continue;
        const QByteArray thumb = faceJPEG(crop, thumbSide);
        if (thumb.isEmpty())
            continue;
        records.append({ x, y, w, h, print->archive(), thumb });
    }
    return records;
}

std::optional<QList<FaceRecord>> detectFaces(const QString &path, bool isRaw)
{
    if (!available())
        return std::nullopt;
    QImage image;
    if (isRaw)
        image = ImagePipeline::embeddedJPEG(path, analysisSize, smallestPreview,
                                            ImagePipeline::ThumbnailMode::Off,
                                            ImagePipeline::ByteSearch::Allowed)
                    .image;
    if (image.isNull())
        image = ImagePipeline::sourceThumbnail(path, analysisSize, ImagePipeline::FromImage::Always);
    return facesIn(image);
}

} // namespace FaceDetection
