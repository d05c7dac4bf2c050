#include "model/FolderScan.h"

#include "model/AppState.h"
#include "model/FileKinds.h"
#include "model/FolderListing.h"
#include "model/NameOrder.h"
#include "navigation/AccessDenied.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace {

using Kind = FileKinds::Kind;

struct FileFacts
{
    bool ok = false;
    qint64 size = 0;
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
};

QDateTime dateOf(const struct statx_timestamp &stamp)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000,
                                          Qt::UTC);
}

// Size and dates of the entry itself (a link is not followed).
FileFacts factsOf(const QString &path, bool withDates)
{
    FileFacts facts;
    struct statx status {};
    unsigned int mask = STATX_SIZE;
    if (withDates)
        mask |= STATX_BTIME | STATX_MTIME;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(),
                AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, mask, &status)
        != 0)
        return facts;
    facts.ok = true;
    if (status.stx_mask & STATX_SIZE)
        facts.size = qint64(status.stx_size);
    if (withDates && (status.stx_mask & STATX_BTIME))
        facts.created = dateOf(status.stx_btime);
    if (withDates && (status.stx_mask & STATX_MTIME))
        facts.modified = dateOf(status.stx_mtime);
    return facts;
}

struct Group
{
    QString key;
    QStringList files;
    QList<Kind> kinds;
    QList<QString> extensions;
    bool sidecarShared = false;
};

// The parts of a path the scan needs, without copying more than it keeps.
struct PathParts
{
    QStringView folder;    // "" for a bare name, "/" for a file at the root
    QStringView name;
    QStringView base;      // name without its last extension
    QStringView extension; // empty when none
};

PathParts partsOf(const QString &path)
{
    PathParts parts;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView view(path);
    if (slash > 0)
        parts.folder = view.left(slash);
    else if (slash == 0)
        parts.folder = view.left(1);
    parts.name = view.mid(slash + 1);
    const qsizetype dot = parts.name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && dot < parts.name.size() - 1) {
        parts.base = parts.name.left(dot);
        parts.extension = parts.name.mid(dot + 1);
    } else {
        parts.base = parts.name;
    }
    return parts;
}

// Standardizes folder paths, remembering the last one: the files of one folder come together.
class FolderCache
{
public:
    const QString &standardized(QStringView folder)
    {
        if (!m_valid || folder != m_raw) {
            m_raw = folder.toString();
            m_standardized = QDir::cleanPath(m_raw);
            m_valid = true;
        }
        return m_standardized;
    }

private:
    QString m_raw;
    QString m_standardized;
    bool m_valid = false;
};

QString keyOf(const QString &standardizedFolder, QStringView base)
{
    return standardizedFolder + QLatin1Char('/') + base.toString().toLower();
}

ScannedItem itemOf(const Group &group)
{
    const qsizetype raw = group.kinds.indexOf(Kind::raw);
    const qsizetype jpeg = group.kinds.indexOf(Kind::jpeg);
    const qsizetype primary = raw >= 0 ? raw : (jpeg >= 0 ? jpeg : 0);
    const qsizetype preview = jpeg >= 0 ? jpeg : primary;

    ScannedItem item;
    item.url = group.files.at(primary);
    item.previewURL = group.files.at(preview);
    item.previewIsRaw = group.kinds.at(preview) == Kind::raw;
    item.badge = group.extensions.at(primary).toUpper();
    if (raw >= 0 && jpeg >= 0)
        item.badge += QLatin1Char('+') + group.extensions.at(jpeg).toUpper();
    const qsizetype dot = item.url.lastIndexOf(QLatin1Char('.'));
    item.sidecarURL = item.url.left(dot) + QStringLiteral(".xmp");
    item.sidecarShared = group.sidecarShared;
    item.files = group.files;
    for (qsizetype i = 0; i < group.files.size(); ++i) {
        const FileFacts facts = factsOf(group.files.at(i), i == primary);
        item.size += facts.size;
        if (i == primary && facts.ok) {
            item.created = facts.created;
            item.modified = facts.modified;
        }
    }
    return item;
}

