// Selection and navigation: the current photo, the selection, the targets of commands, clicks,
// steps and the select-by-mark commands.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/Prefs.h"
#include "platform/prefs/Preferences.h"

#include <QLocale>

std::shared_ptr<Photo> CoreState::current() const
{
    if (d->currentIndex < 0 || d->currentIndex >= d->visible.size())
        return nullptr;
    return d->visible.at(d->currentIndex);
}

CoreState::PhotoList CoreState::selectedPhotos() const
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

void AppState::selectRange(int a, int b)
{
    const int low = std::max(0, std::min(a, b));
    const int high = std::min(int(d->visible.size()) - 1, std::max(a, b));
    QSet<QUuid> range;
    for (int i = low; i <= high; ++i)
        range.insert(d->visible.at(i)->id());
    setSelection(range);
}

void AppState::clickThumbnail(
    const std::shared_ptr<Photo> &photo, Qt::KeyboardModifiers modifiers, int clickCount)
{
    const qsizetype found = d->visible.indexOf(photo);
    if (found < 0)
        return;
    const int index = int(found);
    setSelectedFolderCell(std::nullopt);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    if (shift && d->anchorIndex && *d->anchorIndex >= 0 && *d->anchorIndex < d->visible.size()) {
        selectRange(*d->anchorIndex, index);
    } else if (command) {
        QSet<QUuid> selection = d->selection;
        if (selection.isEmpty()) {
            if (const std::shared_ptr<Photo> now = current())
                selection.insert(now->id());
        }
        if (selection.contains(photo->id()))
            selection.remove(photo->id());
        else
            selection.insert(photo->id());
        setSelection(selection);
        setAnchorIndex(index);
    } else {
        setSelection({ photo->id() });
        setAnchorIndex(index);
    }
    setCurrentIndex(index);
    if (clickCount == 2)
        switchMode(ViewMode::preview);
    Q_EMIT currentPhotoSettled();
}

void AppState::moveCurrent(int step, bool extend)
{
    setSelectedFolderCell(std::nullopt);
    if (d->mode == ViewMode::compare || d->visible.isEmpty())
        return;
    const int last = int(d->visible.size()) - 1;
    const int index = std::clamp(d->currentIndex + step, 0, last);
    if (extend && d->mode == ViewMode::grid) {
        const int anchor = d->anchorIndex.value_or(d->currentIndex);
        setAnchorIndex(anchor);
        selectRange(anchor, index);
    } else {
        setSelection({ d->visible.at(index)->id() });
        setAnchorIndex(index);
    }
    if (step != 0)
        setStepDirection(step > 0 ? 1 : -1);
    // The time to the new preview is taken from before the large view hears of the move: it
    // shows a preview in memory while the index is being set, and that showing ends the timing.
    // A press that does not move (at either end of the list) times nothing: no new image would
    // come to end it, and the photo on screen would count as one ready on arrival.
    if (index != d->currentIndex && d->mode == ViewMode::preview) {
        Q_EMIT previewStepping(d->visible.at(index));
    }
    setCurrentIndex(index);
    if (d->mode == ViewMode::preview && !Prefs::keepZoom(*d->preferences)) {
        setZoom(std::nullopt);
    }
    Q_EMIT currentPhotoSettled();
}

namespace {

void selectMatching(AppState &state, const std::function<bool(const Photo &)> &matches)
{
    if (!state.canAct())
        return;
    QSet<QUuid> matching;
    for (const std::shared_ptr<Photo> &photo : state.visible()) {
        if (matches(*photo))
            matching.insert(photo->id());
    }
    if (matching.isEmpty()) {
        state.showToast(QStringLiteral("No hay imágenes que coincidan"));
        return;
    }
    // A lone selected photo that does not match gives way to the matches, whether or not it is
    // the current one (a Ctrl-click can leave one selected photo that is not current); a larger
    // selection grows.
    QSet<QUuid> selection = state.selection();
    if (selection.size() == 1 && !matching.contains(*selection.cbegin()))
        selection.clear();
    selection.unite(matching);
    state.setSelection(selection);
    // One photo is counted in the singular, as every count the window shows.
    state.showToast(selection.size() == 1
            ? QStringLiteral("1 seleccionada")
            : QLocale::c().toString(selection.size()) + QStringLiteral(" seleccionadas"));
}

} // namespace

void AppState::selectWithColor(ColorClass color)
{
    selectMatching(*this, [color](const Photo &photo) { return photo.colorClass() == color; });
}

void AppState::selectWithoutColor()
{
    selectMatching(
        *this, [](const Photo &photo) { return photo.colorClass() == ColorClass::none; });
}

void AppState::selectWithRating(int stars)
{
    selectMatching(*this, [stars](const Photo &photo) { return photo.rating() >= stars; });
}

void AppState::invertSelection()
{
    if (!canAct())
        return;
    QSet<QUuid> selected = d->selection;
    if (selected.isEmpty()) {
        if (const std::shared_ptr<Photo> photo = current())
            selected.insert(photo->id());
    }
    QSet<QUuid> inverted;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->visible)) {
        if (!selected.contains(photo->id()))
            inverted.insert(photo->id());
    }
    setSelection(inverted);
}
