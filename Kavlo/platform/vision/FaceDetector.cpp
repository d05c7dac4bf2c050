#include "FaceDetector.h"

#include <mutex>

namespace {

// Finds nothing: stands in while no face models are bundled.
class NoFaceDetector final : public FaceDetector
{
public:
    bool available() const override { return false; }
    QList<DetectedFace> detect(const QImage &) const override { return {}; }
    QList<QPointF> landmarks(const QImage &, const QRectF &) const override { return {}; }
    std::optional<bool> eyeOpen(const QImage &, const QList<QPointF> &) const override
    {
        return std::nullopt;
    }
};

std::mutex detectorMutex;
std::shared_ptr<const FaceDetector> installedDetector;

std::shared_ptr<const FaceDetector> bundledDetector()
{
    static const auto detector = std::make_shared<const NoFaceDetector>();
    return detector;
}

} // namespace

std::shared_ptr<const FaceDetector> FaceDetector::shared()
{
    std::lock_guard lock(detectorMutex);
    return installedDetector ? installedDetector : bundledDetector();
}

void FaceDetector::setShared(std::shared_ptr<const FaceDetector> detector)
{
    std::lock_guard lock(detectorMutex);
    installedDetector = std::move(detector);
}
