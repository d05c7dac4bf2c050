// The "new" badge of photos that arrived while their folder was open.

#include "model/AppState.h"

#include "model/AppState_p.h"

void AppState::clearNewMarks()
{
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->photos)) {
        if (photo->isNew())
            photo->setNew(false);
    }
    setNewCount(0);
    if (d->filter.newOnly) {
        PhotoFilter filter = d->filter;
        filter.newOnly = false;
        applyFilter(filter);
    }
}

void AppState::markSeen(const std::shared_ptr<Photo> &photo)
{
    if (!photo || !photo->isNew())
        return;
    photo->setNew(false);
    if (this->newCount() > 0)
        setNewCount(this->newCount() - 1);
}
