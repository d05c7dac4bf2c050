/*
 * Turns a face in an image into a vector that FeaturePrint can compare. print() lets aligned()
 * warp the face onto the model's square, makes a blob of it and runs that through the calling
 * thread's own network. The constructor reads the model and builds a first network to learn
 * whether it parses; nothing in the object changes after that, so print() needs no lock.
 */
#include "platform/vision/FacePrinter.h"

#include "platform/vision/FaceDetector.h"

#include <QFile>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <exception>
#include <vector>

namespace {

const QString kFeatureModel = QStringLiteral("fr_feature.onnx");
constexpr int kLandmarkPoints = 68;

// Where the model wants the left eye, right eye, nose tip and mouth corners in its square.
const std::vector<cv::Point2f> kReference { { 38.2946f, 51.6963f }, { 73.5318f, 51.5014f },
    { 56.0252f, 71.7366f }, { 41.5493f, 92.3655f }, { 70.7299f, 92.2041f } };

// Starts at 1 because 0 is what a thread's `owner` holds before it has a network.
std::atomic<quint64> nextSerial { 1 };

QPointF mean(const QList<QPointF> &points, std::initializer_list<int> indices)
{
    QPointF sum;
    for (const int i : indices)
        sum += points[i];
    return sum / double(indices.size());
}

// The matrix only points into `keep`, which must outlive it. The row length is passed on because
// QImage pads rows to 4 bytes: 113 pixels take 339 bytes, stored as 340.
cv::Mat rgbMat(const QImage &image, QImage &keep)
{
    keep = image.convertToFormat(QImage::Format_RGB888);
    return cv::Mat(keep.height(), keep.width(), CV_8UC3, const_cast<uchar *>(keep.constBits()),
        size_t(keep.bytesPerLine()));
}

} // namespace

struct FacePrinterPrivate
{
    // Names this printer in the per-thread cache. An address would not do, as a later printer
    // could get the same one.
    quint64 serial = nextSerial++;
    std::vector<uchar> model;
    bool available = false;

    // The thread-local pair is shared by all printers, so a thread keeps one network: using a
    // second printer on it drops the first one's, and alternating between them parses the model
    // each time. Throws when the model cannot be parsed.
    cv::dnn::Net &network() const
    {
        thread_local quint64 owner = 0;
        thread_local std::unique_ptr<cv::dnn::Net> held;
        if (owner != serial || !held) {
            // Freed first, so that two networks are not held at once. If the build throws, `held`
            // stays null and the next call tries again.
            held.reset();
            auto net = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(model));
            net->setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
            net->setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
            held = std::move(net);
            owner = serial;
        }
        return *held;
    }
};

FacePrinter::FacePrinter(const QString &folder)
    : d(std::make_unique<FacePrinterPrivate>())
{
    if (folder.isEmpty())
        return;
    QFile file(folder + QLatin1Char('/') + kFeatureModel);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // The bytes stay in memory because each further thread parses them for its own network.
    d->model.assign(bytes.begin(), bytes.end());
    if (d->model.empty())
        return;
    // The network runs one per calling thread; OpenCV's own threads would only compete with
    // the callers' pools.
    cv::setNumThreads(1);
    // A damaged model shows up here and leaves `available` false. A good one leaves this thread's
    // network ready for print().
    try {
        d->network();
        d->available = true;
    } catch (const cv::Exception &) {
    } catch (const std::exception &) { }
}

FacePrinter::~FacePrinter() = default;

bool FacePrinter::available() const
{
    return d->available;
}

std::shared_ptr<const FacePrinter> FacePrinter::shared()
{
    static const std::shared_ptr<const FacePrinter> printer
        = std::make_shared<const FacePrinter>(FaceDetector::bundledModelFolder());
    return printer;
}

QImage FacePrinter::aligned(const QImage &image, const QList<QPointF> &landmarks)
{
    if (image.isNull())
        return {};
    if (landmarks.size() < kLandmarkPoints)
        return image.convertToFormat(QImage::Format_RGB888)
            .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    try {
        // The eyes are the means of their four lid points, the mouth corners the means of the
        // outer and inner lip corners.
        const QList<QPointF> five { mean(landmarks, { 37, 38, 40, 41 }),
            mean(landmarks, { 43, 44, 46, 47 }), landmarks[30], mean(landmarks, { 48, 60 }),
            mean(landmarks, { 54, 64 }) };
        std::vector<cv::Point2f> from;
        for (const QPointF &point : five)
            from.emplace_back(float(point.x()), float(point.y()));
        // Fits a rotation, one scale and a shift to the five point pairs; the face is not sheared
        // or stretched.
        const cv::Mat transform = cv::estimateAffinePartial2D(from, kReference);
        // The empty list leads to the plain scaling above, so this goes one call deep at most.
        if (transform.empty())
            return aligned(image, {});
        QImage keep;
        const cv::Mat rgb = rgbMat(image, keep);
        QImage out(side, side, QImage::Format_RGB888);
        // Size and type match what warpAffine needs, so it writes straight into the pixels of
        // `out`.
        cv::Mat target(side, side, CV_8UC3, out.bits(), size_t(out.bytesPerLine()));
        cv::warpAffine(
            rgb, target, transform, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        return out;
    } catch (const cv::Exception &) {
        return aligned(image, {});
    }
}

std::optional<FeaturePrint> FacePrinter::print(
    const QImage &image, const QList<QPointF> &landmarks) const
{
    if (!d->available || image.isNull())
        return std::nullopt;
    try {
        QImage keep;
        // `keep` holds on to the aligned pixels once the temporary image is gone; `face` points
        // into them.
        const cv::Mat face = rgbMat(aligned(image, landmarks), keep);
        // The mean is subtracted before scaling: 0 becomes -0.992, 127 becomes 0 and 255 becomes
        // 1. Channels are not swapped, as they are RGB already.
        const cv::Mat blob = cv::dnn::blobFromImage(
            face, 1.0 / 128, cv::Size(), cv::Scalar(127, 127, 127), false, false, CV_32F);
        cv::dnn::Net &net = d->network();
        net.setInput(blob);
        const cv::Mat output = net.forward();
        // The copy below reads exactly this many floats.
        if (output.total() != size_t(FeaturePrint::faceElements))
            return std::nullopt;
        FeaturePrint print;
        print.kind = FeaturePrint::Kind::face;
        const auto *values = output.ptr<float>();
        // Stored without bringing them to unit length; distance() divides by the lengths.
        print.elements.assign(values, values + FeaturePrint::faceElements);
        // unarchive() refuses such values, so a print holding one could be stored but not read
        // back.
        for (const float value : print.elements) {
            if (!std::isfinite(value))
                return std::nullopt;
        }
        return print;
    } catch (const cv::Exception &) {
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
