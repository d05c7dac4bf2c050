// Operations of the state that the selection, image-loading and search features own; here in
// the least form that the filter, the facet lists and the sort need until those features land.

#include "model/AppState.h"

#include "model/AppState_p.h"

std::shared_ptr<Photo> AppState::current() const
{
    if (d->currentIndex < 0 || d->currentIndex >= d->visible.size())
        return nullptr;
    return d->visible.at(d->currentIndex);
}

AppState::PhotoList AppState::selectedPhotos() const
{
    if (d->selection.isEmpty()) {
        const std::shared_ptr<Photo> photo = current();
        return photo ? PhotoList { photo } : PhotoList();
    }
    PhotoList selected;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->visible)) {
        if (d->selection.contains(photo->id()))
            selected.append(photo);
    }
    return selected;
}

void AppState::cancelSearch()
{
    setSearchRunning(false);
    if (!d->searchText.isEmpty())
        setSearchText(QString());
}
