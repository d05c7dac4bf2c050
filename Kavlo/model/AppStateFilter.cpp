// The filter of the grid: installing it, and showing everything again.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "platform/queue/Slices.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <vector>

void AppState::applyFilter(const PhotoFilter &filter)
{
    // `filter` may be the state's own; keep a copy while the state changes.
    const PhotoFilter installed = filter;
    const std::shared_ptr<Photo> before = current();
    setFilter(installed);

    // The photos are matched in parallel slices, each keeping its shown photos and the selected
    // ones among them (the selection is usually small, so it is looked up rather than a set made
    // of every shown photo); the slices are joined in order.
    const PhotoList &photos = d->photos;
    const qsizetype count = photos.size();
    const qsizetype slice = installed.matchSlice(count);
    struct Part
    {
        PhotoList shown;
        QList<QUuid> selected;
    };
    std::vector<Part> parts(size_t(std::max<qsizetype>((count + slice - 1) / slice, 1)));
    const QSet<QUuid> &selected = d->selection;
    const FacetChoice chosen(installed.meta);
    inSlices(count, slice, [&](qsizetype first, qsizetype end) {
        Part &part = parts[size_t(first / slice)];
        // The photos lie far apart in memory: each is asked for a few ahead of its test.
        constexpr qsizetype kAhead = 8;
        for (qsizetype i = first; i < end; ++i) {
            if (i + kAhead < end)
                photos.at(i + kAhead)->prefetchFilterFields();
            const std::shared_ptr<Photo> &photo = photos.at(i);
            if (!installed.matches(*photo, chosen))
                continue;
            part.shown.append(photo);
            if (!selected.isEmpty() && selected.contains(photo->id()))
                part.selected.append(photo->id());
        }
    });
    qsizetype shownCount = 0;
    for (const Part &part : parts)
        shownCount += part.shown.size();
    PhotoList shown;
    shown.reserve(shownCount);
    QSet<QUuid> selection;
    for (Part &part : parts) {
        for (std::shared_ptr<Photo> &photo : part.shown)
            shown.append(std::move(photo));
        for (const QUuid &id : std::as_const(part.selected))
            selection.insert(id);
    }
    releaseShown(std::exchange(d->visible, {}));
    setVisible(shown);
    d->visibleFrom = d->photos;
    setSelection(selection);

    const qsizetype position = before ? d->visible.indexOf(before) : -1;
    setCurrentIndex(position >= 0 ? int(position) : 0);
    setAnchorIndex(d->currentIndex);

    if (d->visible.isEmpty() && d->mode != ViewMode::grid)
        setMode(ViewMode::grid);
    prefetchAround();
}

void AppState::releaseShown(PhotoList former)
{
    // Dropping a hundred thousand shared photos touches each one's count: milliseconds. It is
    // done on a worker when the photos themselves hold every one of them, so that the worker
    // never drops the last hold of a photo; the worker's own copy of the photos comes back to
    // be dropped here.
    if (former.isEmpty() || !d->visibleFrom.isSharedWith(d->photos))
        return;
    QThreadPool::globalInstance()->start(
        [former = std::move(former), keeper = d->photos]() mutable {
            former.clear();
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [keeper = std::move(keeper)] { }, Qt::QueuedConnection);
            }
        });
}

void AppState::showAll()
{
    if (d->browseMode != BrowseMode::results && !d->searchText.isEmpty())
        cancelSearch();
    applyFilter(PhotoFilter());
}
