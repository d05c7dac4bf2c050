/*
 * Paints the grid cell of a file that is not a photo and starts drags of that file. A cell size
 * first becomes a Geometry, whose numbers place each part, and a Look then chooses colours and
 * opacity. paint() works outwards from the background to the picture, the badge and the text
 * lines, and puts the desktop's thumbnail or, without one, the theme's icon where pictureFrame()
 * says. The methods are static and keep no state between calls apart from one cache of finished
 * shadows shared by the cells.
 */
#include "views/grid/OtherFileCell.h"

#include "fileops/DragState.h"
#include "fileops/OtherFiles.h"
#include "model/CoreState.h"
#include "platform/files/FileNames.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/grid/GridCellMetrics.h"
#include "views/common/SoftShadow.h"
#include "views/grid/ThumbCell.h"

#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QCache>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Room around a picture for its shadow: three deviations of the blur and the offset.
constexpr double kShadowMargin = 6;

// Draws `picture` in `frame` over its shadow: black at 30 %, blurred by a radius of 3 points,
// one point down. Pictures of one key and size share one shadow.
void drawWithShadow(
    QPainter &painter, const QRectF &frame, const QImage &picture, const QString &key)
{
    // Holds up to 64 shadows, each at the default cost of 1. The cache owns them and deletes the
    // least recently used ones when it is full.
    static QCache<QString, QImage> made(64);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // The shadow is made in device pixels so that it stays sharp: a frame of 80 x 60 points at
    // ratio 2 gives 160 x 120.
    const QSize pixels = (frame.size() * ratio).toSize();
    // An empty frame, as pictureFrame() gives for a very narrow cell, draws neither shadow nor
    // picture.
    if (pixels.isEmpty() || picture.isNull())
        return;
    const QString cacheKey
        = QStringLiteral("%1 %2x%3").arg(key).arg(pixels.width()).arg(pixels.height());
    QImage *shadow = made.object(cacheKey);
    if (!shadow) {
        QImage fitted = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(ratio);
        shadow = new QImage(softShadow(fitted, 1.5 * ratio, 0.3, kShadowMargin, QPointF(0, 1)));
        // insert() takes ownership and would delete at once an object costing more than the whole
        // cache. A cost of 1 against 64 keeps the pointer valid for the drawing below.
        made.insert(cacheKey, shadow);
    }
    // The target grows by the margin on each side, so a picture of 80 x 60 gets a shadow image of
    // 92 x 72 around it.
    painter.drawImage(QRectF(frame.topLeft() - QPointF(kShadowMargin, kShadowMargin),
                          frame.size() + QSizeF(2 * kShadowMargin, 2 * kShadowMargin)),
        *shadow);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, picture);
}

} // namespace

// For size 160 the picture is 152 x 114, the badge 22.8 high in a column of 34.2, and the icon's
// room 83.6 x 98.04.
OtherFileCell::Geometry OtherFileCell::geometry(double size, double cellHeight, bool onlyImage)
{
    Geometry g;
    g.width = size + 8;
    g.height = cellHeight;
    g.pictureWidth = size - 8;
    g.pictureHeight = std::round(g.pictureWidth * 0.75);
    // The limits take over below a picture height of 65 and above 150.
    g.badgeSize = std::clamp(g.pictureHeight * 0.2, 13.0, 30.0);
    g.badgeColumn = g.badgeSize * 1.5;
    // The column is taken off both sides, though the badge stands on the left, so that a centred
    // icon keeps clear of it. At size 47 the room is 0 wide and below that negative, which
    // pictureFrame() handles.
    g.iconMaxWidth = g.pictureWidth - 2 * g.badgeColumn;
    g.iconMaxHeight = g.pictureHeight * 0.86;
    // 44 is where the information line ends below the picture's height: 4 of inset, 26 down to the
    // line and its 14 of height. With a picture height of 114 the cell must be at least 158 high.
    g.showsInfo = !onlyImage && cellHeight >= g.pictureHeight + 44;
    return g;
}

OtherFileCell::Geometry OtherFileCell::geometry(double size, const GridCellMetrics &metrics)
{
    return geometry(size, metrics.height(size), metrics.onlyImage);
}

QRectF OtherFileCell::pictureFrame(const Geometry &g, QSizeF size)
{
    if (size.isEmpty())
        return {};
    // The smaller ratio makes both sides fit, and small pictures are enlarged too. In the room of
    // 83.6 x 98.04, a picture of 256 x 128 is scaled by about 0.327 to 83.6 x 41.8.
    const double scale = std::min(g.iconMaxWidth / size.width(), g.iconMaxHeight / size.height());
    // A negative room would give a negative scale; 0 makes the frame empty instead, and nothing is
    // drawn in it.
    const QSizeF shown = size * std::max(0.0, scale);
    const QPointF centre = g.picture().center();
    return { centre - QPointF(shown.width() / 2, shown.height() / 2), shown };
}

