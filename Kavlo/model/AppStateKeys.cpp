// The culling keys: one key sets a label or a rating, arrows step, letters switch views and
// overlays. Taken from the event stream before menus and views see them.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/CullingKeys.h"
#include "model/Prefs.h"
#include "model/TextFocus.h"
#include "model/ZoomTarget.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

using Code = KeyPress::Code;

// The cast gives null for a plain QCoreApplication as well as for no application at all, so
// handleKey() asks for a modal window only where a GUI exists.
bool hasGui()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// A folder tile's folder: a directory, not hidden, found by its name's bytes (QFileInfo cannot
// reach a name that is not UTF-8, and would hand such a folder to another application).
bool isVisibleFolder(const QString &path)
{
    // cleanPath() drops a trailing slash, so the last section is the folder's own name: "/a/.b/"
    // becomes "/a/.b" and gives ".b", which is hidden. Uncleaned, the section would be empty and
    // pass the dot test.
    const QString name = QDir::cleanPath(path).section(QLatin1Char('/'), -1);
    return !name.startsWith(QLatin1Char('.')) && FileNames::isFolder(path);
}

void invertSetting(Preferences &preferences, const QString &key)
{
    // When boolValue() yields nothing the setting counts as off, so the first press stores true.
    preferences.setValue(key, !preferences.boolValue(key).value_or(false));
}

} // namespace

bool AppState::handleKey(const QKeyEvent &event, const QWindow *window)
{
    KeyPress key = CullingKeys::fromEvent(event);
    // The main window is known by its title alone, so this text must match the title that window
    // carries. A null window counts as the main one.
    key.otherWindow = window && window->title() != QLatin1String("Kavlo");
    return handleKey(key);
}

