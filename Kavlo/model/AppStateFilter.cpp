// The filter of the grid: installing it, and showing everything again.

#include "model/AppState.h"
#include "model/BackgroundTask.h"

#include "model/AppState_p.h"
#include "model/ShownPhotos.h"

#include <QCoreApplication>

void AppState::applyFilter(const PhotoFilter &filter)
{
    // `filter` may be the state's own; keep a copy while the state changes.
    const PhotoFilter installed = filter;

    ShownPhotos shown = filteredPhotos(installed, d->photos, d->selection);
    installFilter(installed, std::move(shown.photos), shown.selection);
}

void AppState::installFilter(
    const PhotoFilter &filter, PhotoList shown, const QSet<QUuid> &selection)
{
    const std::shared_ptr<Photo> before = current();
    setFilter(filter);
    releaseShown(std::exchange(d->visible, {}));
    setVisible(shown);
    d->visibleFrom = d->photos;
    setSelection(selection);

    const qsizetype position = before ? d->visible.indexOf(before) : -1;
    setCurrentIndex(position >= 0 ? int(position) : 0);
    setAnchorIndex(d->currentIndex);

    if (d->visible.isEmpty() && d->mode != ViewMode::grid)
        setMode(ViewMode::grid);
    Q_EMIT currentPhotoSettled();
}

void AppState::releaseShown(PhotoList former)
{
    // Dropping a hundred thousand shared photos touches each one's count: milliseconds. It is
    // done on a worker when the photos themselves hold every one of them, so that the worker
    // never drops the last hold of a photo; the worker's own copy of the photos comes back to
    // be dropped here.
    if (former.isEmpty() || !d->visibleFrom.isSharedWith(d->photos))
        return;
    BackgroundTask::utility().start([former = std::move(former), keeper = d->photos]() mutable {
        ThreadPriority::lowerToUtility();
        former.clear();
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [keeper = std::move(keeper)] {}, Qt::QueuedConnection);
        }
    });
}

void AppState::showAll()
{
    if (d->browseMode != BrowseMode::results && searchWordsTyped())
        Q_EMIT leavingSearch();
    applyFilter(PhotoFilter());
}
