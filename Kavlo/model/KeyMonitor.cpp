#include "model/KeyMonitor.h"

#include "model/AppState.h"

#include <QKeyEvent>
#include <QThread>
#include <QWindow>

KeyMonitor::KeyMonitor(AppState *state)
    : QObject(state)
    , m_state(state)
{ }

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_state)
        return false;
    // A key press reaches the window first and is then passed to the focused widget: it is
    // judged once, at the window.
    if (!watched->isWindowType())
        return false;
    Q_ASSERT(QThread::currentThread() == m_state->thread());
    return m_state->handleKey(*static_cast<QKeyEvent *>(event), static_cast<QWindow *>(watched));
}
