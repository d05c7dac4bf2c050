#include "model/FolderScan.h"

#include "model/AppState.h"
#include "model/FileKinds.h"
#include "model/FolderListing.h"
#include "model/NameOrder.h"
#include "navigation/AccessDenied.h"
#include "platform/files/FileNames.h"

#include <QDir>
#include <QFile>
#include <QVarLengthArray>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using Kind = FileKinds::Kind;

// The parts of a path the scan needs, as views into it.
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

// `standardizedFolder` + "/" + `base` lower-cased.
QString keyOf(const QString &standardizedFolder, QStringView base)
{
    QString key;
    key.reserve(standardizedFolder.size() + 1 + base.size() + 2);
    key.append(standardizedFolder);
    key.append(QLatin1Char('/'));
    bool ascii = true;
    for (const QChar c : base) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        key.append(base.toString().toLower());
        return key;
    }
    for (const QChar c : base) {
        const char16_t u = c.unicode();
        key.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u - 'A' + 'a') : u));
    }
    return key;
}

// The folders the input's files are in, each met once: the files of one folder come together,
// so the last one is remembered.
class Folders
{
public:
    int idOf(QStringView folder)
    {
        if (m_last >= 0 && folder == m_raw.at(m_last))
            return m_last;
        const QString raw = folder.toString();
        auto found = m_ids.constFind(raw);
        if (found == m_ids.cend()) {
            found = m_ids.insert(raw, int(m_raw.size()));
            m_raw.append(raw);
            m_standardized.append(QDir::cleanPath(raw));
        }
        m_last = found.value();
        return m_last;
    }

    const QString &raw(int id) const { return m_raw.at(id); }
    const QString &standardized(int id) const { return m_standardized.at(id); }
    int count() const { return int(m_raw.size()); }

private:
    QHash<QString, int> m_ids;
    QStringList m_raw;
    QStringList m_standardized;
    int m_last = -1;
};

struct Group
{
    QString key;
    // Indices into the input, in input order.
    QVarLengthArray<int, 3> members;
    bool sidecarShared = false;
    bool caseTwin = false;
};

ScannedItem itemOf(const Group &group, const QList<ScanInput> &inputs,
                   const std::vector<Kind> &kinds)
{
    int raw = -1;
    int jpeg = -1;
    for (const int member : group.members) {
        if (raw < 0 && kinds[size_t(member)] == Kind::raw)
            raw = member;
        if (jpeg < 0 && kinds[size_t(member)] == Kind::jpeg)
            jpeg = member;
    }
    const int primary = raw >= 0 ? raw : (jpeg >= 0 ? jpeg : group.members.first());
    const int preview = jpeg >= 0 ? jpeg : primary;

    ScannedItem item;
    item.url = inputs.at(primary).path;
    item.previewURL = inputs.at(preview).path;
    item.previewIsRaw = kinds[size_t(preview)] == Kind::raw;
    item.badge = partsOf(item.url).extension.toString().toUpper();
    if (raw >= 0 && jpeg >= 0)
        item.badge += QLatin1Char('+') + partsOf(item.previewURL).extension.toString().toUpper();
    const qsizetype dot = item.url.lastIndexOf(QLatin1Char('.'));
    item.sidecarURL = item.url.left(dot) + QStringLiteral(".xmp");
    item.sidecarShared = group.sidecarShared;
    item.caseTwin = group.caseTwin;
    item.files.reserve(group.members.size());
    for (const int member : group.members) {
        const ScanInput &input = inputs.at(member);
        item.files.append(input.path);
        std::optional<FileFacts> facts = input.facts;
        if (!facts)
            facts = FileFacts::of(input.path);
        if (!facts)
            continue; // unreadable: size 0, and for the primary file no dates
        item.size += facts->size;
        if (member == primary) {
            if (facts->createdMs)
                item.created = QDateTime::fromMSecsSinceEpoch(*facts->createdMs, Qt::UTC);
            if (facts->modifiedMs)
                item.modified = QDateTime::fromMSecsSinceEpoch(*facts->modifiedMs, Qt::UTC);
        }
    }
    return item;
}

