/*
 * Turns a photo into face records: the image is decoded at analysis size, face boxes are found in
 * it, and each of the widest is cut out as an enlarged crop that yields the landmarks, the print
 * and a small JPEG. detectFaces starts from a file, facesIn from a decoded image. No value means
 * no answer (detection not available, or stopped), while an empty list means that no usable face
 * was found. A face that fails a step is left out and the others go on.
 */
#include "people/FaceDetection.h"

#include "focus/Sharpness.h"
#include "imaging/ImagePipeline.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/vision/FaceDetector.h"
#include "platform/vision/FacePrinter.h"

#include <algorithm>
#include <cmath>

namespace FaceDetection {

bool available()
{
    // Both are needed, since a face without a print is not recorded.
    return FaceDetector::shared()->available() && FacePrinter::shared()->available();
}

QList<QRectF> findFaces(const QImage &image, const Stop &stop)
{
    const std::shared_ptr<const FaceDetector> detector = FaceDetector::shared();
    const QList<DetectedFace> found = FaceAcceptance::findFaces(*detector, image, stop);
    QList<QRectF> faces;
    for (const DetectedFace &face : found)
        faces.append(face.rect);
    return faces;
}

std::optional<QRect> cropRect(const QRectF &face, int width, int height)
{
    const QPointF centre = face.center();
    // The longer side sets the square, so a face of 100 by 120 gives 120 times cropEnlargement,
    // centred on the face. Rounding goes outwards to whole pixels, and clipping at the image's
    // edge can leave the result no longer square.
    const double side = std::max(face.width(), face.height()) * cropEnlargement;
    const QRect square = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side)
                             .toAlignedRect()
                             .intersected(QRect(0, 0, width, height));
    // Tested after clipping, so a face at the edge can fail here although its full square was
    // large enough. A side of exactly smallestCrop fails too.
    if (square.width() <= smallestCrop || square.height() <= smallestCrop)
        return std::nullopt;
    return square;
}

QByteArray faceJPEG(const QImage &image, int side)
{
    if (image.isNull() || side < 1)
        return {};
    // A crop clipped at the image's edge is stretched to fill the square.
    const QImage square = image.convertToFormat(QImage::Format_RGB888)
                              .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    JpegCodec::EncodeOptions options;
    options.quality = thumbQuality;
    return JpegCodec::encode(square, options);
}

QList<FaceRecord> facesIn(const QImage &image)
{
    // An empty Stop never stops the work, and stopping is the only way to get no value, so there
    // is always a list to dereference.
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
    // Tested before the boxes are used, so that a search cut short is not taken for a full result.
    if (stopped())
        return std::nullopt;
    // Widest first; equal widths keep the detector's order.
    std::stable_sort(faces.begin(), faces.end(),
        [](const QRectF &a, const QRectF &b) { return a.width() > b.width(); });
    // The limit comes before the checks below: a face dropped there is not replaced by a narrower
    // one.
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
        // Flips the axis and gives the box's lower edge: with H 1000, a face at y 200 and 100 high
        // gives 1 - 0.2 - 0.1 = 0.7.
        const double y = 1 - face.y() / H - h;
        // Measured in the detector's own pixels: the width turned into a fraction and back can
        // land a hair under 48 (48 / 1334 * 1334), which would drop a face just wide enough.
        if (face.width() < smallestFace)
            continue;
        const std::optional<QRect> rect = cropRect(face, int(W), int(H));
        if (!rect)
            continue;
        const QImage crop = image.copy(*rect);
        if (crop.isNull())
            continue;
        // The detector gets the box in the crop's own coordinates: a face at (300, 200) in a crop
        // starting at (250, 150) moves to (50, 50).
        const QList<QPointF> landmarks
            = detector->landmarks(crop, face.translated(-rect->topLeft()));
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
            ImagePipeline::ThumbnailMode::Off, ImagePipeline::ByteSearch::Allowed)
                    .image;
    // Reached by files that are not raw, and by raw files whose embedded preview gave no image.
    if (image.isNull())
        image
            = ImagePipeline::sourceThumbnail(path, analysisSize, ImagePipeline::FromImage::Always);
    // An embedded preview is only decoded towards the size asked for: a subsampled decode of a
    // large one can come out nearly twice as large, and the smallest face counts in 2000 pixels.
    return Sharpness::downscale(image, analysisSize);
}

std::optional<QList<FaceRecord>> detectFaces(const QString &path, bool isRaw)
{
    // Tested before the costly decoding.
    if (!available())
        return std::nullopt;
    return facesIn(analysisImage(path, isRaw));
}

} // namespace FaceDetection
