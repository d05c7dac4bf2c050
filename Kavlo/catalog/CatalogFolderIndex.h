#pragma once

#include "catalog/FolderHit.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>

class LoadToken;

// Finding folders by name: the test that keeps system, library, hidden and package folders out,
// the hit of a folder found on disk, the walk of a disk's folders and the match over the disk
// catalogue's folders (which also finds folders of disks that are not connected). A folder
// matches when its name, folded like the search words, holds every word.

// The folders of the catalogued volumes, built from their volume files and kept while each file
// keeps its modification time. Any thread.
class CatalogFolderIndex final
{
public:
    struct Volume
    {
        QString uuid;
        QString name;
        QString root;
        // Every folder holding catalogued images, and every folder above one, relative to the
        // root as the entries' "rel" give it, with the number of images directly in it.
        QHash<QString, int> dirs;
        QDateTime stamp;
    };

    static CatalogFolderIndex &shared();

    // One record per readable catalogued volume, in the catalogue's listing order.
    QList<Volume> volumes();

    // The folders of a volume's entries' relative paths.
    static QHash<QString, int> folderCounts(const QStringList &relativePaths);

private:
    std::mutex m_lock;
    QHash<QString, Volume> m_cache;
};

// Where a walk's hits lie: the volume's name and its mount point.
struct FolderVolume
{
    QString name;
    QString root;
};

namespace FolderFinding {

// System, library, hidden, package, node_modules and Caches folders.
bool isExcludedFolderPath(const QString &path);
// Whether a folder name holds every (folded) word; never for no words.
bool nameMatches(const QString &name, const QStringList &words);
// The short label of a folder's place: below its volume's root, below home ("~"), or its whole
// parent path.
QString parentLabel(const QString &root, const QString &parentPath);
// The volume of a folder as the walk names it: its label or its mount point's last component.
FolderVolume volumeOf(const QString &path);
// The hit of a folder found on disk.
FolderHit makeFolderHit(const QString &path, bool online, std::optional<int> photos);

// Called with each batch of a walk's new hits as they are found.
using HitBatches = std::function<void(const QList<FolderHit> &hits)>;

// The folders below `start` (breadth first, at most 12 levels, links never followed, hidden,
// excluded and package folders neither matched nor entered, the system's own folders skipped
// below "/") whose names hold every word. Stops before a folder once `hitLimit` hits or
// `folderLimit` folders were seen or the token is cancelled. `volume` names the hits' volume
// (read from the start folder when absent); `batches`, when given, gets the hits as they come.
QList<FolderHit> walkFolders(const QString &start, const QStringList &words, const LoadToken &token,
    int hitLimit, int folderLimit, const std::optional<FolderVolume> &volume = std::nullopt,
    const HitBatches &batches = {});

// The catalogued folders whose names hold every word, online when their volume is mounted and
// the folder is there, at most `limit`.
QList<FolderHit> matchCatalogFolders(const QStringList &words, const LoadToken &token, int limit);

} // namespace FolderFinding