// Orders items by the folder of their url, then by file name, as a file manager lists them;
// stable. `folderOf` gives each item's folder id.
QList<ScannedItem> sortedForDisplay(QList<ScannedItem> items, const std::vector<int> &folderOf,
                                    const Folders &folders)
{
    const QCollator collator = nameCollator();
    std::vector<std::optional<QCollatorSortKey>> folderKeys(size_t(folders.count()));
    std::vector<QCollatorSortKey> nameKeys;
    nameKeys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int folder = folderOf[size_t(i)];
        if (!folderKeys[size_t(folder)])
            folderKeys[size_t(folder)] = collator.sortKey(folders.raw(folder));
        nameKeys.push_back(collator.sortKey(partsOf(items.at(i).url).name.toString()));
    }
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int folderA = folderOf[size_t(a)];
        const int folderB = folderOf[size_t(b)];
        if (folderA != folderB)
            return folderKeys[size_t(folderA)]->compare(*folderKeys[size_t(folderB)]) < 0;
        return nameKeys[size_t(a)].compare(nameKeys[size_t(b)]) < 0;
    });
    QList<ScannedItem> sorted;
    sorted.reserve(items.size());
    for (const qsizetype index : order)
        sorted.append(std::move(items[index]));
    return sorted;
}

QString childPath(const QString &folder, const QByteArray &name)
{
    return joinedPath(folder, FileNames::decode(name));
}

// Added to the key of a video, which never joins a still of the same name.
QString videoKeySuffix()
{
    return QStringLiteral("#v");
}

// The files of a scan sorted into the groups that become items.
struct Grouping
{
    std::vector<Kind> kinds;
    Folders folders;
    std::vector<Group> groups;
    QSet<QString> xmpKeys;
};

// Among the groups of one key, the one a file joins: files whose names differ only in letter case
// (two files here, one file where names ignore case) never share an item. The file joins the
// first group without a name like its own, or rather one that holds its very base name; -1 when
// every group of the key has a name like its own.
int groupToJoin(const Grouping &grouping, const QList<int> &ofKey, const QList<ScanInput> &inputs,
                const PathParts &parts)
{
    int chosen = -1;
    for (const int index : ofKey) {
        bool clash = false;
        bool sameBase = false;
        for (const int member : grouping.groups[size_t(index)].members) {
            const PathParts other = partsOf(inputs.at(member).path);
            if (other.name.compare(parts.name, Qt::CaseInsensitive) == 0) {
                clash = true;
                break;
            }
            sameBase = sameBase || other.base == parts.base;
        }
        if (clash)
            continue;
        if (sameBase)
            return index;
        if (chosen < 0)
            chosen = index;
    }
    return chosen;
}

