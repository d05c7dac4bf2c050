#include "platform/vision/ModelFaceDetector.h"

#include <QFile>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const QString kDetectModel = QStringLiteral("fr_detect.onnx");
const QString kLandmarkModel = QStringLiteral("fr_landmark.onnx");
const QString kEyeModel = QStringLiteral("fr_eye.onnx");

// fr_detect: 320 x 240 RGB scaled as (v - 127) / 128; 4420 boxes (x1, y1, x2, y2 in fractions
// of its input) with a background and a face score each.
constexpr int kDetectWidth = 320;
constexpr int kDetectHeight = 240;
constexpr int kPriors = 4420;
// fr_detect decodes its boxes from fixed priors (anchor boxes) made for 320 x 240: one per
// smallest box below and cell of each of its four feature maps (strides 8, 16, 32 and 64). The
// network itself is convolutional, so with priors for another input size it runs on that size.
const std::array<std::vector<float>, 4> kPriorSides { std::vector<float> { 10, 16, 24 }, { 32, 48 },
    { 64, 96 }, { 128, 192, 256 } };
// The larger inputs have sides that are multiples of this.
constexpr int kFineStep = 32;
// Larger inputs each have their own networks; a set keeps those of this many sizes.
constexpr size_t kFineSizesKept = 4;
// fr_landmark: a 64 x 64 grey square / 256 around the face; 68 points in fractions of it.
constexpr int kLandmarkSide = 64;
constexpr int kLandmarkPoints = 68;
// fr_eye: a 24 x 24 grey square / 255 around one eye; class 1 is open.
constexpr int kEyeSide = 24;
constexpr double kEyeCropFactor = 1.6;
// The eye is judged on 27 crops moved and scaled a little around the eye; the median decides.
constexpr std::array<double, 3> kEyeShifts { -0.08, 0.0, 0.08 };
constexpr std::array<double, 3> kEyeScales { 0.9, 1.0, 1.1 };
// A quarter searched for small faces: this fraction of each side, at each corner.
constexpr double kTileFraction = 0.55;

// One set of the networks. A network runs one pass at a time and keeps the buffers of its
// layers between passes (fr_detect on an 864 x 576 input about 50 MB), so a set is lent to one
// call at a time.
struct Networks
{
    cv::dnn::Net detect;
    cv::dnn::Net landmark;
    cv::dnn::Net eye;
    // fr_detect on larger inputs, by width and height.
    std::map<std::pair<int, int>, cv::dnn::Net> fine;
};

struct Candidate
{
    cv::Rect2f box;
    float score = 0;
};

std::vector<uchar> readModel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<uchar>(bytes.begin(), bytes.end());
}

cv::dnn::Net makeNetwork(const std::vector<uchar> &model)
{
    cv::dnn::Net net = cv::dnn::readNetFromONNX(model);
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
}

// fr_detect's priors for an input of width x height: the centres (1 x count x 2) and the sizes
// (1 x 2 count) in fractions of the input, clamped to 0..1, in the network's order (feature map,
// then row, then column, then box size).
std::pair<cv::Mat, cv::Mat> priorsFor(int width, int height)
{
    // Each stride halves the map, rounding up as the network's padded convolutions do.
    const auto half = [](int n) { return (n + 1) / 2; };
    int columns = half(half(half(width)));
    int rows = half(half(half(height)));
    std::vector<float> centres;
    std::vector<float> sizes;
    for (size_t level = 0; level < kPriorSides.size(); ++level) {
        if (level > 0) {
            columns = half(columns);
            rows = half(rows);
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                for (const float side : kPriorSides[level]) {
                    centres.push_back(std::min(1.f, (column + 0.5f) / columns));
                    centres.push_back(std::min(1.f, (row + 0.5f) / rows));
                    sizes.push_back(std::min(1.f, side / width));
                    sizes.push_back(std::min(1.f, side / height));
                }
            }
        }
    }
    const int count = int(centres.size() / 2);
    const std::array<int, 3> centreShape { 1, count, 2 };
    return { cv::Mat(3, centreShape.data(), CV_32F, centres.data()).clone(),
        cv::Mat(1, 2 * count, CV_32F, sizes.data()).clone() };
}

