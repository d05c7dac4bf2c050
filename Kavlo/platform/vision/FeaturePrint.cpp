/*
 * Makes image prints, stores prints as bytes and measures how far apart two of them are.
 * imageFeaturePrint() writes the hash bits first and the colour shares after them, and distance()
 * relies on that order to compare each part in its own way; face vectors are compared by their
 * angle. Both raw results pass through throughKnots() to reach the common scale. archive() and
 * unarchive() must agree on the header byte for byte.
 */
#include "platform/vision/FeaturePrint.h"

#include <QtEndian>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/img_hash.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

namespace {

constexpr char kMagic[4] = { 'K', 'F', 'P', '1' };
constexpr int kHeaderSize = 12;
// The side the picture is scaled to for the hash, and for the colour histogram.
constexpr int kHashSide = 256;
constexpr int kHistogramSide = 64;

int elementCount(FeaturePrint::Kind kind)
{
    switch (kind) {
    case FeaturePrint::Kind::image:
        return FeaturePrint::imageElements;
    case FeaturePrint::Kind::face:
        return FeaturePrint::faceElements;
    }
    // Reached when unarchive() casts an unknown byte to a kind; callers take -1 as a refusal.
    return -1;
}

// A monotone map through (raw, scaled) knots, straight between them and beyond the last.
float throughKnots(float raw, const std::array<std::pair<float, float>, 4> &knots)
{
    // Negated so that NaN ends here too, with the first knot's value.
    if (!(raw > knots[0].first))
        return knots[0].second;
    for (size_t i = 1; i < knots.size(); ++i) {
        // The last segment also takes values beyond its end and goes on with the same slope. With
        // the knots of faceScale(), 0.95 falls in the second segment: 0.45 + 0.25 * 0.3 / 0.5 =
        // 0.6.
        if (raw <= knots[i].first || i + 1 == knots.size()) {
            const auto [x0, y0] = knots[i - 1];
            const auto [x1, y1] = knots[i];
            return y0 + (raw - x0) * (y1 - y0) / (x1 - x0);
        }
    }
    return knots.back().second;
}

} // namespace

QByteArray FeaturePrint::archive() const
{
    // Not zeroed, so each byte has to be written below. An image print takes 12 + 320 * 4 = 1292
    // bytes, a face print 2060.
    QByteArray bytes(kHeaderSize + qsizetype(elements.size()) * 4, Qt::Uninitialized);
    char *out = bytes.data();
    std::memcpy(out, kMagic, 4);
    out[4] = char(kind);
    out[5] = char(elementType);
    out[6] = 0;
    out[7] = 0;
    qToLittleEndian<quint32>(quint32(elements.size()), out + 8);
    for (size_t i = 0; i < elements.size(); ++i)
        qToLittleEndian<float>(elements[i], out + kHeaderSize + i * 4);
    return bytes;
}

std::optional<FeaturePrint> FeaturePrint::unarchive(QByteArrayView bytes)
{
    // The length is tested first, as the other tests read inside the header.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0
        || bytes[5] != char(elementType) || bytes[6] != 0 || bytes[7] != 0)
        return std::nullopt;
    const auto kind = Kind(quint8(bytes[4]));
    const int expected = elementCount(kind);
    const quint32 count = qFromLittleEndian<quint32>(bytes.data() + 8);
    // A negative `expected` must be ruled out before the unsigned comparison. The count is checked
    // before it sizes the vector, so a damaged one cannot cause a huge allocation; surplus bytes
    // at the end are refused too.
    if (expected < 0 || count != quint32(expected)
        || bytes.size() != kHeaderSize + qsizetype(count) * 4)
        return std::nullopt;
    FeaturePrint print;
    print.kind = kind;
    print.elements.resize(count);
    for (quint32 i = 0; i < count; ++i) {
        const float value = qFromLittleEndian<float>(bytes.data() + kHeaderSize + i * 4);
        if (!std::isfinite(value))
            return std::nullopt;
        print.elements[i] = value;
    }
    return print;
}

