/*
 * A click runs the given action and leaves the lit state alone; that changes through setOn, which
 * repaints on a real change.
 */
#include "views/bars/PanelToggleButton.h"

PanelToggleButton::PanelToggleButton(const QString &icon, bool isOn, const QString &help,
    std::function<void()> action, QWidget *parent)
    : ChromeButton(Look { QSize(30, 24), 6, 14, true }, parent)
    , m_icon(icon)
    , m_on(isOn)
{
    setToolTip(help);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty action makes the click do nothing.
        if (action)
            action();
    });
}

void PanelToggleButton::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    update();
}
