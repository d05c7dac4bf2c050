/*
 * Draws one contact-sheet page with a QPainter: background, header, cells with their captions,
 * page watermark and footer, in that order, so later parts lie over earlier ones. Positions are
 * worked out in points with y growing upwards from the bottom edge, and Space flips them just
 * before drawing. drawPage() takes its geometry from a ContactLayout and asks the image provider
 * for one picture per cell. Text is measured on the painter's own device, so cutting and right
 * alignment match what is drawn. drawPage() and drawWatermark() save the painter's state and
 * restore it at the end.
 */
#include "contactsheet/ContactSheet.h"

#include "imaging/QuarterTurn.h"
#include "model/GroupedNumber.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Converts the page's y-up numbers to the painter's y-down space.
struct Space
{
    double height;

    QPointF at(double x, double y) const { return { x, height - y }; }
    QRectF rect(const QRectF &r) const
    {
        // A page rectangle's y is its lower edge while the painter wants the upper one, so the
        // height comes off too: on an 800-point page, y 100 and height 50 give a top of 650.
        return { r.x(), height - r.y() - r.height(), r.width(), r.height() };
    }
};

QColor gray(double level, double opacity = 1)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}

double textWidth(const QString &text, const QFont &font, QPaintDevice *device)
{
    return QFontMetricsF(font, device).horizontalAdvance(text);
}

// Draws one line whose baseline starts at (x, y) in page space. A negative `limit` means the text
// is never cut; otherwise fitted() shortens it.
void drawText(QPainter &p, const Space &space, double x, double y, const QString &text,
    const QFont &font, const QColor &color, double limit = -1)
{
    if (text.isEmpty())
        return;
    p.setFont(font);
    p.setPen(color);
    const QString shown = limit < 0 ? text : ContactSheet::fitted(text, font, p.device(), limit);
    p.drawText(space.at(x, y), shown);
}

void drawTextRightAligned(QPainter &p, const Space &space, double right, double y,
    const QString &text, const QFont &font, const QColor &color)
{
    const double width = textWidth(text, font, p.device());
    drawText(p, space, right - width, y, text, font, color);
}

// Blurs the alpha of a premultiplied image with three box passes of the given radius.
void blurAlpha(QImage &image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto pixel = [&](int i) -> QRgb & {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
            };
            // The row or column is copied out first, because the sums below need the old alpha
            // values while the pixels are being overwritten.
            for (int i = 0; i < inner; ++i)
                line[size_t(i)] = qAlpha(pixel(i));
            int sum = 0;
            // The window starts centred on pixel 0. Places outside the image count as zero, so
            // alpha fades towards the edges.
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[size_t(i)] : 0;
            const int span = 2 * radius + 1;
            for (int i = 0; i < inner; ++i) {
                // The divisor is the full window even at the edges. With radius 1, neighbours 0,
                // 255, 255 give the middle pixel 510 / 3 = 170.
                const int a = sum / span;
                pixel(i) = qRgba(0, 0, 0, a);
                const int leaving = i - radius;
                const int entering = i + radius + 1;
                // Sliding the window by one value out and one in keeps the cost per pixel the same
                // for any radius.
                sum -= (leaving >= 0) ? line[size_t(leaving)] : 0;
                sum += (entering < inner) ? line[size_t(entering)] : 0;
            }
        }
    };
    // Repeated box blurs come close to a Gaussian, without the hard edges a single pass leaves.
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

// The text watermark's shadow: the text's shape in black, blurred, as an image to draw under the
// vector text at `origin` (the baseline start, in the painter's current space).
void drawTextShadow(QPainter &p, const QString &text, const QFont &font, const QPointF &origin,
    double blur, double opacity)
{
    constexpr double pixelsPerPoint = 2;
    QPainterPath path;
    path.addText(0, 0, font, text);
    // Room for the blur: its radius is about `blur` pixels, so three passes spread the shape 3 ×
    // blur pixels, which is 1.5 × blur points at two pixels per point.
    const QRectF bounds = path.boundingRect().adjusted(-2 * blur, -2 * blur, 2 * blur, 2 * blur);
    const QSize size(int(std::ceil(bounds.width() * pixelsPerPoint)),
        int(std::ceil(bounds.height() * pixelsPerPoint)));
    // Text too large for the bitmap, over 4,000 points on a side, goes without a shadow rather
    // than taking the memory.
    if (size.isEmpty() || size.width() > 8000 || size.height() > 8000)
        return;
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished before blurAlpha() writes to
        // the pixels directly.
        QPainter sp(&shadow);
        sp.setRenderHint(QPainter::Antialiasing);
        sp.scale(pixelsPerPoint, pixelsPerPoint);
        // The path's bounds start at negative coordinates, above the baseline; this shift brings
        // them to the bitmap's corner, and the target rectangle below adds the same offset back.
        sp.translate(-bounds.topLeft());
        sp.fillPath(path, Qt::black);
    }
    blurAlpha(shadow, int(std::lround(blur * pixelsPerPoint / 2)));
    p.save();
    p.setOpacity(p.opacity() * opacity);
    p.drawImage(QRectF(origin + bounds.topLeft(), bounds.size()), shadow);
    p.restore();
}

} // namespace

