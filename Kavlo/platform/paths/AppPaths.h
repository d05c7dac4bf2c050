#pragma once

#include <QString>

// Where Kavlo keeps its own files: the XDG data folder for application support (libraries,
// journals, the catalogue), the XDG cache folder for caches, and the XDG config folder for the
// preference store. Tests switch on QStandardPaths' test mode so that none of these is the
// user's.
class AppPaths final
{
public:
    AppPaths() = delete;

    static QString appSupportDir(); // $XDG_DATA_HOME/kavlo
    static QString cachesDir(); // $XDG_CACHE_HOME/kavlo
    static QString configDir(); // $XDG_CONFIG_HOME/kavlo

    // The folder, created with mode 0700 when missing; an empty string when it cannot be made.
    static QString ensureDir(const QString &path);

    // A private folder for temporary files, readable only by the user.
    static QString privateTempDir();

    // Where a save panel starts: the user's Downloads folder when it is there, else the home
    // folder (a panel given a folder that does not exist would start in the working folder).
    static QString saveFolder();

    static void setTestModeEnabled(bool enabled);
};
