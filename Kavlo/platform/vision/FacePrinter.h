#pragma once

#include "platform/vision/FeaturePrint.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

struct FacePrinterPrivate;

// Face prints on the bundled fr_feature model (a MobileFaceNet: 112 x 112 RGB scaled as
// (v - 127) / 128 in, 512 numbers out). The face is first aligned: the eyes, the nose tip and
// the mouth corners, taken from its 68 landmarks, are moved by a similarity transform onto the
// model's reference points of a 112 x 112 square. The model is read once; each calling thread
// builds its own network on first use, as a network runs one pass at a time. OpenCV's
// exceptions are caught here: a failed pass gives no print.
class FacePrinter final
{
public:
    // Reads fr_feature.onnx in `folder`; not available when it cannot be read or parsed.
    explicit FacePrinter(const QString &folder);
    ~FacePrinter();

    bool available() const;
    // The print of the face whose 68 landmarks (iBUG order, image pixels) are given; with no
    // landmarks (fewer than 68) the whole image is taken as the face. None when unavailable.
    std::optional<FeaturePrint> print(const QImage &image, const QList<QPointF> &landmarks) const;

    // The 112 x 112 aligned face the model sees.
    static QImage aligned(const QImage &image, const QList<QPointF> &landmarks);

    // The printer on the bundled models (FaceDetector::bundledModelFolder()), made on first use.
    static std::shared_ptr<const FacePrinter> shared();

    static constexpr int side = 112;

private:
    std::unique_ptr<FacePrinterPrivate> d;
};
