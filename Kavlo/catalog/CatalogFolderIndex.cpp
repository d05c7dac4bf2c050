/*
 * Finds folders by name in two ways: by walking the disk breadth first from a start folder, and by
 * looking through the folder lists derived from stored disk catalogues. The index keeps those
 * lists per volume until the catalogue file's modification time changes, with one lock guarding
 * the cache. Both searches test names with nameMatches and return FolderHit values. A cancelled
 * token or a reached limit ends either search early, with the hits found so far.
 */
#include "catalog/CatalogFolderIndex.h"

#include "catalog/CatalogRecords.h"
#include "model/CoreState.h"
#include "model/LoadToken.h"
#include "model/TextFolding.h"
#include "model/TreeScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimeZone>

#include <deque>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// The start folder has depth 0. Folders at depth 12 are still listed, so a hit can lie 13 levels
// down, but its subfolders are not queued.
constexpr int kDeepest = 12;
// Compared only after a whole folder has been gone through, so a batch can be larger than this.
constexpr int kBatchSize = 25;

// The leading dot is part of each entry: "My.bundle" is a package, "Mybundle" is not.
const QStringList &packageExtensions()
{
    static const QStringList extensions = {
        QStringLiteral(".app"),
        QStringLiteral(".photoslibrary"),
        QStringLiteral(".fcpbundle"),
        QStringLiteral(".lrdata"),
        QStringLiteral(".cocatalog"),
        QStringLiteral(".xcodeproj"),
        QStringLiteral(".bundle"),
        QStringLiteral(".framework"),
    };
    return extensions;
}

// A path that ends in a slash gives an empty name, which matchCatalogFolders skips.
QString lastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// The folder part of a relative or absolute path: everything before its last component.
QString folderPart(const QString &path)
{
    // A slash at position 0 counts as no folder, which ends the climb in folderCounts:
    // "2023/Boda/a.jpg" gives "2023/Boda", then "2023", then nothing.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QString() : path.left(slash);
}

// The root already ends in a slash; a second one would give "//usr", which the later path
// comparisons would miss.
QString childPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The subfolders of a folder, hidden ones and links left out; nothing when it cannot be listed.
std::optional<QStringList> subfolders(const QString &folder)
{
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        // This also drops "." and "..", which would send the walk back to folders it has already
        // seen.
        if (entry->d_name[0] == '.')
            continue;
        // A link has its own type here, so links to folders are left out and cannot lead the walk
        // in circles. Some file systems report no type; lstat then decides, again without
        // following links.
        bool directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status;
            const QByteArray path = encoded + '/' + entry->d_name;
            directory = ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
        }
        if (directory)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

} // namespace

CatalogFolderIndex &CatalogFolderIndex::shared()
{
    static CatalogFolderIndex index;
    return index;
}

// Counts the files directly inside each folder and adds the folders above with 0, so that they can
// be found by name too. Two files in "2023/Boda" give "2023/Boda" 2 and "2023" 0.
QHash<QString, int> CatalogFolderIndex::folderCounts(const QStringList &relativePaths)
{
    QHash<QString, int> dirs;
    for (const QString &rel : relativePaths) {
        QString folder = folderPart(rel);
        if (folder.isEmpty())
            continue;
        dirs[folder] += 1;
        for (QString above = folderPart(folder); !above.isEmpty() && above != folder;
             above = folderPart(above)) {
            // A folder above may already have a count from its own files, which must not be reset.
            if (!dirs.contains(above))
                dirs.insert(above, 0);
            folder = above;
        }
    }
    return dirs;
}

