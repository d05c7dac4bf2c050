/*
 * Opens the preselection and taste sheets by setting the active sheet of the state, and does
 * nothing when the state does not allow it; the state's accessor is defined here too.
 */
#include "preselect/PreselectState.h"

#include "model/CoreState.h"
#include "model/OpProgress.h"

PreselectState &CoreState::preselect() const
{
    return feature<PreselectState>(FeatureSlot::preselect);
}

PreselectState::PreselectState(CoreState &state)
    : m_state(state)
{ }

PreselectState::~PreselectState() = default;

void PreselectState::openPreselection()
{
    if (m_state.canAct() && !m_state.photos().isEmpty())
        m_state.setActiveSheet(SheetKind::preselect);
}

void PreselectState::openTaste()
{
    if (!m_state.activeSheet() && !m_state.progress())
        m_state.setActiveSheet(SheetKind::taste);
}
