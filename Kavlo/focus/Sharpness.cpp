#include "focus/Sharpness.h"

#include "focus/EyeSharpness.h"
#include "imaging/ImagePipeline.h"
#include "model/GroupedNumber.h"
#include "platform/vision/FaceAcceptance.h"
#include "platform/vision/DirectionalSharpness.h"
#include "platform/vision/FaceDetector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <tuple>

namespace Sharpness {

namespace {

constexpr int kFirstEyePoint = 36;
constexpr int kEyePointCount = 6;
// The larger decode is asked for at most this long side, whatever the face sizes say.
constexpr double kLargestRequest = 1'000'000;

// The shake check of the tile measure: in each of the first kShakeTiles sharpest tiles with
// detail, the crispness along its weakest direction as a share of that along its strongest
// (DirectionalSharpness), and the median of those shares. Sharp photographs measure 0.44 to 0.77,
// evenly defocused ones much the same; frames shaken along one direction 0 to 0.42, as they are
// smooth along the shake and keep their crisp edges across it. Under kShakeKnee the tile score is
// scaled down by the square of the shortfall, never below kShakeFloor: a picture made only of
// soft parallel edges (a facade's curved panels) is sharp and still measures like a shaken one.
// Within a burst the frame is further judged against the burst's sharpest frame (Photo).
constexpr int kShakeTiles = 12;
constexpr double kShakeKnee = 0.45;
constexpr double kShakeFloor = 0.55;
// A shake is clear when the tiles agree on it: their weakest directions lie together (the mean
// resultant length of the doubled angles at least kClearAgreement: the tiles of most sharp
// photographs point every way, 0.04 to 0.84 over the scenes tried, those of a shaken frame 0.9
// and more), their median share is under kShakeKnee, and across the shake the edges stay crisp
// (a median strongest crispness of at least kClearCrispness on the grey copy, where the shake is
// judged there, and of kClearHalfCrispness on a copy of half its size in every case). Sharp
// pictures whose tiles agree as well are kept apart by their share (a jetty's level boards,
// 0.52) or by that crispness (a facade's soft panels, 0.16 and 0.23; a painting's strokes all
// one way, 0.25 and 0.27). A clear shake takes the floor away and a tenth more: the detail across
// the shake, which keeps the tile score high, is no sign of focus. The half-size copy judges the
// shake too, as a long shake is as short there as a short one on the full copy.
constexpr double kClearAgreement = 0.85;
constexpr double kClearCrispness = 0.18;
constexpr double kClearHalfCrispness = 0.3;
constexpr double kClearFactor = 0.1;
// The whole frame's shake check: the crispness along each direction pooled over the tiles with
// the most detail along it (DirectionalSharpness::pooledCrispnessRange, kPooledTiles of them),
// the weakest direction's as a share of the strongest's. The sharpest tiles of a soft scene may
// all have their edges one way (a pier's boards, a row of treetops), so that a shake along those
// edges leaves them as they were; the tiles with detail across it show it. Sharp photographs
// measure 0.47 to 0.96 over the scenes tried, frames shaken 8 pixels and more at 4000 pixels
// wide mostly 0.1 to 0.4, whatever the scene's contrast. Under kPooledKnee the tile score is
// scaled by the shortfall to the power kPooledPower, never below kPooledFloor: the steep curve
// leaves a frame near the knee nearly as it was and takes a clear shake down to its floor. Not
// judged when nothing in the frame is crisp along any direction (a strongest pooled crispness
// under kPooledCrispness): soft shading, as of a facade's curved panels, is smooth every way
// and its share says nothing of a shake.
constexpr int kPooledTiles = 12;
constexpr double kPooledKnee = 0.4;
constexpr double kPooledPower = 8;
constexpr double kPooledFloor = 0.02;
constexpr double kPooledCrispness = 0.12;
// A slow shake of a soft scene (the camera easing in and out, 8 pixels at 4000 pixels wide)
// leaves a share above the knee, up to 0.64 over the scenes tried, as the scene's strongest
// direction is barely crisp to begin with. Its weakest direction is then barely crisp at all: a
// pooled crispness of 0.04 to 0.09 for most such frames, where the sharp photographs judged here
// measure 0.084 to 0.37. A sharp soft scene is soft every way, so that its share stays high.
// Under kSoftShakeShare and kSoftShakeCrispness both, the tile score is scaled by the larger of
// the two ratios to their limits to the power kSoftShakePower, never below kPooledFloor: a frame
// at either limit stays as it was, one well inside both goes down to the floor. A scene so soft
// that nothing in it reaches kPooledCrispness (a ladybird on a meadow, treetops in haze) is
// judged here too when its share is at least kPooledKnee: the slow shake still shows in the
// share, whereas smooth shading, the reason for that limit, measures a share under the knee
// (nothing crisp along its weakest direction) or well above kSoftShakeShare.
constexpr double kSoftShakeShare = 0.7;
constexpr double kSoftShakeCrispness = 0.085;
constexpr double kSoftShakePower = 12;

// Holds one of a gate's two places for as long as it lives.
class GatePass final
{
public:
    explicit GatePass(std::counting_semaphore<2> &gate)
        : m_gate(gate)
    {
        m_gate.acquire();
    }
    ~GatePass() { m_gate.release(); }
    GatePass(const GatePass &) = delete;
    GatePass &operator=(const GatePass &) = delete;

private:
    std::counting_semaphore<2> &m_gate;
};

// The report is read in Spanish: a decimal comma.
QString twoDecimals(double value)
{
    return groupedDecimal(value, 2);
}

QString measuredText(const std::optional<double> &value)
{
    return value ? twoDecimals(*value) : QStringLiteral("—");
}

QPointF centreOf(const QList<QPointF> &points)
{
    QPointF sum;
    for (const QPointF &point : points)
        sum += point;
    return sum / double(points.size());
}

QList<QPointF> scaled(const QList<QPointF> &points, double scale)
{
    QList<QPointF> result;
    result.reserve(points.size());
    for (const QPointF &point : points)
        result.append(point * scale);
    return result;
}

bool hasEyePoints(const QList<QPointF> &eye)
{
    return eye.size() > 3;
}

// The shake check of a copy over the sharpest tiles.
struct ShakeCheck
{
    int tiles = 0;
    double medianShare = 1;
    double medianStrongest = 0;
    double agreement = 0;

