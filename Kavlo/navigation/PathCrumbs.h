#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The breadcrumbs of a folder: the path from a root (the home folder, the volume the folder is
// on, or the root of the file system) down to the folder, one crumb per folder, and how a long
// path folds. Computed anew each time the bar is drawn; main thread.
class PathCrumbs final
{
public:
    struct Crumb
    {
        QString url;
        QString name;
        // The root's symbol ("house", "externaldrive", "internaldrive"); none below the root.
        std::optional<QString> icon;

        friend bool operator==(const Crumb &, const Crumb &) = default;
    };

    // Where the roots are. current() asks the system: the home folder, the login name from the
    // user database, the mount point of a path's file system (QStorageInfo) and the label of the
    // file system at "/".
    struct Places
    {
        QString home;
        QString login;
        // The mount point of the file system holding a path; empty when it cannot be told.
        std::function<QString(const QString &path)> mountPoint;
        // The name of the file system at "/"; none or empty gives "Disco".
        std::function<std::optional<QString>()> rootName;

        static Places current();
    };

    // How n crumbs are shown: below 7 all of them lead; from 7 on the first 2 lead, the 3rd to
    // the (n - 3)th are hidden in a menu and the last 3 trail.
    struct Folding
    {
        int leading = 0;
        int hidden = 0;
        int trailing = 0;

        bool isFolded() const { return hidden > 0; }
        friend bool operator==(const Folding &, const Folding &) = default;
    };

    PathCrumbs() = delete;

    // The crumbs of a folder, root first. The root is chosen by plain path prefixes, in order:
    // the home folder (named by the login name); else the mount point of the folder's file
    // system when it is not "/" and holds the folder (named by its last component); else "/"
    // (named by its label, "Disco" when it has none).
    static QList<Crumb> crumbs(const QString &folder, const Places &places = Places::current());
    // The name a volume's root goes by, as the root crumb names it: "/" by its label ("Disco"
    // when it has none), any other mount point by its last component.
    static QString volumeName(const QString &root, const Places &places = Places::current());
    static Folding fold(int count);
    // The folding of crumbs of the given widths that fits `room`, where every crumb after the
    // first costs `join` more (its separator and gaps) and the menu `menu` + `join`. It starts
    // from fold(); while the row is wider than the room, whole crumbs beside the menu go into it:
    // those after the root first, the one nearest the menu first, then those before the open
    // folder. The root and the open folder always stay: when the two are still too wide, their
    // names have to shorten.
    static Folding fit(const QList<int> &widths, int room, int join, int menu);
};
