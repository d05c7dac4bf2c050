#include "ingest/IngestPlan.h"

#include "ingest/NameDateFormatter.h"
#include "navigation/CleanFileName.h"

#include <QHash>
#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <vector>


namespace {

struct StructureRow
{
    IngestStructure structure;
    const char *rawValue;
};

constexpr StructureRow kStructures[] = {
    { IngestStructure::none, "none" },
    { IngestStructure::yearDate, "yearDate" },
    { IngestStructure::yearMonthDate, "yearMonthDate" },
    { IngestStructure::date, "date" },
    { IngestStructure::session, "session" },
};

QStringView fileNameOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return QStringView(path).sliced(slash + 1);
}

// The text after the last dot of the file name; empty without one.
QStringView extensionOf(const QString &path)
{
    const QStringView name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : name.sliced(dot + 1);
}

QStringView baseNameOf(const QString &path)
{
    const QStringView name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.first(dot);
}

// UTF-16 code units ordered as the code points they encode: surrogates (U+D800 to U+DFFF)
// stand for code points above U+FFFF, so they move above U+E000 to U+FFFF.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

bool codePointLess(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointRank(x) < codePointRank(y);
    }
    return a.size() < b.size();
}

// A group while planning: its items (pointers into the caller's list) and its sort keys.
struct Group
{
    std::vector<const IngestItem *> items;
    qint64 earliestMs = 0;
};

bool groupPrecedes(const Group &a, const Group &b)
{
    if (a.earliestMs != b.earliestMs)
        return a.earliestMs < b.earliestMs;
    return codePointLess(fileNameOf(a.items.front()->url), fileNameOf(b.items.front()->url));
}

// Groups the items in the order they are first met, then orders as orderedIngestGroups says.
std::vector<Group> orderedGroups(const std::vector<const IngestItem *> &items)
{
    std::vector<Group> groups;
    QHash<QString, size_t> indexOfKey;
    indexOfKey.reserve(qsizetype(items.size()));
    for (const IngestItem *item : items) {
        const auto found = indexOfKey.constFind(item->groupKey);
        if (found != indexOfKey.cend()) {
            groups[*found].items.push_back(item);
            continue;
        }
        indexOfKey.insert(item->groupKey, groups.size());
        groups.push_back(Group { { item }, 0 });
    }
    for (Group &group : groups) {
        std::stable_sort(
            group.items.begin(), group.items.end(), [](const IngestItem *a, const IngestItem *b) {
                return codePointLess(extensionOf(a->url), extensionOf(b->url));
            });
        qint64 earliest = std::numeric_limits<qint64>::max();
        for (const IngestItem *item : group.items)
            earliest = std::min(earliest, item->date.toMSecsSinceEpoch());
        group.earliestMs = earliest;
    }
    std::stable_sort(groups.begin(), groups.end(), &groupPrecedes);
    return groups;
}

// The session name as a folder name: cleaned, and empty when only "." or ".." would remain,
// which would name the destination root or its parent.
QString sessionFolderName(const QString &session)
{
    const QString cleaned = cleanFileName(session);
    return isDotName(cleaned) ? QString() : cleaned;
}

QString folderPath(const QDateTime &date, IngestStructure structure, const QString &session)
{
    if (structure == IngestStructure::none)
        return QString();
    const QString day = NameDateFormatter::dayFormatter().string(date);
    if (structure == IngestStructure::session)
        return session.isEmpty() ? day : session;
    const QString dayFolder = session.isEmpty() ? day : day + QLatin1Char(' ') + session;
    switch (structure) {
    case IngestStructure::yearDate:
        return NameDateFormatter::yearFormatter().string(date) + QLatin1Char('/') + dayFolder;
    case IngestStructure::yearMonthDate:
        return NameDateFormatter::yearFormatter().string(date) + QLatin1Char('/')
            + NameDateFormatter::monthFormatter().string(date) + QLatin1Char('/') + dayFolder;
    default:
        return dayFolder;
    }
}

// "folder/name" in lower case, the key by which names are unique. Names are mostly ASCII, which
// is lowered here directly; any other text goes through QString::toLower.
QString lowerKey(const QString &prefix, const QString &name)
{
    QString key(prefix.size() + name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (const QString *part : { &prefix, &name }) {
        for (const QChar c : *part) {
            const char16_t u = c.unicode();
            if (u >= 0x80)
                return (prefix + name).toLower();
            *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
        }
    }
    return key;
}

// The folder with the "/" that joins it to a name; empty without a folder.
QString folderPrefix(const QDateTime &date, IngestStructure structure, const QString &session)
{
    const QString folder = folderPath(date, structure, session);
    return folder.isEmpty() ? folder : folder + QLatin1Char('/');
}

} // namespace

QString IngestStructures::rawValue(IngestStructure structure)
{
    for (const StructureRow &row : kStructures) {
        if (row.structure == structure)
            return QString::fromLatin1(row.rawValue);
    }
    return QString();
}

std::optional<IngestStructure> IngestStructures::fromRaw(const QString &rawValue)
{
    for (const StructureRow &row : kStructures) {
        if (rawValue == QLatin1String(row.rawValue))
            return row.structure;
    }
    return std::nullopt;
}

