#include "model/TextFocus.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace TextFocus {

bool isActive()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    if (!QGuiApplication::focusWindow())
        return false;
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    // A widget that takes typed text answers that it accepts input.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

bool send(QKeySequence::StandardKey key)
{
    if (!isActive())
        return false;
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (bindings.isEmpty() || bindings.first().isEmpty())
        return false;
    const QKeyCombination combination = bindings.first()[0];
    // A key sent by the program is offered to the shortcuts first. Text widgets claim their
    // standard keys; for one that does not, the menu item bound to the key would send it again:
    // that second send does nothing.
    static bool sending = false;
    if (sending)
        return false;
    const QScopedValueRollback<bool> guard(sending, true);
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &release);
    return true;
}

bool release()
{
    if (!isActive())
        return false;
    // The outermost widget of the focused one is its window, which takes no text. The core sees
    // no widget class: the window's focus slot is called by name.
    QObject *window = QGuiApplication::focusObject();
    while (window->parent() && window->parent()->isWidgetType())
        window = window->parent();
    return QMetaObject::invokeMethod(window, "setFocus", Qt::DirectConnection) && !isActive();
}

} // namespace TextFocus
