#pragma once

#include "focus/Sharpness.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QUuid>

#include <optional>

class Preferences;

// One face of a photo cut out for the face panel, with what the face measure found: how sharp
// its eyes are (`score`, the eye ratio: 1.0 is the in-focus line), how open (`eyeOpen`, height
// over width of the more open eye), whether they are closed and whether the face looks at the
// camera. `point` is where the large view centres for it and `height` the face's height, both
// in fractions of the turned photo.
struct FaceCloseup
{
    QUuid id;
    QImage image;
    QPointF point;
    double height = 0;
    std::optional<double> score;
    std::optional<double> eyeOpen;
    bool eyesClosed = false;
    bool frontal = true;

    bool operator==(const FaceCloseup &) const = default;

    // The one-line caption of the close-up and its colour, at the "sharpSensitivity" setting.
    struct Caption
    {
        QString text;
        QColor color;
        bool operator==(const Caption &) const = default;
    };
    Caption caption(const Preferences &preferences) const;

    // The standard colours of the captions.
    static const QColor red;
    static const QColor grey;
    static const QColor orange;
    static const QColor yellow;
    static const QColor green;

    // Long side of the stored crops; the crop's side over the face box's larger side; the share
    // of the box height from its top to the crop's centre.
    static constexpr int imagePixels = 360;
    static constexpr double cropFactor = 1.9;
    static constexpr double cropCentre = 0.45;
    // Crops this many pixels wide or high, or less, are not made.
    static constexpr int smallestCrop = 8;
};

namespace Sharpness {

// The close-ups of an upright image, left to right: at most `maxFaces` faces (the largest), the
// faces of at least measuredFaceWidth x measuredFaceHeight pixels measured by measureEyes (which
// asks `loader` for a larger decode), the eyes of measured frontal faces judged. Any thread.
QList<FaceCloseup> faceCloseups(const QImage &image, int maxFaces, const Loader &loader);

} // namespace Sharpness
