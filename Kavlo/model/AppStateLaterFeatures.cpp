// Operations of the state that open the sheets of contact sheets, upload, preselection and taste
// when their conditions hold, and a send to a server.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/Photo.h"
#include "upload/UploadQueue.h"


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

// ---- Upload and send-to-editor --------------------------------------------------------------

void AppState::openUpload()
{
    if (!canAct() || selectedPhotos().isEmpty())
        return;
    UploadQueue::shared().setState(this);
    setActiveSheet(SheetKind::upload);
}

void AppState::sendToServer(const UploadServer &server, const std::optional<PhotoList> &photos)
{
    UploadQueue &queue = UploadQueue::shared();
    queue.setState(this);
    const int added = queue.enqueue(photos ? *photos : selectedPhotos(), server);
    if (added == 0)
        showToast(QStringLiteral("Ya estaban enviadas a «") + server.name + QStringLiteral("»"));
    else
        showToast(UploadQueue::countText(added) + QStringLiteral(" a la cola de «") + server.name
                  + QStringLiteral("»"));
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


