// The filter of the grid: installing it, and showing everything again.

#include "model/AppState.h"

#include "model/AppState_p.h"

void AppState::applyFilter(const PhotoFilter &filter)
{
    // `filter` may be the state's own; keep a copy while the state changes.
    const PhotoFilter installed = filter;
    const std::shared_ptr<Photo> before = current();
    setFilter(installed);

    PhotoList shown;
    shown.reserve(d->photos.size());
    QSet<QUuid> shownIDs;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->photos)) {
        if (!installed.matches(*photo))
            continue;
        shown.append(photo);
        shownIDs.insert(photo->id());
    }
    setVisible(shown);

    QSet<QUuid> selection = d->selection;
    for (auto it = selection.begin(); it != selection.end();) {
        if (shownIDs.contains(*it))
            ++it;
        else
            it = selection.erase(it);
    }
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
