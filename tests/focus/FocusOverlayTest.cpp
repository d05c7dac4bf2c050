// The focus peaking and clipping overlay, byte for byte.

#include "focus/FocusOverlay.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>

namespace {

using Bytes = std::array<uchar, 4>;
// Each constant is red, green, blue, alpha, with the colours already multiplied by the alpha,
// which is why none of them exceeds the fourth byte.
constexpr Bytes kNone = { 0, 0, 0, 0 };
constexpr Bytes kGreen = { 55, 216, 110, 235 };
constexpr Bytes kRed = { 215, 33, 33, 215 };
constexpr Bytes kBlue = { 33, 92, 215, 215 };

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Reads the stored bytes, four per pixel in the order red, green, blue, alpha. QImage's colour
// getters would undo the multiplication by alpha and could round, which would spoil an exact
// comparison. The position must lie inside the overlay.
Bytes bytesAt(const QImage &overlay, int x, int y)
{
    const uchar *pixel = overlay.constScanLine(y) + 4 * x;
    return { pixel[0], pixel[1], pixel[2], pixel[3] };
}

// How many pixels carry `bytes`.
int count(const QImage &overlay, const Bytes &bytes)
{
    // A null overlay has no rows, so the count is 0; tests that compare with its size must first
    // make sure that it is not null.
    int n = 0;
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            n += bytesAt(overlay, x, y) == bytes ? 1 : 0;
    return n;
}

} // namespace

// Two ways to a null result: no mark asked for, or no image to mark.
TEST(FocusOverlay, NothingWithBothFlagsOff)
{
    EXPECT_TRUE(focusPeakingOverlay(filled(100, 100, qRgb(255, 255, 255)), false, false).isNull());
    EXPECT_TRUE(focusPeakingOverlay(QImage(), true, true).isNull());
}

// The longer side is limited to 2400: 6000 x 4000 shrinks by 0.4 to 2400 x 1600. Smaller images
// are not enlarged, except that each side is at least 8, so 1000 x 3 becomes 1000 x 8.
TEST(FocusOverlay, Sizes)
{
    const struct
    {
        QSize image;
        QSize overlay;
    } cases[] = { { { 6000, 4000 }, { 2400, 1600 } }, { { 1000, 3 }, { 1000, 8 } },
        { { 2, 2 }, { 8, 8 } }, { { 800, 600 }, { 800, 600 } }, { { 3000, 9000 }, { 800, 2400 } } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image.width());
        const QImage overlay = focusPeakingOverlay(
            filled(c.image.width(), c.image.height(), qRgb(90, 90, 90)), true, false);
        EXPECT_EQ(overlay.size(), c.overlay);
        EXPECT_EQ(overlay.format(), QImage::Format_RGBA8888_Premultiplied);
    }
    // A 2 x 2 image is stretched over the whole 8 x 8 overlay.
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(qRgb(255, 255, 255));
    EXPECT_EQ(count(focusPeakingOverlay(tiny, true, false), kRed), 64);
}

// One channel at 252 is enough for red, whereas blue needs all three at 3 or less: (3, 3, 4) stays
// unmarked, and so does 251 in all three. Flat colour has no edges, so peaking alone marks
// nothing.
TEST(FocusOverlay, WhiteBlackAndFlat)
{
    const struct
    {
        QRgb colour;
        bool clipping;
        bool peaking;
        Bytes mark;
    } cases[] = {
        { qRgb(255, 255, 255), true, false, kRed },
        { qRgb(0, 0, 0), true, false, kBlue },
        { qRgb(255, 255, 255), false, true, kNone },
        { qRgb(0, 0, 0), false, true, kNone },
        { qRgb(252, 10, 10), true, true, kRed },
        { qRgb(10, 10, 252), true, false, kRed },
        { qRgb(3, 3, 4), true, false, kNone },
        { qRgb(3, 3, 3), true, false, kBlue },
        { qRgb(251, 251, 251), true, true, kNone },
        { qRgb(128, 128, 128), true, true, kNone },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour << " " << c.clipping << c.peaking);
        const QImage overlay = focusPeakingOverlay(filled(40, 30, c.colour), c.clipping, c.peaking);
        ASSERT_EQ(overlay.size(), QSize(40, 30));
        // Counts the whole overlay, borders included: clipping looks at each pixel alone and needs
        // no neighbours.
        EXPECT_EQ(count(overlay, c.mark), 40 * 30);
    }
}

