// The watermark of a copy: its geometry and its drawing.

#include "export/ExportWatermark.h"

#include "export/ExportFilters.h"
#include "export/ExportRunner.h"
#include "marks/IPTCData.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace ExportWatermark {

double longSide(qint64 width, qint64 height)
{
    return double(std::max(width, height));
}

// Percentages are taken of the long side, so a copy and its portrait twin get equal margins:
// wmMargin 3 on 2000 × 1000 gives 60 pixels, used both across and down.
double margin(qint64 width, qint64 height, const ExportSettings &settings)
{
    return settings.wmMargin * longSide(width, height) / 100.0;
}

double fontSize(qint64 width, qint64 height, const ExportSettings &settings)
{
    // The floor keeps the text from shrinking away on small copies: wmSize 2 on a long side of 300
    // would give 6, and 8 is used.
    return std::max(longSide(width, height) * settings.wmSize / 100.0, 8.0);
}

QSizeF logoSize(qint64 width, qint64 height, const ExportSettings &settings, QSizeF logo)
{
    // With wmSize 5 on a long side of 2000 the logo is 100 × 4 = 400 wide, and a 200 × 100 logo
    // becomes 200 high. A logo width below 1 counts as 1, which avoids a division by zero.
    const double logoWidth = longSide(width, height) * settings.wmSize / 100.0 * 4.0;
    return QSizeF(logoWidth, logoWidth * logo.height() / std::max(logo.width(), 1.0));
}

QPointF placeFactors(WMPosition position)
{
    // The position is read as a cell of a 3 × 3 grid filled row by row: 5 is column 2, row 1, so
    // the factors are 1 and 0.5. Reordering the enumerators would therefore move the marks.
    const int index = int(position);
    return QPointF((index % 3) * 0.5, (index / 3) * 0.5);
}

QRectF lineBox(const QFont &font, const QString &line, double scale)
{
    const QFontMetricsF metrics(font);
    const QRectF box(0, -metrics.ascent(), metrics.horizontalAdvance(line),
        metrics.ascent() + metrics.descent());
    return QRectF(box.topLeft() * scale, box.size() * scale);
}

QRectF place(qint64 width, qint64 height, const ExportSettings &settings, QSizeF box)
{
    const double m = margin(width, height, settings);
    const QPointF factors = placeFactors(settings.wmPosition);
    // With width 1000, m 20 and a box 200 wide, the factors 0, 0.5 and 1 give x = 20, 400 and 780.
    // A box too wide for the room makes the bracket negative; at factor 1 it keeps its right
    // margin and sticks out on the left.
    const double x = factors.x() * (double(width) - 2 * m - box.width()) + m;
    const double top = factors.y() * (double(height) - 2 * m - box.height()) + m;
    return QRectF(QPointF(x, top), box);
}

} // namespace ExportWatermark

namespace {

void drawText(QPainter &painter, qint64 width, qint64 height, const ExportSettings &settings)
{
    // Every kind of space (a no-break or a thin one too) and tabs, as any text of the program
    // is trimmed; line breaks stay.
    const QString text = trimmingSpaces(settings.wmText);
    if (text.isEmpty())
        return;
    const double size = ExportWatermark::fontSize(width, height, settings);
    // Laid out at 100 pixels, then scaled: the size may be a fraction of a pixel.
    constexpr int layoutSize = 100;
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPixelSize(layoutSize);
    // One line: a line break is drawn as a blank.
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    QPainterPath laidOut;
    laidOut.addText(0, 0, font, line);
    // Glyphs without an outline leave nothing to fill, so neither text nor shadow is drawn.
    if (laidOut.isEmpty())
        return;
    const double scale = size / layoutSize;
    const QPainterPath path = QTransform::fromScale(scale, scale).map(laidOut);
    const QRectF bounds = ExportWatermark::lineBox(font, line, scale);
    const QRectF box = ExportWatermark::place(width, height, settings, bounds.size());
    // The path's origin is on the baseline, while the box is placed by its top left corner.
    // Subtracting the bounds' corner, which lies one ascent above the baseline, lines the two up.
    const QPainterPath placed = path.translated(box.topLeft() - bounds.topLeft());

    // The shadow: the text's coverage moved 4 % of the size down and blurred, in a mask over
    // the part of the copy it can reach.
    const double sigma = 0.15 * size / 2.0;
    const QPainterPath shadowPath = placed.translated(0, 0.04 * size);
    // At size 100 sigma is 7.5, the shadow lies 4 lower and the reach is 23 + 2 = 25 pixels,
    // enough for the blur to fade out inside the mask.
    const double reach = std::ceil(3 * sigma) + 2;
    const QRect region = shadowPath.boundingRect()
                             .adjusted(-reach, -reach, reach, reach)
                             .toAlignedRect()
                             .intersected(QRect(0, 0, int(width), int(height)));
    // An empty region or a failed allocation skips the shadow; the text below is still drawn.
    QImage mask(region.size(), QImage::Format_Alpha8);
    if (!region.isEmpty() && !mask.isNull()) {
        mask.fill(Qt::transparent);
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.fillPath(shadowPath.translated(-region.topLeft()), Qt::black);
        maskPainter.end();
        mask = ExportFilters::gaussianBlur(mask, sigma);
        QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
        if (!shadow.isNull()) {
            shadow.fill(settings.wmDark ? QColor(255, 255, 255, 89) : QColor(0, 0, 0, 89));
            QPainter shadowPainter(&shadow);
            // Keeps the flat colour just where the blurred mask has coverage, so the shadow's
            // alpha is at most 89 of 255. Dark text gets a white shadow and light text a black
            // one.
            shadowPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            shadowPainter.drawImage(0, 0, mask);
            shadowPainter.end();
            painter.drawImage(region.topLeft(), shadow);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Filled after the shadow, so that the letters lie on top of it.
    painter.fillPath(placed, settings.wmDark ? Qt::black : Qt::white);
}

} // namespace

void ExportRunner::drawWatermark(QImage &canvas, const ExportSettings &settings, const QImage &logo)
{
    if (settings.wmKind == WatermarkKind::none || canvas.isNull())
        return;
    const qint64 width = canvas.width();
    const qint64 height = canvas.height();
    QPainter painter(&canvas);
    // The painter's opacity multiplies whatever is drawn after it, the shadow's own alpha
    // included; values outside 0 to 100 are clamped.
    painter.setOpacity(std::clamp(settings.wmOpacity / 100.0, 0.0, 1.0));
    if (settings.wmKind == WatermarkKind::text) {
        drawText(painter, width, height, settings);
    } else if (!logo.isNull()) {
        const QSizeF size = ExportWatermark::logoSize(width, height, settings, logo.size());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(ExportWatermark::place(width, height, settings, size), logo);
    }
}
