#include "geo/ui/StripThumb.h"

#include "platform/colors/SystemColors.h"
#include "views/common/Accent.h"
#include "views/common/ElidedLabel.h"
#include "views/common/EqualDigits.h"
#include "views/common/SoftShadow.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QCache>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

struct FittedKey
{
    qint64 image = 0;
    QSizeF box;
    qreal ratio = 1;
    bool operator==(const FittedKey &) const = default;
};

size_t qHash(const FittedKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.image, key.box.width(), key.box.height(), key.ratio);
}

// A thumbnail fitted inside `box` with rounded corners, made once per picture and size: cells
// are painted on every scroll step, and scaling and clipping each time would cost most of it.
const QImage &fitted(const QImage &image, QSizeF box, qreal ratio)
{
    static QCache<FittedKey, QImage> kept(400);
    const FittedKey key { image.cacheKey(), box, ratio };
    if (const QImage *found = kept.object(key))
        return *found;
    const QSizeF size = QSizeF(image.size()).scaled(box, Qt::KeepAspectRatio);
    auto *made = new QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    made->setDevicePixelRatio(ratio);
    made->fill(Qt::transparent);
    QPainter painter(made);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), 5, 5);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
    painter.end();
    kept.insert(key, made);
    return *made;
}

// The glow of the active selected cell: the 3.5-point border's shadow, blurred by a radius of 4
// points, in the accent at 0.7, on a canvas grown by kGlowMargin on every side. The same for
// every cell, so made once per pixel ratio and accent.
constexpr double kGlowMargin = 8;

const QImage &activeGlow(qreal ratio)
{
    static QCache<std::pair<qreal, QRgb>, QImage> kept(4);
    const std::pair<qreal, QRgb> key { ratio, accentColor().rgba() };
    if (const QImage *found = kept.object(key))
        return *found;
    const QSizeF box(StripThumb::kThumb);
    QImage ring((box * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    ring.setDevicePixelRatio(ratio);
    ring.fill(Qt::transparent);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 3.5));
        painter.drawRoundedRect(
            QRectF(QPointF(0, 0), box).adjusted(1.75, 1.75, -1.75, -1.75), 6, 6);
    }
    auto *glow = new QImage(softShadow(ring, 2 * ratio, 0.7, kGlowMargin, QPointF(0, 0)));
    {
        QPainter painter(glow);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(QPointF(0, 0), glow->deviceIndependentSize()), accentColor());
    }
    kept.insert(key, glow);
    return *glow;
}

// The caption's font: the cell's own at 10 points.
QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(10);
    return font;
}

// The room the time takes beside the name: the time in digits of one width, so that the times of
// neighbouring cells line up, and 4 points before it.
double timeAdvance(const QFont &font, const QString &time)
{
    return QFontMetricsF(EqualDigits::font(font)).horizontalAdvance(time) + 4;
}

} // namespace

void StripThumb::paintSmallThumb(QPainter &painter, const QRectF &box, const QImage *image)
{
    QPainterPath tile;
    tile.addRoundedRect(box, 6, 6);
    painter.fillPath(tile, QColor(255, 255, 255, 15));
    if (!image || image->isNull())
        return;
    const QImage &picture = fitted(*image, box.size(), painter.device()->devicePixelRatioF());
    const QSizeF size = picture.deviceIndependentSize();
    painter.drawImage(box.center() - QPointF(size.width() / 2, size.height() / 2), picture);
}

StripThumb::Caption StripThumb::caption(const Cell &cell, const QFont &font)
{
    const QFont text = captionFont(font);
    const QFontMetrics metrics(text);
    const int room = kThumb.width() - 2;
    Caption shown;
    // Side by side when both fit whole; else the name takes the whole line and the time the one
    // under it, so that a camera's name is never cut to make room for the time.
    const int timeWidth = cell.time ? int(std::ceil(timeAdvance(text, *cell.time))) : 0;
    shown.timeBelow = cell.time && metrics.horizontalAdvance(cell.name) > room - timeWidth;
    shown.name
        = ElidedText::inMiddle(cell.name, metrics, shown.timeBelow ? room : room - timeWidth);
    return shown;
}

StripThumb::Badge StripThumb::badge(const Cell &cell)
{
    if (cell.located)
        return cell.locked ? Badge::locked : Badge::placed;
    return cell.planned ? Badge::planned : Badge::none;
}

QString StripThumb::badgeSymbol(Badge badge)
{
    switch (badge) {
    case Badge::locked:
        return QStringLiteral("lock.circle.fill");
    case Badge::placed:
        return QStringLiteral("mappin.circle.fill");
    case Badge::planned:
        return QStringLiteral("clock.fill");
    case Badge::none:
        break;
    }
    return {};
}

