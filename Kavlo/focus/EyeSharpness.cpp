#include "focus/EyeSharpness.h"

#include "focus/Sharpness.h"
#include "platform/vision/DirectionalSharpness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kGradientScale = 2.5f;
constexpr float kTensorScale = 4.0f;
constexpr float kFineScale = 1.0f;
constexpr float kCoarseScale = 2.8f;
constexpr int kMinimumMaskValues = 200;
constexpr int kMinimumCounted = 100;
// Beyond any real face: a larger scale would only make huge kernels.
constexpr double kLargestScale = 1000;
// The shake check: the crispness of the measured region (DirectionalSharpness) along its
// weakest direction as a share of that along its strongest, on the region shrunk so that the
// face is at most about 300 pixels wide. A still eye measures 0.83 and more in its better eye,
// a shaken one less: it is smooth along the shake and keeps its crisp edges across it. Below
// kShakeBalance the measure is scaled down by the cube of the shortfall.
constexpr double kShakeBalance = 0.8;

int kernelRadius(float sigma)
{
    return int(std::trunc(4.0f * sigma + 0.5f));
}

// Whether tap -i equals tap i (a Gaussian) or its negative (a derivative). Paired taps are added
// as one weight times the sum or difference of their two samples, so that a flat plane gives
// exactly 0 through a derivative, as the measure relies on.
enum class Symmetry { even, odd, none };

Symmetry symmetryOf(const Kernel &kernel)
{
    const size_t radius = kernel.size() / 2;
    bool even = true;
    bool odd = true;
    for (size_t i = 0; i <= radius; ++i) {
        even = even && kernel[radius + i] == kernel[radius - i];
        odd = odd && kernel[radius + i] == -kernel[radius - i];
    }
    return even ? Symmetry::even : odd ? Symmetry::odd : Symmetry::none;
}

// out[x] = sum over taps t of kernel[t] * in(t)[x], where in(t) is the line `t - radius` away.
template<typename Line>
void convolveLines(const Kernel &kernel, Symmetry symmetry, float *out, int length, Line line)
{
    const int radius = int(kernel.size() / 2);
    std::fill_n(out, length, 0.0f);
    if (symmetry == Symmetry::none) {
        for (int tap = -radius; tap <= radius; ++tap) {
            const float weight = kernel[size_t(tap + radius)];
            const float *in = line(tap);
            for (int x = 0; x < length; ++x)
                out[x] += weight * in[x];
        }
        return;
    }
    if (symmetry == Symmetry::even) {
        const float centre = kernel[size_t(radius)];
        const float *in = line(0);
        for (int x = 0; x < length; ++x)
            out[x] = centre * in[x];
    }
    const float sign = symmetry == Symmetry::even ? 1.0f : -1.0f;
    for (int tap = 1; tap <= radius; ++tap) {
        const float weight = kernel[size_t(tap + radius)];
        const float *after = line(tap);
        const float *before = line(-tap);
        for (int x = 0; x < length; ++x)
            out[x] += weight * (after[x] + sign * before[x]);
    }
}

// One row through a kernel, edges extended: the row is padded with copies of its end samples so
// that the inner loops run straight over memory.
void convolveRow(const float *in, float *out, int length, const Kernel &kernel, Symmetry symmetry,
    std::vector<float> &padded)
{
    const int radius = int(kernel.size() / 2);
    padded.resize(size_t(length + 2 * radius));
    std::fill_n(padded.begin(), radius, in[0]);
    std::copy_n(in, length, padded.begin() + radius);
    std::fill_n(padded.begin() + radius + length, radius, in[length - 1]);
    convolveLines(
        kernel, symmetry, out, length, [&](int tap) { return padded.data() + radius + tap; });
}

struct Gradients
{
    GrayPlane gx;
    GrayPlane gy;
};

Gradients gradientsAt(float sigma, const GrayPlane &plane)
{
    const Kernel gaussian = gaussianKernel(sigma);
    const Kernel derivative = gaussianDerivativeKernel(sigma);
    return { convolveSeparable(derivative, gaussian, plane),
        convolveSeparable(gaussian, derivative, plane) };
}

std::vector<float> orientedEnergyOf(const Gradients &g, const std::vector<float> &sxx,
    const std::vector<float> &syy, const std::vector<float> &sxy)
{
    std::vector<float> energy(g.gx.samples.size());
    for (size_t i = 0; i < energy.size(); ++i) {
        const float gx = g.gx.samples[i];
        const float gy = g.gy.samples[i];
        const float a = sxx[i] - syy[i];
        const float s = sxy[i];
        energy[i] = (4.0f * s * gx * gy + a * (gx * gx - gy * gy))
            / (std::sqrt(4.0f * s * s + a * a) + 1e-12f);
    }
    return energy;
}

