#include "views/common/SoftShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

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

    // A Gaussian blur, across then down, of the coverage.
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(static_cast<size_t>(2 * reach + 1));
    float total = 0;
    for (int i = -reach; i <= reach; ++i) {
        kernel[size_t(i + reach)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        total += kernel[size_t(i + reach)];
    }
    for (float &weight : kernel)
        weight /= total;
    const int w = shadow.width();
    const int h = shadow.height();
    std::vector<float> coverage(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(shadow.constScanLine(y));
        for (int x = 0; x < w; ++x)
            coverage[size_t(y) * size_t(w) + size_t(x)] = float(qAlpha(line[x])) / 255.f;
    }
    const auto blur = [&](int count, int length, auto index) {
        std::vector<float> row(static_cast<size_t>(length));
        for (int c = 0; c < count; ++c) {
            for (int i = 0; i < length; ++i) {
                float sum = 0;
                for (int k = -reach; k <= reach; ++k) {
                    const int j = i + k;
                    if (j >= 0 && j < length)
                        sum += kernel[size_t(k + reach)] * coverage[index(c, j)];
                }
                row[size_t(i)] = sum;
            }
            for (int i = 0; i < length; ++i)
                coverage[index(c, i)] = row[size_t(i)];
        }
    };
    blur(h, w, [w](int y, int x) { return size_t(y) * size_t(w) + size_t(x); });
    blur(w, h, [w](int x, int y) { return size_t(y) * size_t(w) + size_t(x); });
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float level = coverage[size_t(y) * size_t(w) + size_t(x)] * float(opacity);
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(level * 255)), 0, 255));
        }
    }
    return shadow;
}
