/*
 * Cuts each face of a photo out as a small picture and words a one-line verdict on its eyes. Faces
 * are found, put in left-to-right order, and the large enough ones are measured together in one
 * call; a pass over all the faces then pairs those results back by position, cuts the crops and
 * judges whether frontal eyes are shut. The caption is worked out on request from the stored
 * score, so another sensitivity setting needs no new measurement.
 */
#include "focus/FaceCloseup.h"

#include "model/Prefs.h"
#include "model/SharpnessPercent.h"
#include "platform/colors/SystemColors.h"

#include <QRect>

#include <algorithm>
#include <cmath>

const QColor FaceCloseup::red = SystemColors::red();
const QColor FaceCloseup::grey(152, 152, 157);
const QColor FaceCloseup::orange = SystemColors::orange();
const QColor FaceCloseup::yellow = SystemColors::yellow();
const QColor FaceCloseup::green = SystemColors::green();

namespace {

// The closeups' face filter: smallest share of the image area, of the largest face's area, and
// smallest confidence.
constexpr double kSmallestArea = 0.0008;
constexpr double kSmallestShare = 0.2;
constexpr float kSmallestConfidence = 0.4f;

// Decides both which faces are measured and which ones take a result in the loop of faceCloseups,
// so both uses must apply the same test.
bool measurable(const Sharpness::FoundFace &face)
{
    return face.rect.width() >= Sharpness::measuredFaceWidth
        && face.rect.height() >= Sharpness::measuredFaceHeight;
}

// The crop of a face: a square of cropFactor times the box's larger side, centred on the box
// horizontally and at cropCentre of its height from its top, widened to whole pixels and cut to
// the image.
QRect cropRect(const QRectF &box, const QSize &size)
{
    // A 100 × 120 box at (200, 100) gives side 228 and centre (250, 154), so the crop starts at
    // (136, 40) and is 228 square. With the box at x = 0 the left edge falls at -64 and is cut to
    // 0, leaving 164 × 228: a crop need not be square.
    const double side = FaceCloseup::cropFactor * std::max(box.width(), box.height());
    const double centreY = box.top() + FaceCloseup::cropCentre * box.height();
    const double left = std::floor(box.center().x() - side / 2);
    const double top = std::floor(centreY - side / 2);
    const double right = std::ceil(box.center().x() + side / 2);
    const double bottom = std::ceil(centreY + side / 2);
    const double x0 = std::max(0.0, left);
    const double y0 = std::max(0.0, top);
    const double x1 = std::min(double(size.width()), right);
    const double y1 = std::min(double(size.height()), bottom);
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

} // namespace

FaceCloseup::Caption FaceCloseup::caption(const Preferences &preferences) const
{
    // Closed eyes win over any score, which is then not shown.
    if (eyesClosed)
        return { QStringLiteral("Ojos cerrados"), red };
    if (!score)
        return { QStringLiteral("Cara pequeña: sin medir"), grey };
    const Prefs::SharpLimits limits = Prefs::sharpSensitivity(preferences);
    const QString percent = QString::number(faceSharpnessPercent(*score));
    if (*score < limits.lower)
        return { QStringLiteral("Ojos desenfocados · ") + percent, orange };
    if (*score < limits.upper)
        return { QStringLiteral("Ojos poco nítidos · ") + percent, yellow };
    return { QStringLiteral("Ojos nítidos · ") + percent
            + (frontal ? QString() : QStringLiteral(" · de perfil")),
        green };
}

QList<FaceCloseup> Sharpness::faceCloseups(const QImage &image, int maxFaces, const Loader &loader)
{
    QList<FoundFace> faces
        = findFaces(image, maxFaces, kSmallestArea, kSmallestShare, kSmallestConfidence);
    std::stable_sort(faces.begin(), faces.end(), [](const FoundFace &a, const FoundFace &b) {
        return a.rect.center().x() < b.rect.center().x();
    });
    if (faces.isEmpty())
        return {};

    QList<FoundFace> measured;
    std::copy_if(faces.begin(), faces.end(), std::back_inserter(measured), measurable);
    const QList<std::optional<EyeMeasure>> results = measureEyes(measured, image, loader);
    const double width = image.width();
    const double height = image.height();

    QList<FaceCloseup> closeups;
    qsizetype next = 0;
    for (const FoundFace &face : std::as_const(faces)) {
        FaceCloseup closeup;
        const bool isMeasured = measurable(face);
        if (isMeasured) {
            // The index advances even when the result is empty or the crop is skipped below; moved
            // past those skips, it would give later faces a neighbour's score. With a small face
            // A, then B and C, B takes result 0 and C result 1.
            const std::optional<EyeMeasure> &result = results.value(next++);
            if (result)
                closeup.score = result->ratio;
        }
        const QRect crop = cropRect(face.rect, image.size());
        // An empty crop ends here too; QImage::copy would take a null rectangle to mean the whole
        // image.
        if (crop.width() <= FaceCloseup::smallestCrop || crop.height() <= FaceCloseup::smallestCrop)
            continue;
        const QImage cut = image.copy(crop);
        if (cut.isNull())
            continue;
        if (isMeasured && face.frontal) {
            const std::optional<double> openA = eyeOpenness(face.eyeA);
            const std::optional<double> openB = eyeOpenness(face.eyeB);
            if (openA && openB) {
                closeup.eyeOpen = std::max(*openA, *openB);
                // Closed when even the more open eye is nearly shut, as the face measure decides.
                closeup.eyesClosed = *closeup.eyeOpen < closedOpenness;
            }
        }
        const QImage small = downscale(cut, FaceCloseup::imagePixels);
        closeup.image = small.isNull() ? cut : small;
        closeup.point = QPointF(
            face.rect.center().x() / width, (face.rect.top() + 0.38 * face.rect.height()) / height);
        closeup.height = face.rect.height() / height;
        closeup.frontal = face.frontal;
        // The id is new on each run and takes part in ==, so close-ups from two runs differ.
        closeup.id = QUuid::createUuid();
        closeups.append(closeup);
    }
    return closeups;
}