// True means the key is used up, false leaves it to the menus and views. The tests run from the
// strongest claim on the keyboard to the weakest, so moving one changes who gets a key.
bool AppState::handleKey(const KeyPress &key)
{
    // 1, 2.
    if (d->activeSheet || (hasGui() && QGuiApplication::modalWindow()))
        return false;
    // Keys typed into other windows (settings, help) are theirs, also while the launcher covers
    // the main window: its Esc and its swallowing of keys concern that window only.
    if (key.otherWindow)
        return false;
    // 3.
    if (d->showLauncher || d->showRecents) {
        // Escape is tested before the Command test below, so it closes the launcher whatever
        // modifiers are held.
        if (key.code == Code::escape) {
            closeLauncher();
            return true;
        }
        return !key.has(KeyPress::command);
    }
    // 5.
    if (TextFocus::isActive())
        return false;
    // 6.
    const int flags = key.modifiers
        & (KeyPress::shift | KeyPress::control | KeyPress::option | KeyPress::command);
    // The modifiers must be exactly Command: with Shift or Option added, the key goes on to the
    // next test and is declined. This has to stand before that test, which turns away every
    // Command key.
    if (flags == KeyPress::command && key.character == QLatin1String("a")) {
        if (canAct()) {
            QSet<QUuid> all;
            for (const std::shared_ptr<Photo> &photo : std::as_const(d->visible))
                all.insert(photo->id());
            setSelection(all);
        }
        // Used up even when canAct() refuses, so the key does not go on to act elsewhere.
        return true;
    }
    // 7, 8.
    if (key.has(KeyPress::command) || key.has(KeyPress::control))
        return false;
    // The tables below can rely on at least one visible photo.
    if (d->visible.isEmpty())
        return false;
    const bool shift = key.has(KeyPress::shift);
    const bool repeat = key.isRepeat;

    // 9. The compare table.
    if (d->mode == ViewMode::compare) {
        switch (key.code) {
        case Code::returnKey:
        case Code::keypadEnter:
        case Code::space:
        case Code::escape:
            // Repeats are used up without acting, so holding the key asks for the grid once.
            if (!repeat)
                showGrid();
            return true;
        case Code::up:
        case Code::down:
        case Code::home:
        case Code::end:
            return true;
        case Code::tab: {
            // At least 1, so the remainder never divides by zero. With 3 panes, Tab on pane 2
            // gives (2 + 1) % 3 = 0, and Shift+Tab on pane 0 gives (0 + 2) % 3 = 2.
            const int n = std::max(1, int(comparePhotos().size()));
            activateCompare(shift ? (d->compareActive + n - 1) % n : (d->compareActive + 1) % n);
            return true;
        }
        case Code::left:
            stepComparePane(-1);
            return true;
        case Code::right:
            stepComparePane(1);
            return true;
        case Code::sKey:
            if (!repeat)
                Q_EMIT compareLinkToggleRequested();
            return true;
        // Keys without a case here, such as Delete and the characters, go on to the shared tables
        // below.
        default:
            break;
        }
    }

    // 10. The key table.
    const bool grid = d->mode == ViewMode::grid;
    // In compare both flags are false, so the moves and view switches below that test them do not
    // run there.
    const bool large = d->mode == ViewMode::preview;
    switch (key.code) {
    case Code::returnKey:
    case Code::keypadEnter:
        // A held Return would otherwise flip between grid and preview, or go on acting in the grid
        // it has just brought up from compare.
        if (repeat)
            return true;
        if (grid && d->selectedFolderCell) {
            // Copied before the cell is cleared, because a reference into the optional would not
            // outlive its reset.
            const QString cell = *d->selectedFolderCell;
            setSelectedFolderCell(std::nullopt);
            if (isVisibleFolder(cell))
                goToFolder(cell, false, false);
            else
                Q_EMIT otherFileActivated(cell);
            return true;
        }
        if (grid || large)
            switchMode(grid ? ViewMode::preview : ViewMode::grid);
        return true;
    case Code::space:
        if (!repeat && (grid || large))
            switchMode(grid ? ViewMode::preview : ViewMode::grid);
        return true;
    case Code::deleteKey:
    case Code::forwardDelete:
        if (repeat)
            return true;
        // In the grid a selected folder tile takes the key ahead of the photos. Both branches only
        // emit a request; nothing is removed here.
        if (grid && d->selectedFolderCell)
            Q_EMIT folderTrashRequested(*d->selectedFolderCell);
        else
            Q_EMIT trashRequested();
        return true;
    case Code::escape:
        // Leaving the preview keeps the selection. In the grid the folder cell is cleared in any
        // case, the photo selection only when canAct() allows it.
        if (large) {
            switchMode(ViewMode::grid);
        } else if (grid) {
            setSelectedFolderCell(std::nullopt);
            if (canAct())
                setSelection({});
        }
        return true;
    case Code::left:
    case Code::right:
        if (grid || large)
            moveCurrent(key.code == Code::left ? -1 : 1, shift);
        return true;
    case Code::up:
    case Code::down: {
        const int sign = key.code == Code::up ? -1 : 1;
        // One row is gridColumns photos: with 4 columns, Down moves by 4 and Up by -4. The lower
        // bound of 1 keeps the key moving while the column count is 0.
        if (grid)
            moveCurrent(sign * std::max(1, d->gridColumns), shift);
        else if (large)
            moveCurrent(sign, shift);
        return true;
    }
    case Code::pageUp:
    case Code::pageDown:
        // A page of the grid: as many rows as it shows at once, in the same column.
        if (!grid)
            break;
        // With 5 columns and 4 rows a page is 20 photos, so Page Up moves by -20. Each factor is
        // at least 1, so a grid not yet measured still moves.
        moveCurrent((key.code == Code::pageUp ? -1 : 1) * std::max(1, d->gridColumns)
                * std::max(1, d->gridPageRows),
            shift);
        return true;
    case Code::home:
    case Code::end:
        if (grid || large) {
            const int count = int(d->visible.size());
            // The whole count reaches past the end from any position, so this relies on
            // moveCurrent() to stop at the first or last photo.
            moveCurrent(key.code == Code::home ? -count : count, shift);
        }
        return true;
    default:
        break;
    }

    // 11. Characters.
    if (key.character.size() != 1)
        return false;
    const QChar c = key.character.at(0);
    if (c.isDigit()) {
        const int digit = c.digitValue();
        if (key.has(KeyPress::option)) {
            // Option with 6 to 9 is declined here and does not fall through to the labels.
            if (digit > 5)
                return false;
            setRating(digit);
            return true;
        }
        if (digit > 8)
            return false;
        // The digit is cast unchanged, so the values of ColorClass must match the keys 0 to 8.
        setColor(ColorClass(digit));
        return true;
    }
    // Runs an action on the first press only and uses up the repeats, so a held key does not flip
    // a switch back and forth. The result is true even if the action finds nothing to do, as with
    // 'l' outside the grid.
    const auto once = [repeat](auto action) {
        if (!repeat)
            action();
        return true;
    };
    // Only lower-case letters match; an upper-case character ends in the default and is declined.
    switch (c.unicode()) {
    case 'c':
        return once([this] {
            if (d->mode == ViewMode::compare)
                showGrid();
            else
                compare();
        });
    case 'z':
        return once([this] { zoomKey(); });
    case 'b':
        return once([this] { Q_EMIT burstCompareRequested(); });
    case 'f':
        return once([this] { Q_EMIT faceStepRequested(); });
    case 'j':
        return once([this] { invertSetting(*d->preferences, QStringLiteral("showClipping")); });
    case 'p':
        return once([this] { invertSetting(*d->preferences, QStringLiteral("showPeaking")); });
    case 'r':
        return once([this] { startCrop(); });
    case 'v':
        return once([this] { invertSetting(*d->preferences, QStringLiteral("showFacePanel")); });
    case 'l':
        return once([this] {
            if (d->mode == ViewMode::grid)
                toggleGridTool();
        });
    default:
        return false;
    }
}

