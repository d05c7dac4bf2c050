/*
 * Lays out, colours and paints a folder tile with its drawn icon, and carries out a click on it or
 * its opening. geometry() turns the tile size into rectangles relative to the tile's corner;
 * paint() fills them, with the fill and border that frame() blends from the current look. The icon
 * is scaled from a 52 x 42 drawing and laid over a blurred shadow kept in a static cache. That
 * cache has no lock, so painting has to stay on one thread.
 */
#include "views/folders/FolderCell.h"

#include "model/AppState.h"
#include "model/OpProgress.h"
#include "navigation/FolderCountText.h"
#include "navigation/FolderPath.h"
#include "search/SearchState.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/SoftShadow.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/FolderColors.h"
#include "views/grid/ThumbCell.h"

#include <QApplication>
#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

using SymbolDrawing::white;

namespace {

constexpr double kPadding = 4;
constexpr double kStackGap = 5;
// In the cells' own points, as the grid's photo cells (ThumbCell::font): the tile is as high as
// the shared cell metrics say, and the two lines at desktop points would overflow it.
constexpr double kNameFont = 12;
constexpr double kCountFont = 10.5;
constexpr double kCornerRadius = 8;
constexpr double kImageRadius = 6;

double textHeight(double points, int weight)
{
    // The same font call as in paint(), so that the rectangles of geometry() fit the text drawn
    // into them.
    return std::ceil(QFontMetricsF(ThumbCell::font(QApplication::font(), points, weight)).height());
}

} // namespace

FolderCell::Geometry FolderCell::geometry(double size, const GridCellMetrics &metrics)
{
    Geometry g;
    g.size = size;
    g.innerWidth = size - 8;
    g.imageHeight = GridCellMetrics::imageHeight(size);
    // The first limit is a share of the width, the second keeps the icon's height within 62 % of
    // the image area. With innerWidth 152 and imageHeight 114 they are 69.92 and 87.5, so the icon
    // is 69.92 wide.
    g.glyphWidth = std::min(0.46 * g.innerWidth, 0.62 * g.imageHeight * 52 / 42);
    g.width = size + 8;
    g.height = metrics.height(size);
    // An image area 114 high needs a tile of at least 158 for the count line. Otherwise `count`
    // stays an empty rectangle, and paint() checks this flag before using it.
    g.showsCount = !metrics.onlyImage && g.height >= g.imageHeight + 44;
    g.image = QRectF(kPadding, kPadding, g.innerWidth, g.imageHeight);
    const double nameHeight = textHeight(kNameFont, QFont::DemiBold);
    g.name = QRectF(kPadding, g.image.bottom() + kStackGap, g.innerWidth, nameHeight);
    if (g.showsCount) {
        g.count = QRectF(kPadding, g.name.bottom() + kStackGap, g.innerWidth,
            textHeight(kCountFont, QFont::Normal));
    }
    return g;
}

FolderCell::Frame FolderCell::frame(const Look &look)
{
    // Without boxes the fill has alpha 0, which paint() takes as nothing to draw.
    const QColor box = look.boxes ? cellBoxFill() : QColor(Qt::transparent);
    const Frame rest { box, Qt::transparent, 1.5 };
    const Frame hover { box, withOpacity(accentColor(), 0.6), 1.5 };
    const Frame selected { withOpacity(accentColor(), 0.22), Qt::white, 3 };
    const Frame drop { withOpacity(accentColor(), 0.42), accentLightColor(), 3 };
    // Selected, the pointer changes nothing; a drop wins over either.
    const Frame under = look.selected ? selected : between(rest, hover, look.hover);
    // The second blend starts from the result of the first: a drop fading in over a selected tile
    // begins at its white border and ends at the light accent one, both 3 wide. With dropOn 0 the
    // state beneath comes back unchanged.
    return between(under, drop, look.dropOn);
}

FolderCell::Frame FolderCell::between(const Frame &from, const Frame &to, double share)
{
    // Shares outside 0 to 1 end at the nearer frame, so colours and width never run past either
    // end.
    if (share <= 0)
        return from;
    if (share >= 1)
        return to;
    // From transparent to the accent at 60 %, a share of 0.5 gives the accent at 30 %, not a
    // darkened mix with the black that Qt::transparent carries.
    const auto mix = [share](QColor a, QColor b) {
        // A transparent end takes the other's colour, so that nothing dark shows on the way.
        if (a.alpha() == 0)
            a = QColor(b.red(), b.green(), b.blue(), 0);
        // `a` may just have taken the colour of `b`; if both are transparent, both keep alpha 0
        // and the mix stays invisible.
        if (b.alpha() == 0)
            b = QColor(a.red(), a.green(), a.blue(), 0);
        const auto part = [share](float x, float y) { return x + (y - x) * float(share); };
        return QColor::fromRgbF(part(a.redF(), b.redF()), part(a.greenF(), b.greenF()),
            part(a.blueF(), b.blueF()), part(a.alphaF(), b.alphaF()));
    };
    return { mix(from.background, to.background), mix(from.border, to.border),
        from.borderWidth + (to.borderWidth - from.borderWidth) * share };
}

