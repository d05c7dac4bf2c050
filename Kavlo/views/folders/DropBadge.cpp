/*
 * Words, measures and paints the badge. Whether it says move or copy comes from DragOut, asked
 * with the keys held at that instant, so a caller has to ask again when they change. size() and
 * paint() both use font(), which keeps the capsule fitted to its text.
 */
#include "views/folders/DropBadge.h"

#include "fileops/DragOut.h"
#include "model/CoreState.h"
#include "settings/Palette.h"

#include <QFontMetricsF>
#include <cmath>
#include <QGuiApplication>
#include <QPainter>

QString DropBadge::text(const CoreState &state, const QString &folder)
{
    return text(
        DragOut::dropShouldMove(state.app(), folder, QGuiApplication::queryKeyboardModifiers()));
}

QString DropBadge::text(bool move)
{
    return move ? QStringLiteral("Mover aquí") : QStringLiteral("Copiar aquí");
}

QFont DropBadge::font()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Bold);
    return font;
}

QSizeF DropBadge::size(const QString &text)
{
    const QFontMetricsF metrics(font());
    // Rounded up first, then 6 points of room at each side and 2 above and below: an advance of
    // 70.3 gives 71 + 12 = 83.
    return { std::ceil(metrics.horizontalAdvance(text)) + 12, std::ceil(metrics.height()) + 4 };
}

void DropBadge::paint(QPainter &painter, QPointF topLeft, const QString &text)
{
    const QRectF capsule(topLeft, size(text));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::accent());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}
