/*
 * Hands out the camera feature kept in a slot of the application state, and requests the clock
 * sheet through that state.
 */
#include "tether/TetherState.h"

#include "model/CoreState.h"

TetherState &CoreState::tether() const
{
    return feature<TetherState>(FeatureSlot::tether);
}

TetherState::TetherState(CoreState &state)
    : m_state(state)
{ }

TetherState::~TetherState() = default;

void TetherState::openCameraSync()
{
    if (m_state.canAct() && m_state.folder() && !m_state.photos().isEmpty())
        m_state.setActiveSheet(SheetKind::cameraSync);
}
