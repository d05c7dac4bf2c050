#pragma once

#include <QList>

#include <optional>

class QImage;
class QSize;

// The red, green, blue and luminance histograms of an image (256 bins each, smoothed and scaled
// to one common peak for display) and the share of clipped shadows and highlights, computed on a
// reduced sRGB copy so that it can run for every image the user looks at.
struct HistogramData
{
    QList<float> r;
    QList<float> g;
    QList<float> b;
    QList<float> lum;
    float clipLow = 0; // percent of pixels with red, green and blue all at most 1
    float clipHigh = 0; // percent of pixels with any channel at 254 or more

    bool operator==(const HistogramData &) const = default;

    static constexpr int kBins = 256;
    static constexpr int kWorkingLongSide = 1200;

    // The size of the reduced copy that is counted: at most 1200 on the long side, never enlarged.
    static QSize workingSize(QSize imageSize);
    // None when the working copy cannot be made (a null image).
    static std::optional<HistogramData> compute(const QImage &image);
    // The 1-4-6-4-1 weighted mean over the neighbours that exist.
    static QList<float> smooth(const QList<float> &values);
    // Each value divided by the peak and capped at 1.
    static QList<float> normalized(const QList<float> &values, float peak);
};