TEST(FocusOverlay, PeakingMarksALineAndItsNeighbours)
{
    QImage image = filled(50, 40, qRgb(255, 255, 255));
    for (int y = 0; y < 40; ++y)
        image.setPixel(20, y, qRgb(0, 0, 0));
    const QImage overlay = focusPeakingOverlay(image, false, true);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) {
            // The outermost rows and columns lack a neighbour on one side and stay unmarked. On
            // the line |L| is 4 * 0 - (255 + 255) = -510 without its sign, 510; at 19 and 21 it is
            // 255, and at 18 it is 0.
            const bool interior = x >= 1 && x <= 48 && y >= 1 && y <= 38;
            const bool nearLine = x >= 19 && x <= 21;
            ASSERT_EQ(bytesAt(overlay, x, y), interior && nearLine ? kGreen : kNone)
                << x << "," << y;
        }
    }
    // With clipping on too, the white and black pixels carry the clipping colours instead.
    const QImage both = focusPeakingOverlay(image, true, true);
    EXPECT_EQ(bytesAt(both, 20, 10), kBlue);
    EXPECT_EQ(bytesAt(both, 19, 10), kRed);
    // Each pixel that peaking would mark is pure white or pure black, so clipping covers them all.
    EXPECT_EQ(count(both, kGreen), 0);
}

TEST(FocusOverlay, PeakingLimit)
{
    // One pixel 9 levels above its neighbours has |L| = 36, at least 35; 8 levels give 32,
    // under the limit. Its neighbours have |L| = 9.
    for (const auto &[step, marked] : { std::pair { 9, true }, std::pair { 8, false } }) {
        QImage image = filled(20, 20, qRgb(100, 100, 100));
        image.setPixel(10, 10, qRgb(100 + step, 100 + step, 100 + step));
        const QImage overlay = focusPeakingOverlay(image, false, true);
        EXPECT_EQ(bytesAt(overlay, 10, 10) == kGreen, marked) << step;
        // At 9 the limit of 35 is met by the raised pixel alone; the neighbour must not be marked
        // along with it.
        EXPECT_EQ(bytesAt(overlay, 11, 10), kNone) << step;
    }
}

TEST(FocusOverlay, TransparentPartsCountAsDrawnOverBlack)
{
    // White at some opacity leaves that share of white on black: only an opaque white is blown,
    // and a wholly transparent pixel is as black as a blocked shadow.
    const struct
    {
        int alpha;
        Bytes mark;
    } cases[] = {
        { 255, kRed },
        { 250, kNone },
        { 128, kNone },
        { 3, kBlue },
        { 0, kBlue },
    };
    // Over black, an opacity of 250 leaves 250, under the 252 for red, and an opacity of 3 leaves
    // 3 in each channel, which is blue.
    for (const auto &c : cases) {
        // 40 x 30 keeps its size while 2 x 2 is stretched to 8 x 8, so transparency is checked
        // with and without scaling.
        for (const QSize size : { QSize(40, 30), QSize(2, 2) }) {
            SCOPED_TRACE(testing::Message() << c.alpha << " " << size.width());
            QImage image(size, QImage::Format_ARGB32);
            image.fill(qRgba(255, 255, 255, c.alpha));
            const QImage overlay = focusPeakingOverlay(image, true, false);
            // A null overlay would pass the next check, with 0 marks on 0 pixels.
            ASSERT_FALSE(overlay.isNull());
            EXPECT_EQ(count(overlay, c.mark), overlay.width() * overlay.height());
        }
    }
}