// fr_detect for an input of `size`: its priors (the constant added to the box centres and the
// two scales of the box sizes) replaced by those of that size. Throws when the network does not
// hold them as expected.
cv::dnn::Net makeDetectNetwork(const std::vector<uchar> &model, cv::Size size)
{
    cv::dnn::Net net = makeNetwork(model);
    if (size == cv::Size(kDetectWidth, kDetectHeight))
        return net;
    const auto [centres, sizes] = priorsFor(size.width, size.height);
    int replaced = 0;
    for (const std::string &name : net.getLayerNames()) {
        const cv::Ptr<cv::dnn::Layer> layer = net.getLayer(name);
        if (layer->blobs.size() != 1 || layer->blobs[0].total() != size_t(kPriors) * 2)
            continue;
        if (layer->type == "Const")
            layer->blobs[0] = centres;
        else if (layer->type == "Scale")
            layer->blobs[0] = sizes;
        else
            continue;
        ++replaced;
    }
    if (replaced != 3)
        CV_Error(cv::Error::StsBadArg, "fr_detect: priors not found");
    return net;
}

// The image as 8-bit RGB, shared when it already is, converted otherwise. The matrix refers
// to `keep`, which the caller holds while using it.
cv::Mat rgbMat(const QImage &image, QImage &keep)
{
    keep = image.format() == QImage::Format_RGB888 ? image
                                                   : image.convertToFormat(QImage::Format_RGB888);
    return cv::Mat(keep.height(), keep.width(), CV_8UC3, const_cast<uchar *>(keep.constBits()),
        size_t(keep.bytesPerLine()));
}

// The image as fr_detect's views are made from it: 8-bit RGB, reduced by a whole `factor` with a
// box filter (each pixel the mean of factor x factor, the last columns and rows that do not fill
// a box left out). The views are area reductions of the image; made from this smaller copy they
// are the same within rounding, for a fraction of the work on a large image. `full` is the size
// of the image itself, in whose pixels regions and faces are given.
struct ReducedImage
{
    cv::Mat rgb;
    int factor = 1;
    cv::Size full;

    // The part of the reduced image under `region` of the image, and the pixels of the image
    // that part covers (the region itself when nothing was reduced).
    std::pair<cv::Mat, cv::Rect> under(const cv::Rect &region) const
    {
        const int x = std::min(region.x / factor, rgb.cols - 1);
        const int y = std::min(region.y / factor, rgb.rows - 1);
        const int right
            = std::max(x + 1, std::min((region.br().x + factor - 1) / factor, rgb.cols));
        const int bottom
            = std::max(y + 1, std::min((region.br().y + factor - 1) / factor, rgb.rows));
        const cv::Rect part(x, y, right - x, bottom - y);
        if (factor == 1)
            return { rgb(part), part };
        return { rgb(part),
            cv::Rect(x * factor, y * factor, part.width * factor, part.height * factor) };
    }
};

ReducedImage reducedImage(const QImage &image, int factor)
{
    ReducedImage reduced;
    reduced.full = cv::Size(image.width(), image.height());
    reduced.factor = std::clamp(factor, 1, std::min(image.width(), image.height()));
    const cv::Size size(image.width() / reduced.factor, image.height() / reduced.factor);
    const cv::Rect boxes(0, 0, size.width * reduced.factor, size.height * reduced.factor);
    // Decoded photos are RGB32: reduced as they are (blue, green, red, unused in memory) and
    // only the small copy is reordered; other formats are converted first.
    const bool rgb32 = image.format() == QImage::Format_RGB32 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    QImage keep;
    const cv::Mat source = rgb32 ? cv::Mat(image.height(), image.width(), CV_8UC4,
                               const_cast<uchar *>(image.constBits()), size_t(image.bytesPerLine()))
                                 : rgbMat(image, keep);
    cv::Mat small;
    if (reduced.factor == 1)
        small = source;
    else
        cv::resize(source(boxes), small, size, 0, 0, cv::INTER_AREA);
    if (rgb32)
        cv::cvtColor(small, reduced.rgb, cv::COLOR_BGRA2RGB);
    else
        reduced.rgb = reduced.factor == 1 ? small.clone() : small;
    return reduced;
}

