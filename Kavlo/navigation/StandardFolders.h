#pragma once

#include <QString>
#include <QStringList>

// The user's own folders: the home folder and the XDG user folders (Desktop, Downloads,
// Pictures... often "Escritorio", "Descargas", "Imágenes" on a Spanish desktop), as the desktop
// names them for the current user in $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default);
// a folder the file does not name is the usual English one in the home folder. Whether a
// folder exists is not checked.
struct StandardFolders
{
    QString home;
    QString desktop;
    QString downloads;
    QString pictures;
    // Every XDG user folder: the three above and Documents, Music, Videos, Templates, Public.
    QStringList userFolders;

    static StandardFolders current();
    // The current user's login name.
    static QString userName();

    // The folders that are never renamed or moved to the Trash: the home folder, its standard
    // folders (the XDG user folders, and the usual English names in the home folder), and the
    // system's own roots ("/", "/home", "/media", "/mnt", "/run/media/<user>", "/usr", "/etc",
    // "/opt", "/var", "/boot", "/root"). Standardized paths.
    QStringList protectedPaths() const;
};
