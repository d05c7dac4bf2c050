/*
 * Binds the shared upload queue to this state before showing the upload sheet, provided photos are
 * selected.
 */
#include "model/AppState.h"

#include "upload/UploadQueue.h"

void AppState::openUpload()
{
    if (!canAct() || selectedPhotos().isEmpty())
        return;
    UploadQueue::shared().setState(this);
    setActiveSheet(SheetKind::upload);
}
