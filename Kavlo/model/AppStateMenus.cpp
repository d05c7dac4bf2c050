// The state commands of the menus: reloading what is shown, the parent folder, the zoom step and
// select-all.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/TextFocus.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// The commands derive the next folder, zoom or selection from the current state and pass it to
// goToFolder or a setter, while refreshing results only emits a signal.
constexpr double kZoomFactor = 1.25;
constexpr double kZoomMin = 5;
constexpr double kZoomMax = 800;
constexpr double kCellStep = 20;
constexpr double kCellMin = 110;
constexpr double kCellMax = 320;

} // namespace

void AppState::refresh()
{
    if (!d->folder)
        return;
    switch (d->browseMode) {
    case BrowseMode::folder:
    case BrowseMode::tree:
        goToFolder(*d->folder, d->browseMode == BrowseMode::tree, true);
        return;
    case BrowseMode::results:
        Q_EMIT resultsRefreshRequested();
        return;
    }
}

void AppState::goUp()
{
    if (!canAct() || !d->folder)
        return;
    // Cleaning first drops a trailing slash, with which path() would return the folder itself.
    const QString folder = QDir::cleanPath(*d->folder);
    const QString parent = QDir::cleanPath(QFileInfo(folder).path());
    if (parent == folder)
        return;
    goToFolder(parent, false, false);
}

void AppState::stepZoom(int step)
{
    if (d->mode != ViewMode::grid) {
        const double now = d->zoom.value_or(d->zoomFit);
        // Any step below 1 zooms out, and its size is ignored: from 100, step 2 gives 125 and -2
        // gives 80.
        const double next = step >= 1 ? now * kZoomFactor : now / kZoomFactor;
        zoomTo(std::clamp(next, kZoomMin, kZoomMax));
        return;
    }
    setCellSize(std::clamp(d->cellSize + kCellStep * step, kCellMin, kCellMax));
}

void AppState::selectAll()
{
    // A true result ends the command here, so the photo selection stays as it was.
    if (TextFocus::send(QKeySequence::SelectAll))
        return;
    if (!canAct())
        return;
    QSet<QUuid> all;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->visible))
        all.insert(photo->id());
    setSelection(all);
}