// Sorts the media files of the input into groups by key and notes the sidecars' keys; reads
// nothing from the disk.
Grouping groupInputs(const QList<ScanInput> &inputs)
{
    Grouping grouping;
    grouping.kinds.assign(size_t(inputs.size()), Kind::other);
    QHash<QString, QList<int>> groupsByKey;
    groupsByKey.reserve(inputs.size());
    const QString videoSuffix = videoKeySuffix();

    for (int i = 0; i < int(inputs.size()); ++i) {
        const PathParts parts = partsOf(inputs.at(i).path);
        const Kind kind = FileKinds::kindOfExtension(parts.extension);
        if (kind == Kind::other)
            continue;
        const int folder = grouping.folders.idOf(parts.folder);
        QString key = keyOf(grouping.folders.standardized(folder), parts.base);
        if (kind == Kind::sidecar) {
            grouping.xmpKeys.insert(key);
            continue;
        }
        grouping.kinds[size_t(i)] = kind;
        // A video never joins a still of the same name.
        if (kind == Kind::video)
            key += videoSuffix;
        QList<int> &ofKey = groupsByKey[key];
        int index = groupToJoin(grouping, ofKey, inputs, parts);
        if (index < 0) {
            index = int(grouping.groups.size());
            ofKey.append(index);
            grouping.groups.push_back(Group{key, {}, false});
        }
        grouping.groups[size_t(index)].members.append(i);
    }

    // Items of one base name share the sidecar of that name: a still and a video, or two
    // files whose names differ only in letter case.
    for (Group &group : grouping.groups) {
        const bool video = grouping.kinds[size_t(group.members.first())] == Kind::video;
        const QString stillKey = video ? group.key.chopped(videoSuffix.size()) : group.key;
        const qsizetype sharing = groupsByKey.value(stillKey).size()
                                  + groupsByKey.value(stillKey + videoSuffix).size();
        group.sidecarShared = sharing > 1;
        group.caseTwin = groupsByKey.value(group.key).size() > 1;
    }
    return grouping;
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

QString groupKey(const QString &path)
{
    const PathParts parts = partsOf(path);
    QString key = keyOf(QDir::cleanPath(parts.folder.toString()), parts.base);
    if (FileKinds::kindOfExtension(parts.extension) == Kind::video)
        key += videoKeySuffix();
    return key;
}

ScanResult scanFolder(const QStringList &files)
{
    QList<ScanInput> inputs;
    inputs.reserve(files.size());
    for (const QString &file : files)
        inputs.append(ScanInput{file, std::nullopt});
    return scanInputs(inputs);
}

ScanResult scanInputs(const QList<ScanInput> &inputs)
{
    ScanResult result;
    Grouping grouping = groupInputs(inputs);
    result.xmpKeys = std::move(grouping.xmpKeys);
    const std::vector<Group> &groups = grouping.groups;
    const std::vector<Kind> &kinds = grouping.kinds;
    Folders &folders = grouping.folders;

    QList<ScannedItem> items;
    items.reserve(qsizetype(groups.size()));
    std::vector<int> folderOfItem;
    folderOfItem.reserve(groups.size());
    QSet<int> itemFolders;
    for (const Group &group : groups) {
        items.append(itemOf(group, inputs, kinds));
        // The url's own folder, not standardized: the files of a group may be written
        // differently ("/a/./b" and "/a/b").
        const int folder = folders.idOf(partsOf(items.last().url).folder);
        folderOfItem.push_back(folder);
        itemFolders.insert(folder);
    }
    result.folderCount = int(itemFolders.size());
    result.items = sortedForDisplay(std::move(items), folderOfItem, folders);
    return result;
}

int countItems(const QList<ScanInput> &inputs)
{
    return int(groupInputs(inputs).groups.size());
}

QList<ScanInput> scanInputsOf(const QString &folder, const FolderListing &listing)
{
    // Files are classified by name; links are not resolved. Directories, even one named like a
    // photo, are subfolders, never items, and FIFOs, sockets and devices are left alone.
    QList<ScanInput> files;
    files.reserve(qsizetype(listing.entries.size()));
    for (const FolderListing::Entry &entry : listing.entries) {
        if (entry.type == FolderListing::Type::directory
            || entry.type == FolderListing::Type::special)
            continue;
        files.append(ScanInput{childPath(folder, entry.name), entry.facts});
    }
    return files;
}

QStringList visibleSubfolders(const QString &folder, const FolderListing &listing)
{
    QStringList names;
    for (const FolderListing::Entry &entry : listing.entries) {
        if (entry.type == FolderListing::Type::directory)
            names.append(FileNames::decode(entry.name));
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

namespace {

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
        FolderListing::read(FileNames::encode(folder), FolderListing::Follow::rootLink);
    return visibleSubfolders(folder, listing);
}

ScanResult AppState::scanFolderWithSubfolderList(const QString &url)
{
    const QString folder = withoutTrailingSlash(url);
    const FolderListing listing = FolderListing::read(FileNames::encode(folder),
                                                      FolderListing::Follow::rootLink,
                                                      FolderListing::Facts::mediaFiles);
    if (!listing.ok()) {
        ScanResult failed;
        failed.denied = isAccessDenied(listing.error);
        return failed;
    }
    ScanResult result = scanInputs(scanInputsOf(folder, listing));
    result.subfolders = visibleSubfolders(folder, listing);
    return result;
}
