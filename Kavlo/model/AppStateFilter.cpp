// The filter of the grid: installing it, and showing everything again.

#include "model/AppState.h"

#include "model/AppState_p.h"

void AppState::applyFilter(const PhotoFilter &filter)
{
    // `filter` may be the state's own; keep a copy while the state changes.
    const PhotoFilter installed = filter;
    const std::shared_ptr<Photo> before = current();
    setFilter(installed);

    // The selection keeps the photos still shown: looked up in the selection, usually small,
    // rather than a set made of every shown photo.
    PhotoList shown;
    shown.reserve(d->photos.size());
    QSet<QUuid> selection;
    const QSet<QUuid> &selected = d->selection;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->photos)) {
        if (!installed.matches(*photo))
            continue;
        shown.append(photo);
        if (!selected.isEmpty() && selected.contains(photo->id()))
            selection.insert(photo->id());
    }
    setVisible(shown);
    setSelection(selection);

    const qsizetype position = before ? d->visible.indexOf(before) : -1;
    setCurrentIndex(position >= 0 ? int(position) : 0);
    setAnchorIndex(d->currentIndex);

    if (d->visible.isEmpty() && d->mode != ViewMode::grid)
        setMode(ViewMode::grid);
    prefetchAround();
}

void AppState::showAll()
{
    if (d->browseMode != BrowseMode::results && !d->searchText.isEmpty())
        cancelSearch();
    applyFilter(PhotoFilter());
}
