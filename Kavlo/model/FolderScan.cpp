#include "model/FolderScan.h"

#include "marks/FileKinds.h"
#include "marks/MarksFile.h"
#include "model/CoreState.h"
#include "model/FolderListing.h"
#include "model/NameOrder.h"
#include "platform/files/AccessDenied.h"
#include "platform/files/FileNames.h"
#include "platform/queue/Slices.h"

#include <QDir>
#include <QFile>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using Kind = FileKinds::Kind;

// The parts of a path the scan needs, as views into it.
struct PathParts
{
    QStringView folder; // "" for a bare name, "/" for a file at the root
    QStringView name;
    QStringView base; // name without its last extension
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
    const qsizetype folderSize = standardizedFolder.size();
    QString key(folderSize + 1 + base.size(), Qt::Uninitialized);
    QChar *out = key.data();
    std::copy(standardizedFolder.cbegin(), standardizedFolder.cend(), out);
    out[folderSize] = QLatin1Char('/');
    out += folderSize + 1;
    for (const QChar c : base) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // Lower-casing beyond ASCII may change the length.
            key.truncate(folderSize + 1);
            key.append(FileNames::toLower(base));
            return key;
        }
        *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u - 'A' + 'a') : u);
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
    // Indices into the input, in input order.
    QVarLengthArray<int, 3> members;
    bool video = false;
    // The next group of the same key, stills and videos alike, in the order made; -1 for none.
    int next = -1;
    bool sidecarShared = false;
    bool caseTwin = false;
};

// The media file of a group that is its item's url: the first RAW file, else the first JPEG,
// else the first file.
int primaryOf(const Group &group, const std::vector<Kind> &kinds)
{
    int jpeg = -1;
    for (const int member : group.members) {
        if (kinds[size_t(member)] == Kind::raw)
            return member;
        if (jpeg < 0 && kinds[size_t(member)] == Kind::jpeg)
            jpeg = member;
    }
    return jpeg >= 0 ? jpeg : group.members.first();
}

// The files of a scan sorted into the groups that become items.
struct Grouping
{
    std::vector<Kind> kinds;
    // The folder of each input as written in its path (a Folders id); -1 for inputs that are not
    // media files or sidecars.
    std::vector<int> folderOf;
    Folders folders;
    std::vector<Group> groups;
    QSet<QString> xmpKeys;
    // The sidecars named after a whole file name ("IMG_1.CR2.xmp"), by the key of that name
    // ("/Fotos/img_1.cr2"), as spelled on the disk.
    QHash<QString, QString> fileNamedSidecars;
};

// The first sidecar named after the whole name of a file of the group ("IMG_1.CR2.xmp"), the
// primary file's before the others'; nothing when there is none.
std::optional<QString> fileNamedSidecarOf(
    const Group &group, int primary, const QList<ScanInput> &inputs, const Grouping &grouping)
{
    QVarLengthArray<int, 3> members { primary };
    for (const int member : group.members) {
        if (member != primary)
            members.append(member);
    }
    for (const int member : members) {
        const PathParts parts = partsOf(inputs.at(member).path);
        const auto sidecar = grouping.fileNamedSidecars.constFind(
            keyOf(grouping.folders.standardized(grouping.folderOf[size_t(member)]), parts.name));
        if (sidecar != grouping.fileNamedSidecars.cend())
            return *sidecar;
    }
    return std::nullopt;
}

