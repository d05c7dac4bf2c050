#include "platform/vision/FaceAcceptance.h"

#include <QRectF>

#include <algorithm>

namespace FaceAcceptance {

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
        const QRectF back(
            width - other.rect.right(), other.rect.top(), other.rect.width(), other.rect.height());
        if (overlap(back, face) >= sameFaceOverlap)
            best = std::max(best, other.confidence);
    }
    return best;
}

// Whether a face must be looked for in the mirror image: a doubtful one wide enough to be
// checked. No search is spent on narrower faces, which must be clear on their own.
bool doubtful(const DetectedFace &face, double checkedWidth)
{
    return face.confidence >= leastConfidence && face.confidence < sureConfidence
        && face.rect.width() >= checkedWidth;
}

} // namespace

bool passes(
    const DetectedFace &face, const QList<DetectedFace> &mirrored, int width, double checkedWidth)
{
    if (face.confidence >= sureConfidence)
        return true;
    if (face.rect.width() < checkedWidth)
        return face.confidence >= clearConfidence;
    if (face.confidence < leastConfidence)
        return false;
    const float again = mirroredConfidence(face.rect, mirrored, width);
    return again >= leastConfidence && std::max(face.confidence, again) >= clearConfidence;
}

QList<DetectedFace> faces(
    const FaceDetector &detector, const QImage &image, const Search &search, const Stop &stop)
{
    const auto find = [&detector, &search](const QImage &picture) {
        return search.downTo > 0 ? detector.detectDownTo(picture, search.downTo)
                                 : detector.detect(picture);
    };
    const QList<DetectedFace> found = find(image);
    const bool check = std::any_of(found.begin(), found.end(),
        [&search](const DetectedFace &face) { return doubtful(face, search.checkedWidth); });
    QList<DetectedFace> mirrored;
    if (check && !(stop && stop()))
        mirrored = find(image.mirrored(true, false));
    QList<DetectedFace> kept;
    for (const DetectedFace &face : found) {
        if (passes(face, mirrored, image.width(), search.checkedWidth))
            kept.append(face);
    }
    return kept;
}

double searchScale(const QImage &image)
{
    return std::max(1.0, double(std::max(image.width(), image.height())) / searchedSide);
}

QList<DetectedFace> findFaces(const FaceDetector &detector, const QImage &image, const Stop &stop)
{
    if (image.isNull())
        return {};
    // The detector's views are area reductions of the image sized by the smallest face asked
    // for: asking a larger image for proportionally wider faces gives the views of the reduced
    // copy, and the same faces, without making that copy.
    const double width = smallestWidth * searchScale(image);
    return faces(detector, image, { width, width }, stop);
}

} // namespace FaceAcceptance
