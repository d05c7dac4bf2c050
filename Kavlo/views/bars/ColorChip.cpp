/*
 * Paints one label as a 22-pixel disc from two flags given through setState(); a click changes
 * neither flag, so the owner must answer it by calling setState() again.
 */
#include "views/bars/ColorChip.h"

#include "model/Appearance.h"

#include <QPainter>

ColorChip::ColorChip(ColorClass color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

void ColorChip::setState(bool on, bool dimmed)
{
    if (m_on == on && m_dimmed == dimmed)
        return;
    m_on = on;
    m_dimmed = dimmed;
    update();
}

QFont ColorChip::numberFont() const
{
    QFont font = this->font();
    font.setPointSizeF(10);
    font.setBold(true);
    return font;
}

QSize ColorChip::sizeHint() const
{
    return QSize(22, 22);
}

void ColorChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_dimmed ? 0.35 : 1.0);
    const QRectF circle(0, 0, 22, 22);
    painter.setPen(Qt::NoPen);
    // Colour is looked up at each paint, so after a change of the label colours a repaint is
    // enough.
    painter.setBrush(Appearance::shared().labelColor(ColorClasses::rawValue(m_color)));
    painter.drawEllipse(circle);
    painter.setFont(numberFont());
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.9f));
    painter.drawText(circle, Qt::AlignCenter, QString::number(ColorClasses::rawValue(m_color)));
    if (m_on) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen straddles its path: moved in by 1, the ring stays whole inside the disc.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}
