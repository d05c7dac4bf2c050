/*
 * The button keeps no open flag of its own: a click changes the state, and the state's signal
 * brings the button's look up to date through followOpen(). A change made elsewhere therefore
 * shows here too.
 */
#include "views/bars/RecentsButton.h"

#include "model/CoreState.h"
#include "views/bars/PanelMotion.h"

RecentsButton::RecentsButton(CoreState &state, QWidget *parent)
    : ChromeButton(Look { QSize(40, 34), 10, 16, false }, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("RecentsButton"));
    setToolTip(QStringLiteral("Carpetas recientes"));
    // The folder fills in at once; the colours move with the drawer.
    connect(&m_state, &CoreState::showRecentsChanged, this, [this] { followOpen(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Both changes run inside one spring motion, and the launcher is closed first.
        PanelMotions::with(PanelMotion::spring, [this] {
            m_state.setShowLauncher(false);
            m_state.setShowRecents(!m_state.showRecents());
        });
    });
}

bool RecentsButton::isOpen() const
{
    return m_state.showRecents();
}

QString RecentsButton::symbol() const
{
    return isOpen() ? QStringLiteral("folder.fill") : QStringLiteral("folder");
}