QString FolderCell::countText(const std::optional<FolderCounts> &counts)
{
    return FolderCountText::tileLine(counts);
}

QString FolderCell::name(const QString &url)
{
    // A path without a last component shows as "/", so neither the tile nor its tooltip has an
    // empty name.
    const QString last = FolderPath::lastComponent(url);
    return last.isEmpty() ? QStringLiteral("/") : last;
}

QString FolderCell::toolTip(const QString &url)
{
    return QStringLiteral("Doble clic para abrir «%1»").arg(name(url));
}

void FolderCell::paint(QPainter &painter, QPointF origin, const Geometry &g, const QString &url,
    const QString &countText, const Look &look)
{
    painter.save();
    // From here on everything is in the tile's own coordinates, as geometry() made them; restore()
    // undoes the shift for the next tile.
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell(0, 0, g.width, g.height);
    const Frame colours = frame(look);
    if (colours.background.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.background);
        painter.drawRoundedRect(cell, kCornerRadius, kCornerRadius);
    }

    // The image area: a faint plate with the folder drawn on it, both raised under the pointer
    // (the pointer's look gives way to a drop's).
    const double hover = std::clamp(look.hover, 0.0, 1.0) * (1 - std::clamp(look.dropOn, 0.0, 1.0));
    painter.setPen(Qt::NoPen);
    // With look.hover 1 and dropOn 0.25, `hover` is 0.75: the plate gets about 4.4 % white and the
    // icon grows to 1.03 times its size.
    painter.setBrush(white(0.025 + 0.025 * hover));
    painter.drawRoundedRect(g.image, kImageRadius, kImageRadius);
    const double scale = 1 + 0.04 * hover;
    const double glyphWidth = g.glyphWidth * scale;
    // The height follows the enlarged width at 42 to 52, and the corner is worked out again from
    // the centre, so the icon grows evenly in all directions and does not drift.
    const double glyphHeight = glyphWidth * 42 / 52;
    FolderGlyph::paint(painter,
        QPointF(g.image.center().x() - glyphWidth / 2, g.image.center().y() - glyphHeight / 2),
        glyphWidth);

    const QFont nameFont = ThumbCell::font(QApplication::font(), kNameFont, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(white(0.9));
    // Elided with the metrics of the very font it is drawn in, or the cut would not match the
    // width. Cutting the middle keeps both the beginning and the ending of long names readable.
    painter.drawText(g.name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(name(url), Qt::ElideMiddle, g.name.width()));
    if (g.showsCount) {
        const QFont countFont = ThumbCell::font(QApplication::font(), kCountFont, QFont::Normal);
        painter.setFont(countFont);
        painter.setPen(secondaryTextColor());
        painter.drawText(g.count, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(countFont).elidedText(countText, Qt::ElideRight, g.count.width()));
    }

    // Drawn last, so that the border lies over the fill. A stroke is centred on its path, so the
    // path moves in by half the width: at width 3 by 1.5, with the radius down from 8 to 6.5,
    // which puts the outer edge exactly on the tile's edge.
    if (colours.border.alpha() > 0) {
        const double width = colours.borderWidth;
        painter.setPen(QPen(colours.border, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(cell.adjusted(width / 2, width / 2, -width / 2, -width / 2),
            kCornerRadius - width / 2, kCornerRadius - width / 2);
    }
    painter.restore();
}

void FolderCell::click(AppState &state, const QString &url)
{
    // A copy: the caller's string may belong to a list that the state's changes replace.
    const QString folder = url;
    // There may be no focused widget. One that is being edited gets its focus-out event here,
    // before the selection changes.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    state.setSelection({});
    state.setSelectedFolderCell(folder);
}

void FolderCell::open(AppState &state, const QString &url)
{
    // A copy: opening the folder replaces the lists the caller's string may belong to.
    const QString folder = url;
    // Checked before anything is changed: a refused opening leaves the tile selection, the focus
    // and the search as they were.
    if (state.progress() || state.activeSheet())
        return;
    state.setSelectedFolderCell(std::nullopt);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // The search ends before the move to the folder, and cancelSearch() is called only when there
    // is search text.
    if (!state.search().searchText().isEmpty())
        state.search().cancelSearch();
    // The first flag is the one the "Mostrar elementos de subcarpetas" menu items pass as true;
    // here the folder is opened alone.
    state.goToFolder(folder, false, false);
}

QPainterPath FolderGlyph::tab(const QRectF &rect)
{
    // Maps drawing units to the rectangle, each axis by its own scale: in a rectangle of 104 x 84
    // at the origin, (3, 14) lands on (6, 28).
    const auto point = [&rect](double p, double q) {
        return QPointF(rect.left() + p * rect.width() / 52, rect.top() + q * rect.height() / 42);
    };
    QPainterPath path;
    path.moveTo(point(3, 14));
    path.lineTo(point(3, 7));
    path.quadTo(point(3, 3), point(7, 3));
    path.lineTo(point(19.5, 3));
    path.lineTo(point(24, 7.5));
    path.lineTo(point(45, 7.5));
    path.quadTo(point(49, 7.5), point(49, 11.5));
    // The lower edge at 14 lies 3 units below the body's top at 11; this overlap leaves no gap
    // between the two shapes.
    path.lineTo(point(49, 14));
    path.closeSubpath();
    return path;
}

void FolderGlyph::paint(QPainter &painter, QPointF topLeft, double width)
{
    // One drawing unit in points. At width 104 it is 2, so the body starts at (6, 22) and measures
    // 92 x 56.
    const double u = width / 52;
    const QRectF frame(topLeft, QSizeF(width, width * 42 / 52));
    const QPainterPath tabPath = tab(frame);
    QPainterPath body;
    body.addRoundedRect(
        QRectF(topLeft + QPointF(3 * u, 11 * u), QSizeF(46 * u, 28 * u)), 4.5 * u, 4.5 * u);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow is made in device pixels, so it needs the ratio of the surface painted on;
    // without a device it is taken as 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const double margin = FolderGlyph::margin(width);
    // The target grows by the same margin that shadow() passes to softShadow(). If the two
    // differed, drawImage would stretch the shadow out of line with the icon.
    painter.drawImage(QRectF(topLeft - QPointF(margin, margin),
                          QSizeF(width + 2 * margin, width * 42 / 52 + 2 * margin)),
        shadow(width, ratio));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.114f, 0.392f, 0.404f));
    // Tab first, then body, then highlight: each covers part of the one before.
    painter.drawPath(tabPath);
    QLinearGradient gradient(body.boundingRect().topLeft(), body.boundingRect().bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.247f, 0.718f, 0.733f));
    gradient.setColorAt(1, QColor::fromRgbF(0.122f, 0.522f, 0.537f));
    painter.setBrush(gradient);
    painter.drawPath(body);
    painter.setBrush(white(0.28));
    // One unit high but at least 0.75 points, so the line does not fade away on small icons: at
    // width 26 a unit is only 0.5.
    painter.drawRect(
        QRectF(topLeft + QPointF(7.5 * u, 11.6 * u), QSizeF(37 * u, std::max(u, 0.75))));
    painter.restore();
}

