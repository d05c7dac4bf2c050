#include "export/ExportFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int weightBits = 12; // the weights of one kernel add up to 4096
constexpr int rowsBetweenStops = 16; // rows filtered between two asks of the stop

bool stopsAt(int row, const ExportFilters::Stop &stop)
{
    return row % rowsBetweenStops == 0 && stop && stop();
}

std::vector<int> kernelFor(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<double> weights(size_t(2 * radius + 1));
    double sum = 0;
    for (int offset = -radius; offset <= radius; ++offset) {
        weights[size_t(offset + radius)] = std::exp(-0.5 * offset * offset / (sigma * sigma));
        sum += weights[size_t(offset + radius)];
    }
    std::vector<int> kernel(weights.size());
    int total = 0;
    for (size_t index = 0; index < weights.size(); ++index) {
        kernel[index] = int(std::lround(weights[index] / sum * (1 << weightBits)));
        total += kernel[index];
    }
    kernel[size_t(radius)] += (1 << weightBits) - total; // exact sum despite rounding
    return kernel;
}

// Channels that a filter changes and the bytes per pixel of a format; 0 when unsupported.
int bytesPerPixel(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Alpha8:
    case QImage::Format_Grayscale8:
        return 1;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
        return 4;
    default:
        return 0;
    }
}

} // namespace

namespace ExportFilters {

QImage gaussianBlur(const QImage &image, double sigma, const Stop &stop)
{
    const int pixelBytes = bytesPerPixel(image.format());
    if (pixelBytes == 0 || !(sigma > 0) || image.isNull())
        return image;
    const int channels = pixelBytes == 1 ? 1 : 3;
    const std::vector<int> kernel = kernelFor(sigma);
    const int radius = int(kernel.size() / 2);
    const int width = image.width();
    const int height = image.height();

    // Rows first into 16-bit values (8 fraction bits), then columns back to 8 bits; edges
    // repeat the border pixel. Each pass adds one weighted, shifted copy of its input per tap
    // over a whole row, which the compiler turns into vector code. Without the memory for it
    // the image stays as it is.
    const size_t rowValues = size_t(width) * size_t(channels);
    std::unique_ptr<quint16[]> rows;
    std::unique_ptr<int[]> padded;
    std::vector<int> sums;
    try {
        rows = std::make_unique_for_overwrite<quint16[]>(rowValues * size_t(height));
        padded
            = std::make_unique_for_overwrite<int[]>(size_t(width + 2 * radius) * size_t(channels));
        sums.resize(rowValues);
    } catch (const std::bad_alloc &) {
        return image;
    }
    for (int y = 0; y < height; ++y) {
        if (stopsAt(y, stop))
            return {};
        // The row's changed channels packed, with the border pixels repeated `radius` times
        // on each side.
        const uchar *line = image.constScanLine(y);
        int *pad = padded.get();
        for (int x = -radius; x < width + radius; ++x) {
            const uchar *pixel = line + std::clamp(x, 0, width - 1) * pixelBytes;
            for (int c = 0; c < channels; ++c)
                *pad++ = pixel[c];
        }
        std::fill(sums.begin(), sums.end(), 0);
        int *const sum = sums.data();
        for (int k = 0; k <= 2 * radius; ++k) {
            const int weight = kernel[size_t(k)];
            const int *in = padded.get() + size_t(k) * size_t(channels);
            for (size_t index = 0; index < rowValues; ++index)
                sum[index] += weight * in[index];
        }
        quint16 *out = rows.get() + size_t(y) * rowValues;
        for (size_t index = 0; index < rowValues; ++index)
            out[index] = quint16((sum[index] + (1 << 3)) >> 4);
    }
    QImage result = image.copy();
    if (result.isNull())
        return image;
    for (int y = 0; y < height; ++y) {
        if (stopsAt(y, stop))
            return {};
        std::fill(sums.begin(), sums.end(), 0);
        int *const sum = sums.data();
        for (int k = -radius; k <= radius; ++k) {
            const int row = std::clamp(y + k, 0, height - 1);
            const quint16 *in = rows.get() + size_t(row) * rowValues;
            const int weight = kernel[size_t(k + radius)];
            for (size_t index = 0; index < rowValues; ++index)
                sum[index] += weight * in[index];
        }
        uchar *line = result.scanLine(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const int value = (sums[size_t(x * channels + c)] + (1 << 19)) >> 20;
                line[x * pixelBytes + c] = uchar(std::min(value, 255));
            }
        }
    }
    return result;
}

QImage unsharpMask(const QImage &image, double sigma, double amount, const Stop &stop)
{
    const int pixelBytes = bytesPerPixel(image.format());
    const QImage blurred = gaussianBlur(image, sigma, stop);
    if (blurred.isNull() && !image.isNull())
        return {};
    if (pixelBytes == 0 || blurred.cacheKey() == image.cacheKey())
        return image;
    const int channels = pixelBytes == 1 ? 1 : 3;
    const int scaled = int(std::lround(amount * 256));
    QImage result = blurred; // its own copy: rewritten in place below
    for (int y = 0; y < image.height(); ++y) {
        if (stopsAt(y, stop))
            return {};
        const uchar *original = image.constScanLine(y);
        uchar *line = result.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                const int index = x * pixelBytes + c;
                const int value
                    = original[index] + ((scaled * (original[index] - line[index]) + 128) >> 8);
                line[index] = uchar(std::clamp(value, 0, 255));
            }
        }
    }
    return result;
}

} // namespace ExportFilters
