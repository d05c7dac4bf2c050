/*
 * Turns a horizontal drag on a narrow strip into a stored column width. The current width is not
 * kept here: it is read from the preferences each time it is asked for. A press notes that width
 * and the pointer's x, and each move computes from this pair instead of from the previous step, so
 * rounding does not add up. The noted width is also the sign that a drag is under way.
 */
#include "views/window/PanelResizer.h"

#include "platform/prefs/Preferences.h"
#include "views/common/Accent.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHandleWidth = 5;

} // namespace

PanelResizer::PanelResizer(Preferences &preferences, const QString &key, double fallback,
    Range range, bool growsToRight, QWidget *parent)
    : QWidget(parent)
    , m_preferences(preferences)
    , m_key(key)
    , m_fallback(fallback)
    , m_range(range)
    , m_growsToRight(growsToRight)
{
    setFixedWidth(kHandleWidth);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

double PanelResizer::width() const
{
    return m_preferences.doubleValue(m_key).value_or(m_fallback);
}

double PanelResizer::draggedWidth(double startWidth, double dx, Range range, bool growsToRight)
{
    // From 330, a dx of 40 gives 370 when the column grows to the right and 290 when it does not.
    // The range must have lower <= upper, as std::clamp requires.
    const double wanted = startWidth + (growsToRight ? dx : -dx);
    return std::round(std::clamp(wanted, range.lower, range.upper));
}

void PanelResizer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), windowFillColor());
    QColor hairline(Qt::black);
    hairline.setAlphaF(0.55f);
    painter.fillRect(QRect(kHandleWidth / 2, 0, 1, height()), hairline);
}

void PanelResizer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_startWidth = width();
    // Global, because the handle moves as the column resizes and its local coordinates move with
    // it.
    m_pressX = event->globalPosition().x();
}

void PanelResizer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_startWidth)
        return;
    const double dx = event->globalPosition().x() - m_pressX;
    const double next = draggedWidth(*m_startWidth, dx, m_range, m_growsToRight);
    // Moves that round to the width already stored write nothing.
    if (next != width())
        m_preferences.setValue(m_key, next);
}

void PanelResizer::mouseReleaseEvent(QMouseEvent *)
{
    // The widget's own cursor is shown while the pointer is over it and, the mouse being grabbed,
    // until the button is released wherever the pointer is; nothing is left to undo.
    m_startWidth.reset();
}

// Qt delivers the second press here instead of to mousePressEvent, so holding the button after it
// starts no drag.
void PanelResizer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // Not clamped: both ranges in use hold 330.
    m_startWidth.reset();
    m_preferences.setValue(m_key, resetWidth);
}
