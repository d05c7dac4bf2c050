#include "ingest/IngestPlan.h"

#include "naming/NameDateFormatter.h"
#include "navigation/CleanFileName.h"
#include "platform/files/FileNames.h"

#include <QHash>
#include <QtNumeric>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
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

// The position of the last `c` in `text`, -1 without one. A plain loop from the end: the plan
// looks for the name and the extension of every file on every redraw, a few units from the end.
qsizetype lastIndexOfUnit(QStringView text, char16_t c)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i].unicode() == c)
            return i;
    }
    return -1;
}

QStringView fileNameOf(const QString &path)
{
    return QStringView(path).sliced(lastIndexOfUnit(path, u'/') + 1);
}

QStringView baseNameOf(const QString &path)
{
    const QStringView name = fileNameOf(path);
    const qsizetype dot = lastIndexOfUnit(name, u'.');
    return dot < 0 ? name : name.first(dot);
}

// IngestItem's three steps in their order, over items or pointers to items.
template<typename Item> QList<QList<Item>> orderedGroups(const QList<Item> &items)
{
    QList<QList<Item>> groups = IngestItem::groupByKey(items);
    for (QList<Item> &group : groups)
        IngestItem::sortByExtension(group);
    IngestItem::sortGroups(groups);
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
// is lowered here directly; any other text goes through FileNames::toLower, which keeps the bytes
// of names that are not UTF-8.
QString lowerKey(QStringView prefix, QStringView name)
{
    QString key(prefix.size() + name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (const QStringView part : { prefix, name }) {
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            if (u >= 0x80)
                return FileNames::toLower(QString(prefix + name));
            *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
        }
    }
    return key;
}

// The names given so far in a plan, compared as their lowerKey ("folder/name" in lower case):
// kept by the hash of that key, with a text that starts with the folder and the name (the
// plan's own copy path, shared, not copied), so that a plan of thousands of distinct names
// makes no key text and keeps no text of its own. A key's hash is that of its name (what
// follows the last "/") seeded with the hash of its folder, which is taken once per folder; an
// ASCII name is lowered into a buffer to be hashed, any other has its key made. A name whose
// hash is met again has its key made, to compare.
class UsedNames final
{
public:
    explicit UsedNames(qsizetype expected)
    {
        m_firstOfHash.reserve(expected);
        m_entries.reserve(size_t(expected));
    }

    // The folder (with its "/", or empty) of the names asked about next.
    void setPrefix(const QString &prefix)
    {
        m_prefix = prefix;
        m_prefixAscii = isAscii(prefix);
        if (m_prefixAscii)
            m_prefixHash = qHash(QStringView(lowerKey(prefix, QStringView())));
    }

    // The hash of lowerKey(prefix, name) for the current prefix.
    size_t hashOf(const QString &name)
    {
        if (m_prefixAscii && name.size() <= qsizetype(m_lowered.size())) {
            qsizetype length = 0;
            bool plain = true;
            for (const QChar c : name) {
                const char16_t u = c.unicode();
                if (u >= 0x80 || u == u'/') {
                    plain = false;
                    break;
                }
                m_lowered[size_t(length++)] = lowered(u);
            }
            if (plain)
                return qHash(QStringView(m_lowered.data(), length), m_prefixHash);
        }
        return hashOfKey(lowerKey(m_prefix, name));
    }

    bool contains(const QString &name, size_t hash) const
    {
        const auto first = m_firstOfHash.constFind(hash);
        if (first == m_firstOfHash.cend())
            return false;
        const QString key = lowerKey(m_prefix, name);
        for (qsizetype at = *first; at >= 0; at = m_entries[size_t(at)].sameHash) {
            const Entry &entry = m_entries[size_t(at)];
            const QStringView text(entry.text);
            if (lowerKey(text.first(entry.prefixLength),
                    text.sliced(entry.prefixLength, entry.nameLength))
                == key)
                return true;
        }
        return false;
    }

    // Adds a name under the current prefix, not yet among them, of hash `hash`. `text` starts
    // with the prefix and the name, and is kept (shared) to compare them.
    void insert(const QString &text, qsizetype nameLength, size_t hash)
    {
        Q_ASSERT(text.startsWith(m_prefix));
        const auto first = m_firstOfHash.constFind(hash);
        m_entries.push_back(Entry {
            text, m_prefix.size(), nameLength, first == m_firstOfHash.cend() ? -1 : *first });
        m_firstOfHash.insert(hash, qsizetype(m_entries.size()) - 1);
    }

private:
    struct Entry
    {
        QString text;
        qsizetype prefixLength = 0;
        qsizetype nameLength = 0;
        // The entry before it with the same hash; -1 for none.
        qsizetype sameHash = -1;
    };

    static size_t hashOfKey(QStringView key)
    {
        const qsizetype slash = key.lastIndexOf(u'/');
        return qHash(key.sliced(slash + 1), qHash(key.first(slash + 1)));
    }

    static bool isAscii(const QString &text)
    {
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }

    static char16_t lowered(char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u; }

    QHash<size_t, qsizetype> m_firstOfHash;
    std::vector<Entry> m_entries;
    QString m_prefix;
    bool m_prefixAscii = false;
    // The hash of the current prefix lowered, when it is ASCII.
    size_t m_prefixHash = 0;
    // The name asked about, lowered.
    std::array<char16_t, 256> m_lowered {};
};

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
    return orderedGroups(items);
}

