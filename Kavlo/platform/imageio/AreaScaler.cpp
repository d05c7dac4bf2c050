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

#if defined(__SSE2__)
// Two neighbouring pixels weighed and added, lane by lane: their bytes as 16-bit pairs of the
// same lane, multiplied by the two weights (the first in the low half of `weights`) and the
// products of each pair summed.
inline __m128i weighedPair(const QRgb *pixels, uint32_t weights)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pixels));
    const __m128i words = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
    const __m128i pairs = _mm_unpacklo_epi16(words, _mm_srli_si128(words, 8));
    return _mm_madd_epi16(pairs, _mm_set1_epi32(int(weights)));
}

// The low 32 bits of each lane's product with `weight` (SSE2 multiplies two lanes at a time).
inline __m128i times(__m128i lanes, __m128i weight)
{
    const __m128i even = _mm_mul_epu32(lanes, weight);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lanes, 32), weight);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
        _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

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
#if defined(__SSE2__)
    // The weights of each column's pixels two at a time, as many pairs for every column (the
    // weights past a column's last pixel 0), for the columns whose pairs all lie in the source.
    for (const Weights &column : m_columns)
        m_pairs = std::max(m_pairs, (column.count + 1) / 2);
    while (m_pairedColumns < target.width()
        && m_columns[size_t(m_pairedColumns)].first + 2 * m_pairs <= source.width())
        ++m_pairedColumns;
    m_pairWeights.reserve(size_t(m_pairedColumns) * size_t(m_pairs));
    for (int x = 0; x < m_pairedColumns; ++x) {
        const Weights &column = m_columns[size_t(x)];
        const auto weight = [&column](int i) {
            if (i == 0)
                return column.firstWeight;
            if (i < column.count - 1)
                return column.step;
            return i == column.count - 1 ? column.lastWeight : 0u;
        };
        for (int pair = 0; pair < m_pairs; ++pair)
            m_pairWeights.push_back(weight(2 * pair) | weight(2 * pair + 1) << 16);
    }
#endif
    m_under.resize(size_t(m_window));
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
    // Each sum is kept shifted down by 4, as the other side weighs it.
    int x = 0;
#if defined(__SSE2__)
    const uint32_t *weights = m_pairWeights.data();
    for (; x < m_pairedColumns; ++x, weights += m_pairs, out += kLanes) {
        const QRgb *pixel = row + m_columns[size_t(x)].first;
        __m128i sum = weighedPair(pixel, weights[0]);
        for (int pair = 1; pair < m_pairs; ++pair)
            sum = _mm_add_epi32(sum, weighedPair(pixel + 2 * pair, weights[pair]));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_srli_epi32(sum, 4));
    }
#endif
    for (; x < m_target.width(); ++x, out += kLanes) {
        const Weights &w = m_columns[size_t(x)];
        const QRgb *pixel = row + w.first;
        const int last = w.count - 1;
        for (size_t lane = 0; lane < kLanes; ++lane) {
            const auto byte = [lane](QRgb value) { return (value >> (8 * lane)) & 0xff; };
            uint32_t sum = byte(pixel[0]) * w.firstWeight;
            for (int i = 1; i < last; ++i)
                sum += byte(pixel[i]) * w.step;
            out[lane] = (sum + byte(pixel[last]) * w.lastWeight) >> 4;
        }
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
    // The reduced rows under the output row: the first weighed by firstWeight, those between by
    // step, the last by lastWeight.
    for (int i = 0; i < w.count; ++i)
        m_under[size_t(i)] = m_reduced.data() + size_t((w.first + i) % m_window) * width;
    const uint32_t *const *under = m_under.data();
    const int last = w.count - 1;
    auto *out = reinterpret_cast<QRgb *>(m_image.scanLine(y));
    int x = 0;
#if defined(__SSE2__)
    const __m128i firstWeight = _mm_set1_epi32(int(w.firstWeight));
    const __m128i step = _mm_set1_epi32(int(w.step));
    const __m128i lastWeight = _mm_set1_epi32(int(w.lastWeight));
    // The four bytes of the pixel whose sums start at `k`, in 32-bit lanes.
    const auto pixelAt = [&](size_t k) {
        const auto lanes = [&](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(under[i] + k));
        };
        __m128i sum = times(lanes(0), firstWeight);
        for (int i = 1; i < last; ++i)
            sum = _mm_add_epi32(sum, times(lanes(i), step));
        sum = _mm_add_epi32(sum, times(lanes(last), lastWeight));
        return _mm_srli_epi32(sum, 24);
    };
    // Four pixels at a time, their lanes packed down to bytes, the fourth byte opaque.
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= m_target.width(); x += 4) {
        const size_t k = size_t(x) * kLanes;
        const __m128i low = _mm_packs_epi32(pixelAt(k), pixelAt(k + kLanes));
        const __m128i high = _mm_packs_epi32(pixelAt(k + 2 * kLanes), pixelAt(k + 3 * kLanes));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
            _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#endif
    for (; x < m_target.width(); ++x) {
        const size_t k = size_t(x) * kLanes;
        uint32_t bytes[3];
        for (size_t lane = 0; lane < 3; ++lane) {
            uint32_t sum = under[0][k + lane] * w.firstWeight;
            for (int i = 1; i < last; ++i)
                sum += under[i][k + lane] * w.step;
            bytes[lane] = (sum + under[last][k + lane] * w.lastWeight) >> 24;
        }
        out[x] = 0xff000000u | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
    }
}

QImage AreaScaler::result() const
{
    if (m_received < m_source.height() || m_emitted < m_target.height())
        return {};
    return m_image;
}
