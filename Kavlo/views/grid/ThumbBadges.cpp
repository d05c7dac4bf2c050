/*
 * Decides which badges a photo's thumbnail carries and draws them. layout() reads the photo and
 * measures each badge into a rectangle with its text and tooltip; paint() later draws that list
 * without needing the photo. The two share the font sizes and paddings in the constants here, so a
 * change to one side must keep the measured rectangles and the drawing in step.
 */
#include "views/grid/ThumbBadges.h"

#include "model/Photo.h"
#include "platform/colors/SystemColors.h"
#include "upload/UploadStore.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/grid/ThumbCell.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

using Kind = ThumbBadge::Kind;

// Room between a badge and the picture's edge, and inside the symbol discs.
constexpr double kEdge = 4;
// The play symbol is a quarter of the picture's width up to this limit, which it reaches at a
// width of 136.
constexpr double kPlayLimit = 34;
constexpr double kSentSize = 14;
constexpr double kCropSize = 10;
constexpr double kOfflineSize = 12;
constexpr double kDurationFont = 9.5;
constexpr double kNewFont = 8.5;
constexpr double kCapsulePadX = 5;
constexpr double kCapsulePadY = 2;

QFont badgeFont(double points, int weight)
{
    return ThumbCell::font(QGuiApplication::font(), points, weight);
}

// The text of the new badge, heavy.
QFont newFont()
{
    return badgeFont(kNewFont, QFont::ExtraBold);
}

// A capsule around a text: 5 points left and right, 2 above and below.
QSizeF capsuleSize(const QString &text, const QFont &font, double extra = 0)
{
    // Measures are rounded up so that the text is not squeezed: a text 24.3 wide and 11.2 high
    // gives a capsule of 35 x 16. `extra` widens it for a symbol beside the text.
    const QFontMetricsF metrics(font);
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)) + extra + 2 * kCapsulePadX,
        std::ceil(metrics.height()) + 2 * kCapsulePadY);
}

QString burstToolTip(const Photo &photo)
{
    QString text = QStringLiteral("Ráfaga de %1 imágenes").arg(photo.burstCount());
    if (photo.isBurstBest())
        text += QStringLiteral(" · la más nítida");
    return text;
}

// A glyph of the symbol font centred in `area`.
void drawGlyph(
    QPainter &painter, const QRectF &area, const QString &symbol, double px, const QColor &color)
{
    painter.setPen(color);
    // At least 1, since a tiny badge could round to 0, which is no valid pixel size for a font.
    painter.setFont(Symbol::font(std::max(1, int(std::lround(px)))));
    painter.drawText(area, Qt::AlignCenter, Symbol::glyph(symbol));
}

void drawDisc(QPainter &painter, const QRectF &area, const QColor &color)
{
    // Drops the pen a glyph or text before it left behind, which would otherwise outline the disc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(area);
}

void drawCapsule(QPainter &painter, const QRectF &area, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Half the height as radius turns both ends into semicircles.
    const double radius = area.height() / 2;
    painter.drawRoundedRect(area, radius, radius);
}

} // namespace

// The order of the appends is the drawing order. Badges are placed by corner without testing for
// overlap, so on a small picture they may cover each other.
QList<ThumbBadge> ThumbBadges::layout(
    const Photo &photo, const QRectF &picture, bool isSelected, bool sent)
{
    QList<ThumbBadge> badges;
    const bool video = ThumbCell::isVideo(photo);

    if (video) {
        const double size = std::min(picture.width() * 0.25, kPlayLimit);
        ThumbBadge play { Kind::play, QRectF(0, 0, size, size), {}, {}, false };
        play.rect.moveCenter(picture.center());
        badges.append(play);
    }

    // Empty for a photo, for a video without metadata and for one whose metadata lacks the length.
    // In these cases the burst may take the corner.
    const std::optional<double> duration
        = video && photo.meta() ? photo.meta()->duration : std::nullopt;
    // Duration and burst use the same top right corner, hence one or the other.
    if (duration) {
        const QString text = formatDuration(*duration);
        const QSizeF size = capsuleSize(text, badgeFont(kDurationFont, QFont::DemiBold));
        badges.append({ Kind::duration,
            QRectF(QPointF(picture.right() - kEdge - size.width(), picture.top() + kEdge), size),
            text, {}, false });
    } else if (photo.burstCount() > 0) {
        const QString text
            = QStringLiteral("%1/%2").arg(photo.burstIndex()).arg(photo.burstCount());
        const QFont font = badgeFont(kDurationFont, QFont::DemiBold);
        const double symbol = std::ceil(QFontMetricsF(font).height());
        const QSizeF size = capsuleSize(text, font, symbol + 2);
        badges.append({ Kind::burst,
            QRectF(QPointF(picture.right() - kEdge - size.width(), picture.top() + kEdge), size),
            text, burstToolTip(photo), photo.isBurstBest() });
    }

    if (sent) {
        badges.append({ Kind::sent,
            QRectF(picture.right() - kEdge - kSentSize, picture.bottom() - kEdge - kSentSize,
                kSentSize, kSentSize),
            {}, QStringLiteral("Enviada por FTP"), false });
    }

    if (photo.crop() && !isSelected) {
        // The disc is the symbol plus the edge room on both sides, 10 + 8 = 18.
        const double size = kCropSize + 2 * kEdge;
        badges.append(
            { Kind::crop, QRectF(picture.left() + kEdge, picture.top() + kEdge, size, size), {},
                QStringLiteral("Recortada en Kavlo (se aplica al exportar y al enviar)"), false });
    }

    // Centred at the bottom, between the new badge on the left and the sent badge on the right.
    // Without a volume name the tooltip shows empty quotation marks.
    if (photo.offline()) {
        const double size = kOfflineSize + 2 * kEdge;
        badges.append({ Kind::offline,
            QRectF(picture.center().x() - size / 2, picture.bottom() - kEdge - size, size, size),
            {},
            QStringLiteral("Disco «") + photo.volumeName().value_or(QString())
                + QStringLiteral("» no conectado"),
            false });
    }

    if (photo.isNew()) {
        const QString text = QStringLiteral("NUEVA");
        const QSizeF size = capsuleSize(text, newFont());
        badges.append({ Kind::isNew,
            QRectF(QPointF(picture.left() + kEdge, picture.bottom() - kEdge - size.height()), size),
            text, QStringLiteral("Ha llegado con la carpeta abierta"), false });
    }
    return badges;
}

