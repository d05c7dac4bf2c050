#pragma once

#include "navigation/FolderNode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class VolumeMonitor;
struct Volume;

// The model of the folder column: two lists of root nodes, `favorites` (the home folder, the
// user's Desktop, Downloads and Pictures folders that exist, then the user's favourite folders
// stored under "favoriteFolders") and `volumes` (the mounted volumes), each growing a tree of
// subfolders as it is expanded. The state makes one at its creation and keeps it for its whole
// life; it follows the volumes being mounted, unmounted and changed. Main thread.
class Navigator final : public QObject
{
    Q_OBJECT

public:
    // Reads and writes the favourites in `preferences`; follows `volumes` (by default a monitor
    // of the process's own mount table, owned by the navigator).
    explicit Navigator(
        Preferences &preferences, VolumeMonitor *volumes = nullptr, QObject *parent = nullptr);
    ~Navigator() override;

    const FolderNode::List &volumes() const { return m_volumes; }
    const FolderNode::List &favorites() const { return m_favorites; }
    VolumeMonitor &volumeMonitor() const { return *m_monitor; }

    // Rebuilds `volumes` from the mounted volumes, keeping the node (and its subtree) of a
    // volume whose mount point, name and symbol are unchanged.
    void reloadVolumes();
    // Rebuilds `favorites` from the standard folders and "favoriteFolders" (read without
    // duplicates), keeping the node of a folder that stays, with the same favourite flag. The
    // Desktop, Downloads and Pictures rows are the desktop's user folders (StandardFolders),
    // each only while it is a folder other than the home folder.
    void rebuildRoots();
    // The node of one mounted volume: the node in `existing` (by path) when it still fits.
    static FolderNode::Ptr makeVolumeNode(
        const Volume &volume, const QHash<QString, FolderNode::Ptr> &existing);
    // The symbol of a volume's row and whether it can be ejected, from what is known of it.
    static QString volumeIcon(const Volume &volume);
    static bool volumeEjectable(const Volume &volume);

    // Keeps "favoriteFolders" in step after the folder `from` was renamed or moved to `to`, or
    // went to the Trash (`to` absent): the favourites at or below `from` follow it or go.
    void updateFavoritesAfterMove(const QString &from, const std::optional<QString> &to);
    // Expands the tree down to the folder, below the root that holds it most closely, listing
    // the folders on the way; the folder's own row is shown, not expanded. `done` runs when the
    // walk has ended (also when it stopped at a folder it could not find).
    void revealFolder(const QString &folder, std::function<void()> done = {});

    // Whether the folder is among `favorites` (the standard folders count).
    bool isFavorite(const QString &folder) const;
    // Adds the folder at the end of "favoriteFolders"; nothing when absent or a favourite.
    void addFavorite(const std::optional<QString> &folder);
    // Removes every entry of the folder from "favoriteFolders".
    void removeFavorite(const QString &folder);
    // Lists again every listed node of the folder (as a favourite, inside a volume...), one
    // after another; `done` runs when all are listed.
    void refresh(const QString &folder, std::function<void()> done = {});

    // "favoriteFolders" as stored (no duplicates removed).
    QStringList storedFavorites() const;

Q_SIGNALS:
    void volumesChanged();
    void favoritesChanged();

private:
    void storeFavorites(const QStringList &paths);

    Preferences &m_preferences;
    VolumeMonitor *m_monitor = nullptr;
    FolderNode::List m_volumes;
    FolderNode::List m_favorites;
};
