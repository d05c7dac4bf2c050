#pragma once

#include <QObject>
#include <QPointer>

class CoreState;
class QMouseEvent;
class QWidget;
class QWindow;
struct LoupeEvent;

// The application-wide watch on left-button presses, drags and releases that hands them to
// DragOut::handleMouseEvent (the loupe, then the drag of photos out of the grid) before any
// widget sees them; an event used there goes no further. Positions are taken where the event
// reaches its window (top-left origin) and mapped into `content`, the widget the loupe is drawn
// over. A press carries the thumbnail found under it at that moment.
class LoupeMonitor final : public QObject
{
    Q_OBJECT

public:
    LoupeMonitor(CoreState &state, QWidget *content, QObject *parent = nullptr);

    // The loupe's form of a mouse event delivered to `window`; nothing for events it ignores.
    std::optional<LoupeEvent> loupeEvent(const QMouseEvent &event, QWindow *window) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CoreState &m_state;
    QPointer<QWidget> m_content;
};