// The whole factor by which an image can be reduced before views of `input` are made of regions
// of `region` pixels: the largest that still leaves each region at least as large as its view.
int reductionFor(cv::Size region, cv::Size input)
{
    return std::max(1, std::min(region.width / input.width, region.height / input.height));
}

// The part of the image under `rect` (which may reach outside it; the edges are repeated),
// resized to side x side pixels of grey. Only that part is converted.
cv::Mat greySquare(const QImage &image, const cv::Rect2d &rect, int side)
{
    const cv::Rect whole(0, 0, image.width(), image.height());
    const cv::Rect wanted(int(std::floor(rect.x)), int(std::floor(rect.y)),
        std::max(1, int(std::lround(rect.width))), std::max(1, int(std::lround(rect.height))));
    const cv::Rect inside = wanted & whole;
    if (inside.empty())
        return {};
    QImage keep;
    const cv::Mat part = rgbMat(image.copy(inside.x, inside.y, inside.width, inside.height), keep);
    cv::Mat crop;
    cv::copyMakeBorder(part, crop, inside.y - wanted.y, wanted.br().y - inside.br().y,
        inside.x - wanted.x, wanted.br().x - inside.br().x, cv::BORDER_REPLICATE);
    cv::Mat grey;
    cv::cvtColor(crop, grey, cv::COLOR_RGB2GRAY);
    cv::Mat sized;
    const int interpolation = grey.cols > side ? cv::INTER_AREA : cv::INTER_LINEAR;
    cv::resize(grey, sized, cv::Size(side, side), 0, 0, interpolation);
    return sized;
}

// Whether `box` is the same face as the more confident `kept`.
bool sameFace(const cv::Rect2f &kept, const cv::Rect2f &box)
{
    const double common = (kept & box).area();
    const double all = double(kept.area()) + box.area() - common;
    const double smaller = std::min(kept.area(), box.area());
    return (all > 0 && common / all > ModelFaceDetector::overlapLimit)
        || (smaller > 0 && common / smaller > ModelFaceDetector::insideLimit);
}

