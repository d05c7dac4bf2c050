/*
 * Counts the pixels of a reduced picture in one pass, filling the four histograms and the clipping
 * totals together. The counts are smoothed before the common peak is looked for, because the bins
 * left out of that search match how far smoothing spreads a spike. Clipping shares come from the
 * raw totals, so smoothing does not affect them.
 */
#include "imaging/HistogramData.h"

#include <QColorSpace>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>

QSize HistogramData::workingSize(QSize imageSize)
{
    const int w = imageSize.width();
    const int h = imageSize.height();
    // A 4800 x 3200 picture gets 0.25 and becomes 1200 x 800; a 4800 x 2 strip would truncate to a
    // height of 0, hence the floor of 1.
    const double scale = std::min(double(kWorkingLongSide) / std::max(w, h), 1.0);
    return QSize(std::max(1, int(w * scale)), std::max(1, int(h * scale)));
}

std::optional<HistogramData> HistogramData::compute(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    const QSize workingArea = workingSize(image.size());
    const int workingWidth = workingArea.width();
    const int workingHeight = workingArea.height();

    QImage scaled = (workingWidth == w && workingHeight == h)
        ? image
        : image.scaled(
            workingWidth, workingHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Converting detaches `scaled`, so the caller's image keeps its pixels even when nothing was
    // reduced.
    if (scaled.colorSpace().isValid() && scaled.colorSpace() != QColorSpace(QColorSpace::SRgb))
        scaled.convertToColorSpace(QColorSpace(QColorSpace::SRgb));

    // Four bytes a pixel, red, green, blue and an ignored fourth; transparent parts fall on black.
    QImage working(workingWidth, workingHeight, QImage::Format_RGBX8888);
    if (working.isNull())
        return std::nullopt;
    working.fill(Qt::black);
    {
        // The painter must end before the pixels are read, hence its own block.
        QPainter painter(&working);
        painter.drawImage(0, 0, scaled);
    }

    std::array<qint64, kBins> red {};
    std::array<qint64, kBins> green {};
    std::array<qint64, kBins> blue {};
    std::array<qint64, kBins> luminance {};
    qint64 low = 0;
    qint64 high = 0;
    for (int y = 0; y < workingHeight; ++y) {
        const uchar *pixel = working.constScanLine(y);
        for (int x = 0; x < workingWidth; ++x, pixel += 4) {
            const int rv = pixel[0];
            const int gv = pixel[1];
            const int bv = pixel[2];
            ++red[rv];
            ++green[gv];
            ++blue[bv];
            // The weights add up to 256, so the shift keeps white at 255 and the index inside the
            // bins; pure red lands in 53.
            ++luminance[(54 * rv + 183 * gv + 19 * bv) >> 8];
            if (rv <= 1 && gv <= 1 && bv <= 1)
                ++low;
            if (rv >= 254 || gv >= 254 || bv >= 254)
                ++high;
        }
    }

    auto toList = [](const std::array<qint64, kBins> &counts) {
        QList<float> list(kBins);
        for (int i = 0; i < kBins; ++i)
            list[i] = float(counts[size_t(i)]);
        return list;
    };
    HistogramData data;
    data.r = smooth(toList(red));
    data.g = smooth(toList(green));
    data.b = smooth(toList(blue));
    data.lum = smooth(toList(luminance));

    // Starting at 1 rules out a division by zero. Smoothing reaches two bins, so a spike of pure
    // black fills 0 to 2 and one of pure white 253 to 255; skipping those keeps clipped areas from
    // flattening the curves.
    float peak = 1;
    for (const QList<float> *list : { &data.r, &data.g, &data.b, &data.lum }) {
        for (int i = 3; i <= 252; ++i)
            peak = std::max(peak, list->at(i));
    }
    data.r = normalized(data.r, peak);
    data.g = normalized(data.g, peak);
    data.b = normalized(data.b, peak);
    data.lum = normalized(data.lum, peak);

    const float pixels = float(qint64(workingWidth) * workingHeight);
    data.clipLow = float(low) / pixels * 100.0f;
    data.clipHigh = float(high) / pixels * 100.0f;
    return data;
}

QList<float> HistogramData::smooth(const QList<float> &values)
{
    static constexpr float kWeights[5] = { 1, 4, 6, 4, 1 };
    const qsizetype count = values.size();
    QList<float> result(count);
    for (qsizetype i = 0; i < count; ++i) {
        float sum = 0;
        float weights = 0;
        for (int k = -2; k <= 2; ++k) {
            const qsizetype j = i + k;
            if (j < 0 || j >= count)
                continue;
            sum += kWeights[k + 2] * values.at(j);
            weights += kWeights[k + 2];
        }
        // The divisor shrinks where neighbours are missing: 16 in the middle, 11 for the first
        // bin.
        result[i] = sum / weights;
    }
    return result;
}

QList<float> HistogramData::normalized(const QList<float> &values, float peak)
{
    QList<float> result(values.size());
    // Bins outside the peak search can exceed the peak: with a peak of 200, 50 gives 0.25 and 600
    // is capped.
    for (qsizetype i = 0; i < values.size(); ++i)
        result[i] = std::min(values.at(i) / peak, 1.0f);
    return result;
}
