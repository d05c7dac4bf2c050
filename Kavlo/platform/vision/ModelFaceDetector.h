#pragma once

#include "platform/vision/FaceDetector.h"

#include <QString>

#include <memory>

struct ModelFaceDetectorPrivate;

// The face detector on the bundled ONNX face models, run by OpenCV's DNN module: face boxes
// (fr_detect), the 68 landmarks (fr_landmark) and open or closed eyes (fr_eye). The model files
// are read once. A network runs one pass at a time and holds the buffers of its layers (fr_detect
// on an 864 x 576 view about 50 MB), so the detector keeps sets of networks built from them,
// shared by every thread that calls it: each call borrows an idle set for its passes, or a new
// one when all are in use, and gives it back. There are never more sets than calls that once ran
// at the same time, whichever threads made them. OpenCV's exceptions are caught here: a failed
// pass finds nothing.
class ModelFaceDetector final : public FaceDetector
{
public:
    // Reads the models in `folder`; the detector is not available when any cannot be read or
    // parsed, and says why in `error()`.
    explicit ModelFaceDetector(const QString &folder);
    ~ModelFaceDetector() override;

    bool available() const override;
    QList<DetectedFace> detect(const QImage &image) const override;
    QList<DetectedFace> detectDownTo(const QImage &image, double smallestWidth) const override;
    QList<QPointF> landmarks(const QImage &image, const QRectF &rect) const override;
    std::optional<bool> eyeOpen(const QImage &image, const QList<QPointF> &eye) const override;

    // Why the models cannot be used; empty when they can.
    QString error() const;
    // How many sets of networks have been built so far.
    int networkSets() const;

    // The model files the detector needs in its folder.
    static const QStringList &modelFiles();

    // Tuning of the box finder, shared with the tests.
    // fr_detect's face score runs high on faces and on face-like things alike (hands and a
    // helmet reach 0.72 to 0.84 in the sample photos, real faces 0.85 and more). The reported
    // confidence is the score mapped onto 0..1 from this floor up, so that the limits 0.4 and
    // 0.5 of the face finders fall between the two.
    static constexpr float scoreFloor = 0.6f;
    // Boxes under this confidence are not reported.
    static constexpr float confidenceFloor = 0.1f;
    // Boxes that overlap a more confident one by this intersection over union are dropped, and
    // so are boxes lying mostly (this share of their area) inside a more confident one.
    static constexpr double overlapLimit = 0.3;
    static constexpr double insideLimit = 0.6;
    // Images whose long side reaches this are searched again in four overlapping quarters, for
    // faces too small for the whole view. A quarter keeps only faces lower than this share of
    // the image height (larger ones the whole view sees well) and none cut by its inner edges;
    // detectDownTo's finer view keeps the same faces.
    static constexpr int tileFromPixels = 640;
    static constexpr double tileFaceHeight = 0.2;
    // detectDownTo's second view is scaled so that the smallest face asked for is this many
    // pixels wide in it (fr_detect's smallest boxes are 10 to 24 pixels), each side rounded up
    // to a multiple of 32.
    static constexpr double fineFacePixels = 20;
    // Eyes narrower than this many pixels are not judged.
    static constexpr double smallestEyeWidth = 8;

    // The confidence reported for a face score of fr_detect.
    static float confidence(float score);

private:
    std::unique_ptr<ModelFaceDetectorPrivate> d;
};
