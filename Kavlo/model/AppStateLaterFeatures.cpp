// Operations of the state that open the sheets of contact sheets, preselection and taste when
// their conditions hold.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/Photo.h"


namespace {

// No sheet is shown and no long operation runs.
bool isFree(const AppState &state)
{
    return !state.activeSheet() && !state.progress();
}

} // namespace

// ---- Contact sheets -------------------------------------------------------------------------

void AppState::openContactSheet()
{
    if (canAct() && !d->visible.isEmpty())
        setActiveSheet(SheetKind::contactSheet);
}

// ---- Preselection and taste -----------------------------------------------------------------

void AppState::openPreselection()
{
    if (canAct() && !d->photos.isEmpty())
        setActiveSheet(SheetKind::preselect);
}

void AppState::openTaste()
{
    if (isFree(*this))
        setActiveSheet(SheetKind::taste);
}


