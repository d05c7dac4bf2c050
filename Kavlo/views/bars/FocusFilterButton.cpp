/*
 * A capsule button that keeps no copy of the filter: its label, colours and width are worked out
 * from CoreState whenever they are needed. A changed filter or sharpness total leads to refresh(),
 * which sizes the button anew and asks for a repaint. A click goes through setOpen(), which builds
 * a fresh panel in a popover for each opening. However the popover closes, its Hide event reaches
 * eventFilter(), the one place that clears the two pointers and lets the popover go.
 */
#include "views/bars/FocusFilterButton.h"

#include "focus/FocusState.h"
#include "model/CoreState.h"
#include "model/PhotoFilter.h"
#include "views/bars/FocusFilterPanel.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/Popover.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kPaddingX = 11;
constexpr int kPaddingY = 4;
constexpr int kSpacing = 6;

// The viewfinder is 12 points and the chevron 8, at the screen's size for them. The icon font
// has one weight, so they are not drawn bold and heavy.
int viewfinderSide()
{
    return SymbolDrawing::pixels(12);
}

int chevronSide()
{
    return SymbolDrawing::pixels(8);
}

// Measuring and painting both take this font; with different ones the label would not fit the
// width reserved for it.
QFont labelFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

FocusFilterButton::FocusFilterButton(CoreState &state, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("FocusFilterButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Enfoque y ráfagas: nítidas, desenfocadas, ojos cerrados y la mejor "
                              "de cada ráfaga"));
    // Two pixels smaller than the viewfinder, whose place it takes with one pixel free on each
    // side.
    m_spinner = new BusySpinner(viewfinderSide() - 2, this);
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    connect(&m_state, &CoreState::filterChanged, this, &FocusFilterButton::refresh);
    connect(&m_state.focus(), &FocusState::sharpTotalChanged, this, &FocusFilterButton::refresh);
    refresh();
}

// Deletes a popover still open. After a closing the pointer is null and this does nothing.
FocusFilterButton::~FocusFilterButton()
{
    delete m_popover;
}

// The order is fixed: sharpness, burst, new. Sharp with burstBestOnly gives "Nítidas · Mejor de
// cada ráfaga". An empty result, not an empty string, is what refresh() and paintEvent() read as
// "no filter in force".
std::optional<QString> FocusFilterButton::summary(const PhotoFilter &filter)
{
    QStringList parts;
    switch (filter.sharp) {
    case SharpFilter::blurry:
        parts.append(QStringLiteral("Desenfocadas"));
        break;
    case SharpFilter::sharp:
        parts.append(QStringLiteral("Nítidas"));
        break;
    case SharpFilter::eyesClosed:
        parts.append(QStringLiteral("Ojos cerrados"));
        break;
    case SharpFilter::any:
        break;
    }
    if (filter.burstBestOnly)
        parts.append(QStringLiteral("Mejor de cada ráfaga"));
    if (filter.newOnly)
        parts.append(QStringLiteral("Nuevas"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

bool FocusFilterButton::isOpen() const
{
    return m_popover && m_popover->isVisible();
}

// The first test also protects the closing branch: m_popover can't be null there, because isOpen()
// was true.
void FocusFilterButton::setOpen(bool open)
{
    if (open == isOpen())
        return;
    if (!open) {
        // Hiding sends the Hide event at once, so eventFilter() has cleared both pointers when
        // this returns.
        m_popover->hide();
        return;
    }
    m_panel = new FocusFilterPanel(m_state.app());
    m_popover = makePopover(QStringLiteral("FocusFilterPopover"), m_panel);
    // Without this filter, a click outside would leave m_popover and m_panel set.
    m_popover->installEventFilter(this);
    m_popover->adjustSize();
    showPopoverBelow(m_popover, this);
}

bool FocusFilterButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && event->type() == QEvent::Hide) {
        // Dismissed by a click outside or closed from here: the panel goes with it.
        QFrame *popover = m_popover;
        // Cleared before the deletion, so isOpen() is false from here on and the next opening
        // starts anew.
        m_popover = nullptr;
        m_panel = nullptr;
        popover->removeEventFilter(this);
        // The popover is still handling this very event, so it can't be deleted on the spot.
        popover->deleteLater();
        update();
    }
    return QAbstractButton::eventFilter(watched, event);
}

QString FocusFilterButton::label() const
{
    return summary(m_state.filter()).value_or(QStringLiteral("Enfoque"));
}

QSize FocusFilterButton::sizeHint() const
{
    // The row of symbol and label with its padding above and below; the border is drawn
    // inside the capsule and adds nothing.
    const QFontMetrics metrics(labelFont(font()));
    const int height = std::max(metrics.height(), viewfinderSide()) + 2 * kPaddingY;
    return QSize(widthFor(m_compact), height);
}

// Must add up the same steps as paintEvent() takes from left to right. With a viewfinder of 16 and
// a chevron of 11, the compact form is 11 + 16 + 6 + 11 + 11 = 55; a label 50 wide adds itself and
// its spacing, giving 111.
int FocusFilterButton::widthFor(bool compact) const
{
    const int text
        = compact ? 0 : QFontMetrics(labelFont(font())).horizontalAdvance(label()) + kSpacing;
    return kPaddingX + viewfinderSide() + kSpacing + text + chevronSide() + kPaddingX;
}

void FocusFilterButton::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    refresh();
}

void FocusFilterButton::refresh()
{
    const bool measuring = m_state.focus().sharpTotal() > 0;
    m_spinner->setVisible(measuring);
    const bool active = summary(m_state.filter()).has_value();
    m_spinner->setColor(active ? QColor(Qt::white) : accentColor());
    // Uses the height of sizeHint(), since the button gets its new size only on the next line.
    m_spinner->move(kPaddingX + 1, (sizeHint().height() - m_spinner->height()) / 2);
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void FocusFilterButton::paintEvent(QPaintEvent *)
{
    const bool active = summary(m_state.filter()).has_value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the border, one pixel wide, lies wholly inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    QColor fill = accentColor();
    if (!active)
        fill.setAlphaF(0.15f);
    painter.setBrush(fill);
    if (active) {
        painter.setPen(Qt::NoPen);
    } else {
        QColor border = accentColor();
        border.setAlphaF(0.6f);
        painter.setPen(QPen(border, 1));
    }
    painter.drawRoundedRect(capsule, radius, radius);

    const QColor foreground = active ? QColor(Qt::white) : accentColor();
    painter.setPen(foreground);
    int x = kPaddingX;
    const int middle = height() / 2;
    // The spinner stands here while measuring. The step after this block is taken either way, so
    // the label stays in place.
    if (m_state.focus().sharpTotal() <= 0) {
        const int icon = viewfinderSide();
        painter.setFont(Symbol::font(icon));
        painter.drawText(QRect(x, middle - icon / 2, icon, icon), Qt::AlignCenter,
            Symbol::glyph(QStringLiteral("viewfinder")));
    }
    x += viewfinderSide() + kSpacing;
    if (!m_compact) {
        const QFont font = labelFont(this->font());
        painter.setFont(font);
        const int textWidth = QFontMetrics(font).horizontalAdvance(label());
        painter.drawText(
            QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label());
        x += textWidth + kSpacing;
    }
    QColor chevron = foreground;
    chevron.setAlphaF(0.75f);
    painter.setPen(chevron);
    const int side = chevronSide();
    painter.setFont(Symbol::font(side));
    painter.drawText(QRect(x, middle - side / 2, side, side), Qt::AlignCenter,
        Symbol::glyph(QStringLiteral("chevron.down")));
}
