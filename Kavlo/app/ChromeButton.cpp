#include "app/ChromeButton.h"

#include "navigation/ui/SymbolDrawing.h"
#include "views/common/Accent.h"

#include <QPainter>
#include <QPainterPath>

ChromeButton::ChromeButton(const Look &look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setFixedSize(look.tile);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

QColor ChromeButton::fillColor() const
{
    if (m_look.plain)
        return m_hover ? SymbolDrawing::white(0.08) : QColor(Qt::transparent);
    if (isOpen())
        return accentColor();
    return SymbolDrawing::white(m_hover ? 0.14 : 0.08);
}

QColor ChromeButton::symbolColor() const
{
    if (m_look.plain)
        return isOpen() ? accentColor() : SymbolDrawing::white(0.55);
    return isOpen() ? QColor(Qt::white) : accentColor();
}

double ChromeButton::borderOpacity() const
{
    if (m_look.plain)
        return 0;
    return isOpen() ? 0 : 0.10;
}

QRectF ChromeButton::tileRect() const
{
    const QSizeF tile = m_look.tile;
    return QRectF((width() - tile.width()) / 2.0, (height() - tile.height()) / 2.0, tile.width(),
        tile.height());
}

void ChromeButton::paintTile(QPainter &painter, double scale) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = tileRect();
    painter.translate(tile.center());
    painter.scale(scale, scale);
    painter.translate(-tile.center());
    QPainterPath shape;
    shape.addRoundedRect(tile, m_look.radius, m_look.radius);
    painter.fillPath(shape, fillColor());
    if (borderOpacity() > 0) {
        painter.setPen(QPen(SymbolDrawing::white(borderOpacity()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            tile.adjusted(0.5, 0.5, -0.5, -0.5), m_look.radius - 0.5, m_look.radius - 0.5);
    }
    SymbolDrawing::draw(painter, symbol(), tile, symbolColor(), m_look.symbolPoints);
    painter.restore();
}

void ChromeButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTile(painter);
}

void ChromeButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void ChromeButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}
