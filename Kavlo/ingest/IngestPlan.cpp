#include "ingest/IngestPlan.h"

#include "naming/NameDateFormatter.h"
#include "navigation/CleanFileName.h"
#include "platform/files/FileNames.h"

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
QString lowerKey(const QString &prefix, const QString &name)
{
    QString key(prefix.size() + name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (const QString *part : { &prefix, &name }) {
        for (const QChar c : *part) {
            const char16_t u = c.unicode();
            if (u >= 0x80)
                return FileNames::toLower(QString(prefix + name));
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
    return orderedGroups(items);
}

QString ingestFolderPath(const QDateTime &date, const IngestOptions &options)
{
    return folderPath(date, options.structure, sessionFolderName(options.session));
}

QList<PlannedFile> planIngest(
    const QList<IngestItem> &items, const IngestOptions &options, const QSet<QString> &history)
{
    // Every item's history key, made once, by the item's position in `items`; the groups hold
    // pointers into `items` rather than copies.
    const IngestItem *const firstItem = items.constData();
    std::vector<QString> keys;
    std::vector<bool> leftOut;
    QList<const IngestItem *> all;
    keys.reserve(size_t(items.size()));
    leftOut.reserve(size_t(items.size()));
    all.reserve(items.size());
    for (const IngestItem &item : items) {
        keys.push_back(item.historyKey());
        leftOut.push_back(options.skipImported && history.contains(keys.back()));
        all.append(&item);
    }

    const QString session = sessionFolderName(options.session);
    // Every shot of the card is numbered and named, the imported ones too, and only then are
    // the imported files left out: what remains is named as one import of the whole card
    // names it, so that an import that stopped part way, or missed a disk, continues where it
    // left off instead of numbering the rest from the start again.
    const QList<QList<const IngestItem *>> groups = orderedGroups(all);
    // The names given so far ("folder/name", lower case), and for each name met twice the
    // next suffix worth trying, so that many equal names cost one lookup each, not a search
    // from "-2" every time.
    QSet<QString> used;
    QHash<QString, qint64> nextSuffix;
    used.reserve(qsizetype(groups.size()));
    // Each local day's folder with its "/" (or nothing), made once per day met.
    QHash<qint64, QString> prefixOfDay;
    QList<PlannedFile> plan;
    plan.reserve(qsizetype(items.size()));
    // The pattern made ready once for the whole plan; the original name is made only for a
    // pattern that shows it.
    NamePatternRenderer renderer(options.pattern);
    const bool usesOriginal = options.pattern.contains(NameToken::Kind::original);
    qint64 position = 0;
    for (const QList<const IngestItem *> &group : groups) {
        const IngestItem &first = *group.first();
        const qint64 earliestMs = IngestItem::earliestMSecs(group);
        const QDateTime date = QDateTime::fromMSecsSinceEpoch(earliestMs, Qt::UTC);
        QString prefix;
        const std::optional<qint64> day = NameDateFormatter::dayFormatter().localDay(earliestMs);
        if (day) {
            const auto known = prefixOfDay.constFind(*day);
            prefix = known != prefixOfDay.cend()
                ? *known
                : *prefixOfDay.insert(*day, folderPrefix(date, options.structure, session));
        } else {
            prefix = folderPrefix(date, options.structure, session);
        }
        const QStringView base = baseNameOf(first.url);

        QString name;
        if (options.rename) {
            NameValues values;
            values.date = date;
            qint64 seq = 0;
            values.seq = qAddOverflow(options.start, position, &seq)
                ? std::numeric_limits<qint64>::max()
                : seq;
            values.digits = options.digits;
            for (const IngestItem *item : group) {
                if (item->camera) {
                    values.camera = item->camera;
                    break;
                }
            }
            if (usesOriginal)
                values.original = base.toString();
            values.session = options.session;
            QString rendered = renderer.render(values);
            if (!rendered.isEmpty() && !isDotName(rendered))
                name = std::move(rendered);
        }
        if (name.isNull())
            name = base.toString();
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

        for (const IngestItem *item : group) {
            const size_t index = size_t(item - firstItem);
            if (leftOut[index])
                continue;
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
            file.historyKey = keys[index];
            plan.append(std::move(file));
        }
    }
    return plan;
}
