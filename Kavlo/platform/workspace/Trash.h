#pragma once

#include <QString>

// The freedesktop.org Trash, as the Trash specification 1.0 describes it: a trash folder holds
// "files" (the trashed items) and "info" (one "<name>.trashinfo" per item, giving its former
// path and the time it was trashed), so that any file manager or trash tool can put an item back.
//
// An item goes to the trash of its own disk, never copied to another: the home trash
// ($XDG_DATA_HOME/Trash) when it lies on the mount of the user's data folder, else the trash of
// the top folder of its mount: "$topdir/.Trash/$uid" when the administrator made "$topdir/.Trash"
// (a folder with the sticky bit, not a link), else "$topdir/.Trash-$uid", made when missing.
//
// An item is in the Trash only when its information file is: the information file is created
// under a free name (O_EXCL), written whole and synced before the item moves, and the item is
// renamed into "files" without replacing anything. Any failure removes the information file again
// and leaves the item where it was. Any thread.
class Trash final
{
public:
    struct Result
    {
        bool ok = false;
        // errno of the step that failed.
        int error = 0;
        // The failure was the trash folder's: it could not be made or is not one of the user's
        // own folders.
        bool trashUnusable = false;
        // Where the item and its information file are, once trashed.
        QString trashedPath;
        QString infoPath;

        explicit operator bool() const { return ok; }
    };

    Trash() = delete;

    // Moves a file or a folder with everything in it (a link itself, not what it points to) to
    // its Trash.
    static Result moveToTrash(const QString &path);

    // The home trash folder: "Trash" in the user's data folder (QStandardPaths, so tests get
    // their own).
    static QString homeTrash();
};