const QList<IngestStructure> &IngestStructures::allCases()
{
    static const QList<IngestStructure> cases = [] {
        QList<IngestStructure> list;
        for (const StructureRow &row : kStructures)
            list.append(row.structure);
        return list;
    }();
    return cases;
}

QList<IngestGroup> orderedIngestGroups(const QList<IngestItem> &items)
{
    std::vector<const IngestItem *> pointers;
    pointers.reserve(size_t(items.size()));
    for (const IngestItem &item : items)
        pointers.push_back(&item);
    QList<IngestGroup> result;
    for (const Group &group : orderedGroups(pointers)) {
        IngestGroup files;
        files.reserve(qsizetype(group.items.size()));
        for (const IngestItem *item : group.items)
            files.append(*item);
        result.append(std::move(files));
    }
    return result;
}

bool ingestGroupPrecedes(const IngestGroup &a, const IngestGroup &b)
{
    if (a.isEmpty() || b.isEmpty())
        return !a.isEmpty();
    const auto groupOf = [](const IngestGroup &files) {
        Group group { {}, std::numeric_limits<qint64>::max() };
        group.items.push_back(&files.first());
        for (const IngestItem &item : files)
            group.earliestMs = std::min(group.earliestMs, item.date.toMSecsSinceEpoch());
        return group;
    };
    return groupPrecedes(groupOf(a), groupOf(b));
}

QString ingestFolderPath(const QDateTime &date, const IngestOptions &options)
{
    return folderPath(date, options.structure, sessionFolderName(options.session));
}

QList<PlannedFile> planIngest(
    const QList<IngestItem> &items, const IngestOptions &options, const QSet<QString> &history)
{
    // Every item's history key, made once, by the item's position in `items`.
    const IngestItem *const firstItem = items.constData();
    std::vector<QString> keys;
    std::vector<const IngestItem *> kept;
    keys.reserve(size_t(items.size()));
    kept.reserve(size_t(items.size()));
    for (const IngestItem &item : items) {
        keys.push_back(item.historyKey());
        if (!options.skipImported || !history.contains(keys.back()))
            kept.push_back(&item);
    }

    const QString session = sessionFolderName(options.session);
    const std::vector<Group> groups = orderedGroups(kept);
    // The names given so far ("folder/name", lower case), and for each name met twice the
    // next suffix worth trying, so that many equal names cost one lookup each, not a search
    // from "-2" every time.
    QSet<QString> used;
    QHash<QString, qint64> nextSuffix;
    used.reserve(qsizetype(groups.size()));
    // Each local day's folder with its "/" (or nothing), made once per day met.
    QHash<qint64, QString> prefixOfDay;
    QList<PlannedFile> plan;
    plan.reserve(qsizetype(kept.size()));
    qint64 position = 0;
    for (const Group &group : groups) {
        const IngestItem &first = *group.items.front();
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(group.earliestMs, Qt::UTC);
        QString prefix;
        const std::optional<qint64> day
            = NameDateFormatter::dayFormatter().localDay(group.earliestMs);
        if (day) {
            const auto known = prefixOfDay.constFind(*day);
            prefix = known != prefixOfDay.cend()
                ? *known
                : *prefixOfDay.insert(*day, folderPrefix(date, options.structure, session));
        } else {
            prefix = folderPrefix(date, options.structure, session);
        }
        const QString base = baseNameOf(first.url).toString();

        QString name = base;
        if (options.rename) {
            NameValues values;
            values.date = date;
            qint64 seq = 0;
            values.seq = qAddOverflow(options.start, position, &seq)
                ? std::numeric_limits<qint64>::max()
                : seq;
            values.digits = options.digits;
            for (const IngestItem *item : group.items) {
                if (item->camera) {
                    values.camera = item->camera;
                    break;
                }
            }
            values.original = base;
            values.session = options.session;
            const QString rendered = options.pattern.render(values);
            if (!rendered.isEmpty() && !isDotName(rendered))
                name = rendered;
        }
        ++position;

        const QString key = lowerKey(prefix, name);
        if (used.contains(key)) {
            qint64 suffix = nextSuffix.value(key, 2);
            QString candidate;
            QString candidateKey;
            do {
                candidate = name + QLatin1Char('-') + QString::number(suffix++);
                candidateKey = lowerKey(prefix, candidate);
            } while (used.contains(candidateKey));
            nextSuffix.insert(key, suffix);
            name = candidate;
            used.insert(candidateKey);
        } else {
            used.insert(key);
        }

        for (const IngestItem *item : group.items) {
            const QStringView extension = extensionOf(item->url);
            PlannedFile file;
            file.src = item->url;
            file.relPath.reserve(prefix.size() + name.size() + 1 + extension.size());
            file.relPath += prefix;
            file.relPath += name;
            if (!extension.isEmpty()) {
                file.relPath += QLatin1Char('.');
                file.relPath += extension;
            }
            file.size = item->size;
            file.historyKey = keys[size_t(item - firstItem)];
            plan.append(std::move(file));
        }
    }
    return plan;
}
