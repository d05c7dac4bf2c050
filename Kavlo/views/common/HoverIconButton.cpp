/*
 * Paints one symbol and, behind it, a plate while the pointer is over the enabled button. The
 * enter, leave and enabled-change events ask for a repaint, and paintEvent then takes both
 * opacities from the state at that moment, so no colour is stored that could go stale.
 */
#include "views/common/HoverIconButton.h"

#include "views/common/SymbolDrawing.h"

#include <QEvent>
#include <QPainter>

HoverIconButton::HoverIconButton(const QString &symbol, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setFixedSize(sizeHint());
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize HoverIconButton::sizeHint() const
{
    return QSize(30, 26);
}

double HoverIconButton::symbolOpacity() const
{
    // Comes before the hover test, so a button disabled under the pointer is dimmed even while
    // m_hover is still true.
    if (!isEnabled())
        return 0.22;
    return m_hover ? 0.95 : 0.7;
}

double HoverIconButton::plateOpacity() const
{
    return isEnabled() && m_hover ? 0.1 : 0;
}

void HoverIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (plateOpacity() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(SymbolDrawing::white(plateOpacity()));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // Drawn last, so that the symbol lies on top of the plate.
    SymbolDrawing::draw(painter, m_symbol, rect(), SymbolDrawing::white(symbolOpacity()), 13);
}

void HoverIconButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_hover = true;
    update();
}

void HoverIconButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hover = false;
    update();
}

void HoverIconButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}