ContactSheet::Palette ContactSheet::palette(ContactBackground background)
{
    switch (background) {
    case ContactBackground::white:
        return { 1.0, 0.1, 0.45, 0.85, 0.15, 0.93 };
    case ContactBackground::gray:
        return { 0.5, 0.92, 0.7, 0.35, 0.85, 0.2 };
    case ContactBackground::black:
        return { 0.06, 0.92, 0.7, 0.35, 0.85, 0.2 };
    }
    // Reached only with a value outside the cases above; it gets the white palette.
    return { 1.0, 0.1, 0.45, 0.85, 0.15, 0.93 };
}

QFont ContactSheet::font(bool bold, double size)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setPointSizeF(size);
    // Hinting would snap glyphs to the pixel grid, and text widths would then differ between the
    // preview's resolution and the PDF's.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString ContactSheet::fitted(
    const QString &text, const QFont &font, QPaintDevice *device, double limit)
{
    const QFontMetricsF metrics(font, device);
    // A limit of 10 or less returns the text whole instead of reducing it to an ellipsis.
    if (limit <= 10 || metrics.horizontalAdvance(text) <= limit)
        return text;
    const QString ellipsis(QChar(0x2026));
    QString cut = text;
    while (!cut.isEmpty()) {
        // A character outside the basic plane takes two UTF-16 units; both go together, so no half
        // of a pair is left. If nothing fits, only the ellipsis remains.
        cut.chop(cut.size() >= 2 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
        if (metrics.horizontalAdvance(cut + ellipsis) <= limit)
            break;
    }
    return cut + ellipsis;
}

QString ContactSheet::headerDate(const QDate &date)
{
    // The locale is fixed, so the system's language has no effect. The quotes keep the d of "de"
    // from being read as the day.
    return QLocale(QLocale::Spanish, QLocale::Spain)
        .toString(date, QStringLiteral("d 'de' MMMM 'de' yyyy"));
}

QString ContactSheet::countText(int count)
{
    return groupedNumber(count) + QLatin1Char(' ')
        + (count == 1 ? QStringLiteral("imagen") : QStringLiteral("imágenes"));
}

QImage ContactSheet::loadImage(const QString &path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the width and height used for the logo's
    // proportions are those seen. A failed read gives a null image, which the drawing treats as no
    // logo.
    reader.setAutoTransform(true);
    // A logo is small; a bound keeps a huge file from taking the memory.
    reader.setAllocationLimit(512);
    return reader.read();
}

// `frame` is in page space: a cell's visible picture, or the area between header and footer. A
// logo takes precedence over the text, and both are clipped to the frame.
void ContactSheet::drawWatermark(QPainter &p, double pageHeight, const ContactOptions &o,
    const QImage &watermarkLogo, const QRectF &frame)
{
    const Space space { pageHeight };
    const QRectF box = space.rect(frame);
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    if (!watermarkLogo.isNull()) {
        // The logo's width is three times wmSize percent of the frame: size 10 in a 200-point
        // frame gives 60 points. The height follows the logo's proportions.
        const double w = frame.width() * o.wmSize / 100 * 3;
        const double h = watermarkLogo.height() * w / std::max(watermarkLogo.width(), 1);
        QRectF target;
        if (o.wmPlace == ContactWMPlace::bottomRight)
            target = QRectF(frame.right() - w - 4, frame.y() + 4, w, h);
        else
            target = QRectF(frame.center().x() - w / 2, frame.center().y() - h / 2, w, h);
        p.setOpacity(o.wmOpacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(space.rect(target), watermarkLogo);
    } else if (!o.watermark.isEmpty()) {
        // The font follows the frame's shorter side, so size 10 in a 200 × 120 frame gives 12
        // points, and never less than 5.
        const double s = std::max(std::min(frame.width(), frame.height()) * o.wmSize / 100, 5.0);
        const QFont font = ContactSheet::font(true, s);
        const double tw = textWidth(o.watermark, font, p.device());
        const double blur = std::max(0.125 * s, 1.0);
        QPointF origin;
        if (o.wmPlace == ContactWMPlace::diagonal || o.wmPlace == ContactWMPlace::page) {
            p.translate(box.center());
            // A rise to the right: π/7 counter-clockwise on the page, negative in y-down space.
            p.rotate(-180.0 / 7);
            // The painter's origin is now the frame's centre, so the text is centred by half its
            // width; the baseline lies a third of the font size below, to centre the letters
            // roughly by height.
            origin = QPointF(-tw / 2, s / 3);
        } else if (o.wmPlace == ContactWMPlace::center) {
            origin = space.at(frame.center().x() - tw / 2, frame.center().y() - s / 3);
        } else {
            origin = space.at(frame.right() - tw - 4, frame.y() + 4);
        }
        // Drawn before the white text, so that it lies beneath it. `origin` is in the painter's
        // current space, so the shadow turns with a diagonal text.
        drawTextShadow(p, o.watermark, font, origin, blur, 0.8 * o.wmOpacity);
        p.setFont(font);
        p.setPen(QColor::fromRgbF(1, 1, 1, float(o.wmOpacity)));
        p.drawText(origin, o.watermark);
    }
    p.restore();
}

void ContactSheet::drawPage(const Page &page, const QList<ContactItem> &items,
    const ContactOptions &o, const ContactLayout &l, const QImage &logo,
    const QImage &watermarkLogo, const ImageProvider &images, const QDate &today)
{
    QPainter &p = *page.painter;
    const Space space { page.pageHeight };
    const Palette colors = palette(o.background);
    const double W = l.page.width();
    const double H = l.page.height();
    const int count = int(items.size());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Background.
    p.fillRect(space.rect(QRectF(0, 0, W, H)), gray(colors.page));

    // Header.
    if (l.headerH > 0) {
        const double T = H - l.margin;
        const double E = W - l.margin;
        // The right edge for date and count; a logo moves it left by its own width and 12 points.
        double R = E;
        if (!logo.isNull()) {
            const double lw = 30.0 * logo.width() / std::max(logo.height(), 1);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(space.rect(QRectF(E - lw, T - 30, lw, 30)), logo);
            R = E - lw - 12;
        }
        // Keeps 120 points free for the date and count, even when neither is shown.
        const double limit = R - l.margin - 120;
        drawText(p, space, l.margin, T - 17, o.title, font(true, 17), gray(colors.primary), limit);
        drawText(p, space, l.margin, T - 33, o.subtitle, font(false, 10.5), gray(colors.secondary),
            limit);
        if (o.showDate)
            drawTextRightAligned(
                p, space, R, T - 14, headerDate(today), font(false, 9), gray(colors.secondary));
        // Without a date, the count moves up to the date's line.
        if (o.showCount)
            drawTextRightAligned(p, space, R, o.showDate ? T - 27 : T - 14, countText(count),
                font(false, 9), gray(colors.secondary));
        p.setPen(QPen(gray(colors.rule), 0.5));
        p.drawLine(space.at(l.margin, T - l.headerH + 10), space.at(E, T - l.headerH + 10));
    }

    // Cells.
    const int first = l.firstOnPage(page.index, count);
    const int end = l.endOnPage(page.index, count);
    for (int i = first; i < end; ++i) {
        // Cells fill row by row: with 4 columns, the page's seventh item (k = 6) lands in row 1,
        // column 2.
        const int k = i - first;
        const int column = k % l.cols;
        const int row = k / l.cols;
        const ContactItem &item = items.at(i);
        // The image area, with y at its lower edge. Each row lies lower by the image, caption and
        // gap heights, which leaves the caption's room beneath the picture.
        const QRectF A(l.margin + column * (l.cellW + l.gap),
            (H - l.margin - l.headerH) - row * (l.imgH + l.captionH + l.gap) - l.imgH, l.cellW,
            l.imgH);
        QImage image = images ? images(i) : QImage();
        if (image.isNull()) {
            p.fillRect(space.rect(A), gray(colors.placeholder));
        } else {
            // Turned only when picture and cell differ in orientation. A square picture stays as
            // it is, and a square cell counts as wide.
            if (o.rotateToFit && image.width() != image.height()
                && (A.width() >= A.height()) != (image.width() >= image.height()))
                image = rotateCGImage(image, 1);
            const double a = double(image.width()) / std::max(image.height(), 1);
            QRectF D;
            QRectF drawn;
            // Fits the whole picture: in a 200 × 150 cell, a 2:3 upright one would be 300 high at
            // full width, so it becomes 100 × 150. It stands on the area's lower edge, next to its
            // caption.
            if (!o.fillCells) {
                double w = A.width();
                double h = w / a;
                if (h > A.height()) {
                    h = A.height();
                    w = h * a;
                }
                D = QRectF(A.center().x() - w / 2, A.y(), w, h);
                drawn = D;
            } else {
                // Covers the whole cell: in a 200 × 150 cell, a 3:1 picture would be only 67 high
                // at full width, so it becomes 450 × 150, centred. `drawn` is the full picture and
                // `D` the part left visible by the clip.
                double w = A.width();
                double h = w / a;
                if (h < A.height()) {
                    h = A.height();
                    w = h * a;
                }
                drawn = QRectF(A.center().x() - w / 2, A.center().y() - h / 2, w, h);
                D = A;
            }
            p.save();
            p.setClipRect(space.rect(D), Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(space.rect(drawn), image);
            p.restore();
            if (o.border > 0) {
                p.setPen(QPen(gray(colors.border), o.border));
                p.setBrush(Qt::NoBrush);
                // A pen is centred on its line, so moving in by half its width keeps the border's
                // outer edge on the picture's edge.
                const double inset = o.border / 2;
                p.drawRect(space.rect(D.adjusted(inset, inset, -inset, -inset)));
            }
            if (o.wmPlace != ContactWMPlace::page)
                drawWatermark(p, page.pageHeight, o, watermarkLogo, D);
            if (item.isVideo)
                drawText(p, space, D.x() + 4, D.y() + 4, QStringLiteral("▶ vídeo"), font(true, 7),
                    QColor::fromRgbF(1, 1, 1, 0.9f));
        }

        // Captions.
        const double b1 = A.y() - o.captionSize - 4;
        const double x0 = A.x();
        double x1 = x0;
        // The dot needs exactly three components, used as red, green and blue from 0 to 1. Without
        // it, line1 starts at the cell's left edge.
        if (o.showColor && item.color && item.color->size() == 3) {
            const double d = 0.9 * o.captionSize;
            const QList<double> &c = *item.color;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(float(c.at(0)), float(c.at(1)), float(c.at(2))));
            p.drawEllipse(space.rect(QRectF(x0, b1 + 0.5, d, d)));
            p.setBrush(Qt::NoBrush);
            x1 = x0 + d + 4;
        }
        drawText(p, space, x1, b1, item.line1, font(true, o.captionSize + 1.5),
            gray(colors.primary), l.cellW - (x1 - x0) - (o.showStars ? 30 : 0));
        // The cap of 50 bounds the string's length whatever number the item carries; zero or less
        // draws nothing.
        if (o.showStars && item.stars > 0)
            drawTextRightAligned(p, space, x0 + l.cellW, b1,
                QString(qsizetype(std::min(item.stars, 50)), QChar(0x2605)),
                font(false, o.captionSize), QColor::fromRgbF(0.9f, 0.65f, 0));
        drawText(p, space, x0, b1 - (o.captionSize + 3), item.line2, font(false, o.captionSize),
            gray(colors.secondary), l.cellW);
    }

    // Page watermark, over the cells.
    if (o.wmPlace == ContactWMPlace::page)
        drawWatermark(p, page.pageHeight, o, watermarkLogo,
            QRectF(l.margin, l.margin + l.footerH, W - 2 * l.margin,
                H - 2 * l.margin - l.headerH - l.footerH));

    // Footer.
    drawText(p, space, l.margin, l.margin - 14, o.footer, font(false, 8), gray(colors.secondary),
        0.5 * W);
    if (o.pageNumbers != ContactPageNumbers::none) {
        // page.index counts from 0, the printed number from 1.
        const QString text = QStringLiteral("Página %1 de %2").arg(page.index + 1).arg(l.pages);
        const QFont numberFont = font(false, 8);
        const double width = textWidth(text, numberFont, p.device());
        const double x = o.pageNumbers == ContactPageNumbers::center ? W / 2 - width / 2
                                                                     : W - l.margin - width;
        drawText(p, space, x, l.margin - 14, text, numberFont, gray(colors.secondary));
    }
    p.restore();
}