ScannedItem itemOf(const Group &group, const QList<ScanInput> &inputs, const Grouping &grouping)
{
    const std::vector<Kind> &kinds = grouping.kinds;
    int raw = -1;
    int jpeg = -1;
    for (const int member : group.members) {
        if (raw < 0 && kinds[size_t(member)] == Kind::raw)
            raw = member;
        if (jpeg < 0 && kinds[size_t(member)] == Kind::jpeg)
            jpeg = member;
    }
    const int primary = primaryOf(group, kinds);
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
    // Other tools name a photo's sidecar after a file's whole name ("IMG_1.CR2.xmp"): without
    // one of the base name, that is the sidecar read and written (FileNamedSidecars), and, named
    // after this item's own file, it is no other item's. Items named alike but for letter case
    // cannot tell theirs apart and keep the base name's.
    if (!group.caseTwin && !grouping.fileNamedSidecars.isEmpty()) {
        const QString &folder = grouping.folders.standardized(grouping.folderOf[size_t(primary)]);
        if (!grouping.xmpKeys.contains(keyOf(folder, partsOf(item.url).base))) {
            if (std::optional<QString> fileNamed
                = fileNamedSidecarOf(group, primary, inputs, grouping)) {
                item.sidecarURL = std::move(*fileNamed);
                item.sidecarShared = false;
            }
        }
    }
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

// Items are made, and their names' sort keys, in slices of this many, in parallel.
constexpr qsizetype kSlice = 512;

// The display order of items: by the folder of their url, then by file name, as a file manager
// lists them; stable. `folderOf` gives each item's folder id and `nameKeys` the sort key of its
// file name. The items of each folder are sorted apart, in parallel; folders whose names the
// collator finds equal ("/a/B" and "/a/b") are sorted as one.
std::vector<qsizetype> displayOrder(const std::vector<int> &folderOf,
    const std::vector<std::optional<QCollatorSortKey>> &nameKeys, const Folders &folders)
{
    const qsizetype count = qsizetype(folderOf.size());
    // The folders that hold items, in the order of their names.
    const QCollator collator = nameCollator();
    std::vector<std::optional<QCollatorSortKey>> folderKeys(size_t(folders.count()));
    std::vector<int> used;
    for (const int folder : folderOf) {
        if (!folderKeys[size_t(folder)]) {
            folderKeys[size_t(folder)] = collator.sortKey(folders.raw(folder));
            used.push_back(folder);
        }
    }
    const auto folderBefore = [&folderKeys](int a, int b) {
        return folderKeys[size_t(a)]->compare(*folderKeys[size_t(b)]) < 0;
    };
    std::stable_sort(used.begin(), used.end(), folderBefore);
    // Each folder's run: folders of equal names share one.
    std::vector<int> runOf(size_t(folders.count()), -1);
    int runCount = 0;
    for (size_t i = 0; i < used.size(); ++i) {
        if (i == 0 || folderBefore(used[i - 1], used[i]))
            ++runCount;
        runOf[size_t(used[i])] = runCount - 1;
    }

    // The items of each run in input order, runs in order, then each run sorted by name.
    std::vector<qsizetype> runStart(size_t(runCount) + 1, 0);
    for (const int folder : folderOf)
        ++runStart[size_t(runOf[size_t(folder)]) + 1];
    std::partial_sum(runStart.begin(), runStart.end(), runStart.begin());
    std::vector<qsizetype> order(folderOf.size());
    std::vector<qsizetype> filled(runStart.begin(), runStart.end() - 1);
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(filled[size_t(runOf[size_t(folderOf[size_t(i)])])]++)] = i;
    const auto sortRun = [&](int run) {
        std::stable_sort(order.begin() + runStart[size_t(run)],
            order.begin() + runStart[size_t(run) + 1], [&nameKeys](qsizetype a, qsizetype b) {
                return nameKeys[size_t(a)]->compare(*nameKeys[size_t(b)]) < 0;
            });
    };
    if (runCount > 1 && count > kSlice) {
        std::vector<int> runs(static_cast<size_t>(runCount));
        std::iota(runs.begin(), runs.end(), 0);
        QtConcurrent::blockingMap(runs, sortRun);
    } else if (runCount == 1) {
        sortRun(0);
    } else {
        for (int run = 0; run < runCount; ++run)
            sortRun(run);
    }
    return order;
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

// Among the groups of one key (the chain from `first`) that hold videos when `video` is set, and
// stills when it is not, the one a file joins: files whose names differ only in letter case (two
// files here, one file where names ignore case) never share an item. The file joins the first
// group without a name like its own, or rather one that holds its very base name; -1 when every
// such group has a name like its own.
int groupToJoin(const Grouping &grouping, int first, bool video, const QList<ScanInput> &inputs,
    const PathParts &parts)
{
    int chosen = -1;
    for (int index = first; index >= 0; index = grouping.groups[size_t(index)].next) {
        const Group &group = grouping.groups[size_t(index)];
        if (group.video != video)
            continue;
        bool clash = false;
        bool sameBase = false;
        for (const int member : group.members) {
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

// The first group of each key, in a table of its own: each key is hashed once, with a cheap
// hash, and no node is made per key (finding and inserting the keys in a QHash took most of the
// grouping's time). Open addressing, at most half full: it holds at most `capacity` keys.
class FirstGroups
{
public:
    explicit FirstGroups(qsizetype capacity)
    {
        size_t size = 16;
        while (size < size_t(capacity) * 2)
            size *= 2;
        m_slots.assign(size, Slot {});
        m_keys.reserve(size_t(capacity));
    }

    // The first group of `key`; when there is none yet, `group` becomes it and -1 comes back.
    int findOrAdd(QString &&key, int group)
    {
        const quint64 hash = hashOf(key);
        const quint32 check = quint32(hash >> 32);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.group < 0) {
                slot = Slot { group, check, int(m_keys.size()) };
                m_keys.push_back(std::move(key));
                return -1;
            }
            if (slot.check == check && m_keys[size_t(slot.key)] == key)
                return slot.group;
        }
    }

private:
    struct Slot
    {
        int group = -1;
        quint32 check = 0;
        int key = 0;
    };

    static quint64 hashOf(const QString &key)
    {
        const auto *bytes = reinterpret_cast<const uchar *>(key.constData());
        const size_t size = size_t(key.size()) * sizeof(QChar);
        constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ULL;
        quint64 hash = size * kMultiplier;
        size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            quint64 word;
            std::memcpy(&word, bytes + at, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 29;
        }
        if (at < size) {
            quint64 word = 0;
            std::memcpy(&word, bytes + at, size - at);
            hash = (hash ^ word) * kMultiplier;
        }
        hash ^= hash >> 32;
        hash *= kMultiplier;
        return hash ^ (hash >> 29);
    }

    std::vector<Slot> m_slots;
    std::vector<QString> m_keys;
};

// Sorts the media files of the input into groups by key and notes the sidecars' keys; reads
// nothing from the disk.
Grouping groupInputs(const QList<ScanInput> &inputs)
{
    Grouping grouping;
    grouping.kinds.assign(size_t(inputs.size()), Kind::other);
    grouping.folderOf.assign(size_t(inputs.size()), -1);
    grouping.groups.reserve(size_t(inputs.size()));
    // The first group of each key. A video's group is found under its still's key, so that a
    // still whose name ends like a video's key ("a#v.jpg") is never taken for one.
    FirstGroups firstOfKey(inputs.size());
    std::vector<bool> isFirst(size_t(inputs.size()), false);

    for (int i = 0; i < int(inputs.size()); ++i) {
        const PathParts parts = partsOf(inputs.at(i).path);
        const Kind kind = FileKinds::kindOfExtension(parts.extension);
        if (kind == Kind::other)
            continue;
        const int folder = grouping.folders.idOf(parts.folder);
        grouping.folderOf[size_t(i)] = folder;
        QString key = keyOf(grouping.folders.standardized(folder), parts.base);
        if (kind == Kind::sidecar) {
            if (parts.base.contains(QLatin1Char('.')))
                grouping.fileNamedSidecars.insert(key, inputs.at(i).path);
            grouping.xmpKeys.insert(std::move(key));
            continue;
        }
        grouping.kinds[size_t(i)] = kind;
        // A video never joins a still of the same name.
        const bool video = kind == Kind::video;
        const int newGroup = int(grouping.groups.size());
        const int first = firstOfKey.findOrAdd(std::move(key), newGroup);
        int index = first < 0 ? -1 : groupToJoin(grouping, first, video, inputs, parts);
        if (index < 0) {
            index = newGroup;
            grouping.groups.push_back(Group { {}, video });
            if (first < 0) {
                isFirst[size_t(index)] = true;
            } else {
                int last = first;
                while (grouping.groups[size_t(last)].next >= 0)
                    last = grouping.groups[size_t(last)].next;
                grouping.groups[size_t(last)].next = index;
            }
        }
        grouping.groups[size_t(index)].members.append(i);
    }

    // Items of one base name share the sidecar of that name: a still and a video, or two
    // files whose names differ only in letter case.
    for (size_t first = 0; first < grouping.groups.size(); ++first) {
        if (!isFirst[first] || grouping.groups[first].next < 0)
            continue;
        int stills = 0;
        int videos = 0;
        for (int index = int(first); index >= 0; index = grouping.groups[size_t(index)].next)
            ++(grouping.groups[size_t(index)].video ? videos : stills);
        for (int index = int(first); index >= 0; index = grouping.groups[size_t(index)].next) {
            Group &group = grouping.groups[size_t(index)];
            group.sidecarShared = true;
            group.caseTwin = (group.video ? videos : stills) > 1;
        }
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
        inputs.append(ScanInput { file, std::nullopt });
    return scanInputs(inputs);
}

ScanResult scanInputs(const QList<ScanInput> &inputs)
{
    ScanResult result;
    Grouping grouping = groupInputs(inputs);
    const std::vector<Group> &groups = grouping.groups;
    const std::vector<Kind> &kinds = grouping.kinds;
    const qsizetype count = qsizetype(groups.size());

    // Each item's folder: its url's own, not standardized, as the files of a group may be
    // written differently ("/a/./b" and "/a/b").
    std::vector<int> primaries;
    primaries.reserve(groups.size());
    std::vector<int> folderOfItem;
    folderOfItem.reserve(groups.size());
    QSet<int> itemFolders;
    for (const Group &group : groups) {
        const int primary = primaryOf(group, kinds);
        primaries.push_back(primary);
        const int folder = grouping.folderOf[size_t(primary)];
        folderOfItem.push_back(folder);
        itemFolders.insert(folder);
    }
    result.folderCount = int(itemFolders.size());

    std::vector<std::optional<QCollatorSortKey>> nameKeys(groups.size());
    inSlices(count, kSlice, [&](qsizetype first, qsizetype end) {
        // A collator may not be shared between threads: one per slice.
        const QCollator collator = nameCollator();
        for (qsizetype i = first; i < end; ++i) {
            const QString &url = inputs.at(primaries[size_t(i)]).path;
            nameKeys[size_t(i)] = collator.sortKey(partsOf(url).name.toString());
        }
    });
    const std::vector<qsizetype> order = displayOrder(folderOfItem, nameKeys, grouping.folders);

    result.items.resize(count);
    ScannedItem *const items = result.items.data();
    inSlices(count, kSlice, [&](qsizetype first, qsizetype end) {
        for (qsizetype at = first; at < end; ++at)
            items[at] = itemOf(groups[size_t(order[size_t(at)])], inputs, grouping);
    });
    result.xmpKeys = std::move(grouping.xmpKeys);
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
        files.append(ScanInput { childPath(folder, entry.name), entry.facts });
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
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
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
    const FolderListing listing
        = FolderListing::read(FileNames::encode(folder), FolderListing::Follow::rootLink);
    return visibleSubfolders(folder, listing);
}

ScanResult scanFolderWithSubfolderList(const QString &url)
{
    const QString folder = withoutTrailingSlash(url);
    const FolderListing listing = FolderListing::read(FileNames::encode(folder),
        FolderListing::Follow::rootLink, FolderListing::Facts::mediaFiles);
    if (!listing.ok()) {
        ScanResult failed;
        failed.denied = isAccessDenied(listing.error);
        return failed;
    }
    ScanResult result = scanInputs(scanInputsOf(folder, listing));
    result.subfolders = visibleSubfolders(folder, listing);
    if (!listing.hasTemporaries)
        result.tidyFolders.insert(MarksFile::folderKey(folder));
    return result;
}
