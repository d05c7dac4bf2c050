// The colour chip of the filter bar: the label's number in the UI font at its point size, the
// white ring while on, and the whole chip faded while dimmed.

#include "ViewsTestSupport.h"

#include "views/bars/ColorChip.h"

#include <QFontMetricsF>
#include <QImage>

namespace {

// The chip drawn over a transparent ground, as in its bar. The chip of no label has a transparent
// disc, so what is painted is its number and its ring alone.
QImage drawn(ColorChip &chip)
{
    QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    chip.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

} // namespace

TEST(ColorChipTest, TheNumberIsDrawnInTheUIFontAtTenPointsBold)
{
    ColorChip chip(ColorClass::none);
    const QFont font = chip.numberFont();
    EXPECT_EQ(font.pointSizeF(), 10);
    EXPECT_TRUE(font.bold());

    // The rows the "0" covers are as tall as the glyph is in that font.
    const QImage image = drawn(chip);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    ASSERT_GE(top, 0);
    const qreal glyph = QFontMetricsF(font).tightBoundingRect(QStringLiteral("0")).height();
    EXPECT_NEAR(bottom - top + 1, glyph, 1.5) << "rows " << top << " to " << bottom;
}

TEST(ColorChipTest, TheRingIsWhiteWhileOnAndTheWholeChipFadesWhileDimmed)
{
    struct Case
    {
        const char *what;
        bool on;
        bool dimmed;
        int ringAlpha;
    };
    const Case cases[] = {
        { "off", false, false, 0 },
        { "on", true, false, 255 },
        { "on and dimmed", true, true, 89 },
        { "dimmed", false, true, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ColorChip chip(ColorClass::none);
        chip.setState(c.on, c.dimmed);
        EXPECT_EQ(chip.size(), QSize(22, 22));
        // The top of the ring, 2 points wide inside the chip's circle.
        const QColor ring = drawn(chip).pixelColor(11, 1);
        EXPECT_NEAR(ring.alpha(), c.ringAlpha, 3);
        if (c.ringAlpha > 0) {
            EXPECT_EQ(ring.rgb(), QColor(Qt::white).rgb());
        }
    }
}
