#include "views/common/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <QWidget>

namespace {

QPointer<FocusReturn> &installedGuard()
{
    static QPointer<FocusReturn> guard;
    return guard;
}

// Windows and dialogs, which the user closes; popups, menus, tooltips and the like close by
// themselves and Qt hands the focus back from them.
bool isClosableWindow(const QWidget &widget)
{
    if (!widget.isWindow())
        return false;
    switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

} // namespace

FocusReturn *FocusReturn::install(QApplication &application, QWidget &mainWindow)
{
    QPointer<FocusReturn> &guard = installedGuard();
    if (!guard) {
        guard = new FocusReturn(&application);
        application.installEventFilter(guard);
    }
    guard->m_mainWindow = &mainWindow;
    return guard;
}

QWidget *FocusReturn::returnTarget(const QWidget &closing, QWidget *mainWindow)
{
    if (!isClosableWindow(closing) || &closing == mainWindow)
        return nullptr;
    if (QWidget *owner = closing.parentWidget()) {
        QWidget *ownerWindow = owner->window();
        if (ownerWindow != &closing && ownerWindow->isVisible() && !ownerWindow->isMinimized())
            return ownerWindow;
    }
    if (mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized())
        return mainWindow;
    return nullptr;
}

bool FocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    // Only a window closed while the user was in it: one that closes in the background leaves the
    // focus alone, and so does one the desktop hides (minimised, on another desktop).
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
        auto *closing = static_cast<QWidget *>(watched);
        // Qt lets go of the active widget window before the hide is told, but the window system's
        // focus is still on the closing window's own.
        const QWindow *focused = QGuiApplication::focusWindow();
        if (closing->isWindow() && focused && focused == closing->windowHandle()) {
            if (QWidget *target = returnTarget(*closing, m_mainWindow)) {
                target->raise();
                target->activateWindow();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
