/*
 * Renders contact sheet pages to an image and reads single pixels to check where pictures, empty
 * space and placeholders fall. The sample points are computed from the ContactLayout of the same
 * options, in points measured upwards from the page's bottom, and turned into preview pixels by
 * one helper. A second test measures text with the sheet's own font to check how titles are
 * shortened, then the Spanish texts of the header.
 */
#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactPreview.h"
#include "contactsheet/ContactSheet.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

namespace {

// The preview pixel of a page point given y upwards, as the PDF places it.
QColor pagePixel(const QImage &page, const ContactLayout &l, double x, double y)
{
    // On a page 595.28 points wide and 1400 pixels across the scale is about 2.352, so a point 3
    // above the bottom edge falls in pixel row 1972, counted from the top.
    const double scale = page.width() / l.page.width();
    return page.pixelColor(int(x * scale), int((l.page.height() - y) * scale));
}

QImage solid(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

TEST(ContactDrawing, CellsStandOnTheCaptionsAndPlaceholdersFillTheArea)
{
    ContactItem drawn;
    drawn.url = QStringLiteral("/photos/wide.jpg");
    ContactItem missing;
    missing.url = QStringLiteral("/photos/missing.jpg");
    const QList<ContactItem> items { drawn, missing };
    const ContactOptions options;
    const ContactLayout l = ContactLayout::make(options, 2);
    // A 3:1 picture in a 4:3 area: it stands on the bottom edge, the space above stays empty.
    const QHash<QString, QImage> thumbs { { drawn.thumbKey(), solid({ 600, 200 }, Qt::red) } };
    const QImage page = ContactPreview::renderPage(items, options, 0, thumbs);
    ASSERT_EQ(page.width(), 1400);
    // On the default A4 page the area runs from 757.87 down to 685.59. The 3:1 picture is 96.38
    // wide, hence 32.13 high, and ends near 717.7, well below the upper sample.
    const double top = l.page.height() - l.margin - l.headerH; // top of the first row
    const double bottom = top - l.imgH; // bottom of its image area
    const double mid = l.margin + l.cellW / 2;
    EXPECT_EQ(pagePixel(page, l, mid, bottom + 3), QColor(Qt::red));
    EXPECT_EQ(pagePixel(page, l, mid, top - 3), QColor(Qt::white));
    // The second cell has no image: the placeholder grey fills its whole area.
    const double second = mid + l.cellW + l.gap;
    EXPECT_EQ(pagePixel(page, l, second, top - 3).red(), qRound(0.93 * 255));
    EXPECT_EQ(pagePixel(page, l, second, bottom + 3).red(), qRound(0.93 * 255));

    ContactOptions filled = options;
    filled.fillCells = true;
    filled.background = ContactBackground::black;
    const QImage fillPage = ContactPreview::renderPage(items, filled, 0, thumbs);
    // The points still come from the unfilled layout, so they hold only while filling and
    // background leave the cells where they were.
    EXPECT_EQ(pagePixel(fillPage, l, mid, top - 3), QColor(Qt::red));
    EXPECT_EQ(pagePixel(fillPage, l, 2, 2).red(), qRound(0.06 * 255));
}

TEST(ContactDrawing, TextFitsItsLimitWithAnEllipsis)
{
    QImage device(10, 10, QImage::Format_RGB32);
    // 2835 dots per metre is 72 per inch, so one pixel is one point.
    device.setDotsPerMeterX(2835);
    device.setDotsPerMeterY(2835);
    const QFont font = ContactSheet::font(true, 17);
    const QString title
        = QStringLiteral("Boda de Ana y Luis en el pazo de Santa Cruz de Rivadulla");
    const double full = QFontMetricsF(font, &device).horizontalAdvance(title);
    struct Case
    {
        double limit;
        bool cut;
    };
    // Limits of 10 and -5 expect the whole title back although it is wider: a limit that small is
    // not applied.
    for (const Case &c : { Case { full + 1, false }, Case { full / 2, true }, Case { 40, true },
             Case { 10, false }, Case { -5, false } }) {
        SCOPED_TRACE(c.limit);
        const QString shown = ContactSheet::fitted(title, font, &device, c.limit);
        if (!c.cut) {
            EXPECT_EQ(shown, title);
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_TRUE(title.startsWith(shown.chopped(1)));
        // The ellipsis counts towards the limit too.
        EXPECT_LE(QFontMetricsF(font, &device).horizontalAdvance(shown), c.limit);
    }
    EXPECT_EQ(ContactSheet::countText(1), QStringLiteral("1 imagen"));
    EXPECT_EQ(ContactSheet::countText(2), QStringLiteral("2 imágenes"));
    EXPECT_EQ(
        ContactSheet::headerDate(QDate(2026, 12, 14)), QStringLiteral("14 de diciembre de 2026"));
    // The metric-compatible face the dependencies install.
    EXPECT_TRUE(
        QFontInfo(ContactSheet::font(false, 9)).family().startsWith(QStringLiteral("Nimbus Sans")));
}