    bool clear(double crispness) const
    {
        return tiles > 0 && agreement >= kClearAgreement && medianShare < kShakeKnee
            && medianStrongest >= crispness;
    }
};

double medianOf(std::vector<double> values)
{
    std::nth_element(
        values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

ShakeCheck shakeCheck(const std::vector<DirectionalSharpness::Moments> &tiles)
{
    std::vector<double> shares;
    std::vector<double> strongest;
    double cx = 0;
    double cy = 0;
    for (const DirectionalSharpness::Moments &moments : tiles) {
        const DirectionalSharpness::CrispnessRange range
            = DirectionalSharpness::crispnessRange(moments);
        shares.push_back(range.strongest > 0 ? range.weakest / range.strongest : 1.0);
        strongest.push_back(range.strongest);
        if (range.strongest > 0) {
            cx += std::cos(2 * range.weakestAngle);
            cy += std::sin(2 * range.weakestAngle);
        }
    }
    ShakeCheck check;
    if (shares.empty())
        return check;
    check.tiles = int(shares.size());
    check.medianShare = medianOf(shares);
    check.medianStrongest = medianOf(strongest);
    check.agreement = std::hypot(cx, cy) / double(shares.size());
    return check;
}

// The shake check of one copy over the rectangles of the sharpest tiles (full-copy pixels,
// divided by `shrink` for this copy).
ShakeCheck shakeCheck(const uchar *plane, qsizetype row, int w, int h,
    const std::vector<std::array<int, 4>> &rects, int shrink)
{
    std::vector<DirectionalSharpness::Moments> tiles;
    tiles.reserve(rects.size());
    for (const auto &[x0, y0, x1, y1] : rects)
        tiles.push_back(DirectionalSharpness::moments(
            plane, row, w, h, x0 / shrink, y0 / shrink, x1 / shrink, y1 / shrink));
    return shakeCheck(tiles);
}

} // namespace

QImage greyImage(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage sized = image.size() == size
        ? image
        : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return sized.convertToFormat(QImage::Format_Grayscale8);
}

GrayBitmap grayBitmap(const QImage &image)
{
    if (image.isNull())
        return {};
    const double scale
        = std::min(double(grayLongSide) / double(std::max(image.width(), image.height())), 1.0);
    const int w = std::max(grayMinimumSide, int(image.width() * scale));
    const int h = std::max(grayMinimumSide, int(image.height() * scale));
    QImage grey = greyImage(image, QSize(w, h));
    if (grey.isNull() || grey.width() != w || grey.height() != h)
        return {};
    return { w, h, int(grey.bytesPerLine()), std::move(grey) };
}

TileScore measureBitmap(const GrayBitmap &bitmap)
{
    const int w = bitmap.width;
    const int h = bitmap.height;
    if (bitmap.image.isNull() || w <= 0 || h <= 0)
        return {};
    const uchar *p = bitmap.image.constBits();
    const qsizetype row = bitmap.bytesPerRow;

    struct Tile
    {
        double value;
        double x;
        double y;
    };
    std::vector<Tile> tiles;
    tiles.reserve(size_t(tileGrid * tileGrid));
    for (int i = 0; i < tileGrid; ++i) {
        for (int j = 0; j < tileGrid; ++j) {
            const int y0 = std::max(1, (i * h) / tileGrid);
            const int y1 = std::min(((i + 1) * h) / tileGrid, h - 1);
            const int x0 = std::max(1, (j * w) / tileGrid);
            const int x1 = std::min(((j + 1) * w) / tileGrid, w - 1);
            double value = 0;
            if (x0 + 2 < x1 && y0 + 2 < y1) {
                qint64 sum = 0;
                double squares = 0;
                qint64 n = 0;
                for (int y = y0; y < y1; ++y) {
                    const uchar *line = p + y * row;
                    for (int x = x0; x < x1; ++x) {
                        const int laplacian = 4 * line[x]
                            - (line[x - 1] + line[x + 1] + line[x - row] + line[x + row]);
                        sum += laplacian;
                        squares += double(laplacian) * double(laplacian);
                        ++n;
                    }
                }
                const double mean = double(sum) / double(n);
                value = squares / double(n) - mean * mean;
                if (!(value > 0))
                    value = 0;
            }
            tiles.push_back({ value, (j + 0.5) / tileGrid, (i + 0.5) / tileGrid });
        }
    }
    // The tile's bounds again, for the shake check of the sharpest ones.
    auto bounds = [w, h](size_t index) {
        const int i = int(index) / tileGrid;
        const int j = int(index) % tileGrid;
        return std::array<int, 4> { (j * w) / tileGrid, (i * h) / tileGrid,
            ((j + 1) * w) / tileGrid, ((i + 1) * h) / tileGrid };
    };
    std::vector<size_t> order(tiles.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
        [&tiles](size_t a, size_t b) { return tiles[a].value > tiles[b].value; });
    double top = 0;
    for (size_t k = 0; k < std::min<size_t>(3, order.size()); ++k)
        top += tiles[order[k]].value;

    // The directional moments of every tile of the full copy: the pooled check reads them all,
    // the check of the sharpest tiles its own.
    std::vector<DirectionalSharpness::Moments> moments(tiles.size());
    for (size_t index = 0; index < tiles.size(); ++index) {
        const auto [x0, y0, x1, y1] = bounds(index);
        moments[index] = DirectionalSharpness::moments(p, row, w, h, x0, y0, x1, y1);
    }
    const std::vector<size_t> sharpest(
        order.begin(), order.begin() + std::ptrdiff_t(std::min<size_t>(kShakeTiles, order.size())));
    std::vector<std::array<int, 4>> rects;
    std::vector<DirectionalSharpness::Moments> sharpestMoments;
    for (const size_t index : sharpest) {
        if (!(tiles[index].value > 0))
            break;
        rects.push_back(bounds(index));
        sharpestMoments.push_back(moments[index]);
    }
    const ShakeCheck full = shakeCheck(sharpestMoments);
    double factor = 1;
    if (full.tiles > 0) {
        const double shortfall = std::min(1.0, full.medianShare / kShakeKnee);
        factor = std::max(kShakeFloor, shortfall * shortfall);
        // The half-size copy, each value the mean of a 2 x 2 block.
        const int hw = w / 2;
        const int hh = h / 2;
        std::vector<uchar> half(size_t(hw) * size_t(hh));
        for (int y = 0; y < hh; ++y) {
            const uchar *a = p + qsizetype(2 * y) * row;
            const uchar *b = a + row;
            uchar *out = half.data() + size_t(y) * size_t(hw);
            for (int x = 0; x < hw; ++x)
                out[x] = uchar((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
        }
        const ShakeCheck halved = shakeCheck(half.data(), hw, hw, hh, rects, 2);
        if (halved.medianStrongest >= kClearHalfCrispness) {
            for (const auto &[check, crispness] :
                { std::pair(full, kClearCrispness), std::pair(halved, kClearHalfCrispness) }) {
                if (check.clear(crispness)) {
                    const double share = std::min(1.0, check.medianShare / kShakeKnee);
                    factor = std::min(factor, kClearFactor * share * share);
                }
            }
        }
    }
    const DirectionalSharpness::CrispnessRange pooled
        = DirectionalSharpness::pooledCrispnessRange(moments, kPooledTiles);
    if (pooled.strongest > 0) {
        const double share = pooled.weakest / pooled.strongest;
        const bool crisp = pooled.strongest >= kPooledCrispness;
        if (crisp && share < kPooledKnee)
            factor = std::min(
                factor, std::max(kPooledFloor, std::pow(share / kPooledKnee, kPooledPower)));
        // A slow shake of a soft scene: barely crisp along its weakest direction.
        if ((crisp || share >= kPooledKnee) && share < kSoftShakeShare
            && pooled.weakest < kSoftShakeCrispness) {
            const double nearest
                = std::max(share / kSoftShakeShare, pooled.weakest / kSoftShakeCrispness);
            factor = std::min(factor, std::max(kPooledFloor, std::pow(nearest, kSoftShakePower)));
        }
    }
    const Tile &first = tiles[order.front()];
    return { top / 3.0 * factor, first.x, first.y };
}

bool isFrontal(std::optional<double> yaw, std::optional<double> pitch)
{
    return (!yaw || std::abs(*yaw) <= frontalLimit) && (!pitch || std::abs(*pitch) <= frontalLimit);
}

QList<FoundFace> findFaces(
    const QImage &image, int maxFaces, double minArea, double relArea, float minConfidence)
{
    if (image.isNull() || maxFaces <= 0)
        return {};
    // Held through the eye points too, which run on the detector's networks as well.
    const GatePass pass(faceGate());
    QList<DetectedFace> detected;
    try {
        detected = FaceAcceptance::findFaces(*FaceDetector::shared(), image);
    } catch (...) {
        return {};
    }
    // Areas in square pixels: fractions of the image are the same comparisons.
    const double imageArea = double(image.width()) * double(image.height());
    auto areaOf = [](const DetectedFace &face) { return face.rect.width() * face.rect.height(); };
    double largest = 0;
    for (const DetectedFace &face : detected)
        largest = std::max(largest, areaOf(face));
    QList<DetectedFace> kept;
    for (const DetectedFace &face : detected) {
        const double area = areaOf(face);
        if (area >= minArea * imageArea && area >= relArea * largest
            && face.confidence >= minConfidence)
            kept.append(face);
    }
    std::stable_sort(kept.begin(), kept.end(),
        [&](const DetectedFace &a, const DetectedFace &b) { return areaOf(a) > areaOf(b); });
    if (kept.size() > maxFaces)
        kept.resize(maxFaces);

    QList<FoundFace> faces;
    for (const DetectedFace &face : kept) {
        FoundFace found;
        found.rect = face.rect;
        found.confidence = face.confidence;
        std::tie(found.eyeA, found.eyeB) = eyeLandmarks(face.rect, image);
        // The detector gives no head angles: every face counts as looking at the camera.
        found.frontal = isFrontal(std::nullopt, std::nullopt);
        faces.append(found);
    }
    return faces;
}

std::pair<QList<QPointF>, QList<QPointF>> eyeLandmarks(const QRectF &rect, const QImage &image)
{
    const QRectF enlarged
        = rect.adjusted(-landmarkMargin * rect.width(), -landmarkMargin * rect.height(),
            landmarkMargin * rect.width(), landmarkMargin * rect.height());
    const QRect crop = enlarged.toAlignedRect().intersected(image.rect());
    if (crop.width() <= 8 || crop.height() <= 8)
        return {};
    QList<QPointF> points;
    try {
        points = FaceDetector::shared()->landmarks(image, rect);
    } catch (...) {
        return {};
    }
    if (points.size() < kFirstEyePoint + 2 * kEyePointCount)
        return {};
    return { points.mid(kFirstEyePoint, kEyePointCount),
        points.mid(kFirstEyePoint + kEyePointCount, kEyePointCount) };
}

std::optional<double> eyeOpenness(const QList<QPointF> &points)
{
    if (points.size() < 4)
        return std::nullopt;
    double minX = points.first().x();
    double maxX = minX;
    double minY = points.first().y();
    double maxY = minY;
    for (const QPointF &point : points) {
        minX = std::min(minX, point.x());
        maxX = std::max(maxX, point.x());
        minY = std::min(minY, point.y());
        maxY = std::max(maxY, point.y());
    }
    const double width = maxX - minX;
    if (!(width >= smallestOpennessWidth))
        return std::nullopt;
    return (maxY - minY) / width;
}

double eyeThreshold(double faceWidth)
{
    return 0.98 * (2.01 + 0.2 * std::log2(std::max(160.0, faceWidth) / 600.0));
}

namespace {

// Where the image an eye measure runs on lies in the larger decode: its top-left corner there and
// how many times it was enlarged. The whole decode itself is at the origin, not enlarged.
struct Placement
{
    QPointF origin;
    double factor = 1;
    QSize whole;
};

// The shake check of a face: the crispness of the face's box along its weakest direction as a
// share of that along its strongest (DirectionalSharpness), on copies of the face 90 and 60 pixels
// wide, the lower share of the two. The eye region alone misses a shake along the eyelids, whose
// edges it leaves crisp; the whole face has edges every way. Sharp faces measure 0.79 and more,
// defocused ones much the same, faces shaken 5 % of their width 0.16 to 0.47. Below
// kFaceShakeShare the eye ratio is scaled down by the cube of the shortfall. A face narrower than
// a copy's width is not enlarged for it; 1 when no copy has detail to judge.
constexpr double kFaceShakeShare = 0.7;
constexpr double kFaceShakeWidths[] = { 90, 60 };
// Room around the box for the measure's reach (DirectionalSharpness leaves out 4 pixels and
// reaches 4 more), in copy pixels.
constexpr int kFaceShakeRoom = 8;

double faceShakeShare(const QImage &image, const QRectF &face)
{
    double lowest = 1;
    for (const double width : kFaceShakeWidths) {
        const double k = width / face.width();
        if (!(k <= 1))
            continue;
        const double room = kFaceShakeRoom / k;
        const QRect part
            = face.adjusted(-room, -room, room, room).toAlignedRect().intersected(image.rect());
        const QSize size(int(std::lround(part.width() * k)), int(std::lround(part.height() * k)));
        if (size.width() < 16 || size.height() < 16)
            continue;
        const QImage grey = greyImage(image.copy(part), size);
        if (grey.isNull())
            continue;
        const QRectF inner((face.topLeft() - QPointF(part.topLeft())) * k, face.size() * k);
        const DirectionalSharpness::CrispnessRange range
            = DirectionalSharpness::crispnessRange(DirectionalSharpness::moments(grey.constBits(),
                grey.bytesPerLine(), grey.width(), grey.height(), int(inner.left()),
                int(inner.top()), int(inner.right()), int(inner.bottom())));
        if (range.strongest > 0)
            lowest = std::min(lowest, range.weakest / range.strongest);
    }
    return lowest;
}

std::optional<EyeMeasure> measureFaceIn(const FoundFace &face, double scale, const QImage &large,
    const Placement &placement, const Detail &detail)
{
    if (!hasEyePoints(face.eyeA) && !hasEyePoints(face.eyeB))
        return std::nullopt;
    const QRectF r(face.rect.x() * scale, face.rect.y() * scale, face.rect.width() * scale,
        face.rect.height() * scale);
    if (!(r.width() >= smallestMeasuredWidth) || large.isNull())
        return std::nullopt;
    QList<QPointF> eyeA = scaled(face.eyeA, scale);
    QList<QPointF> eyeB = scaled(face.eyeB, scale);
    if (scale > redetectScale) {
        auto [a2, b2] = eyeLandmarks(r, large);
        if (hasEyePoints(a2) || hasEyePoints(b2)) {
            eyeA = std::move(a2);
            eyeB = std::move(b2);
        }
    }
    const std::optional<double> valueA = eyeRegionSharpness(large, eyeA, r.width());
    const std::optional<double> valueB = eyeRegionSharpness(large, eyeB, r.width());
    // A point of `large` in fractions of the whole decode.
    auto fractionOf = [&placement](const QPointF &inLarge) {
        const QPointF inWhole = placement.origin + inLarge / placement.factor;
        return QPointF(
            inWhole.x() / placement.whole.width(), inWhole.y() / placement.whole.height());
    };
    std::optional<double> best;
    QPointF point;
    auto consider = [&](const std::optional<double> &value, const QList<QPointF> &eye) {
        if (value && (!best || *value > *best)) {
            best = value;
            point = fractionOf(centreOf(eye));
        }
    };
    consider(valueA, eyeA);
    consider(valueB, eyeB);
    const double threshold = eyeThreshold(r.width());
    const double shortfall = std::min(1.0, faceShakeShare(large, r) / kFaceShakeShare);
    const double shake = shortfall * shortfall * shortfall;
    if (detail) {
        const QString enlarged = placement.factor >= 1.01
            ? QStringLiteral(" (ampliada ×") + twoDecimals(placement.factor) + QLatin1Char(')')
            : QString();
        detail(QStringLiteral("cara en x=") + QString::number(int(fractionOf(r.center()).x() * 100))
            + QStringLiteral(" % · ancho ") + QString::number(int(r.width() / placement.factor))
            + QStringLiteral(" px") + enlarged + QStringLiteral(" · ojo A ") + measuredText(valueA)
            + QStringLiteral(" · ojo B ") + measuredText(valueB)
            + (shake < 1 ? QStringLiteral(" · movida ×") + twoDecimals(shake) : QString())
            + QStringLiteral(" · umbral ") + twoDecimals(threshold) + QStringLiteral(" · ")
            + (best ? twoDecimals(*best / threshold * shake) : QStringLiteral("—"))
            + QStringLiteral(" del umbral"));
    }
    if (!best)
        return std::nullopt;
    return EyeMeasure { *best / threshold * shake, point };
}

// A face narrower than the eye measure's smallest width in the larger decode, yet wide enough to
// judge (measuredFaceWidth), is measured on its part of the decode enlarged to that width: the
// measure's scales are set for faces of at least that size. Eyes are found again on the decode
// when it is larger than the analysis image, before the part is cut.
std::optional<EyeMeasure> measureEnlarged(
    const FoundFace &face, double scale, const QImage &large, const Detail &detail)
{
    if (!hasEyePoints(face.eyeA) && !hasEyePoints(face.eyeB))
        return std::nullopt;
    const QRectF r(face.rect.x() * scale, face.rect.y() * scale, face.rect.width() * scale,
        face.rect.height() * scale);
    if (!(r.width() >= measuredFaceWidth) || !(r.height() >= measuredFaceHeight))
        return std::nullopt;
    QList<QPointF> eyeA = scaled(face.eyeA, scale);
    QList<QPointF> eyeB = scaled(face.eyeB, scale);
    if (scale > redetectScale) {
        auto [a2, b2] = eyeLandmarks(r, large);
        if (hasEyePoints(a2) || hasEyePoints(b2)) {
            eyeA = std::move(a2);
            eyeB = std::move(b2);
        }
    }
    const double factor = enlargedFaceWidth / r.width();
    // Room around the face for the eye regions and the margins their filters read.
    const double room = std::max(0.5 * r.width(), 40.0);
    const QRect part
        = r.adjusted(-room, -room, room, room).toAlignedRect().intersected(large.rect());
    if (part.isEmpty())
        return std::nullopt;
    const QImage enlarged = large.copy(part).scaled(int(std::lround(part.width() * factor)),
        int(std::lround(part.height() * factor)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (enlarged.isNull())
        return std::nullopt;
    const QPointF origin = part.topLeft();
    auto inPart = [&](const QList<QPointF> &points) {
        QList<QPointF> moved;
        moved.reserve(points.size());
        for (const QPointF &point : points)
            moved.append((point - origin) * factor);
        return moved;
    };
    FoundFace placed = face;
    placed.rect = QRectF((r.topLeft() - origin) * factor, r.size() * factor);
    placed.eyeA = inPart(eyeA);
    placed.eyeB = inPart(eyeB);
    return measureFaceIn(placed, 1.0, enlarged, { origin, factor, large.size() }, detail);
}

} // namespace

std::optional<EyeMeasure> measureFace(
    const FoundFace &face, double scale, const QImage &large, const Detail &detail)
{
    return measureFaceIn(face, scale, large, { {}, 1.0, large.size() }, detail);
}

QList<std::optional<EyeMeasure>> measureEyes(
    const QList<FoundFace> &faces, const QImage &image, const Loader &loader, const Detail &detail)
{
    QList<std::optional<EyeMeasure>> entries;
    if (faces.isEmpty())
        return entries;
    const QList<std::optional<EyeMeasure>> nothing(faces.size());
    double widest = 0;
    for (const FoundFace &face : faces) {
        if (hasEyePoints(face.eyeA) || hasEyePoints(face.eyeB))
            widest = std::max(widest, face.rect.width());
    }
    if (widest <= 0 || image.isNull())
        return nothing;
    const int longSide = std::max(image.width(), image.height());
    const double target = std::min(double(longSide) * targetFaceWidth / widest, kLargestRequest);

    const GatePass pass(eyeGate());
    try {
        QImage large = loader ? loader(std::max(int(target), longSide)) : QImage();
        if (large.isNull())
            large = image;
        const double scale = double(std::max(large.width(), large.height())) / double(longSide);
        for (const FoundFace &face : faces) {
            entries.append(face.rect.width() * scale >= smallestMeasuredWidth
                    ? measureFace(face, scale, large, detail)
                    : measureEnlarged(face, scale, large, detail));
        }
    } catch (...) {
        return nothing;
    }
    return entries;
}

std::optional<FaceMeasure> measureFoundFaces(
    const QList<FoundFace> &faces, const QImage &image, const Loader &loader)
{
    QList<FoundFace> big;
    for (const FoundFace &face : faces) {
        if (face.rect.width() >= measuredFaceWidth && face.rect.height() >= measuredFaceHeight)
            big.append(face);
    }

    FaceMeasure measure;
    for (const FoundFace &face : big) {
        if (!face.frontal)
            continue;
        const std::optional<double> openA = eyeOpenness(face.eyeA);
        const std::optional<double> openB = eyeOpenness(face.eyeB);
        if (!openA || !openB)
            continue;
        const double faceOpen = std::max(*openA, *openB);
        measure.eyeOpen = std::min(measure.eyeOpen.value_or(opennessCap), faceOpen);
        // Closed when even the more open eye is nearly shut, by its contour alone. The eye model
        // is not asked: open eyes of the sample faces measure 0.24 to 0.35 at every size, well
        // clear of the limit, while the model calls the open eyes of a blurred copy shut.
        if (faceOpen < closedOpenness)
            measure.eyesClosed = true;
    }

    const QList<std::optional<EyeMeasure>> entries = measureEyes(big, image, loader);
    bool any = false;
    for (const std::optional<EyeMeasure> &entry : entries) {
        if (entry && (!any || entry->ratio > measure.face)) {
            any = true;
            measure.face = entry->ratio;
            measure.focus = entry->point;
        }
    }
    if (!any)
        return std::nullopt;
    return measure;
}

std::optional<SharpResult> measureImage(const QImage &image, const Loader &loader, const Stop &stop)
{
    const auto stopped = [&stop] { return stop && stop(); };
    const GrayBitmap grey = grayBitmap(image);
    if (grey.image.isNull() || stopped())
        return std::nullopt;
    const QList<FoundFace> found = findFaces(image, 3, 0.0015, 0.3, 0.5f);
    if (stopped())
        return std::nullopt;
    // The eyes of a large face are measured on a larger decode of the file.
    const std::optional<FaceMeasure> faces = measureFoundFaces(found, image, loader);
    if (stopped())
        return std::nullopt;
    const TileScore tiles = measureBitmap(grey);
    SharpResult result;
    result.best = tiles.score;
    if (faces) {
        result.face = faces->face;
        result.eyesClosed = faces->eyesClosed;
        result.eyeOpen = faces->eyeOpen;
        result.focusX = faces->focus.x();
        result.focusY = faces->focus.y();
    } else {
        result.focusX = tiles.focusX;
        result.focusY = tiles.focusY;
    }
    return result;
}

QImage analysisImage(const QString &path, bool raw)
{
    if (raw) {
        QImage embedded = ImagePipeline::embeddedJPEG(path, analysisLongSide, analysisRawMinimum,
            ImagePipeline::ThumbnailMode::Off, ImagePipeline::ByteSearch::Allowed)
                              .image;
        if (!embedded.isNull())
            return embedded;
    }
    return ImagePipeline::sourceThumbnail(path, analysisLongSide, ImagePipeline::FromImage::Always,
        ImagePipeline::JpegScale::eighths);
}

QImage loadImage(int maxPixelSize, const QString &path, bool raw)
{
    return ImagePipeline::loadImage(path, raw, maxPixelSize).image;
}

Loader fileLoader(const QString &path, bool raw)
{
    return [path, raw](int maxPixelSize) { return loadImage(maxPixelSize, path, raw); };
}

QString faceDetail(const QString &path, bool raw)
{
    const QImage image = analysisImage(path, raw);
    if (image.isNull())
        return QStringLiteral("no se pudo leer");
    QList<FoundFace> big;
    for (const FoundFace &face : findFaces(image, 3, 0.0015, 0.3, 0.5f)) {
        if (face.rect.width() >= measuredFaceWidth && face.rect.height() >= measuredFaceHeight)
            big.append(face);
    }
    if (big.isEmpty())
        return QStringLiteral("sin caras que medir");
    QStringList lines;
    measureEyes(
        big, image, fileLoader(path, raw), [&lines](const QString &line) { lines.append(line); });
    if (lines.isEmpty())
        return QStringLiteral("caras sin ojos medibles");
    return lines.join(QStringLiteral("\n   "));
}

QImage downscale(const QImage &image, int maxSide)
{
    if (image.isNull() || maxSide <= 0)
        return image;
    const double scale = double(maxSide) / double(std::max(image.width(), image.height()));
    if (scale >= 1)
        return image;
    return image.scaled(std::max(1, int(image.width() * scale)),
        std::max(1, int(image.height() * scale)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::counting_semaphore<2> &eyeGate()
{
    static std::counting_semaphore<2> gate(2);
    return gate;
}

std::counting_semaphore<2> &faceGate()
{
    static std::counting_semaphore<2> gate(2);
    return gate;
}

} // namespace Sharpness