QString StripThumb::badgeToolTip(Badge badge)
{
    switch (badge) {
    case Badge::locked:
        return QStringLiteral("GPS de la cámara (protegido, no se mueve): verla en el mapa");
    case Badge::placed:
        return QStringLiteral(
            "Situada en Kavlo (se puede corregir arrastrándola): verla en el mapa");
    case Badge::planned:
        return QStringLiteral("La ruta la va a situar");
    case Badge::none:
        break;
    }
    return {};
}

QRectF StripThumb::badgeRect(QPointF origin)
{
    return { origin.x() + kThumb.width() - 28, origin.y(), 28, 28 };
}

void StripThumb::paint(QPainter &painter, QPointF origin, const Cell &cell, const QImage *image)
{
    painter.save();
    // The badge sets the symbol font; the captions are written in the font the painter came with.
    const QFont textFont = painter.font();
    painter.setRenderHint(QPainter::Antialiasing);
    if (cell.offline)
        painter.setOpacity(0.45);
    const QRectF box(origin, QSizeF(kThumb));
    paintSmallThumb(painter, box, image);
    if (cell.selected) {
        const QColor accent = accentColor();
        if (cell.active)
            painter.drawImage(origin - QPointF(kGlowMargin, kGlowMargin),
                activeGlow(painter.device()->devicePixelRatioF()));
        const double width = cell.active ? 3.5 : 2.0;
        painter.setPen(QPen(accent, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), 6, 6);
    }
    const Badge kind = badge(cell);
    if (kind != Badge::none) {
        const QRectF at = badgeRect(origin);
        if (kind == Badge::planned) {
            // An 18-point frame with 5 points all round: a circle 28 across, the clock 10 points.
            const QRectF circle(at.center() - QPointF(14, 14), QSizeF(28, 28));
            painter.setPen(Qt::NoPen);
            painter.setBrush(SystemColors::orange());
            painter.drawEllipse(circle);
            painter.setFont(Symbol::font(SymbolDrawing::pixels(10)));
            painter.setPen(Qt::white);
            painter.drawText(circle, Qt::AlignCenter, Symbol::glyph(badgeSymbol(kind)));
        } else {
            // The icon font has the lock and the pin without their circle: a disk 20 points across
            // (the 28-point button less its 4-point padding), grey for the lock and the accent for
            // the pin, with the symbol in white on it.
            painter.setPen(Qt::NoPen);
            painter.setBrush(
                kind == Badge::locked ? QColor::fromRgbF(0.42f, 0.42f, 0.42f) : accentColor());
            painter.drawEllipse(at.center(), 10, 10);
            painter.setFont(Symbol::font(12));
            painter.setPen(Qt::white);
            painter.drawText(at, Qt::AlignCenter, Symbol::glyph(badgeSymbol(kind)));
        }
    }
    const QFont font = captionFont(textFont);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const Caption shown = caption(cell, textFont);
    const QRectF nameLine(
        origin.x(), origin.y() + kThumb.height() + 3, kThumb.width(), metrics.height());
    const double timeWidth = cell.time && !shown.timeBelow ? timeAdvance(font, *cell.time) : 0;
    painter.setPen(QColor(235, 235, 235));
    painter.drawText(
        nameLine.adjusted(0, 0, -timeWidth, 0), Qt::AlignLeft | Qt::AlignVCenter, shown.name);
    if (cell.time) {
        painter.setFont(EqualDigits::font(font));
        painter.setPen(QColor(160, 160, 160));
        const QRectF timeLine
            = shown.timeBelow ? nameLine.translated(0, metrics.height()) : nameLine;
        painter.drawText(timeLine, Qt::AlignRight | Qt::AlignVCenter, *cell.time);
    }
    painter.restore();
}

QPixmap StripThumb::dragBadge(const QImage *image, qsizetype count)
{
    // The picture padded by 8 points all round; the capsule, 6 points beyond its top trailing
    // corner, stays inside that padding.
    QPixmap pixmap(96 + 16, 72 + 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(8, 8, 96, 72);
    paintSmallThumb(painter, box, image);
    if (count >= 2) {
        QFont font = painter.font();
        font.setPointSizeF(12);
        font.setBold(true);
        painter.setFont(font);
        const QString text = QString::number(count);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text) + 14, metrics.height() + 4);
        const QRectF capsule(QPointF(box.right() + 6 - size.width(), box.top() - 6), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentColor());
        painter.drawRoundedRect(capsule, size.height() / 2, size.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, text);
    }
    return pixmap;
}
