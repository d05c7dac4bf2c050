#include "geo/ui/ClusterPin.h"

#include "model/Photo.h"
#include "views/common/Accent.h"
#include "views/common/SoftShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QString ClusterPin::badgeText(qsizetype count)
{
    if (count <= 1)
        return {};
    return count >= 1000 ? QStringLiteral("999+") : QString::number(count);
}

QString ClusterPin::toolTip(const QList<std::shared_ptr<Photo>> &photos)
{
    if (photos.size() == 1)
        return photos.first()->name();
    return QString::number(photos.size()) + QStringLiteral(" imágenes");
}

QRectF ClusterPin::frame(QPointF tip, bool selected)
{
    const double scale = selected ? 1.12 : 1.0;
    const double height = (kTile + kTipHeight) * scale;
    const double width = kTile * scale;
    return { tip.x() - width / 2, tip.y() - height, width, height };
}

namespace {

QColor between(const QColor &from, const QColor &to, double share)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * share),
        float(from.greenF() + (to.greenF() - from.greenF()) * share),
        float(from.blueF() + (to.blueF() - from.blueF()) * share),
        float(from.alphaF() + (to.alphaF() - from.alphaF()) * share));
}

} // namespace

void ClusterPin::paint(
    QPainter &painter, QPointF tip, const QImage *image, qsizetype count, double selection)
{
    selection = std::clamp(selection, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Scale about the pin's centre, as one piece.
    const QPointF centre(tip.x(), tip.y() - (kTile + kTipHeight) / 2);
    painter.translate(centre);
    const double scale = 1 + 0.12 * selection;
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QRectF tile(tip.x() - kTile / 2, tip.y() - kTipHeight - kTile, kTile, kTile);
    const QColor accent = accentColor();
    QPainterPath body;
    body.addRoundedRect(tile, 7, 7);
    QPainterPath tipPath;
    tipPath.moveTo(tip.x() - kTipWidth / 2, tip.y() - kTipHeight);
    tipPath.lineTo(tip.x() + kTipWidth / 2, tip.y() - kTipHeight);
    tipPath.lineTo(tip);
    tipPath.closeSubpath();
    const QString badge = badgeText(count);
    QFont badgeFont = painter.font();
    badgeFont.setPointSizeF(10.5);
    badgeFont.setBold(true);
    QRectF capsule;
    if (!badge.isEmpty()) {
        const QFontMetricsF metrics(badgeFont);
        const QSizeF size(metrics.horizontalAdvance(badge) + 10, metrics.height() + 3);
        // The badge's top trailing corner 8 points right of and above the tile's.
        capsule = QRectF(QPointF(tile.right() + 8 - size.width(), tile.top() - 8), size);
    }

    // The whole pin, badge and tip too, casts a soft shadow: black at 40 %, a radius of 4
    // points, 2 points down. It is scaled with the pin.
    {
        QPainterPath outline = body.united(tipPath);
        if (!capsule.isNull())
            outline.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        const QRectF bounds = outline.boundingRect();
        const qreal ratio = painter.device()->devicePixelRatioF() * scale;
        QImage silhouette(
            (bounds.size() * ratio).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        silhouette.setDevicePixelRatio(ratio);
        silhouette.fill(Qt::transparent);
        QPainter shape(&silhouette);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.translate(-bounds.topLeft());
        shape.fillPath(outline, Qt::black);
        shape.end();
        constexpr double kShadowMargin = 6;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(bounds.topLeft() - QPointF(kShadowMargin, kShadowMargin),
            softShadow(silhouette, 2 * ratio, 0.4, kShadowMargin, QPointF(0, 2)));
        painter.restore();
    }

    painter.fillPath(body, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    if (image && !image->isNull()) {
        painter.save();
        painter.setClipPath(body);
        const QSizeF scaled
            = QSizeF(image->size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(
            QRectF(tile.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
            *image);
        painter.restore();
    }
    const double border = 2 + selection;
    const QColor edge = between(QColor(Qt::white), accent, selection);
    painter.setPen(QPen(edge, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(border / 2, border / 2, -border / 2, -border / 2), 7, 7);
    painter.fillPath(tipPath, edge);

    if (!badge.isEmpty()) {
        painter.setFont(badgeFont);
        painter.setPen(QPen(Qt::white, 1.2));
        painter.setBrush(accent);
        painter.drawRoundedRect(
            capsule.adjusted(0.6, 0.6, -0.6, -0.6), capsule.height() / 2, capsule.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(capsule, Qt::AlignCenter, badge);
    }
    painter.restore();
}

QImage ClusterPin::sprite(
    const QImage *image, qsizetype count, bool selected, const QFont &font, qreal pixelRatio)
{
    QImage canvas(kSpriteSize * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(pixelRatio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setFont(font);
    // Made once, so the thumbnail may be scaled down smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter, kSpriteTip, image, count, selected);
    return canvas;
}

void ClusterPin::paintPulse(QPainter &painter, QPointF centre, double phase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = accentColor();
    const double eased = 1 - (1 - phase) * (1 - phase);
    // The ring grows as one piece, its line with it: 3 points at its 30-point size.
    const double scale = 0.6 + 1.1 * eased;
    const double radius = 15 * scale;
    QColor ring = accent;
    ring.setAlphaF(float(1 - eased));
    painter.setPen(QPen(ring, 3 * scale));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(accent);
    painter.drawEllipse(centre, 5, 5);
    painter.restore();
}
