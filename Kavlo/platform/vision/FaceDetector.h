#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

// One face as the detector sees it, in pixels of the image it was given (top-left origin).
struct DetectedFace
{
    QRectF rect;
    float confidence = 0;

    bool operator==(const DetectedFace &) const = default;
};

// Face boxes, the 68 face landmarks and the state of an eye on upright still images.
// The shared detector runs the bundled face models (ModelFaceDetector); tests install their own.
// Every call is safe from any thread.
class FaceDetector
{
public:
    virtual ~FaceDetector() = default;

    // False when the face models cannot be used; nothing is then ever found.
    virtual bool available() const = 0;
    // The faces in `image`, most confident first.
    virtual QList<DetectedFace> detect(const QImage &image) const = 0;
    // The faces in `image` down to `smallestWidth` pixels wide, most confident first: the
    // bundled detector looks at the whole image once more, at a scale where such a face is large
    // enough for it. By default this is detect().
    virtual QList<DetectedFace> detectDownTo(const QImage &image, double smallestWidth) const
    {
        Q_UNUSED(smallestWidth);
        return detect(image);
    }
    // The 68 landmark points (iBUG order: eye A is 36–41, eye B 42–47) of the face in `rect`,
    // in image pixels; empty when none are found.
    virtual QList<QPointF> landmarks(const QImage &image, const QRectF &rect) const = 0;
    // Whether the eye outlined by its six landmark points is open; empty when the eye is too
    // small to judge.
    virtual std::optional<bool> eyeOpen(const QImage &image, const QList<QPointF> &eye) const = 0;

    // The detector in use.
    static std::shared_ptr<const FaceDetector> shared();
    // Replaces the detector in use; nullptr goes back to the bundled one.
    static void setShared(std::shared_ptr<const FaceDetector> detector);
    // Where the bundled models are: "models" beside the program, else "../share/kavlo/models"
    // from there (the build and an installed tree put them there), else "kavlo/models" in the
    // XDG data folders or in the data folder of the prefix Kavlo is installed to; empty when
    // none holds them.
    static QString bundledModelFolder();
};

// What the face commands say when the models are missing.
inline const char *const kFacesUnavailableText
    = "Búsqueda de caras no disponible: faltan los modelos de caras";
