#pragma once

#include "platform/workspace/DesktopEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The applications installed for the desktop and the file types they open: the desktop entries
// of the "applications" folders of the XDG data folders, and the user's and the system's choices
// in "mimeapps.list" (defaults, added and removed associations), read in the order the
// freedesktop rules give them. The entries are read once, when first asked (or ahead of time with
// preload(), off the main thread); a later install shows up after reload(). Any thread.
class DesktopApplications final
{
public:
    // Where to look, most important first.
    struct Folders
    {
        // Folders holding "mimeapps.list": the user's configuration folder, then the system's.
        QStringList configFolders;
        // The XDG data folders; their "applications" subfolders hold the entries, and may hold
        // "mimeapps.list" and "defaults.list" too.
        QStringList dataFolders;

        // The folders of this session (XDG_CONFIG_HOME, XDG_CONFIG_DIRS, XDG_DATA_HOME,
        // XDG_DATA_DIRS, as the standard paths give them).
        static Folders session();
    };

    explicit DesktopApplications(Folders folders);

    // The one instance for the session, made on first use.
    static DesktopApplications &shared();

    // Forgets what was read: the next question reads the entries and the lists again.
    void reload();
    // Reads the entries and the lists now, on a worker thread, so that the first question on
    // the main thread finds them read.
    void preload();

    // The file type of a file by its name (the extension decides; the file is not read).
    static QString mimeTypeOf(const QString &file);

    // The desktop files of the applications that open a file type, the default one first, each
    // once: the type's added associations and the entries that list it, then the same for the
    // types it derives from; removed associations are left out, and so are entries that cannot
    // open files.
    QStringList applicationsFor(const QString &mimeType);
    // The desktop file of the default application of a type (or of the nearest type it derives
    // from); nothing when none is set or the one set cannot open files.
    std::optional<QString> defaultApplicationFor(const QString &mimeType);

    // Every entry found, each desktop file ID once, in the order the folders are read (the data
    // folders in order, each one's files sorted by path).
    QList<DesktopEntry> entries();
    // The entry of a desktop file (by its path): the one found here, else read from the file.
    std::optional<DesktopEntry> entry(const QString &path);
    // The name an application is shown with: its entry's name, else its file's base name.
    QString displayName(const QString &path);

private:
    struct Associations
    {
        QHash<QString, QStringList> defaults;
        QHash<QString, QStringList> added;
        QHash<QString, QStringList> removed;
    };

    // Callers hold m_lock.
    void load();
    std::optional<QString> pathOfId(const QString &id) const;
    QString firstUsableDefault(const QString &mimeType) const;

    mutable std::recursive_mutex m_lock;
    Folders m_folders;
    bool m_loaded = false;
    // Entries by desktop file ID (the first data folder that has an ID wins), in the order found.
    QHash<QString, DesktopEntry> m_entries;
    QStringList m_order;
    // Associations by list, most important first.
    QList<Associations> m_lists;
};
