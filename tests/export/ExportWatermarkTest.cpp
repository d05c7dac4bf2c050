/*
 * Checks where a watermark lands on an exported copy and what it does to the pixels. The geometry
 * tests call the measuring functions directly: sizes and margins come from the copy's long side,
 * and the box that results goes through place() to get its position. The drawing tests take the
 * whole path, painting on a flat canvas through ExportRunner::drawWatermark and reading the pixels
 * back. Both groups lean on the defaults of ExportSettings, so a changed default moves the
 * expected numbers in both.
 */
#include "export/ExportRunner.h"
#include "export/ExportWatermark.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <gtest/gtest.h>

TEST(ExportWatermarkGeometry, DefaultsOnALandscapeCopy)
{
    // Untouched settings give a margin of 3 % of the long side and text of 4 %: 2048 × 0.03 =
    // 61.44 and 2048 × 0.04 = 81.92.
    const ExportSettings settings;
    EXPECT_DOUBLE_EQ(ExportWatermark::margin(2048, 1365, settings), 61.44);
    EXPECT_DOUBLE_EQ(ExportWatermark::fontSize(2048, 1365, settings), 81.92);
    const QRectF text = ExportWatermark::place(2048, 1365, settings, QSizeF(300, 60));
    EXPECT_NEAR(2048 - text.right(), 61.44, 1e-9);
    EXPECT_NEAR(1365 - text.bottom(), 61.44, 1e-9);

    // The width is 16 % of the long side, 2048 × 0.16 = 327.68, and the height keeps the 2:1 shape
    // of the source. The left edge is then 2048 − 61.44 − 327.68 = 1658.88.
    const QSizeF logo = ExportWatermark::logoSize(2048, 1365, settings, QSizeF(400, 200));
    EXPECT_NEAR(logo.width(), 327.68, 1e-9);
    EXPECT_NEAR(logo.height(), 163.84, 1e-9);
    const QRectF box = ExportWatermark::place(2048, 1365, settings, logo);
    EXPECT_NEAR(box.left(), 1658.88, 1e-9);
    EXPECT_NEAR(1365 - box.bottom(), 61.44, 1e-9); // the lower-left corner, counted from below
}

TEST(ExportWatermarkGeometry, PortraitUsesTheLongSide)
{
    const ExportSettings settings;
    // Turning the copy leaves its long side at 2048, so the sizes stay those of the landscape
    // case; going by the width would give a margin of 1365 × 0.03 = 40.95.
    EXPECT_DOUBLE_EQ(ExportWatermark::longSide(1365, 2048), 2048);
    EXPECT_DOUBLE_EQ(ExportWatermark::margin(1365, 2048, settings), 61.44);
    EXPECT_DOUBLE_EQ(ExportWatermark::fontSize(1365, 2048, settings), 81.92);
}

TEST(ExportWatermarkGeometry, SmallCopiesAndPlaces)
{
    ExportSettings settings;
    // Four per cent of 150 would be 6, but text does not go below 8. The logo gets 150 × 0.16 =
    // 24, so a source only 10 wide is enlarged.
    EXPECT_DOUBLE_EQ(ExportWatermark::fontSize(150, 100, settings), 8.0);
    EXPECT_DOUBLE_EQ(ExportWatermark::logoSize(150, 100, settings, QSizeF(10, 10)).width(), 24.0);

    const QSizeF box(100, 40);
    struct Place
    {
        WMPosition position;
        QPointF topLeft;
    };
    // On 1000 × 500 with a margin of 30.
    const Place places[] = {
        { WMPosition::topLeft, { 30, 30 } },
        { WMPosition::top, { 450, 30 } },
        { WMPosition::topRight, { 870, 30 } },
        { WMPosition::left, { 30, 230 } },
        { WMPosition::center, { 450, 230 } },
        { WMPosition::right, { 870, 230 } },
        { WMPosition::bottomLeft, { 30, 430 } },
        { WMPosition::bottom, { 450, 430 } },
        { WMPosition::bottomRight, { 870, 430 } },
    };
    // The right column starts at 1000 − 30 − 100 = 870 and the bottom row at 500 − 30 − 40 = 430.
    // The middle ones, (1000 − 100) / 2 = 450 and (500 − 40) / 2 = 230, hold no margin.
    for (const Place &place : places) {
        settings.wmPosition = place.position;
        SCOPED_TRACE(ExportEnums::rawValue(place.position).toStdString());
        const QRectF placed = ExportWatermark::place(1000, 500, settings, box);
        EXPECT_NEAR(placed.left(), place.topLeft.x(), 1e-9);
        EXPECT_NEAR(placed.top(), place.topLeft.y(), 1e-9);
    }
    // The centre whatever the margin.
    settings.wmPosition = WMPosition::center;
    settings.wmMargin = 17;
    EXPECT_EQ(ExportWatermark::place(1000, 500, settings, box).center(), QPointF(500, 250));
}

namespace {

QImage grey(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBX8888);
    image.fill(QColor(128, 128, 128));
    return image;
}

// Each comparison adds 0 or 1. The loops follow the size of `before`, so both images must be
// equally large.
int changedPixels(const QImage &before, const QImage &after)
{
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y);
    }
    return changed;
}

} // namespace

TEST(ExportWatermarkDrawing, BlankTextAndMissingLogoDrawNothing)
{
    ExportSettings settings;
    settings.wmKind = WatermarkKind::text;
    for (const QString &text :
        { QString(), QStringLiteral(" \t  \t"), QStringLiteral("\u00A0 \u2009\t\u202F") }) {
        settings.wmText = text;
        QImage canvas = grey(300, 200);
        ExportRunner::drawWatermark(canvas, settings, {});
        EXPECT_EQ(changedPixels(grey(300, 200), canvas), 0);
    }
    settings.wmKind = WatermarkKind::image;
    QImage canvas = grey(300, 200);
    ExportRunner::drawWatermark(canvas, settings, {});
    EXPECT_EQ(changedPixels(grey(300, 200), canvas), 0);
}