QString ingestFolderPath(const QDateTime &date, const IngestOptions &options)
{
    return folderPath(date, options.structure, sessionFolderName(options.session));
}

namespace {

// What the plan reads of each item, taken once: the views point into the caller's items.
struct ItemFacts
{
    QStringView name;
    QStringView extension;
    qint64 milliseconds = 0;
};

// One group of the card: its items' positions in `items`, in extension order, and what orders
// the groups.
struct PlanGroup
{
    qsizetype firstMember = 0;
    qsizetype memberCount = 0;
    qint64 earliest = std::numeric_limits<qint64>::max();
};

// The groups of `items` in the plan's order, IngestItem's three steps (groupByKey,
// sortByExtension, sortGroups) over positions: gathered by group key in the order the keys are
// first met, each group stable-sorted on its extensions, the groups stable-sorted on their
// earliest date and then their first file's name. `members` gets every group's positions,
// group after group as they were first met.
std::vector<PlanGroup> plannedGroups(const QList<IngestItem> &items,
    const std::vector<ItemFacts> &facts, std::vector<qsizetype> &members)
{
    const qsizetype count = items.size();
    std::vector<PlanGroup> groups;
    std::vector<qsizetype> groupOf(static_cast<size_t>(count));
    {
        // The keys are views of the items' own texts, which outlive the table.
        QHash<QStringView, qsizetype> indexOfKey;
        indexOfKey.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            const QStringView key(items.at(i).groupKey);
            // A shot's files are mostly listed one after the other.
            qsizetype index = -1;
            if (i > 0 && key == QStringView(items.at(i - 1).groupKey)) {
                index = groupOf[size_t(i - 1)];
            } else {
                auto found = indexOfKey.constFind(key);
                if (found == indexOfKey.cend())
                    found = indexOfKey.insert(key, qsizetype(groups.size()));
                index = *found;
            }
            groupOf[size_t(i)] = index;
            if (size_t(index) == groups.size())
                groups.emplace_back();
            ++groups[size_t(index)].memberCount;
        }
    }
    qsizetype next = 0;
    for (PlanGroup &group : groups) {
        group.firstMember = next;
        next += group.memberCount;
        group.memberCount = 0;
    }
    members.assign(size_t(count), 0);
    for (qsizetype i = 0; i < count; ++i) {
        PlanGroup &group = groups[size_t(groupOf[size_t(i)])];
        members[size_t(group.firstMember + group.memberCount++)] = i;
        group.earliest = std::min(group.earliest, facts[size_t(i)].milliseconds);
    }
    // A group holds a shot's few files: an insertion sort, stable, on the extensions.
    for (const PlanGroup &group : groups) {
        qsizetype *const first = members.data() + group.firstMember;
        for (qsizetype i = 1; i < group.memberCount; ++i) {
            const qsizetype moving = first[i];
            qsizetype j = i;
            while (j > 0
                && codePointLess(
                    facts[size_t(moving)].extension, facts[size_t(first[j - 1])].extension)) {
                first[j] = first[j - 1];
                --j;
            }
            first[j] = moving;
        }
    }
    const auto before = [&](const PlanGroup &x, const PlanGroup &y) {
        if (x.earliest != y.earliest)
            return x.earliest < y.earliest;
        return codePointLess(facts[size_t(members[size_t(x.firstMember)])].name,
            facts[size_t(members[size_t(y.firstMember)])].name);
    };
    // A card lists its shots mostly in the order they were taken: then the groups are in order
    // already, as the stable sort would leave them.
    if (std::is_sorted(groups.cbegin(), groups.cend(), before))
        return groups;
    std::vector<qsizetype> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return before(groups[size_t(a)], groups[size_t(b)]); });
    std::vector<PlanGroup> sorted;
    sorted.reserve(groups.size());
    for (const qsizetype index : order)
        sorted.push_back(groups[size_t(index)]);
    return sorted;
}

} // namespace

