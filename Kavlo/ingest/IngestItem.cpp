/*
 * Groups files by their key, puts the files and the groups in a fixed order, and builds the text
 * that identifies a file in the import history. The grouping and sorting are templates that serve
 * lists of items and lists of pointers alike, through itemOf. Sorting groups compares the name of
 * each group's first file, so the files within the groups must be in their final order before
 * sortGroups or groupOrder is used. Names and extensions are compared by code point, with no
 * regard to language and with letter case counting.
 */
#include "ingest/IngestItem.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include <QHash>

namespace {

// A number in decimal, written without a string: its units from the end of `units`, two digits
// at a time.
struct Decimal
{
    explicit Decimal(qint64 number)
    {
        static constexpr char kPairs[] = "0001020304050607080910111213141516171819"
                                         "2021222324252627282930313233343536373839"
                                         "4041424344454647484950515253545556575859"
                                         "6061626364656667686970717273747576777879"
                                         "8081828384858687888990919293949596979899";
        // In unsigned arithmetic, so that the lowest value has its own digits.
        quint64 magnitude = number < 0 ? 0 - quint64(number) : quint64(number);
        char16_t *out = units + sizeof units / sizeof *units;
        // Digits come out from the right: 12345 gives "45", then "23", and the 1 that is left is
        // written below. A number under 100 skips the loop, and 0 takes the single-digit branch.
        while (magnitude >= 100) {
            const size_t pair = size_t(magnitude % 100) * 2;
            magnitude /= 100;
            *--out = char16_t(kPairs[pair + 1]);
            *--out = char16_t(kPairs[pair]);
        }
        if (magnitude >= 10) {
            *--out = char16_t(kPairs[magnitude * 2 + 1]);
            *--out = char16_t(kPairs[magnitude * 2]);
        } else {
            *--out = char16_t(u'0' + magnitude);
        }
        // Last, because the text grows towards the front.
        if (number < 0)
            *--out = u'-';
        // Points into this object's own `units`, so the number must be used where it was made: a
        // copy would still point into the first object.
        first = out;
        length = qsizetype(units + sizeof units / sizeof *units - out);
    }

    // Returns the place after the last digit, for the caller to go on writing. No terminator is
    // added, and the caller must have made room for `length` characters.
    QChar *writeTo(QChar *out) const
    {
        std::memcpy(static_cast<void *>(out), first, size_t(length) * sizeof(char16_t));
        return out + length;
    }

    // The longest text, that of the lowest qint64, takes 20 characters: 19 digits and the sign.
    char16_t units[24];
    const char16_t *first = nullptr;
    qsizetype length = 0;
};

// A view into `path`, valid only while that string lives unchanged. Without a slash lastIndexOf
// gives -1, and the view starts at 0 and takes the whole text.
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
    // U+E000 to U+FFFF move down to 0xD800 to 0xF7FF, and the surrogates move up to 0xF800 to
    // 0xFFFF. The two ranges trade places without overlapping, so different units keep different
    // ranks.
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

// Groups come in the order in which their keys first appear, and the items of a group keep their
// order in the list. One pass is enough, since the hash tells where each key's group stands.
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
        // The size before the append is the index that the new group is about to take.
        indexOfKey.insert(key, groups.size());
        groups.append(QList<Item> { item });
    }
    return groups;
}

// Stable, so that files with the same extension keep their order. Capitals come before small
// letters: "JPG" sorts before "cr2".
template<typename Item> void sortedByExtension(QList<Item> &group)
{
    std::stable_sort(group.begin(), group.end(), [](const Item &a, const Item &b) {
        return codePointLess(extensionOf(itemOf(a).url), extensionOf(itemOf(b).url));
    });
}

// An empty group gives the highest value, as nothing lowers the start.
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
    // `firstName` borrows the text of the first item's path, so a rank must not outlive its group.
    qint64 earliest = 0;
    QStringView firstName;
};

template<typename Item> GroupRank rankOf(const QList<Item> &group)
{
    // Handled apart because first() needs an element. The lowest value puts empty groups ahead of
    // the others.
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
    // Groups with the same time and the same first name keep their order. The index beside each
    // rank says which group to fetch afterwards.
    std::stable_sort(ranks.begin(), ranks.end(),
        [](const auto &a, const auto &b) { return rankLess(a.first, b.first); });
    QList<QList<Item>> sorted;
    sorted.reserve(groups.size());
    // Each index occurs once, so every group is moved out exactly once.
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
        // The first difference decides. U+FF5E comes before U+1F600, although the latter's first
        // unit, 0xD83D, is the smaller number: their ranks are 0xF75E and 0xF83D.
        if (x != y)
            return codePointRank(x) < codePointRank(y);
    }
    // With no difference so far the shorter text comes first, "IMG_1" before "IMG_10". Equal texts
    // give false, as the sorts require of a strict order.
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

// The same order as sortGroups, but both ranks are worked out at every call, so sorting many
// groups with it costs more.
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
    // A name that ends in a dot also gives an empty extension.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString IngestItem::historyKey() const
{
    // Stops at -1 when there is no slash, and the whole text is then the name.
    qsizetype slash = url.size() - 1;
    while (slash >= 0 && url.at(slash) != QLatin1Char('/'))
        --slash;
    return historyKey(QStringView(url).sliced(slash + 1), size, date.toMSecsSinceEpoch());
}

// The history stores this text and compares it whole, so any change of format would make files
// imported earlier count as new. "IMG_1.JPG" with 1234 bytes and 5999 milliseconds gives
// "IMG_1.JPG|1234|5".
QString IngestItem::historyKey(QStringView fileName, qint64 size, qint64 milliseconds)
{
    // Written straight into a string of its length: the plan makes a key for every file on
    // every redraw.
    const Decimal bytes(size);
    // Integer division truncates towards zero, before 1970 too.
    const Decimal seconds(milliseconds / 1000);
    // The 2 is for the bars. The characters start uninitialized, so the length must match what is
    // written below exactly: 9 + 2 + 4 + 1 = 16 in that example.
    QString key(fileName.size() + 2 + bytes.length + seconds.length, Qt::Uninitialized);
    QChar *out = key.data();
    std::memcpy(static_cast<void *>(out), fileName.data(), size_t(fileName.size()) * sizeof(QChar));
    out += fileName.size();
    *out++ = QLatin1Char('|');
    out = bytes.writeTo(out);
    *out++ = QLatin1Char('|');
    seconds.writeTo(out);
    return key;
}
