// View modes: grid, large view and compare; the compare panes and the zoom requests.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/ZoomTarget.h"

#include <cmath>

void AppState::switchMode(ViewMode mode)
{
    if (mode != ViewMode::grid && !current())
        return;
    setMode(mode);
    Q_EMIT currentPhotoSettled();
}

void AppState::showGrid()
{
    if (!d->compareIDs.isEmpty()) {
        setSelection(QSet<QUuid>(d->compareIDs.cbegin(), d->compareIDs.cend()));
        if (const std::shared_ptr<Photo> active = activeComparePhoto()) {
            const qsizetype index = d->visible.indexOf(active);
            if (index >= 0) {
                setCurrentIndex(int(index));
                setAnchorIndex(int(index));
            }
        }
    }
    setMode(ViewMode::grid);
    setZoom(std::nullopt);
}

void AppState::compare(const std::optional<PhotoList> &photos)
{
    const PhotoList list = photos ? *photos : selectedPhotos();
    if (list.size() < 2 || list.size() > 4) {
        showToast(QStringLiteral("Selecciona de 2 a 4 imágenes para comparar (Ctrl+clic)"));
        return;
    }
    QList<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : list)
        ids.append(photo->id());
    setCompareIDs(ids);
    setCompareActive(0);
    setMode(ViewMode::compare);
    syncCurrentToCompare();
}

CoreState::PhotoList CoreState::comparePhotos() const
{
    PhotoList list;
    for (const QUuid &id : std::as_const(d->compareIDs)) {
        for (const std::shared_ptr<Photo> &photo : std::as_const(d->photos)) {
            if (photo->id() == id) {
                list.append(photo);
                break;
            }
        }
    }
    return list;
}

std::shared_ptr<Photo> CoreState::activeComparePhoto() const
{
    const PhotoList list = comparePhotos();
    if (d->compareActive < 0 || d->compareActive >= list.size())
        return nullptr;
    return list.at(d->compareActive);
}

void AppState::syncCurrentToCompare()
{
    const std::shared_ptr<Photo> active = activeComparePhoto();
    if (!active)
        return;
    const qsizetype index = d->visible.indexOf(active);
    if (index >= 0)
        setCurrentIndex(int(index));
}

void AppState::activateCompare(int pane)
{
    // Panes are counted over the compared photos still in the folder: an identifier whose photo
    // has left it has no pane.
    if (pane < 0 || pane >= comparePhotos().size())
        return;
    setCompareActive(pane);
    syncCurrentToCompare();
}

void AppState::stepComparePane(int direction)
{
    const std::shared_ptr<Photo> active = activeComparePhoto();
    if (!active)
        return;
    const qsizetype start = d->visible.indexOf(active);
    if (start < 0)
        return;
    qsizetype j = start + direction;
    while (j >= 0 && j < d->visible.size() && d->compareIDs.contains(d->visible.at(j)->id()))
        j += direction;
    if (j < 0 || j >= d->visible.size())
        return;
    // The entry that holds the active pane's photo; once a compared photo has left the folder,
    // the pane index and the position in compareIDs no longer agree.
    const qsizetype entry = d->compareIDs.indexOf(active->id());
    if (entry < 0)
        return;
    const QUuid next = d->visible.at(j)->id();
    QSet<QUuid> selection = d->selection;
    selection.remove(active->id());
    QList<QUuid> ids = d->compareIDs;
    ids[entry] = next;
    selection.insert(next);
    setCompareIDs(ids);
    setSelection(selection);
    syncCurrentToCompare();
}

void AppState::reportZoom(double shown, double fit)
{
    if (std::abs(d->zoomFit - fit) > 0.01)
        setZoomFit(fit);
    const std::optional<double> zoom
        = std::abs(shown - fit) < 0.5 ? std::nullopt : std::optional<double>(shown);
    setZoom(zoom);
}

void AppState::zoomTo(const std::optional<double> &percent)
{
    if (d->mode == ViewMode::compare) {
        // The active pane zooms around its own visible middle and the linked panes follow;
        // AppState::zoom belongs to the large view and stays.
        ZoomTarget *active = d->compareSync->activeView();
        if (!active)
            return;
        const std::optional<double> wanted
            = percent && std::abs(*percent - d->zoomFit) > 0.5 ? percent : std::nullopt;
        active->setZoom(wanted, active->visibleCenter());
        d->compareSync->propagate(*active);
        return;
    }
    if (!current())
        return;
    if (d->mode == ViewMode::grid) {
        switchMode(ViewMode::preview);
        if (d->mode != ViewMode::preview)
            return;
    }
    if (!percent || std::abs(*percent - d->zoomFit) <= 0.5)
        setZoom(std::nullopt);
    else
        setZoom(percent);
}
