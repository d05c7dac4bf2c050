#include "platform/vision/DirectionalSharpness.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DirectionalSharpness {

namespace {

constexpr int kSpacings[3] = { 1, 2, 4 };
constexpr int kBorder = 4;
constexpr int kDirections = 36;
// The longest run of a row summed in 32-bit integers: 510² · 4096 is under 2³¹.
constexpr int kRun = 4096;
// Directions whose coarse detail is below this share of the strongest direction's are not
// judged: a picture of parallel edges has nothing to be sharp along them.
constexpr double kDetailShare = 1.0 / 6.0;
// The ratio of a smooth picture, where the energy grows with the fourth power of the spacing.
constexpr double kSmoothRatio = 1.0 / 16.0;

// The energy along (c, s) of second derivatives whose products sum to `m`: the derivative along
// the direction is c²·xx + 2cs·xy + s²·yy.
double energyAlong(const double *m, double c, double s)
{
    const double a = c * c;
    const double b = 2 * c * s;
    const double d = s * s;
    return a * a * m[0] + d * d * m[1] + b * b * m[2] + 2 * a * d * m[3] + 2 * a * b * m[4]
        + 2 * d * b * m[5];
}

double rescaled(double ratio)
{
    return std::clamp((ratio - kSmoothRatio) / (1.0 - kSmoothRatio), 0.0, 1.0);
}

double directionAngle(int index)
{
    return std::numbers::pi * double(index) / double(kDirections);
}

} // namespace

Moments moments(const std::uint8_t *plane, std::ptrdiff_t row, int width, int height, int x0,
    int y0, int x1, int y1)
{
    Moments result;
    x0 = std::max(x0, kBorder);
    y0 = std::max(y0, kBorder);
    x1 = std::min(x1, width - kBorder);
    y1 = std::min(y1, height - kBorder);
    if (!plane || x1 <= x0 || y1 <= y0)
        return result;
    for (int k = 0; k < 3; ++k) {
        const int d = kSpacings[k];
        const std::ptrdiff_t r = row * d;
        double *m = result.sums[k];
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t *p = plane + std::ptrdiff_t(y) * row;
            // Exact integer sums over runs of a row, doubles across them: a second difference
            // lies within ±510, so a run of kRun products stays within 32 bits, and the loop
            // vectorises. The cross difference is kept four times over and scaled at the end.
            for (int start = x0; start < x1; start += kRun) {
                const int end = std::min(x1, start + kRun);
                std::int32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0;
                for (int x = start; x < end; ++x) {
                    const std::int32_t centre = 2 * std::int32_t(p[x]);
                    const std::int32_t xx = std::int32_t(p[x - d]) + p[x + d] - centre;
                    const std::int32_t yy = std::int32_t(p[x - r]) + p[x + r] - centre;
                    const std::int32_t xy4
                        = std::int32_t(p[x + r + d]) + p[x - r - d] - p[x + r - d] - p[x - r + d];
                    s0 += xx * xx;
                    s1 += yy * yy;
                    s2 += xy4 * xy4;
                    s3 += xx * yy;
                    s4 += xx * xy4;
                    s5 += yy * xy4;
                }
                m[0] += s0;
                m[1] += s1;
                m[2] += s2 / 16.0;
                m[3] += s3;
                m[4] += s4 / 4.0;
                m[5] += s5 / 4.0;
            }
        }
    }
    return result;
}

CrispnessRange crispnessRange(const Moments &moments)
{
    double c[kDirections];
    double s[kDirections];
    double detail[kDirections];
    double strongest = 0;
    for (int i = 0; i < kDirections; ++i) {
        const double angle = directionAngle(i);
        c[i] = std::cos(angle);
        s[i] = std::sin(angle);
        detail[i] = energyAlong(moments.sums[2], c[i], s[i]);
        strongest = std::max(strongest, detail[i]);
    }
    if (!(strongest > 0))
        return {};
    double lowest = -1;
    double highest = -1;
    int weakestIndex = 0;
    for (int i = 0; i < kDirections; ++i) {
        if (detail[i] < kDetailShare * strongest)
            continue;
        const double coarse = energyAlong(moments.sums[1], c[i], s[i]);
        if (!(coarse > 0))
            continue;
        const double ratio = energyAlong(moments.sums[0], c[i], s[i]) / coarse;
        if (lowest < 0 || ratio < lowest) {
            lowest = ratio;
            weakestIndex = i;
        }
        highest = std::max(highest, ratio);
    }
    if (lowest < 0)
        return {};
    return { rescaled(lowest), rescaled(highest), directionAngle(weakestIndex) };
}

CrispnessRange pooledCrispnessRange(const std::vector<Moments> &parts, int count)
{
    if (parts.empty() || count <= 0)
        return {};
    // The energies of every part along every direction, and each part's strongest detail.
    struct Along
    {
        double detail;
        double fine;
        double coarse;
    };
    std::vector<Along> along(parts.size() * kDirections);
    std::vector<double> strongest(parts.size(), 0.0);
    for (size_t p = 0; p < parts.size(); ++p) {
        for (int i = 0; i < kDirections; ++i) {
            const double angle = directionAngle(i);
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            const Moments &m = parts[p];
            Along &a = along[p * kDirections + size_t(i)];
            a = { energyAlong(m.sums[2], c, s), energyAlong(m.sums[0], c, s),
                energyAlong(m.sums[1], c, s) };
            strongest[p] = std::max(strongest[p], a.detail);
        }
    }
    double lowest = -1;
    double highest = -1;
    int weakestIndex = 0;
    std::vector<Along> judged;
    judged.reserve(parts.size());
    for (int i = 0; i < kDirections; ++i) {
        judged.clear();
        for (size_t p = 0; p < parts.size(); ++p) {
            const Along &a = along[p * kDirections + size_t(i)];
            if (strongest[p] > 0 && a.detail >= kDetailShare * strongest[p])
                judged.push_back(a);
        }
        const auto kept = std::min(judged.size(), size_t(count));
        std::partial_sort(judged.begin(), judged.begin() + std::ptrdiff_t(kept), judged.end(),
            [](const Along &a, const Along &b) { return a.detail > b.detail; });
        double fine = 0;
        double coarse = 0;
        for (size_t k = 0; k < kept; ++k) {
            fine += judged[k].fine;
            coarse += judged[k].coarse;
        }
        if (!(coarse > 0))
            continue;
        const double ratio = fine / coarse;
        if (lowest < 0 || ratio < lowest) {
            lowest = ratio;
            weakestIndex = i;
        }
        highest = std::max(highest, ratio);
    }
    if (lowest < 0)
        return {};
    return { rescaled(lowest), rescaled(highest), directionAngle(weakestIndex) };
}

} // namespace DirectionalSharpness