// The weakest-to-strongest crispness of columns x0 ..< x1 and rows y0 ..< y1 of the plane, taken
// on the plane shrunk by `factor`; 1 when the region has no detail to judge.
double shakeBalance(const GrayPlane &plane, int factor, int x0, int y0, int x1, int y1)
{
    const GrayPlane small = boxDownsample(factor, plane);
    std::vector<std::uint8_t> bytes(small.samples.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(std::clamp(std::lround(small.samples[i]), 0L, 255L));
    const DirectionalSharpness::CrispnessRange range = DirectionalSharpness::crispnessRange(
        DirectionalSharpness::moments(bytes.data(), small.width, small.width, small.height,
            x0 / factor, y0 / factor, x1 / factor, y1 / factor));
    if (!(range.strongest > 0))
        return 1;
    return range.weakest / range.strongest;
}

GrayPlane product(const GrayPlane &a, const GrayPlane &b)
{
    GrayPlane result(a.width, a.height);
    for (size_t i = 0; i < result.samples.size(); ++i)
        result.samples[i] = a.samples[i] * b.samples[i];
    return result;
}

} // namespace

Kernel gaussianKernel(float sigma)
{
    const int radius = kernelRadius(sigma);
    Kernel kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float tap = std::exp(-0.5f * float(i * i) / (sigma * sigma));
        kernel[size_t(i + radius)] = tap;
        sum += tap;
    }
    for (float &tap : kernel)
        tap /= sum;
    return kernel;
}

Kernel gaussianDerivativeKernel(float sigma)
{
    Kernel kernel = gaussianKernel(sigma);
    const int radius = int(kernel.size() / 2);
    for (int i = -radius; i <= radius; ++i)
        kernel[size_t(i + radius)] *= -float(i) / (sigma * sigma);
    return kernel;
}

GrayPlane convolveSeparable(
    const Kernel &horizontal, const Kernel &vertical, const GrayPlane &plane)
{
    const int w = plane.width;
    const int h = plane.height;
    if (w <= 0 || h <= 0)
        return plane;
    GrayPlane across(w, h);
    std::vector<float> padded;
    const Symmetry rowSymmetry = symmetryOf(horizontal);
    for (int y = 0; y < h; ++y)
        convolveRow(plane.samples.data() + size_t(y) * size_t(w),
            across.samples.data() + size_t(y) * size_t(w), w, horizontal, rowSymmetry, padded);

    // Down the columns: whole rows are weighted and added, for straight memory runs; a row past
    // the top or bottom is the edge row.
    GrayPlane result(w, h);
    const Symmetry columnSymmetry = symmetryOf(vertical);
    for (int y = 0; y < h; ++y) {
        convolveLines(vertical, columnSymmetry, result.samples.data() + size_t(y) * size_t(w), w,
            [&](int tap) {
                return across.samples.data() + size_t(std::clamp(y + tap, 0, h - 1)) * size_t(w);
            });
    }
    return result;
}

GrayPlane boxDownsample(int factor, const GrayPlane &plane)
{
    if (factor < 2)
        return plane;
    const int w2 = std::max(1, plane.width / factor);
    const int h2 = std::max(1, plane.height / factor);
    GrayPlane result(w2, h2);
    const float area = float(factor * factor);
    for (int y = 0; y < h2; ++y) {
        for (int x = 0; x < w2; ++x) {
            float sum = 0;
            for (int dy = 0; dy < factor; ++dy) {
                const int row = std::min(y * factor + dy, plane.height - 1);
                for (int dx = 0; dx < factor; ++dx)
                    sum += plane.at(std::min(x * factor + dx, plane.width - 1), row);
            }
            result.samples[size_t(y) * size_t(w2) + size_t(x)] = sum / area;
        }
    }
    return result;
}

std::vector<float> orientedEnergy(float sigma, const GrayPlane &plane,
    const std::vector<float> &sxx, const std::vector<float> &syy, const std::vector<float> &sxy)
{
    return orientedEnergyOf(gradientsAt(sigma, plane), sxx, syy, sxy);
}

std::optional<GrayPlane> grayPlaneOfRegion(const QImage &image, const QRect &rect)
{
    const QRect cut = rect.intersected(image.rect());
    if (cut.width() < 16 || cut.height() < 16)
        return std::nullopt;
    const QImage grey = Sharpness::greyImage(image.copy(cut), cut.size());
    if (grey.isNull())
        return std::nullopt;
    GrayPlane plane(grey.width(), grey.height());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *row = grey.constScanLine(y);
        float *out = plane.samples.data() + size_t(y) * size_t(plane.width);
        for (int x = 0; x < grey.width(); ++x)
            out[x] = float(row[x]);
    }
    return plane;
}

