#include "ingest/IngestItem.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include <QHash>

namespace {

// A number in decimal, written without a string.
struct Decimal
{
    explicit Decimal(qint64 number)
        : length(int(std::to_chars(digits, digits + sizeof digits, number).ptr - digits))
    { }

    QChar *writeTo(QChar *out) const
    {
        for (int i = 0; i < length; ++i)
            *out++ = QLatin1Char(digits[i]);
        return out;
    }

    char digits[24];
    int length;
};

QStringView fileNameOf(const QString &path)
{
    return QStringView(path).sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The text after the last dot of the file name; empty without one.
QStringView extensionOf(const QString &path)
{
    const QStringView name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : name.sliced(dot + 1);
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

// The steps below run over items or over pointers to items.
const IngestItem &itemOf(const IngestItem &item)
{
    return item;
}

const IngestItem &itemOf(const IngestItem *item)
{
    return *item;
}

template<typename Item> QList<QList<Item>> groupedByKey(const QList<Item> &items)
{
    QList<QList<Item>> groups;
    QHash<QString, qsizetype> indexOfKey;
    indexOfKey.reserve(items.size());
    for (const Item &item : items) {
        const QString &key = itemOf(item).groupKey;
        const auto found = indexOfKey.constFind(key);
        if (found != indexOfKey.cend()) {
            groups[*found].append(item);
            continue;
        }
        indexOfKey.insert(key, groups.size());
        groups.append(QList<Item> { item });
    }
    return groups;
}

template<typename Item> void sortedByExtension(QList<Item> &group)
{
    std::stable_sort(group.begin(), group.end(), [](const Item &a, const Item &b) {
        return codePointLess(extensionOf(itemOf(a).url), extensionOf(itemOf(b).url));
    });
}

template<typename Item> qint64 earliestOf(const QList<Item> &group)
{
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const Item &item : group)
        earliest = std::min(earliest, itemOf(item).date.toMSecsSinceEpoch());
    return earliest;
}

// What groupOrder compares, taken once per group when sorting many.
struct GroupRank
{
    qint64 earliest = 0;
    QStringView firstName;
};

template<typename Item> GroupRank rankOf(const QList<Item> &group)
{
    if (group.isEmpty())
        return GroupRank { std::numeric_limits<qint64>::min(), QStringView() };
    return GroupRank { earliestOf(group), fileNameOf(itemOf(group.first()).url) };
}

bool rankLess(const GroupRank &a, const GroupRank &b)
{
    if (a.earliest != b.earliest)
        return a.earliest < b.earliest;
    return codePointLess(a.firstName, b.firstName);
}

template<typename Item> void sortedGroups(QList<QList<Item>> &groups)
{
    // Each group's rank is taken once, not at every comparison.
    std::vector<std::pair<GroupRank, qsizetype>> ranks;
    ranks.reserve(size_t(groups.size()));
    for (qsizetype i = 0; i < groups.size(); ++i)
        ranks.emplace_back(rankOf(groups.at(i)), i);
    std::stable_sort(ranks.begin(), ranks.end(),
        [](const auto &a, const auto &b) { return rankLess(a.first, b.first); });
    QList<QList<Item>> sorted;
    sorted.reserve(groups.size());
    for (const auto &rank : ranks)
        sorted.append(std::move(groups[rank.second]));
    groups = std::move(sorted);
}

} // namespace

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

QList<IngestGroup> IngestItem::groupByKey(const QList<IngestItem> &items)
{
    return groupedByKey(items);
}

QList<QList<const IngestItem *>> IngestItem::groupByKey(const QList<const IngestItem *> &items)
{
    return groupedByKey(items);
}

void IngestItem::sortByExtension(IngestGroup &group)
{
    sortedByExtension(group);
}

void IngestItem::sortByExtension(QList<const IngestItem *> &group)
{
    sortedByExtension(group);
}

void IngestItem::sortGroups(QList<IngestGroup> &groups)
{
    sortedGroups(groups);
}

void IngestItem::sortGroups(QList<QList<const IngestItem *>> &groups)
{
    sortedGroups(groups);
}

bool IngestItem::groupOrder(const IngestGroup &a, const IngestGroup &b)
{
    return rankLess(rankOf(a), rankOf(b));
}

qint64 IngestItem::earliestMSecs(const IngestGroup &group)
{
    return earliestOf(group);
}

qint64 IngestItem::earliestMSecs(const QList<const IngestItem *> &group)
{
    return earliestOf(group);
}

QString IngestItem::fileName() const
{
    return url.sliced(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QString IngestItem::extension() const
{
    const QString name = fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString IngestItem::historyKey() const
{
    // Written straight into a string of its length: the plan makes a key for every file on
    // every redraw.
    qsizetype slash = url.size() - 1;
    while (slash >= 0 && url.at(slash) != QLatin1Char('/'))
        --slash;
    const QStringView name = QStringView(url).sliced(slash + 1);
    const Decimal bytes(size);
    // Integer division truncates towards zero, before 1970 too.
    const Decimal seconds(date.toMSecsSinceEpoch() / 1000);
    QString key(name.size() + 2 + bytes.length + seconds.length, Qt::Uninitialized);
    QChar *out = std::copy(name.begin(), name.end(), key.data());
    *out++ = QLatin1Char('|');
    out = bytes.writeTo(out);
    *out++ = QLatin1Char('|');
    seconds.writeTo(out);
    return key;
}
