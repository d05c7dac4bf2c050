#include "app/QuitKey.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <QWindow>

QuitKey::QuitKey(QAction &quit, QWidget &home, QObject *parent)
    : QObject(parent)
    , m_quit(&quit)
    , m_home(&home)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool QuitKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !m_quit || !m_home)
        return false;
    // A key press reaches its window first and is then passed to the focused widget: it is
    // judged once, at the window. In the main window the item's own shortcut has it.
    const auto *window = static_cast<const QWindow *>(watched);
    if (window == m_home->window()->windowHandle())
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const QKeySequence pressed(
        QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    if (m_quit->shortcut().isEmpty() || pressed != m_quit->shortcut() || key->isAutoRepeat())
        return false;
    if (m_quit->isEnabled())
        m_quit->trigger();
    return true;
}