// Both flags must fall, since either one alone keeps handleKey() in its launcher branch.
void AppState::closeLauncher()
{
    setShowLauncher(false);
    setShowRecents(false);
}

void AppState::zoomKey()
{
    if (d->mode == ViewMode::compare) {
        // The active pane toggles between fit and the zoom key's percentage around the middle
        // of its image, and the linked panes follow.
        ZoomTarget *active = d->compareSync->activeView();
        if (!active)
            return;
        const QPointF middle(0.5, 0.5);
        // Any set percentage counts as zoomed, even one other than the key's own, and goes back to
        // fit (no value).
        if (active->zoomPercent())
            active->setZoom(std::nullopt, middle);
        else
            active->setZoom(Prefs::zoomKeyPercent(*d->preferences), middle);
        // Called last, so that the linked panes follow the zoom just set.
        d->compareSync->propagate(*active);
        return;
    }
    const double percent = Prefs::zoomKeyPercent(*d->preferences);
    if (d->mode == ViewMode::preview) {
        if (!d->zoom) {
            targetFocusPoint(percent);
            zoomTo(percent);
        } else {
            zoomTo(std::nullopt);
        }
        return;
    }
    switchMode(ViewMode::preview);
    // If the switch did not take place, zoom and focus target stay untouched.
    if (d->mode != ViewMode::preview)
        return;
    setZoom(percent);
    targetFocusPoint(percent);
}

void AppState::targetFocusPoint(double percent)
{
    // Without a photo or a focus point the present target stays as it was.
    const std::shared_ptr<Photo> photo = current();
    if (!photo || !photo->focusPoint())
        return;
    setFaceCycle(FaceCycle {});
    const double x = photo->focusPoint()->x();
    const double y = photo->focusPoint()->y();
    QPointF turned(x, y);
    // In C++ the remainder keeps the sign, so 4 is added and the remainder taken again: -1 gives
    // 3, and 5 gives 1.
    switch (((photo->rotation() % 4) + 4) % 4) {
    case 1:
        // The point is a fraction of the unturned image and is turned with it. One quarter turn
        // clockwise takes (0.2, 0.3) to (0.7, 0.2); three take it to (0.3, 0.8).
        turned = QPointF(1 - y, x);
        break;
    case 2:
        turned = QPointF(1 - x, 1 - y);
        break;
    case 3:
        turned = QPointF(y, 1 - x);
        break;
    default:
        break;
    }
    // The new id makes each press a distinct target, even when point and percentage are the same
    // as before.
    setFaceTarget(FocusTarget { QUuid::createUuid(), turned, percent, std::nullopt });
}