QList<PlannedFile> planIngest(
    const QList<IngestItem> &items, const IngestOptions &options, const QSet<QString> &history)
{
    // What each item gives the plan, made once, by the item's position in `items`: its name,
    // extension and date.
    const qsizetype count = items.size();
    std::vector<ItemFacts> facts;
    facts.reserve(size_t(count));
    for (const IngestItem &item : items) {
        const QStringView name = fileNameOf(item.url);
        const qsizetype dot = lastIndexOfUnit(name, u'.');
        facts.push_back(ItemFacts {
            name, dot < 0 ? QStringView() : name.sliced(dot + 1), item.date.toMSecsSinceEpoch() });
    }

    const QString session = sessionFolderName(options.session);
    // Every shot of the card is numbered and named, the imported ones too, and only then are
    // the imported files left out: what remains is named as one import of the whole card
    // names it, so that an import that stopped part way, or missed a disk, continues where it
    // left off instead of numbering the rest from the start again.
    std::vector<qsizetype> members;
    const std::vector<PlanGroup> groups = plannedGroups(items, facts, members);
    // The names given so far ("folder/name", lower case), and for each name met twice the
    // next suffix worth trying, so that many equal names cost one lookup each, not a search
    // from "-2" every time.
    UsedNames used(qsizetype(groups.size()));
    QHash<QString, qint64> nextSuffix;
    // Each local day's folder with its "/" (or nothing), made once per day met; the groups come
    // in shooting order, so the day before is looked at first. The local day of each group's
    // date comes from the offsets the zone keeps, asked once per stretch of one offset.
    QHash<qint64, QString> prefixOfDay;
    bool dayKnown = false;
    qint64 lastDay = 0;
    QString lastPrefix;
    NameLocalClock dayClock(NameDateFormatter::dayFormatter());
    QList<PlannedFile> plan;
    plan.reserve(count);
    // The pattern made ready once for the whole plan; the original name is made only for a
    // pattern that shows it.
    NamePatternRenderer renderer(options.pattern);
    const bool usesOriginal = options.pattern.contains(NameToken::Kind::original);
    // The group's name, its storage kept from one group to the next, and the values it is
    // rendered from, set again for each group but for the session.
    QString name;
    NameValues values;
    values.session = options.session;
    values.digits = options.digits;
    qint64 position = 0;
    for (const PlanGroup &group : groups) {
        const qsizetype *const groupMembers = members.data() + group.firstMember;
        const IngestItem &first = items.at(groupMembers[0]);
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(group.earliest, Qt::UTC);
        const std::optional<qint64> local = dayClock.localMilliseconds(group.earliest);
        const std::optional<qint64> day
            = local ? std::optional<qint64>(NameDateFormatter::daysOf(*local)) : std::nullopt;
        if (!day) {
            dayKnown = false;
            lastPrefix = folderPrefix(date, options.structure, session);
            used.setPrefix(lastPrefix);
        } else if (!dayKnown || *day != lastDay) {
            const auto known = prefixOfDay.constFind(*day);
            lastPrefix = known != prefixOfDay.cend()
                ? *known
                : *prefixOfDay.insert(*day, folderPrefix(date, options.structure, session));
            lastDay = *day;
            dayKnown = true;
            used.setPrefix(lastPrefix);
        }
        const QString &prefix = lastPrefix;
        const QStringView base = baseNameOf(first.url);

        bool named = false;
        if (options.rename) {
            values.date = date;
            qint64 seq = 0;
            values.seq = qAddOverflow(options.start, position, &seq)
                ? std::numeric_limits<qint64>::max()
                : seq;
            values.camera.reset();
            for (qsizetype m = 0; m < group.memberCount; ++m) {
                const IngestItem &item = items.at(groupMembers[m]);
                if (item.camera) {
                    values.camera = item.camera;
                    break;
                }
            }
            if (usesOriginal)
                values.original = base.toString();
            renderer.render(values, name);
            named = !name.isEmpty() && !isDotName(name);
        }
        if (!named) {
            name.resize(0);
            name.append(base);
        }
        ++position;

        size_t hash = used.hashOf(name);
        if (used.contains(name, hash)) {
            const QString key = lowerKey(prefix, name);
            qint64 suffix = nextSuffix.value(key, 2);
            QString candidate;
            do {
                candidate = name + QLatin1Char('-') + QString::number(suffix++);
                hash = used.hashOf(candidate);
            } while (used.contains(candidate, hash));
            nextSuffix.insert(key, suffix);
            name = candidate;
        }

        // The copies' paths start with the folder and the name: the first one keeps the name
        // among those given.
        QString kept;
        for (qsizetype m = 0; m < group.memberCount; ++m) {
            const size_t index = size_t(groupMembers[m]);
            const IngestItem &item = items.at(qsizetype(index));
            QString key
                = IngestItem::historyKey(facts[index].name, item.size, facts[index].milliseconds);
            if (options.skipImported && history.contains(key))
                continue;
            const QStringView extension = facts[index].extension;
            QString relPath(
                prefix.size() + name.size() + (extension.isEmpty() ? 0 : 1 + extension.size()),
                Qt::Uninitialized);
            QChar *out = std::copy(prefix.cbegin(), prefix.cend(), relPath.data());
            out = std::copy(name.cbegin(), name.cend(), out);
            if (!extension.isEmpty()) {
                *out++ = QLatin1Char('.');
                std::copy(extension.cbegin(), extension.cend(), out);
            }
            plan.append(PlannedFile { item.url, std::move(relPath), item.size, std::move(key) });
            if (kept.isNull())
                kept = plan.constLast().relPath;
        }
        used.insert(kept.isNull() ? prefix + name : kept, name.size(), hash);
    }
    return plan;
}
