#include "platform/imageio/AreaScaler.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The weights of one output pixel add up to this (14 bits); a sum of weighed 8-bit values is
// shifted down by 4 before it is weighed again along the other side, and by 24 at the end.
constexpr uint32_t kWhole = 1u << 14;
// The sums of a reduced pixel: blue, green, red and the unused fourth byte, in memory order.
constexpr size_t kLanes = 4;

} // namespace

AreaScaler::AreaScaler(QSize source, QSize target)
    : m_source(source)
    , m_target(target)
{
    if (!handles(source, target))
        return;
    m_columns = weightsFor(source.width(), target.width());
    m_rows = weightsFor(source.height(), target.height());
    for (const Weights &row : m_rows)
        m_window = std::max(m_window, row.count);
    m_reduced.assign(size_t(m_window) * size_t(target.width()) * kLanes, 0);
    m_sums.assign(size_t(target.width()) * kLanes, 0);
    m_image = QImage(target, QImage::Format_RGB32);
}

bool AreaScaler::handles(QSize source, QSize target)
{
    if (target.isEmpty() || target.width() >= source.width() || target.height() >= source.height())
        return false;
    // Every pixel read lies inside the source (the weights' rounding never reaches past it).
    const auto inside = [](const std::vector<Weights> &weights, int side) {
        return weights.back().first + weights.back().count <= side;
    };
    return inside(weightsFor(source.width(), target.width()), source.width())
        && inside(weightsFor(source.height(), target.height()), source.height());
}

// Output pixel i starts at source pixel i * s / d (in 16.16 fixed point, truncated) and covers
// s / d source pixels: the first weighed by the part of it inside, the next ones by a whole
// share each, the last by what is left of kWhole.
std::vector<AreaScaler::Weights> AreaScaler::weightsFor(int source, int target)
{
    std::vector<Weights> weights(static_cast<size_t>(target));
    const qint64 increment = (qint64(source) << 16) / target;
    const auto share = uint32_t(((qint64(target) << 14) + source - 1) / source);
    qint64 position = 0;
    for (Weights &w : weights) {
        w.first = int(position >> 16);
        w.firstWeight = uint32_t(((0x10000 - (position & 0xffff)) * share) >> 16);
        w.step = share;
        int count = 1;
        uint32_t left = kWhole - w.firstWeight;
        for (; left > share; left -= share)
            ++count;
        w.lastWeight = left;
        w.count = count + 1;
        position += increment;
    }
    return weights;
}

void AreaScaler::addRow(const QRgb *row)
{
    if (m_image.isNull() || m_received >= m_source.height())
        return;
    uint32_t *out
        = m_reduced.data() + size_t(m_received % m_window) * size_t(m_target.width()) * kLanes;
    for (const Weights &w : m_columns) {
        const QRgb *pixel = row + w.first;
        const int last = w.count - 1;
#if defined(__SSE2__)
        // The four bytes of a pixel as 32-bit lanes times the weight (16 x 16-bit products).
        const __m128i zero = _mm_setzero_si128();
        const auto weighed = [zero](QRgb value, uint32_t weight) {
            const __m128i bytes = _mm_cvtsi32_si128(int(value));
            const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
            return _mm_madd_epi16(lanes, _mm_set1_epi32(int(weight)));
        };
        __m128i sum = weighed(pixel[0], w.firstWeight);
        for (int i = 1; i < last; ++i)
            sum = _mm_add_epi32(sum, weighed(pixel[i], w.step));
        sum = _mm_add_epi32(sum, weighed(pixel[last], w.lastWeight));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), sum);
#else
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const auto byte = [lane](QRgb value) { return (value >> (8 * lane)) & 0xff; };
            uint32_t sum = byte(pixel[0]) * w.firstWeight;
            for (int i = 1; i < last; ++i)
                sum += byte(pixel[i]) * w.step;
            out[lane] = sum + byte(pixel[last]) * w.lastWeight;
        }
#endif
        out += kLanes;
    }
    ++m_received;
    while (m_emitted < m_target.height()) {
        const Weights &next = m_rows[size_t(m_emitted)];
        if (next.first + next.count > m_received)
            break;
        emitRow(m_emitted++);
    }
}

void AreaScaler::emitRow(int y)
{
    const Weights &w = m_rows[size_t(y)];
    const size_t width = size_t(m_target.width()) * kLanes;
    const auto reducedRow
        = [&](int i) { return m_reduced.data() + size_t((w.first + i) % m_window) * width; };
    // The first source row sets the sums, the rows between add to them, the last one ends them.
    uint32_t *sums = m_sums.data();
    const uint32_t *first = reducedRow(0);
    for (size_t k = 0; k < width; ++k)
        sums[k] = (first[k] >> 4) * w.firstWeight;
    for (int i = 1; i + 1 < w.count; ++i) {
        const uint32_t *between = reducedRow(i);
        for (size_t k = 0; k < width; ++k)
            sums[k] += (between[k] >> 4) * w.step;
    }
    const uint32_t *last = reducedRow(w.count - 1);
    auto *out = reinterpret_cast<QRgb *>(m_image.scanLine(y));
    for (int x = 0; x < m_target.width(); ++x, sums += kLanes, last += kLanes) {
        const uint32_t blue = (sums[0] + (last[0] >> 4) * w.lastWeight) >> 24;
        const uint32_t green = (sums[1] + (last[1] >> 4) * w.lastWeight) >> 24;
        const uint32_t red = (sums[2] + (last[2] >> 4) * w.lastWeight) >> 24;
        out[x] = 0xff000000u | red << 16 | green << 8 | blue;
    }
}

QImage AreaScaler::result() const
{
    if (m_received < m_source.height() || m_emitted < m_target.height())
        return {};
    return m_image;
}
