#include "model/AppState.h"

#include "model/Photo.h"

void AppState::openIPTC(IPTCTab tab, const std::optional<PhotoList> &photos)
{
    if (!canAct())
        return;
    if (photos) {
        QSet<QUuid> ids;
        for (const std::shared_ptr<Photo> &photo : *photos)
            ids.insert(photo->id());
        setSelection(ids);
    }
    // The templates and codes tabs open with nothing selected; the photos tab needs photos.
    if (tab == IPTCTab::photos && selectedPhotos().isEmpty())
        return;
    setIptcTab(tab);
    setActiveSheet(SheetKind::iptc);
}
