// The crop command: it opens the crop sheet on the current photo (the sheet itself comes with
// the zoom feature; until then its placeholder opens).

#include "model/AppState.h"

#include "model/FileKinds.h"
#include "model/Photo.h"

void AppState::startCrop()
{
    if (!canAct())
        return;
    const std::shared_ptr<Photo> photo = current();
    if (!photo)
        return;
    if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url()))) {
        showToast(QStringLiteral("Los vídeos no se recortan"));
        return;
    }
    if (mode() == ViewMode::compare)
        showGrid();
    if (activeSheet() != SheetKind::crop)
        setActiveSheet(SheetKind::crop);
}