TEST(ExportWatermarkDrawing, TextLandsInItsCornerLightOrDark)
{
    ExportSettings settings;
    settings.wmKind = WatermarkKind::text;
    settings.wmText = QStringLiteral("  Kavlo  ");
    settings.wmOpacity = 100;
    for (const bool dark : { false, true }) {
        settings.wmDark = dark;
        QImage canvas = grey(1000, 600);
        ExportRunner::drawWatermark(canvas, settings, {});
        int brighter = 0;
        int darker = 0;
        QRect drawn;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                const int value = qGray(canvas.pixel(x, y));
                // Any departure from the flat 128 widens the drawn area, soft edges and shadow
                // included, while the two counters take only clearly light or clearly dark pixels.
                // Uniting a null QRect with a pixel gives that pixel, so the first hit needs no
                // special case.
                if (value != 128)
                    drawn |= QRect(x, y, 1, 1);
                brighter += value > 200;
                darker += value < 60;
            }
        }
        SCOPED_TRACE(dark);
        EXPECT_GT(dark ? darker : brighter, 50);
        // Everything drawn sits in the lower right, within the margin of 30 (plus the shadow).
        EXPECT_GT(drawn.left(), 500);
        EXPECT_GT(drawn.top(), 400);
        EXPECT_LE(drawn.right(), 1000 - 30 + 8);
        EXPECT_LE(drawn.bottom(), 600 - 30 + 8);
    }
}

// The text is measured and placed without the spaces around it, whatever their kind: a
// no-break or a thin space at either end moves nothing.
TEST(ExportWatermarkDrawing, SpacesOfEveryKindAroundTheTextAreLeftOut)
{
    ExportSettings settings;
    settings.wmKind = WatermarkKind::text;
    settings.wmOpacity = 100;
    // Centred, a space at either end would move the text by half its width.
    settings.wmPosition = WMPosition::center;
    settings.wmText = QStringLiteral("Kavlo");
    QImage bare = grey(1000, 600);
    ExportRunner::drawWatermark(bare, settings, {});
    // Without this check, a drawing that painted nothing would pass the comparisons below on equal
    // blank canvases.
    ASSERT_GT(changedPixels(grey(1000, 600), bare), 0);
    for (const QString &text : { QStringLiteral("Kavlo\u00A0"), QStringLiteral("\u2009 Kavlo"),
             QStringLiteral("\t\u202FKavlo\u00A0\t") }) {
        SCOPED_TRACE(text.toStdString());
        settings.wmText = text;
        QImage canvas = grey(1000, 600);
        ExportRunner::drawWatermark(canvas, settings, {});
        EXPECT_EQ(changedPixels(bare, canvas), 0);
    }
}

TEST(ExportWatermarkDrawing, TextIsPlacedByItsLineNotByItsInk)
{
    // Capitals without descenders: their ink ends on the baseline, which stands the font's
    // descent above the lower margin, and their tops stand below the ascent.
    ExportSettings settings;
    settings.wmKind = WatermarkKind::text;
    settings.wmText = QStringLiteral("KAVLO");
    settings.wmOpacity = 100;
    // On 1000 × 600: a margin of 30 and a font size of 40, measured at 100 pixels and scaled.
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    const double scale = 0.4;
    // The ink rectangle is relative to the baseline, negative above it, so its scaled top or
    // bottom added to a baseline gives a canvas row.
    const QRectF ink = metrics.tightBoundingRect(settings.wmText);
    struct Case
    {
        WMPosition position;
        double baseline;
    };
    for (const Case &c : { Case { WMPosition::bottomRight, 600 - 30 - metrics.descent() * scale },
             Case { WMPosition::topLeft, 30 + metrics.ascent() * scale } }) {
        SCOPED_TRACE(ExportEnums::rawValue(c.position).toStdString());
        settings.wmPosition = c.position;
        QImage canvas = grey(1000, 600);
        ExportRunner::drawWatermark(canvas, settings, {});
        QRect white;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                if (qGray(canvas.pixel(x, y)) > 200)
                    white |= QRect(x, y, 1, 1);
            }
        }
        ASSERT_FALSE(white.isEmpty());
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added to reach the
        // lower edge. The tolerance of 1.5 leaves room for soft edges and whole rows.
        EXPECT_NEAR(white.bottom() + 1, c.baseline + ink.bottom() * scale, 1.5);
        EXPECT_NEAR(white.top(), c.baseline + ink.top() * scale, 1.5);
    }
}

TEST(ExportWatermarkDrawing, LogoFillsItsBoxAtTheOpacity)
{
    ExportSettings settings;
    settings.wmKind = WatermarkKind::image;
    settings.wmPosition = WMPosition::topLeft;
    settings.wmOpacity = 50;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QImage canvas(1000, 500, QImage::Format_RGBX8888);
    canvas.fill(Qt::black);
    ExportRunner::drawWatermark(canvas, settings, logo);
    // The logo: 160 × 80 at (30, 30), white at half opacity over black.
    EXPECT_NEAR(qGray(canvas.pixel(100, 60)), 128, 2);
    // The logo spans x from 30 to 190 and y from 30 to 110, so these probes sit 5 pixels outside
    // it on the left, on the right and below.
    EXPECT_EQ(qGray(canvas.pixel(25, 60)), 0);
    EXPECT_EQ(qGray(canvas.pixel(195, 60)), 0);
    EXPECT_EQ(qGray(canvas.pixel(100, 115)), 0);
}
