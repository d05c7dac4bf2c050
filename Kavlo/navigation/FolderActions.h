#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class CoreState;
class FolderNode;

// The folder column's operations on the state: opening a sidebar row, ejecting a volume,
// closing the folder, creating, renaming and trashing folders, and the folders that are never
// touched. Main thread.
namespace FolderActions {

// A click on a sidebar row: opens the node's folder (unless it is the open folder, shown
// alone) and expands the node when it is collapsed. A click never collapses a node.
void selectSidebarNode(AppState &state, const std::shared_ptr<FolderNode> &node);
// Unmounts and ejects the volume of a sidebar row, off the main thread, after closing the
// open folder when it lies on that volume. A refusal is told in a toast. Ignored while a
// long operation runs.
void ejectVolume(AppState &state, const std::shared_ptr<FolderNode> &node);
// Leaves the open folder without opening another: pending marks are written, the load is
// cancelled, the marks in memory, the image caches and every per-folder field are emptied.
// The folder watcher stays until the next folder is opened.
void closeFolder(AppState &state);
// Asks for a name and creates that folder inside `parent`; `done` gets the new folder, or
// nothing when nothing was created (refused, cancelled, exists, failed; each failure has
// its toast). Refused silently while canAct() is false.
void createFolder(AppState &state, const QString &parent,
    const std::function<void(const std::optional<QString> &)> &done = {});
// Asks for a new name and renames the folder in its parent, never replacing anything there;
// favourites and the open folder follow it. Refused silently for protected folders and while
// canAct() is false.
void renameFolder(AppState &state, const QString &folder);
// The folders that are never renamed or moved to the Trash: the roots of the mounted
// volumes, the home folder and its standard folders, and the system's roots.
bool isProtectedFolder(const CoreState &state, const QString &folder);
// After a subfolder of `folder` came, went or was renamed: when `folder` is the open folder,
// refreshes its subfolder tiles (its photos, current photo, selection and badges stay), or
// reads it again when it shows its subfolders' photos too.
void refreshIfOpen(AppState &state, const QString &folder);
// Moves a folder (or a file: the Delete key on a tile) to the Trash after saying what it
// holds and asking. Refused silently for protected folders and while canAct() is false.
void askToTrashFolder(AppState &state, const QString &url);
// Counts what the folder holds off the main thread, asks, and moves it to the Trash,
// keeping the open folder, the favourites and the sidebar in step. Started by
// askToTrashFolder.
void confirmAndTrashFolder(AppState &state, const QString &url, const QString &name);

} // namespace FolderActions
