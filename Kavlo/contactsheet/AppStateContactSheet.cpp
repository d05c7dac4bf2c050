#include "model/AppState.h"

void AppState::openContactSheet()
{
    if (canAct() && !visible().isEmpty())
        setActiveSheet(SheetKind::contactSheet);
}
