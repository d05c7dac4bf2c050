/*
 * Ties the contact-sheet feature to the application state: the accessor reads its feature slot,
 * and opening only sets the state's active sheet.
 */
#include "contactsheet/ContactSheetState.h"

#include "model/CoreState.h"

ContactSheetState &CoreState::contactSheet() const
{
    return feature<ContactSheetState>(FeatureSlot::contactSheet);
}

ContactSheetState::ContactSheetState(CoreState &state)
    : m_state(state)
{ }

ContactSheetState::~ContactSheetState() = default;

void ContactSheetState::openContactSheet()
{
    if (m_state.canAct() && !m_state.visible().isEmpty())
        m_state.setActiveSheet(SheetKind::contactSheet);
}
