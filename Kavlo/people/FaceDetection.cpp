#include "people/FaceDetection.h"

#include "imaging/ImagePipeline.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FacePrinter.h"

#include <algorithm>
#include <cmath>

namespace FaceDetection {

bool available()
{
    return FaceDetector::shared()->available() && FacePrinter::shared()->available();
}

namespace {

double overlap(const QRectF &a, const QRectF &b)
{
    const QRectF common = a.intersected(b);
    const double shared = common.width() * common.height();
    const double all = a.width() * a.height() + b.width() * b.height() - shared;
    return all > 0 ? shared / all : 0;
}

// The confidence of the face found where `face` lies among the faces `mirrored` of the mirror
// image of a picture `width` pixels wide; 0 when none lies there.
float mirroredConfidence(const QRectF &face, const QList<DetectedFace> &mirrored, int width)
{
    float best = 0;
    for (const DetectedFace &other : mirrored) {
        const QRectF back(width - other.rect.right(), other.rect.top(), other.rect.width(),
                          other.rect.height());
        if (overlap(back, face) >= sameFaceOverlap)
            best = std::max(best, other.confidence);
    }
    return best;
}

// Whether a face must be looked for in the mirror image: a doubtful one wide enough to become
// a record. No search is spent on narrower faces, which are never shown.
bool doubtful(const DetectedFace &face)
{
    return face.confidence >= leastConfidence && face.confidence < sureConfidence
        && face.rect.width() >= smallestFace;
}

// Whether a face passes the confidence limits, `mirrored` holding the faces of the mirror image
// of the picture, `width` pixels wide, when a face is doubtful.
bool passes(const DetectedFace &face, const QList<DetectedFace> &mirrored, int width)
{
    if (face.confidence >= sureConfidence)
        return true;
    if (face.rect.width() < smallestFace)
        return face.confidence >= clearConfidence;
    if (face.confidence < leastConfidence)
        return false;
    const float again = mirroredConfidence(face.rect, mirrored, width);
    return again >= leastConfidence && std::max(face.confidence, again) >= clearConfidence;
}

} // namespace

QList<QRectF> findFaces(const QImage &image, const Stop &stop)
{
    const std::shared_ptr<const FaceDetector> detector = FaceDetector::shared();
    const QList<DetectedFace> found = detector->detectDownTo(image, smallestFace);
    QList<DetectedFace> mirrored;
    if (std::any_of(found.begin(), found.end(), doubtful) && !(stop && stop()))
        mirrored = detector->detectDownTo(image.mirrored(true, false), smallestFace);
    QList<QRectF> faces;
    for (const DetectedFace &face : found) {
        if (passes(face, mirrored, image.width()))
            faces.append(face.rect);
    }
    return faces;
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
    return *facesIn(image, Stop());
}

std::optional<QList<FaceRecord>> facesIn(const QImage &image, const Stop &stop)
{
    const auto stopped = [&stop] { return stop && stop(); };
    if (image.isNull())
        return QList<FaceRecord>();
    const double W = image.width();
    const double H = image.height();
    QList<QRectF> faces = findFaces(image, stop);
    if (stopped())
        return std::nullopt;
    // Widest first; equal widths keep the detector's order.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const QRectF &a, const QRectF &b) { return a.width() > b.width(); });
    faces = faces.mid(0, facesExamined);
    const std::shared_ptr<const FaceDetector> detector = FaceDetector::shared();
    const std::shared_ptr<const FacePrinter> printer = FacePrinter::shared();
    QList<FaceRecord> records;
    for (const QRectF &face : faces) {
        if (stopped())
            return std::nullopt;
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
        if (stopped())
            return std::nullopt;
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

QImage analysisImage(const QString &path, bool isRaw)
{
    QImage image;
    if (isRaw)
        image = ImagePipeline::embeddedJPEG(path, analysisSize, smallestPreview,
                                            ImagePipeline::ThumbnailMode::Off,
                                            ImagePipeline::ByteSearch::Allowed)
                    .image;
    if (image.isNull())
        image = ImagePipeline::sourceThumbnail(path, analysisSize, ImagePipeline::FromImage::Always);
    return image;
}

std::optional<QList<FaceRecord>> detectFaces(const QString &path, bool isRaw)
{
    if (!available())
        return std::nullopt;
    return facesIn(analysisImage(path, isRaw));
}

} // namespace FaceDetection