// Leaves its last pen, brush and font on the painter, so a caller that needs its own must save
// them.
void ThumbBadges::paint(QPainter &painter, const QList<ThumbBadge> &badges)
{
    const QColor white(Qt::white);
    for (const ThumbBadge &badge : badges) {
        // There is no default case: a kind added to the enum draws nothing until it gets its own
        // case here.
        switch (badge.kind) {
        case Kind::play:
            // The symbol's disc at 45 % black, its triangle in white.
            drawDisc(painter, badge.rect, QColor::fromRgbF(0, 0, 0, 0.45f));
            drawGlyph(
                painter, badge.rect, QStringLiteral("play.fill"), badge.rect.height() * 0.7, white);
            break;
        case Kind::duration:
        case Kind::isNew: {
            const bool isNew = badge.kind == Kind::isNew;
            drawCapsule(
                painter, badge.rect, isNew ? accentColor() : QColor::fromRgbF(0, 0, 0, 0.6f));
            painter.setPen(white);
            // These must be the fonts layout() measured with, or the text no longer fits its
            // capsule.
            painter.setFont(isNew ? newFont() : badgeFont(kDurationFont, QFont::DemiBold));
            painter.drawText(badge.rect, Qt::AlignCenter, badge.text);
            break;
        }
        case Kind::burst: {
            drawCapsule(painter, badge.rect, QColor::fromRgbF(0, 0, 0, 0.6f));
            const QRectF inner
                = badge.rect.adjusted(kCapsulePadX, kCapsulePadY, -kCapsulePadX, -kCapsulePadY);
            const QRectF symbol(inner.topLeft(), QSizeF(inner.height(), inner.height()));
            // The best frame of a burst differs in both symbol and colour; the count beside it
            // stays white.
            drawGlyph(painter, symbol,
                badge.best ? QStringLiteral("scope") : QStringLiteral("square.stack.3d.down.right"),
                symbol.height(), badge.best ? accentColor() : white);
            painter.setPen(white);
            painter.setFont(badgeFont(kDurationFont, QFont::DemiBold));
            painter.drawText(
                inner.adjusted(symbol.width() + 2, 0, 0, 0), Qt::AlignCenter, badge.text);
            break;
        }
        case Kind::sent:
            drawDisc(painter, badge.rect, withOpacity(SystemColors::green(), 0.9));
            drawGlyph(
                painter, badge.rect, QStringLiteral("arrow.up"), badge.rect.height() * 0.75, white);
            break;
        case Kind::crop:
            drawDisc(painter, badge.rect, QColor::fromRgbF(0, 0, 0, 0.55f));
            // The glyph is 11 high in a disc of 18, so a dark rim remains around it.
            drawGlyph(painter, badge.rect, QStringLiteral("crop"), kCropSize + 1, white);
            break;
        case Kind::offline:
            drawDisc(painter, badge.rect, QColor::fromRgbF(0, 0, 0, 0.55f));
            drawGlyph(painter, badge.rect, QStringLiteral("externaldrive.badge.xmark"),
                kOfflineSize + 1, white);
            break;
        }
    }
}

// layout() does not look this up itself but takes the answer as its `sent` argument, which keeps
// it independent of the store.
bool ThumbBadges::isSent(const Photo &photo)
{
    return UploadStore::shared().sentServers(photo);
}
