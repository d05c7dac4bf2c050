/*
 * Paints a flat button by hand: a rounded tile with a symbol and an optional key hint, centred as
 * one group. The size hint and the painting measure that group in the same way, so a change to one
 * must be carried to the other. The on and hover states are kept as flags that only ask for a
 * repaint; the colours are worked out from them while painting.
 */
#include "views/bars/BarIconButton.h"

#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHeight = 24;
constexpr double kSymbolPoints = 13;
constexpr double kKeyPoints = 10;
constexpr double kGap = 5;
constexpr double kMinContent = 18;
constexpr double kRadius = 6;

int symbolPixels()
{
    return SymbolDrawing::pixels(kSymbolPoints);
}

} // namespace

BarIconButton::BarIconButton(
    const QString &icon, const std::optional<QString> &key, const QString &help, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_key(key)
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(help);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BarIconButton::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void BarIconButton::setHelp(const QString &help)
{
    setToolTip(help);
}

QFont BarIconButton::keyFont() const
{
    QFont font = this->font();
    font.setPointSizeF(kKeyPoints);
    font.setBold(true);
    return font;
}

double BarIconButton::contentWidth() const
{
    double width = symbolPixels();
    if (m_key)
        width += kGap + QFontMetricsF(keyFont()).horizontalAdvance(*m_key);
    // Without a key the narrowest button is therefore 18 + 2 * 6 = 30 wide.
    return std::max(width, kMinContent);
}

int BarIconButton::horizontalPadding() const
{
    return m_key ? 9 : 6;
}

QSize BarIconButton::sizeHint() const
{
    // Rounded up so that a fractional text width is not cut: a content of 30.2 with a key gives 31
    // + 18 = 49.
    return QSize(int(std::ceil(contentWidth())) + 2 * horizontalPadding(), kHeight);
}

QSize BarIconButton::minimumSizeHint() const
{
    return sizeHint();
}

QColor BarIconButton::fillColor() const
{
    // On comes before hover, so the pointer does not change a lit button.
    if (m_on)
        return accentColor();
    if (m_hover && isEnabled())
        return QColor::fromRgbF(1, 1, 1, 0.09f);
    return QColor::fromRgbF(1, 1, 1, 0);
}

QColor BarIconButton::foregroundColor() const
{
    return m_on ? QColor(Qt::white) : secondaryTextColor();
}

void BarIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so it dims the tile, the symbol and the hint alike.
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    const QRectF area = rect();
    QPainterPath tile;
    tile.addRoundedRect(area, kRadius, kRadius);
    painter.fillPath(tile, fillColor());

    const QColor ink = foregroundColor();
    double x = (area.width() - contentWidth()) / 2;
    const int symbolPx = symbolPixels();
    double used
        = symbolPx + (m_key ? kGap + QFontMetricsF(keyFont()).horizontalAdvance(*m_key) : 0);
    // Differs from zero only when the minimum width applies: a group 14 wide in a content of 18
    // moves 2 further right.
    x += (contentWidth() - used) / 2;
    const QRectF symbol(x, (area.height() - symbolPx) / 2, symbolPx, symbolPx);
    painter.drawPixmap(
        symbol.topLeft(), Symbol::pixmap(m_icon, ink, symbolPx, devicePixelRatioF()));
    if (m_key) {
        QColor keyInk = ink;
        // Multiplies with the painter's opacity: on a disabled button an opaque ink comes out at
        // 0.35 * 0.75, about 0.26.
        keyInk.setAlphaF(ink.alphaF() * 0.75f);
        painter.setPen(keyInk);
        painter.setFont(keyFont());
        // The rectangle is as wide as the whole button and runs past its right edge, so rounding
        // in the text width cannot clip the hint.
        painter.drawText(QRectF(symbol.right() + kGap, 0, area.width(), area.height()),
            Qt::AlignLeft | Qt::AlignVCenter, *m_key);
    }
}

void BarIconButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BarIconButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void BarIconButton::changeEvent(QEvent *event)
{
    // The opacity and the hover fill both depend on the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
