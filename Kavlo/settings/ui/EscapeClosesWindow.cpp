#include "settings/ui/EscapeClosesWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

// A window-modal or application-modal dialog of `window` on show.
bool showsModalDialog(const QWidget *window)
{
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (const QWidget *child : children) {
        if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal)
            return true;
    }
    return false;
}

} // namespace

EscapeClosesWindow::EscapeClosesWindow(QWidget *host)
    : QObject(host)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

QWidget *EscapeClosesWindow::windowToClose(QObject *watched, const QKeyEvent &key) const
{
    if (key.key() != Qt::Key_Escape)
        return nullptr;
    const auto *host = qobject_cast<const QWidget *>(parent());
    if (!host)
        return nullptr;
    QWidget *window = host->window();
    // A key press reaches the window's platform window first, then its focus widget.
    const bool ours = watched->isWidgetType()
        ? static_cast<QWidget *>(watched)->window() == window
        : watched->isWindowType() && window->windowHandle() == watched;
    if (!ours || !window->isVisible())
        return nullptr;
    constexpr Qt::KeyboardModifiers held
        = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key.modifiers() & held)
        return nullptr;
    if (showsModalDialog(window))
        return nullptr;
    return window;
}

bool EscapeClosesWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    QWidget *window = windowToClose(watched, *static_cast<QKeyEvent *>(event));
    if (!window)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // No shortcut of the window takes Esc: it comes back as the key press handled below.
        event->accept();
        return true;
    }
    window->close();
    return true;
}