QList<CatalogFolderIndex::Volume> CatalogFolderIndex::volumes()
{
    QList<Volume> records;
    for (const QString &uuid : Catalog::catalogVolumeIDs()) {
        const QString path = Catalog::volumeFilePath(uuid);
        const QFileInfo info(path);
        // Taken before the file is read: if the catalogue is rewritten in between, the record
        // bears the older time and the next call decodes it again.
        const QDateTime modified = info.lastModified().toUTC();
        const QDateTime stamp
            = modified.isValid() ? modified : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        {
            // The lock covers only the lookup and the copy, so reading and decoding do not hold up
            // other threads. Two threads may decode the same volume; the later insert replaces the
            // earlier one.
            const std::lock_guard guard(m_lock);
            const auto cached = m_cache.constFind(uuid);
            if (cached != m_cache.cend() && cached->stamp == stamp) {
                records.append(*cached);
                continue;
            }
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::optional<CatalogVolume> volume = CatalogVolume::decode(file.readAll());
        // A file that cannot be read or decoded is left out of this result and not cached, so the
        // next call tries it again.
        if (!volume)
            continue;
        QStringList rels;
        rels.reserve(volume->entries.size());
        for (const CatalogEntry &entry : volume->entries)
            rels.append(entry.rel);
        Volume record { uuid, volume->name, volume->root, folderCounts(rels), stamp };
        {
            const std::lock_guard guard(m_lock);
            // The cache must take its copy before the record is moved into the result.
            m_cache.insert(uuid, record);
        }
        records.append(std::move(record));
    }
    return records;
}

namespace FolderFinding {

// The starts end in a slash, so "/usr/share" is excluded here but "/usr" itself is not;
// walkFolders also checks the root's children against systemFolderPaths().
bool isExcludedFolderPath(const QString &path)
{
    static const QStringList systemStarts = {
        QStringLiteral("/System/"),
        QStringLiteral("/Library/"),
        QStringLiteral("/private/"),
        QStringLiteral("/Applications/"),
        QStringLiteral("/usr/"),
        QStringLiteral("/opt/"),
    };
    for (const QString &start : systemStarts) {
        if (path.startsWith(start))
            return true;
    }
    if (path.contains(QLatin1String("/Library/")) || path.contains(QLatin1String("/.")))
        return true;
    for (const QString &extension : packageExtensions()) {
        // The slash form catches what lies inside a package, the ending the package itself.
        if (path.contains(extension + QLatin1Char('/')) || path.endsWith(extension))
            return true;
    }
    return path.contains(QLatin1String("/node_modules/"))
        || path.contains(QLatin1String("/Caches/"));
}

bool nameMatches(const QString &name, const QStringList &words)
{
    // Without this, an empty list would match every name. Otherwise each word must occur somewhere
    // in the name, in any order, and must already be folded, as only the name is folded here.
    if (words.isEmpty())
        return false;
    const QString folded = foldedForSearch(name);
    for (const QString &word : words) {
        if (!folded.contains(word))
            return false;
    }
    return true;
}

QString parentLabel(const QString &root, const QString &parentPath)
{
    QString label;
    const QString home = QDir::homePath();
    // The disk that holds the home folder reads like the root: Linux often mounts /home as a file
    // system (or a subvolume) of its own, and its folders still read "~/Fotos", not "/ana/Fotos".
    const bool holdsHome = home == root || home.startsWith(root + QLatin1Char('/'));
    // With root "/media/ana/Disco", the parent "/media/ana/Disco/2023" reads "/2023", and the root
    // itself becomes empty and so "/".
    if (!root.isEmpty() && root != QLatin1String("/") && !holdsHome && parentPath.startsWith(root))
        label = parentPath.mid(root.size());
    // Home and its own folders only: a neighbour such as /home/anabel beside /home/ana keeps its
    // whole path rather than reading "~bel".
    else if (parentPath == home || parentPath.startsWith(home + QLatin1Char('/')))
        label = QLatin1Char('~') + parentPath.mid(home.size());
    else
        label = parentPath;
    return label.isEmpty() ? QStringLiteral("/") : label;
}

FolderVolume volumeOf(const QString &path)
{
    const QStorageInfo storage(path);
    if (!storage.isValid())
        return {};
    const QString root = storage.rootPath();
    const QString label = storage.name();
    // An unnamed volume is called after its mount folder; the root is handled apart because its
    // last component is empty.
    return FolderVolume {
        label.isEmpty() ? (root == QLatin1String("/") ? root : lastComponent(root)) : label, root
    };
}

FolderHit makeFolderHit(const QString &path, bool online, std::optional<int> photos)
{
    // Drops a trailing slash, which would otherwise leave the name empty.
    const QString clean = QDir::cleanPath(path);
    const FolderVolume volume = volumeOf(clean);
    return FolderHit { clean, lastComponent(clean),
        parentLabel(volume.root, QFileInfo(clean).path()), volume.name, online, photos };
}

// The start folder itself is not tested, only what lies below it. Every hit carries the one volume
// settled at the beginning, even below another mount point.
QList<FolderHit> walkFolders(const QString &start, const QStringList &words, const LoadToken &token,
    int hitLimit, int folderLimit, const std::optional<FolderVolume> &volume,
    const HitBatches &batches)
{
    const QString first = QDir::cleanPath(start);
    const FolderVolume place = volume ? *volume : volumeOf(first);
    const QSet<QString> &systemFolders = systemFolderPaths();
    QList<FolderHit> hits;
    qsizetype reported = 0;
    // Sends only the hits added since the last call, so the batches together equal the returned
    // list.
    const auto report = [&] {
        if (batches && hits.size() > reported) {
            batches(hits.mid(reported));
            reported = hits.size();
        }
    };
    std::deque<std::pair<QString, int>> queue { { first, 0 } };
    int seen = 0;
    while (!queue.empty()) {
        // Checked between folders, so the limits can be overshot: with a limit of 100 and 99 hits,
        // a folder with 5 matches ends at 104.
        if (seen >= folderLimit || hits.size() >= hitLimit || token.cancelled())
            break;
        // A copy, because pop_front destroys the element.
        const auto [folder, depth] = queue.front();
        queue.pop_front();
        const std::optional<QStringList> children = subfolders(folder);
        if (!children)
            continue;
        const bool atRoot = folder == QLatin1String("/");
        for (const QString &name : *children) {
            const QString path = childPath(folder, name);
            // Excluded folders count towards the limit too, but neither they nor anything below
            // them is searched.
            ++seen;
            if (isExcludedFolderPath(path) || (atRoot && systemFolders.contains(path)))
                continue;
            if (nameMatches(name, words))
                hits.append(FolderHit {
                    path, name, parentLabel(place.root, folder), place.name, true, std::nullopt });
            if (depth < kDeepest)
                queue.emplace_back(path, depth + 1);
        }
        if (hits.size() - reported >= kBatchSize)
            report();
    }
    report();
    return hits;
}

QList<FolderHit> matchCatalogFolders(const QStringList &words, const LoadToken &token, int limit)
{
    QList<FolderHit> hits;
    if (words.isEmpty())
        return hits;
    const VolumeIdentities::Sources sources = Catalog::volumeSources();
    for (const CatalogFolderIndex::Volume &record : CatalogFolderIndex::shared().volumes()) {
        if (token.cancelled() || hits.size() >= limit)
            break;
        // A mounted volume is searched under its present mount point, an absent one under the root
        // stored in its catalogue.
        const std::optional<QString> mounted = Catalog::mountedVolumeURL(record.uuid, sources);
        const QString base = QDir::cleanPath(mounted ? *mounted : record.root);
        for (auto folder = record.dirs.cbegin(); folder != record.dirs.cend(); ++folder) {
            const QString &stored = folder.key();
            const QString name = lastComponent(stored);
            if (name.isEmpty() || !nameMatches(name, words))
                continue;
            const QString path = QDir::cleanPath(base + QLatin1Char('/') + stored);
            const QString above = folderPart(stored);
            const QString parent
                = above.startsWith(QLatin1Char('/')) ? above : QString(QLatin1Char('/') + above);
            // Online needs the folder to exist still, since a catalogue can list one that has
            // since been removed. The disk is asked only when the volume is mounted.
            hits.append(FolderHit { path, name, parent, record.name,
                mounted && QFileInfo::exists(path), folder.value() });
            // Checked after each hit, so this search does not overshoot; the hash has no fixed
            // order, so neither does the choice of hits kept.
            if (hits.size() >= limit)
                break;
        }
    }
    return hits;
}

} // namespace FolderFinding
