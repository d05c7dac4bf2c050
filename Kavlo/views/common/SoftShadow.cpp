#include "views/common/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Blurs `channels` interleaved planes of `width` x `height` values in place by a Gaussian of
// deviation `sigma`, across then down; values beyond the edges count as zero.
void blurPlanes(std::vector<float> &values, int width, int height, int channels, double sigma)
{
    if (!(sigma > 0) || width <= 0 || height <= 0)
        return;
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        total += kernel[size_t(i + reach)];
    }
    for (float &weight : kernel)
        weight /= total;
    // One pass over `count` lines of `length` values, `step` values apart along a line.
    const auto blur = [&](int count, int length, size_t lineStep, size_t step) {
        std::vector<float> line(static_cast<size_t>(length) * size_t(channels));
        for (int l = 0; l < count; ++l) {
            float *first = values.data() + size_t(l) * lineStep;
            for (int i = 0; i < length; ++i) {
                const int from = std::max(-reach, -i);
                const int to = std::min(reach, length - 1 - i);
                for (int c = 0; c < channels; ++c) {
                    float sum = 0;
                    for (int k = from; k <= to; ++k)
                        sum += kernel[size_t(k + reach)] * first[size_t(i + k) * step + size_t(c)];
                    line[size_t(i) * size_t(channels) + size_t(c)] = sum;
                }
            }
            for (int i = 0; i < length; ++i) {
                for (int c = 0; c < channels; ++c)
                    first[size_t(i) * step + size_t(c)]
                        = line[size_t(i) * size_t(channels) + size_t(c)];
            }
        }
    };
    const size_t pixel = size_t(channels);
    const size_t row = size_t(width) * pixel;
    blur(height, width, row, pixel);
    blur(width, height, pixel, row);
}

} // namespace

QImage softShadow(const QImage &image, double sigma, double opacity, double margin, QPointF offset)
{
    const qreal ratio = image.devicePixelRatio();
    const QSizeF points = image.deviceIndependentSize() + QSizeF(2 * margin, 2 * margin);
    QImage shadow((points * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(ratio);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.drawImage(QPointF(margin, margin) + offset, image);
    }

    // A Gaussian blur of the coverage.
    const int w = shadow.width();
    const int h = shadow.height();
    std::vector<float> coverage(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shadow.constScanLine(y));
        for (int x = 0; x < w; ++x)
            coverage[size_t(y) * size_t(w) + size_t(x)] = float(qAlpha(line[x])) / 255.f;
    }
    blurPlanes(coverage, w, h, 1, sigma);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float level = coverage[size_t(y) * size_t(w) + size_t(x)] * float(opacity);
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(level * 255)), 0, 255));
        }
    }
    return shadow;
}

QImage gaussianBlurred(const QImage &image, double sigma)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = result.width();
    const int h = result.height();
    std::vector<float> values(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(result.constScanLine(y));
        float *out = values.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            out[4 * x] = float(qAlpha(line[x]));
            out[4 * x + 1] = float(qRed(line[x]));
            out[4 * x + 2] = float(qGreen(line[x]));
            out[4 * x + 3] = float(qBlue(line[x]));
        }
    }
    blurPlanes(values, w, h, 4, sigma);
    const auto level = [](float value) { return std::clamp(int(std::lround(value)), 0, 255); };
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const float *in = values.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const int alpha = level(in[4 * x]);
            // Premultiplied: no colour above its alpha.
            line[x] = qRgba(std::min(level(in[4 * x + 1]), alpha),
                std::min(level(in[4 * x + 2]), alpha), std::min(level(in[4 * x + 3]), alpha),
                alpha);
        }
    }
    return result;
}