std::optional<float> FeaturePrint::distance(const FeaturePrint &other) const
{
    // The length is also held against the kind, because the image loops below run to fixed counts.
    if (kind != other.kind || elements.size() != other.elements.size()
        || int(elements.size()) != elementCount(kind))
        return std::nullopt;
    if (kind == Kind::face) {
        double dot = 0, a = 0, b = 0;
        for (size_t i = 0; i < elements.size(); ++i) {
            dot += double(elements[i]) * other.elements[i];
            a += double(elements[i]) * elements[i];
            b += double(other.elements[i]) * other.elements[i];
        }
        // A vector of zeros has no direction, so there is no angle to measure.
        if (!(a > 0) || !(b > 0))
            return std::nullopt;
        // Rounding can carry the quotient just past 1, which would make the distance negative. A
        // cosine of 0.3 gives 0.7, which faceScale() maps to 0.45.
        const double cosine = std::clamp(dot / std::sqrt(a * b), -1.0, 1.0);
        return faceScale(float(1 - cosine));
    }
    int differing = 0;
    for (int i = 0; i < imageHashElements; ++i)
        differing += (elements[i] > 0.5f) != (other.elements[i] > 0.5f);
    // The overlap is 1 for equal histograms and 0 when they share no bin. Negative values, which
    // an unarchived print may hold, count as 0 to keep the root defined.
    double overlap = 0;
    for (int i = imageHashElements; i < imageElements; ++i)
        overlap += std::sqrt(double(std::max(0.f, elements[i])) * std::max(0.f, other.elements[i]));
    const double hellinger = std::sqrt(std::max(0.0, 1 - std::min(1.0, overlap)));
    // With 32 of 256 bits differing (0.125) and a Hellinger distance of 0.175 the mean is 0.15,
    // which maps to 0.45.
    return imageScale(float((double(differing) / imageHashElements + hellinger) / 2));
}

float FeaturePrint::faceScale(float cosineDistance)
{
    static constexpr std::array<std::pair<float, float>, 4> knots { { { 0.f, 0.f }, { 0.7f, 0.45f },
        { 1.2f, 0.75f }, { 2.f, 1.f } } };
    return throughKnots(cosineDistance, knots);
}

float FeaturePrint::imageScale(float raw)
{
    // Steepest between 0.15 and 0.22, where small raw differences count most: 0.185 gives 0.575.
    static constexpr std::array<std::pair<float, float>, 4> knots { { { 0.f, 0.f },
        { 0.15f, 0.45f }, { 0.22f, 0.7f }, { 1.f, 1.f } } };
    return throughKnots(raw, knots);
}

std::optional<FeaturePrint> imageFeaturePrint(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    try {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        // Points into `rgb`, which has to stay alive and unchanged while `source` is used.
        const cv::Mat source(rgb.height(), rgb.width(), CV_8UC3,
            const_cast<uchar *>(rgb.constBits()), size_t(rgb.bytesPerLine()));
        FeaturePrint print;
        print.kind = FeaturePrint::Kind::image;
        print.elements.reserve(FeaturePrint::imageElements);

        cv::Mat square;
        // The proportions are given up, so pictures of any shape yield the same number of bits.
        cv::resize(source, square, cv::Size(kHashSide, kHashSide), 0, 0, cv::INTER_AREA);
        cv::Mat hash;
        cv::img_hash::BlockMeanHash::create(cv::img_hash::BLOCK_MEAN_HASH_MODE_0)
            ->compute(square, hash);
        if (hash.total() * 8 != size_t(FeaturePrint::imageHashElements))
            return std::nullopt;
        // Bits are taken lowest first: element 10 is bit 2 of byte 1. Another order would make
        // stored prints incomparable with new ones.
        for (int i = 0; i < FeaturePrint::imageHashElements; ++i)
            print.elements.push_back(float((hash.at<uchar>(i / 8) >> (i % 8)) & 1));

        cv::Mat small;
        cv::resize(source, small, cv::Size(kHistogramSide, kHistogramSide), 0, 0, cv::INTER_AREA);
        std::array<int, FeaturePrint::imageHistogramElements> bins {};
        // The top two bits of each channel choose the bin: (200, 100, 30) gives 3, 1 and 0, so bin
        // 3 * 16 + 1 * 4 + 0 = 52.
        for (int y = 0; y < small.rows; ++y) {
            const auto *row = small.ptr<cv::Vec3b>(y);
            for (int x = 0; x < small.cols; ++x)
                ++bins[(row[x][0] >> 6) * 16 + (row[x][1] >> 6) * 4 + (row[x][2] >> 6)];
        }
        // Dividing by the 4096 pixels makes the shares sum to 1, which the overlap in distance()
        // counts on.
        const float pixels = float(small.rows * small.cols);
        for (const int count : bins)
            print.elements.push_back(float(count) / pixels);
        return print;
    } catch (const cv::Exception &) {
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