std::optional<double> edgeEnergyRatio(
    const GrayPlane &plane, double scale, int x0, int y0, int x1, int y1)
{
    const int w = plane.width;
    const int h = plane.height;
    x0 = std::clamp(x0, 0, w);
    x1 = std::clamp(x1, 0, w);
    y0 = std::clamp(y0, 0, h);
    y1 = std::clamp(y1, 0, h);
    if (x1 <= x0 || y1 <= y0)
        return std::nullopt;

    const Gradients g = gradientsAt(kGradientScale, plane);
    const Kernel tensor = gaussianKernel(kTensorScale);
    const GrayPlane sxx = convolveSeparable(tensor, tensor, product(g.gx, g.gx));
    const GrayPlane syy = convolveSeparable(tensor, tensor, product(g.gy, g.gy));
    const GrayPlane sxy = convolveSeparable(tensor, tensor, product(g.gx, g.gy));
    const std::vector<float> fine
        = orientedEnergyOf(gradientsAt(kFineScale, plane), sxx.samples, syy.samples, sxy.samples);
    const std::vector<float> coarse
        = orientedEnergyOf(gradientsAt(kCoarseScale, plane), sxx.samples, syy.samples, sxy.samples);

    const int factor = maskFactor(scale);
    const GrayPlane small = boxDownsample(factor, plane);
    const Gradients mask = gradientsAt(float(scale / factor), small);
    auto magnitude = [&](int x, int y) {
        const size_t i = size_t(std::min(y / factor, small.height - 1)) * size_t(small.width)
            + size_t(std::min(x / factor, small.width - 1));
        const float gx = mask.gx.samples[i];
        const float gy = mask.gy.samples[i];
        return std::sqrt(gx * gx + gy * gy);
    };

    std::vector<float> values;
    values.reserve(size_t(x1 - x0) * size_t(y1 - y0));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            values.push_back(magnitude(x, y));
    if (values.size() < size_t(kMinimumMaskValues))
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const float threshold = values[std::min(size_t(double(n) * 0.5), n - 1)];

    int counted = 0;
    double sum1 = 0;
    double sum2 = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (magnitude(x, y) < threshold)
                continue;
            ++counted;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            sum1 += fine[i];
            sum2 += coarse[i];
        }
    }
    if (counted < kMinimumCounted || !(sum2 > 0))
        return std::nullopt;
    // The face is 150 × scale pixels wide: shrunk by half the scale it is about 300.
    const int shrink = std::max(1, int(scale / 2.0));
    const double shortfall
        = std::min(1.0, shakeBalance(plane, shrink, x0, y0, x1, y1) / kShakeBalance);
    return sum1 / sum2 * shortfall * shortfall * shortfall;
}

int maskFactor(double scale)
{
    const int factor = int(std::trunc(scale / 3.0));
    return factor < 2 ? 1 : factor;
}

std::optional<EyeRegion> eyeRegion(QSize imageSize, const QList<QPointF> &points, double faceWidth)
{
    if (points.size() < 4)
        return std::nullopt;
    double minX = points.first().x();
    double maxX = minX;
    double sumX = 0;
    double sumY = 0;
    for (const QPointF &point : points) {
        minX = std::min(minX, point.x());
        maxX = std::max(maxX, point.x());
        sumX += point.x();
        sumY += point.y();
    }
    const double eyeWidth = maxX - minX;
    if (!(eyeWidth >= 10))
        return std::nullopt;
    const double cx = sumX / double(points.size());
    const double cy = sumY / double(points.size());
    const double scale = std::max(faceWidth / 150.0, 2.0);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(scale <= kLargestScale))
        return std::nullopt;

    const int margin = int(std::ceil(4.0 * scale)) + 30;
    const double left = std::max(cx - eyeWidth, double(margin));
    const double right = std::min(cx + eyeWidth, double(imageSize.width() - margin));
    const double top = std::max(cy - 0.7 * eyeWidth, double(margin));
    const double bottom = std::min(cy + 0.7 * eyeWidth, double(imageSize.height() - margin));
    // A region pushed past the far margin has a negative extent: too small, like a narrow one.
    if (!(right - left >= 10) || !(bottom - top >= 10))
        return std::nullopt;
    const int x0 = int(left);
    const int x1 = int(right);
    const int y0 = int(top);
    const int y1 = int(bottom);
    EyeRegion region;
    region.scale = scale;
    region.margin = margin;
    region.maskFactor = maskFactor(scale);
    region.crop = QRect(x0 - margin, y0 - margin, (x1 - x0) + 2 * margin, (y1 - y0) + 2 * margin);
    region.measured = QRect(margin, margin, x1 - x0, y1 - y0);
    return region;
}

std::optional<double> eyeRegionSharpness(
    const QImage &image, const QList<QPointF> &points, double faceWidth)
{
    if (image.isNull())
        return std::nullopt;
    const std::optional<EyeRegion> region = eyeRegion(image.size(), points, faceWidth);
    if (!region)
        return std::nullopt;
    const std::optional<GrayPlane> plane = grayPlaneOfRegion(image, region->crop);
    if (!plane)
        return std::nullopt;
    const QRect &m = region->measured;
    return edgeEnergyRatio(
        *plane, region->scale, m.left(), m.top(), m.left() + m.width(), m.top() + m.height());
}
