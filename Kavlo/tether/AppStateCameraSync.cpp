// The command that opens the camera clock synchronisation window.

#include "model/AppState.h"

#include "model/SheetKind.h"

void AppState::openCameraSync()
{
    if (canAct() && folder() && !photos().isEmpty())
        setActiveSheet(SheetKind::cameraSync);
}