double FolderGlyph::margin(double width)
{
    // Room for the blur (three deviations) and the offset of one unit.
    return std::ceil(4 * width / 52) + 1;
}

QImage FolderGlyph::shadow(double width, qreal ratio)
{
    // Tiles of one size share one shadow; a tile growing under the pointer passes through a
    // few sizes: a handful of small images, dropped in the order they were made.
    static QCache<qint64, QImage> made(48);
    // Width and ratio in sixteenths, the ratio in the low 16 bits: 69.92 at 1.25 gives 1119 and
    // 20. Widths that round to the same sixteenth share an image, which paint() fits to its own
    // rectangle.
    const qint64 key = (qint64(std::lround(width * 16)) << 16) | qint64(std::lround(ratio * 16));
    // Each entry has the default cost of 1, so up to 48 images are kept. Finding one here also
    // marks it as recently used.
    if (const QImage *known = made.object(key))
        return *known;

    const double u = width / 52;
    QImage silhouette(
        (QSizeF(width, width * 42 / 52) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // The image is sized in pixels but drawn on in points: width 52 at ratio 2 gives 104 x 84
    // pixels, with coordinates still running to 52 x 42.
    silhouette.setDevicePixelRatio(ratio);
    silhouette.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the image before
        // softShadow() reads it.
        QPainter painter(&silhouette);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(QPointF(0, 0), QSizeF(width, width * 42 / 52));
        QPainterPath body;
        body.addRoundedRect(
            QRectF(QPointF(3 * u, 11 * u), QSizeF(46 * u, 28 * u)), 4.5 * u, 4.5 * u);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(tab(frame).united(body));
    }
    // Black at 25 %, one unit down, blurred by one unit's deviation.
    const QImage image = softShadow(
        silhouette, std::max(u * ratio, 0.3), 0.25, FolderGlyph::margin(width), QPointF(0, u));
    // The cache owns the new QImage and may delete it at a later insertion. Callers get a copy by
    // value, which shares the pixels and stays valid after that.
    made.insert(key, new QImage(image));
    return image;
}