// The outer save() and restore() confine the translation, opacity and hints to this cell.
// Selection takes precedence over hover for the border, the fill and the opacity.
void OtherFileCell::paint(QPainter &painter, QPointF origin, const Geometry &g, const QString &url,
    const Look &look, const QImage &thumbnail)
{
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell(0, 0, g.width, g.height);
    const double hover = std::clamp(look.hover, 0.0, 1.0);
    // Background and border, never dimmed.
    QColor accent = Palette::accent();
    if (look.selected) {
        QColor fill = accent;
        fill.setAlphaF(0.22f);
        painter.setBrush(fill);
    } else {
        painter.setBrush(look.boxes ? cellBoxFill() : QColor(Qt::transparent));
    }
    if (look.selected) {
        painter.setPen(QPen(Qt::white, 3));
        // The stroke is centred on its path, so an inset of half the pen's width keeps it inside
        // the cell. The radius shrinks by the same amount, 8 to 6.5, to follow the outer corner;
        // the 1.5 pen below does likewise with 0.75 and 7.25.
        painter.drawRoundedRect(cell.adjusted(1.5, 1.5, -1.5, -1.5), 6.5, 6.5);
    } else if (hover >= 1) {
        accent.setAlphaF(0.6f);
        painter.setPen(QPen(accent, 1.5));
        painter.drawRoundedRect(cell.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
    } else {
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(cell, 8, 8);
        // On its way to or from the hover look: the border part way in.
        if (hover > 0) {
            accent.setAlphaF(float(0.6 * hover));
            painter.setPen(QPen(accent, 1.5));
            // Without this the translucent background would be filled a second time under the
            // border.
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(cell.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
        }
    }
    // Set after the background, since opacity applies to whatever is drawn from here on: picture,
    // badge and texts. Half way into the hover look it is 0.925.
    painter.setOpacity(look.selected ? 1.0 : 0.85 + 0.15 * hover);

    const QRectF picture = g.picture();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, float(0.025 + 0.025 * hover)));
    painter.drawRoundedRect(picture, 6, 6);

    if (!thumbnail.isNull()) {
        // The desktop's thumbnail, fitted to the icon's room, over a soft shadow.
        drawWithShadow(painter, pictureFrame(g, thumbnail.deviceIndependentSize()), thumbnail,
            QStringLiteral("thumbnail ") + url);
    }
    // Else the file type's icon from the desktop's theme.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url, QMimeDatabase::MatchExtension);
    // The type comes from the file name's extension, so painting does not read the file's
    // contents. A theme without the exact icon falls back to the one for the type's general group.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    // At least 1, so that a cell with no room for an icon still asks for a valid pixmap size.
    const double side = std::max(1.0, std::min(g.iconMaxWidth, g.iconMaxHeight));
    if (thumbnail.isNull() && !icon.isNull()) {
        // The theme's icon at the room's size (or the largest it has), centred, over its shadow.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
        // The theme may return less than the size asked for, so the frame is worked out from the
        // image received.
        const QImage image = icon.pixmap(QSizeF(side, side).toSize(), ratio).toImage();
        const QRectF iconRect = pictureFrame(g, image.deviceIndependentSize());
        // Keyed by the icon's name, so files sharing an icon share its shadow; the prefix keeps
        // these keys apart from the thumbnails' paths.
        drawWithShadow(painter, iconRect, image, QStringLiteral("icon ") + icon.name());
    }

    // The kind badge, reading upwards, centred in its column at the picture's left edge; a kind
    // longer than the picture is high reads on past its edges, never cut.
    QColor badge = Palette::accentLight();
    badge.setAlphaF(
        look.selected ? 0.7f : float(0.35 + 0.35 * std::clamp(look.badgeHover, 0.0, 1.0)));
    // A second save() keeps the rotation away from the name and information lines.
    painter.save();
    painter.setFont(badgeFont(g));
    painter.setPen(badge);
    painter.translate(picture.left() + g.badgeColumn / 2, picture.center().y());
    painter.rotate(-90);
    // After the turn by -90 degrees the x axis runs up the screen, so the rectangle's width is the
    // picture's height and its height the column's width.
    painter.drawText(
        QRectF(-g.pictureHeight / 2, -g.badgeColumn / 2, g.pictureHeight, g.badgeColumn),
        Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, OtherFiles::kind(url));
    painter.restore();

    const QFont nameFont = ThumbCell::font(QGuiApplication::font(), 12, QFont::Normal);
    painter.setFont(nameFont);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
    const QRectF name = g.name();
    // Cutting in the middle keeps both the start of a long name and its extension readable.
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(nameFont).elidedText(
            QFileInfo(url).fileName(), Qt::ElideMiddle, name.width()));
    if (g.showsInfo) {
        const QFont infoFont = ThumbCell::font(QGuiApplication::font(), 10.5, QFont::Normal);
        painter.setFont(infoFont);
        painter.setPen(secondaryTextColor());
        const QRectF info = g.info();
        painter.drawText(info, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(infoFont).elidedText(
                OtherFiles::info(url), Qt::ElideRight, info.width()));
    }
    painter.restore();
}

QFont OtherFileCell::badgeFont(const Geometry &g)
{
    QFont font = ThumbCell::font(QGuiApplication::font(), g.badgeSize, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, g.badgeSize * 0.12);
    return font;
}

// `url` is handled as a file path: QFileInfo takes the name from it, and drag() converts it to a
// real URL.
QString OtherFileCell::toolTip(const QString &url)
{
    return QStringLiteral("Doble clic para abrir «") + QFileInfo(url).fileName()
        + QStringLiteral("» con su app");
}

void OtherFileCell::drag(CoreState &state, const QString &url, QWidget *source)
{
    // Noted before exec(), which runs its own event loop until the drop, so that the application's
    // own drop targets can read it meanwhile.
    state.drag().setDraggingFile(url);
    auto *data = new QMimeData;
    data->setUrls({ FileNames::toUrl(url) });
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(url, QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(40, 40));
    // Copy is the single action offered, so a target cannot answer with a move.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
}
