/*
 * Builds the overlay in one pass from a reduced sRGB copy of the image to a transparent bitmap of
 * the same size. The copy is flattened onto black and only read from then on, while marks go to
 * the overlay alone, so neither test sees the other's colours. Peaking derives a brightness plane
 * and looks for abrupt changes in it; clipping reads the colour channels directly. The order
 * matters: clipping runs last and overwrites.
 */
#include "focus/FocusOverlay.h"

#include <QColorSpace>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kLongSide = 2400;
constexpr int kMinimumSide = 8;
constexpr int kEdgeLimit = 35;
constexpr int kHighlight = 252;
constexpr int kShadow = 4;

// Premultiplied R, G, B, A as stored.
constexpr std::array<uchar, 4> kSharpEdge = { 55, 216, 110, 235 };
constexpr std::array<uchar, 4> kBlown = { 215, 33, 33, 215 };
constexpr std::array<uchar, 4> kBlocked = { 33, 92, 215, 215 };

// Replaces all four bytes without blending, so the last mark written to a pixel is the one that
// shows.
void mark(uchar *pixel, const std::array<uchar, 4> &colour)
{
    std::memcpy(pixel, colour.data(), colour.size());
}

} // namespace

QImage focusPeakingOverlay(const QImage &image, bool clipping, bool peaking)
{
    if ((!clipping && !peaking) || image.isNull())
        return {};
    const int longSide = std::max(image.width(), image.height());
    // The cap at 1.0 keeps a small image from being enlarged to the limit. An image of 6000 by
    // 4000 gets 0.4 and an overlay of 2400 by 1600.
    const double scale = std::min(1.0, double(kLongSide) / double(longSide));
    // A very narrow image can leave its proportions here: 4000 by 10 scales to 2400 by 6 and the
    // height is raised to 8, hence the scaling below that ignores the aspect ratio.
    const int w = std::max(kMinimumSide, int(image.width() * scale));
    const int h = std::max(kMinimumSide, int(image.height() * scale));

    // The image in sRGB at overlay size, 4 bytes a pixel (R, G, B, skipped).
    QImage source = image;
    // An image without a valid colour space is used as it is, and so is one whose conversion
    // fails, rather than giving no overlay.
    if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace::SRgb) {
        const QImage converted = source.convertedToColorSpace(QColorSpace::SRgb);
        if (!converted.isNull())
            source = converted;
    }
    const QImage sized = source.size() == QSize(w, h)
        ? source
        : source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage work(w, h, QImage::Format_RGBX8888);
    QImage overlay(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (sized.isNull() || work.isNull() || overlay.isNull())
        return {};
    // Drawn over black, as into a fresh bitmap without alpha: a pixel that is partly
    // transparent counts by the colour it leaves there, not by its own.
    work.fill(Qt::black);
    {
        QPainter painter(&work);
        painter.drawImage(0, 0, sized);
    }
    // A new QImage holds uninitialised memory, and the loops write only marked pixels, so the rest
    // must be made transparent first.
    overlay.fill(Qt::transparent);
    overlay.setColorSpace(QColorSpace::SRgb);

    if (peaking) {
        // The weights 54, 183 and 19 add up to 256, so the shift by 8 brings white back to exactly
        // 255 and the result always fits a byte.
        std::vector<uchar> luma(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uchar *in = work.constScanLine(y);
            uchar *out = luma.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x)
                out[x] = uchar((54 * in[4 * x] + 183 * in[4 * x + 1] + 19 * in[4 * x + 2]) >> 8);
        }
        // The outermost rows and columns are left out because the test reads all four neighbours.
        for (int y = 1; y < h - 1; ++y) {
            const uchar *row = luma.data() + size_t(y) * size_t(w);
            uchar *out = overlay.scanLine(y);
            for (int x = 1; x < w - 1; ++x) {
                // Flat areas and even gradients give about 0. A pixel of 120 with neighbours 120,
                // 120, 120 and 80 gives 480 - 440 = 40, which reaches the limit of 35. The
                // absolute value lets the dark side of an edge count as well as the bright one.
                const int laplacian
                    = 4 * row[x] - (row[x - 1] + row[x + 1] + row[x - w] + row[x + w]);
                if (std::abs(laplacian) >= kEdgeLimit)
                    mark(out + 4 * x, kSharpEdge);
            }
        }
    }
    if (clipping) {
        for (int y = 0; y < h; ++y) {
            const uchar *in = work.constScanLine(y);
            uchar *out = overlay.scanLine(y);
            for (int x = 0; x < w; ++x) {
                const uchar r = in[4 * x];
                const uchar g = in[4 * x + 1];
                const uchar b = in[4 * x + 2];
                // One channel at 252 is enough for a highlight, but a shadow needs all three below
                // 4: (255, 0, 0) is marked blown, (3, 3, 3) blocked and (3, 3, 4) not at all.
                if (r >= kHighlight || g >= kHighlight || b >= kHighlight)
                    mark(out + 4 * x, kBlown);
                else if (r < kShadow && g < kShadow && b < kShadow)
                    mark(out + 4 * x, kBlocked);
            }
        }
    }
    return overlay;
}