// The candidates, most confident first, without those that are the same face as a more
// confident one.
QList<DetectedFace> distinctFaces(std::vector<Candidate> found)
{
    std::stable_sort(found.begin(), found.end(),
        [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    QList<DetectedFace> faces;
    std::vector<cv::Rect2f> kept;
    for (const Candidate &candidate : found) {
        const bool covered = std::any_of(kept.begin(), kept.end(),
            [&](const cv::Rect2f &box) { return sameFace(box, candidate.box); });
        if (covered)
            continue;
        kept.push_back(candidate.box);
        faces.append(
            { QRectF(candidate.box.x, candidate.box.y, candidate.box.width, candidate.box.height),
                candidate.score });
    }
    return faces;
}

} // namespace

struct ModelFaceDetectorPrivate
{
    std::vector<uchar> detectModel;
    std::vector<uchar> landmarkModel;
    std::vector<uchar> eyeModel;
    QString error;

    // The sets of networks not lent out, and how many were built.
    std::mutex mutex;
    std::vector<std::unique_ptr<Networks>> idle;
    int made = 0;

    std::unique_ptr<Networks> makeNetworks() const
    {
        auto set = std::make_unique<Networks>();
        set->detect = makeNetwork(detectModel);
        set->landmark = makeNetwork(landmarkModel);
        set->eye = makeNetwork(eyeModel);
        return set;
    }

    // A set for one call: an idle one, else a new one. Throws when a new set cannot be built.
    std::unique_ptr<Networks> borrow()
    {
        {
            const std::lock_guard lock(mutex);
            if (!idle.empty()) {
                std::unique_ptr<Networks> networks = std::move(idle.back());
                idle.pop_back();
                return networks;
            }
        }
        std::unique_ptr<Networks> networks = makeNetworks();
        const std::lock_guard lock(mutex);
        ++made;
        return networks;
    }

    void giveBack(std::unique_ptr<Networks> networks)
    {
        const std::lock_guard lock(mutex);
        idle.push_back(std::move(networks));
    }

    // fr_detect of the set for an input of `size`.
    cv::dnn::Net &detectNetwork(Networks &held, cv::Size size) const
    {
        if (size == cv::Size(kDetectWidth, kDetectHeight))
            return held.detect;
        const std::pair<int, int> key(size.width, size.height);
        auto found = held.fine.find(key);
        if (found == held.fine.end()) {
            if (held.fine.size() >= kFineSizesKept)
                held.fine.clear();
            found = held.fine.emplace(key, makeDetectNetwork(detectModel, size)).first;
        }
        return found->second;
    }

    // The faces in `region` of the image, in image pixels, with their confidence, seen by
    // fr_detect on an input of `input` (320 x 240 unless given). A region smaller than the image
    // (a quarter) keeps only faces lower than `tallest` and none within a few pixels of an edge
    // it shares with the rest of the image, as those are cut by it.
    void findIn(Networks &held, const ReducedImage &image, const cv::Rect &region, float tallest,
        std::vector<Candidate> &found, cv::Size input = cv::Size(kDetectWidth, kDetectHeight)) const
    {
        cv::Mat sized;
        const auto [part, covered] = image.under(region);
        const bool shrinking = part.cols > input.width || part.rows > input.height;
        cv::resize(part, sized, input, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
        const cv::Mat blob = cv::dnn::blobFromImage(
            sized, 1.0 / 128, cv::Size(), cv::Scalar(127, 127, 127), false, false);
        cv::dnn::Net &net = detectNetwork(held, input);
        net.setInput(blob);
        std::vector<cv::Mat> outputs;
        net.forward(outputs, std::vector<cv::String> { "boxes", "scores" });
        if (outputs.size() != 2 || outputs[1].total() % 2 != 0
            || outputs[0].total() != outputs[1].total() * 2)
            return;
        const int priors = int(outputs[1].total() / 2);
        const auto *boxes = outputs[0].ptr<float>();
        const auto *scores = outputs[1].ptr<float>();
        const float margin = std::max(2.f, 0.015f * std::max(region.width, region.height));
        const bool innerLeft = region.x > 0;
        const bool innerTop = region.y > 0;
        const bool innerRight = region.br().x < image.full.width;
        const bool innerBottom = region.br().y < image.full.height;
        const auto left = float(covered.x - region.x);
        const auto top = float(covered.y - region.y);
        for (int i = 0; i < priors; ++i) {
            const float confidence = ModelFaceDetector::confidence(scores[i * 2 + 1]);
            if (!(confidence >= ModelFaceDetector::confidenceFloor))
                continue;
            const float *b = boxes + i * 4;
            // In pixels of the region, from the pixels the view was made of.
            const float x1 = left + std::clamp(b[0], 0.f, 1.f) * float(covered.width);
            const float y1 = top + std::clamp(b[1], 0.f, 1.f) * float(covered.height);
            const float x2 = left + std::clamp(b[2], 0.f, 1.f) * float(covered.width);
            const float y2 = top + std::clamp(b[3], 0.f, 1.f) * float(covered.height);
            if (!(x2 - x1 >= 1) || !(y2 - y1 >= 1) || !(y2 - y1 < tallest))
                continue;
            if ((innerLeft && x1 < margin) || (innerTop && y1 < margin)
                || (innerRight && x2 > region.width - margin)
                || (innerBottom && y2 > region.height - margin))
                continue;
            found.push_back(
                { cv::Rect2f(region.x + x1, region.y + y1, x2 - x1, y2 - y1), confidence });
        }
    }
};

namespace {

// A set of the detector's networks, lent for as long as this lives.
class NetworksLease final
{
public:
    explicit NetworksLease(ModelFaceDetectorPrivate &owner)
        : m_owner(owner)
        , m_networks(owner.borrow())
    { }
    ~NetworksLease() { m_owner.giveBack(std::move(m_networks)); }
    NetworksLease(const NetworksLease &) = delete;
    NetworksLease &operator=(const NetworksLease &) = delete;

    Networks &operator*() const { return *m_networks; }
    Networks *operator->() const { return m_networks.get(); }

private:
    ModelFaceDetectorPrivate &m_owner;
    std::unique_ptr<Networks> m_networks;
};

} // namespace

ModelFaceDetector::ModelFaceDetector(const QString &folder)
    : d(std::make_unique<ModelFaceDetectorPrivate>())
{
    d->detectModel = readModel(folder + QLatin1Char('/') + kDetectModel);
    d->landmarkModel = readModel(folder + QLatin1Char('/') + kLandmarkModel);
    d->eyeModel = readModel(folder + QLatin1Char('/') + kEyeModel);
    if (d->detectModel.empty() || d->landmarkModel.empty() || d->eyeModel.empty()) {
        d->error = QStringLiteral("faltan los modelos de caras");
        return;
    }
    // Each network runs on the thread of the call it is lent to; OpenCV's own threads would
    // only compete with the callers' pools.
    cv::setNumThreads(1);
    // Parsing the models here finds damaged files at once, not at the first face. The set made
    // is the first one lent.
    try {
        const NetworksLease networks(*d);
        d->detectNetwork(*networks, cv::Size(2 * kDetectWidth, 2 * kDetectHeight));
    } catch (const cv::Exception &error) {
        d->error = QStringLiteral("modelos de caras ilegibles: %1")
                       .arg(QString::fromStdString(error.msg));
    } catch (const std::exception &error) {
        d->error
            = QStringLiteral("modelos de caras ilegibles: %1").arg(QString::fromUtf8(error.what()));
    }
}

ModelFaceDetector::~ModelFaceDetector() = default;

bool ModelFaceDetector::available() const
{
    return d->error.isEmpty();
}

QString ModelFaceDetector::error() const
{
    return d->error;
}

int ModelFaceDetector::networkSets() const
{
    const std::lock_guard lock(d->mutex);
    return d->made;
}

float ModelFaceDetector::confidence(float score)
{
    return std::clamp((score - scoreFloor) / (1 - scoreFloor), 0.f, 1.f);
}

const QStringList &ModelFaceDetector::modelFiles()
{
    static const QStringList files { kDetectModel, kLandmarkModel, kEyeModel };
    return files;
}

QList<DetectedFace> ModelFaceDetector::detect(const QImage &image) const
{
    if (!available() || image.width() < 2 || image.height() < 2)
        return {};
    try {
        const cv::Size full(image.width(), image.height());
        const cv::Size input(kDetectWidth, kDetectHeight);
        const bool tiled = std::max(full.width, full.height) >= tileFromPixels;
        const int width = int(std::ceil(full.width * kTileFraction));
        const int height = int(std::ceil(full.height * kTileFraction));
        const ReducedImage reduced
            = reducedImage(image, reductionFor(tiled ? cv::Size(width, height) : full, input));
        std::vector<Candidate> found;
        const NetworksLease networks(*d);
        d->findIn(*networks, reduced, cv::Rect(0, 0, full.width, full.height),
            float(full.height) + 1, found);
        if (tiled) {
            const auto tallest = float(tileFaceHeight * full.height);
            for (const int x : { 0, full.width - width }) {
                for (const int y : { 0, full.height - height })
                    d->findIn(*networks, reduced, cv::Rect(x, y, width, height), tallest, found);
            }
        }
        return distinctFaces(std::move(found));
    } catch (const cv::Exception &) {
        return {};
    } catch (const std::exception &) {
        return {};
    }
}

QList<DetectedFace> ModelFaceDetector::detectDownTo(const QImage &image, double smallestWidth) const
{
    if (!available() || image.width() < 2 || image.height() < 2)
        return {};
    try {
        const cv::Size full(image.width(), image.height());
        const cv::Rect whole(0, 0, full.width, full.height);
        // The second view, never enlarged, only when it is finer than the first along a side.
        // Like a quarter it keeps only faces lower than a share of the image height: the whole
        // view sees larger ones well, and the finer view takes parts of bodies for them.
        const double scale = std::min(1.0, fineFacePixels / std::max(1.0, smallestWidth));
        const auto side = [scale](int pixels) {
            return int(std::ceil(pixels * scale / kFineStep)) * kFineStep;
        };
        const cv::Size fine(
            std::min(side(full.width), full.width), std::min(side(full.height), full.height));
        const cv::Size input(kDetectWidth, kDetectHeight);
        const bool twoViews = fine.width > kDetectWidth || fine.height > kDetectHeight;
        const ReducedImage reduced
            = reducedImage(image, reductionFor(full, twoViews ? fine : input));
        std::vector<Candidate> found;
        const NetworksLease networks(*d);
        d->findIn(*networks, reduced, whole, float(full.height) + 1, found);
        if (twoViews)
            d->findIn(*networks, reduced, whole, float(tileFaceHeight * full.height), found, fine);
        return distinctFaces(std::move(found));
    } catch (const cv::Exception &) {
        return {};
    } catch (const std::exception &) {
        return {};
    }
}

QList<QPointF> ModelFaceDetector::landmarks(const QImage &image, const QRectF &rect) const
{
    if (!available() || image.isNull() || !(rect.height() >= 2) || !(rect.width() >= 1))
        return {};
    try {
        const double side = rect.height();
        const QPointF centre = rect.center();
        const cv::Rect2d square(centre.x() - side / 2, centre.y() - side / 2, side, side);
        const cv::Mat grey = greySquare(image, square, kLandmarkSide);
        if (grey.empty())
            return {};
        const cv::Mat blob = cv::dnn::blobFromImage(
            grey, 1.0 / 256, cv::Size(), cv::Scalar(), false, false, CV_32F);
        const NetworksLease networks(*d);
        cv::dnn::Net &net = networks->landmark;
        net.setInput(blob);
        const cv::Mat output = net.forward();
        if (output.total() != size_t(kLandmarkPoints) * 2)
            return {};
        const auto *values = output.ptr<float>();
        // The square's own corner, as the crop above took it.
        const double left = std::floor(square.x);
        const double top = std::floor(square.y);
        const double cropSide = std::max(1.0, double(std::lround(side)));
        QList<QPointF> points;
        points.reserve(kLandmarkPoints);
        for (int i = 0; i < kLandmarkPoints; ++i)
            points.append(
                QPointF(left + values[i * 2] * cropSide, top + values[i * 2 + 1] * cropSide));
        return points;
    } catch (const cv::Exception &) {
        return {};
    } catch (const std::exception &) {
        return {};
    }
}

std::optional<bool> ModelFaceDetector::eyeOpen(const QImage &image, const QList<QPointF> &eye) const
{
    if (!available() || image.isNull() || eye.size() != 6)
        return std::nullopt;
    // Points 0 and 3 are the corners, 1, 2, 4 and 5 the lids.
    const double width = eye[3].x() - eye[0].x();
    if (!(width >= smallestEyeWidth))
        return std::nullopt;
    try {
        const QPointF centre = (eye[1] + eye[2] + eye[4] + eye[5]) / 4;
        const double side = kEyeCropFactor * width;
        const NetworksLease networks(*d);
        cv::dnn::Net &net = networks->eye;
        std::vector<float> open;
        for (const double scale : kEyeScales) {
            const double cropSide = side * scale;
            for (const double dy : kEyeShifts) {
                for (const double dx : kEyeShifts) {
                    const cv::Rect2d crop(centre.x() + dx * side - cropSide / 2,
                        centre.y() + dy * side - cropSide / 2, cropSide, cropSide);
                    const cv::Mat grey = greySquare(image, crop, kEyeSide);
                    if (grey.empty())
                        return std::nullopt;
                    net.setInput(cv::dnn::blobFromImage(
                        grey, 1.0 / 255, cv::Size(), cv::Scalar(), false, false, CV_32F));
                    const cv::Mat output = net.forward();
                    if (output.total() != 2)
                        return std::nullopt;
                    const auto *logits = output.ptr<float>();
                    // Softmax of two classes: the chance of class 1 (open).
                    open.push_back(float(1 / (1 + std::exp(double(logits[0]) - logits[1]))));
                }
            }
        }
        std::nth_element(open.begin(), open.begin() + open.size() / 2, open.end());
        return open[open.size() / 2] > 0.5f;
    } catch (const cv::Exception &) {
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