// Orders items by folder, then by file name, as a file manager lists them; stable.
void sortForDisplay(QList<ScannedItem> &items, int *folderCount)
{
    QCollator collator = nameCollator();
    QHash<QString, int> folderIds;
    std::vector<QCollatorSortKey> folderKeys;
    std::vector<int> folderOf;
    std::vector<QCollatorSortKey> nameKeys;
    folderOf.reserve(size_t(items.size()));
    nameKeys.reserve(size_t(items.size()));
    for (const ScannedItem &item : std::as_const(items)) {
        const PathParts parts = partsOf(item.url);
        const QString folder = parts.folder.toString();
        auto found = folderIds.constFind(folder);
        if (found == folderIds.cend()) {
            found = folderIds.insert(folder, int(folderKeys.size()));
            folderKeys.push_back(collator.sortKey(folder));
        }
        folderOf.push_back(found.value());
        nameKeys.push_back(collator.sortKey(parts.name.toString()));
    }
    *folderCount = int(folderIds.size());

    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int folderA = folderOf[size_t(a)];
        const int folderB = folderOf[size_t(b)];
        if (folderA != folderB)
            return folderKeys[size_t(folderA)].compare(folderKeys[size_t(folderB)]) < 0;
        return nameKeys[size_t(a)].compare(nameKeys[size_t(b)]) < 0;
    });
    QList<ScannedItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype index : order)
        sorted.append(std::move(items[index]));
    items = std::move(sorted);
}

QString childPath(const QString &folder, const QByteArray &name)
{
    return joinedPath(folder, QFile::decodeName(name));
}

} // namespace

QString joinedPath(const QString &folder, const QString &name)
{
    if (folder == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return folder + QLatin1Char('/') + name;
}

QString itemKey(const QString &path)
{
    const PathParts parts = partsOf(path);
    return keyOf(QDir::cleanPath(parts.folder.toString()), parts.base);
}

ScanResult scanFolder(const QStringList &files)
{
    ScanResult result;
    QHash<QString, qsizetype> groupIndex;
    groupIndex.reserve(files.size());
    QList<Group> groups;
    FolderCache folders;

    for (const QString &path : files) {
        const PathParts parts = partsOf(path);
        if (parts.extension.isEmpty())
            continue;
        const QString extension = parts.extension.toString().toLower();
        const Kind kind = FileKinds::kindOfExtension(extension);
        if (kind == Kind::other)
            continue;
        QString key = keyOf(folders.standardized(parts.folder), parts.base);
        if (kind == Kind::sidecar) {
            result.xmpKeys.insert(key);
            continue;
        }
        if (kind == Kind::video)
            key += QStringLiteral("#v");
        auto found = groupIndex.constFind(key);
        if (found == groupIndex.cend()) {
            found = groupIndex.insert(key, groups.size());
            groups.append(Group{key, {}, {}, {}, false});
        }
        Group &group = groups[found.value()];
        group.files.append(path);
        group.kinds.append(kind);
        group.extensions.append(extension);
    }

    // A video and a still of one base name share the sidecar of that name.
    const QString videoSuffix = QStringLiteral("#v");
    for (Group &group : groups) {
        if (!group.key.endsWith(videoSuffix))
            continue;
        const auto still = groupIndex.constFind(group.key.chopped(videoSuffix.size()));
        if (still != groupIndex.cend()) {
            group.sidecarShared = true;
            groups[still.value()].sidecarShared = true;
        }
    }

    result.items.reserve(groups.size());
    for (const Group &group : std::as_const(groups))
        result.items.append(itemOf(group));
    sortForDisplay(result.items, &result.folderCount);
    return result;
}

namespace {

// The visible subfolders among a folder's entries, in name order (stable).
QStringList subfoldersOf(const QString &folder, const FolderListing &listing)
{
    QStringList names;
    for (const FolderListing::Entry &entry : listing.entries) {
        if (entry.type == FolderListing::Type::directory)
            names.append(QFile::decodeName(entry.name));
    }
    QCollator collator = nameCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QString &name : std::as_const(names))
        keys.push_back(collator.sortKey(name));
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });
    QStringList paths;
    paths.reserve(names.size());
    for (const qsizetype index : order)
        paths.append(joinedPath(folder, names.at(index)));
    return paths;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

QStringList visibleSubfolders(const QString &folder)
{
    const FolderListing listing =
        FolderListing::read(QFile::encodeName(folder), FolderListing::Follow::rootLink);
    return subfoldersOf(folder, listing);
}

ScanResult AppState::scanFolderWithSubfolderList(const QString &url)
{
    const QString folder = withoutTrailingSlash(url);
    const FolderListing listing =
        FolderListing::read(QFile::encodeName(folder), FolderListing::Follow::rootLink);
    if (!listing.ok()) {
        ScanResult failed;
        failed.denied = isAccessDenied(listing.error);
        return failed;
    }
    // Files are classified by name; links are not resolved. Directories, even one named like a
    // photo, are subfolders, never items, and FIFOs, sockets and devices are left alone.
    QStringList files;
    files.reserve(qsizetype(listing.entries.size()));
    for (const FolderListing::Entry &entry : listing.entries) {
        if (entry.type == FolderListing::Type::directory
            || entry.type == FolderListing::Type::special)
            continue;
        files.append(childPath(folder, entry.name));
    }
    ScanResult result = scanFolder(files);
    result.subfolders = subfoldersOf(folder, listing);
    return result;
}
