#include "views/grid/LoupeMonitor.h"

#include "fileops/DragOut.h"
#include "model/CoreState.h"
#include "model/LoupeState.h"
#include "views/grid/LoupeTarget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The top-level widget shown in a window.
QWidget *widgetOf(const QWindow *window)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

std::optional<LoupeHit> hitAt(QWidget *top, QPoint point)
{
    if (!top)
        return std::nullopt;
    for (QWidget *widget = top->childAt(point); widget; widget = widget->parentWidget()) {
        if (auto *target = qobject_cast<LoupeTarget *>(widget))
            return target->loupeHitAt(widget->mapFrom(top, point));
        if (widget == top)
            break;
    }
    return std::nullopt;
}

} // namespace

LoupeMonitor::LoupeMonitor(CoreState &state, QWidget *content, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_content(content)
{ }

std::optional<LoupeEvent> LoupeMonitor::loupeEvent(const QMouseEvent &event, QWindow *window) const
{
    LoupeEvent loupe;
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (event.button() != Qt::LeftButton)
            return std::nullopt;
        loupe.kind = LoupeEvent::Kind::press;
        break;
    case QEvent::MouseMove:
        if (!(event.buttons() & Qt::LeftButton))
            return std::nullopt;
        loupe.kind = LoupeEvent::Kind::drag;
        break;
    case QEvent::MouseButtonRelease:
        if (event.button() != Qt::LeftButton)
            return std::nullopt;
        loupe.kind = LoupeEvent::Kind::release;
        break;
    default:
        return std::nullopt;
    }
    loupe.windowPoint = event.position();
    if (window)
        loupe.windowTitle = window->title();
    QWidget *top = widgetOf(window);
    if (m_content && top && m_content->window() == top)
        loupe.contentPoint = m_content->mapFrom(top, event.position());
    else if (m_content)
        loupe.contentPoint = m_content->mapFromGlobal(event.globalPosition());
    if (loupe.kind == LoupeEvent::Kind::press)
        loupe.hit = hitAt(top, event.position().toPoint());
    return loupe;
}

bool LoupeMonitor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    // A mouse event reaches its window first and is then handed to the widget under the pointer:
    // it is judged once, at the window.
    if (!watched->isWindowType())
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (type == QEvent::MouseButtonDblClick) {
        // The second press of a double click that opened the loupe is the loupe's too.
        return mouse->button() == Qt::LeftButton && LoupeState::shared().photo();
    }
    auto *window = static_cast<QWindow *>(watched);
    const std::optional<LoupeEvent> loupe = loupeEvent(*mouse, window);
    // After the loupe, a press on a thumbnail may turn into a drag of its files.
    return loupe
        && DragOut::handleMouseEvent(m_state.app(), *loupe, mouse->modifiers(), widgetOf(window));
}
