/*
 * Closes two panels without animation on a click, then runs the callback given through
 * setOpenSettings and emits settingsRequested.
 */
#include "app/SettingsButton.h"

#include "app/LauncherItems.h"
#include "model/CoreState.h"
#include "views/bars/PanelMotion.h"

SettingsButton::SettingsButton(CoreState &state, QWidget *parent)
    : ChromeButton(Look { QSize(40, 34), 10, 16, false }, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("SettingsButton"));
    setToolTip(QStringLiteral("Ajustes (%1)").arg(linuxShortcutText(QStringLiteral("⌘,"))));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The settings window comes up over the main window: what it hides goes at once.
        PanelMotions::with(PanelMotion::instant, [this] {
            m_state.setShowLauncher(false);
            m_state.setShowRecents(false);
        });
        // The callback is optional; a click before one is set still closes the panels and emits
        // the signal. It runs before the signal, so listeners are told after it has returned.
        if (m_openSettings)
            m_openSettings();
        Q_EMIT settingsRequested();
    });
}

void SettingsButton::setOpenSettings(std::function<void()> open)
{
    m_openSettings = std::move(open);
}

QString SettingsButton::symbol() const
{
    return QStringLiteral("gearshape");
}
