/*
 * Draws a list button from two flags, m_on and m_hover. setOn() and the enter and leave events
 * change a flag and ask for a repaint; paintEvent() then takes colours and font from methods that
 * work them out from the flags on every call. A click leaves m_on alone: the owner listens to
 * clicked() and decides which button is on.
 */
#include "settings/ui/SettingsTabButton.h"

#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kSymbolFrame = 24;
constexpr int kSpacing = 12;
constexpr int kPadV = 9;
constexpr int kPadH = 12;

// The symbol's side: 16 points, drawn at the screen's size for them.
int symbolPixels()
{
    return SymbolDrawing::pixels(16);
}

} // namespace

SettingsTabButton::SettingsTabButton(const SettingsPane &pane, QWidget *parent)
    : QAbstractButton(parent)
    , m_pane(pane)
{
    setText(pane.title);
    setAccessibleName(pane.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void SettingsTabButton::setOn(bool on)
{
    // The window calls this on all its buttons whenever the stored tab changes; the early return
    // limits repainting to those whose state differs.
    if (m_on == on)
        return;
    m_on = on;
    update();
}

QColor SettingsTabButton::foregroundColor() const
{
    // Being on takes precedence over the pointer, so hovering does not change the colour of the
    // chosen entry.
    if (m_on)
        return Palette::accent();
    return withOpacity(Palette::accentMuted(), m_hover ? 1.0 : 0.75);
}

QColor SettingsTabButton::backgroundColor() const
{
    if (m_on)
        return withOpacity(Palette::accent(), 0.16);
    return QColor::fromRgbF(1, 1, 1, m_hover ? 0.05f : 0.0f);
}

QColor SettingsTabButton::markerColor() const
{
    return m_on ? Palette::accent() : QColor(Qt::transparent);
}

QFont SettingsTabButton::titleFont() const
{
    QFont title = font();
    title.setPointSizeF(14);
    title.setWeight(m_on ? QFont::DemiBold : QFont::Medium);
    return title;
}

QSize SettingsTabButton::sizeHint() const
{
    // Measured in semibold whatever the state, so the button keeps its size when it is turned on
    // and the title grows wider.
    QFont bold = titleFont();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    // The taller of symbol and text sets the height, so neither is cut off.
    const int content = std::max(symbolPixels(), metrics.height());
    return QSize(kPadH + kSymbolFrame + kSpacing + metrics.horizontalAdvance(m_pane.title) + kPadH,
        kPadV + content + kPadV);
}

void SettingsTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    // The marker: a capsule 3 wide and 18 high, 2 in from the leading edge.
    const QRectF marker(2, (height() - 18) / 2.0, 3, 18);
    painter.setBrush(markerColor());
    painter.drawRoundedRect(marker, 1.5, 1.5);

    const QColor foreground = foregroundColor();
    const QRect symbolFrame(kPadH, 0, kSymbolFrame, height());
    const int symbolPx = symbolPixels();
    const QPixmap symbol = Symbol::pixmap(m_pane.icon, foreground, symbolPx, devicePixelRatioF());
    painter.drawPixmap(
        symbolFrame.x() + (kSymbolFrame - symbolPx) / 2, (height() - symbolPx) / 2, symbol);

    painter.setPen(foreground);
    painter.setFont(titleFont());
    // QRect::right() is the last column inside, 35 here, hence the + 1: the title starts at 36 +
    // 12 = 48.
    const int x = symbolFrame.right() + 1 + kSpacing;
    painter.drawText(QRect(x, 0, width() - x - kPadH, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_pane.title);
}

void SettingsTabButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsTabButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
