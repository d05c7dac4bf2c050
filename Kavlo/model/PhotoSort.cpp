/*
 * Orders photos by one key and direction, for a single pair or a whole list. Both entry points
 * reduce a photo to a SortValue and pass it to the same comparison template, handing in how names
 * and folders compare as callables. The pair version asks the collator directly, while the list
 * version prepares values and collation keys first, so that no comparison has to work them out
 * again. The two must keep giving the same order, so a change to the rules belongs in the shared
 * template.
 */
#include "model/PhotoSort.h"

#include "marks/FileKinds.h"
#include "model/NameOrder.h"
#include "model/Photo.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr qint64 kDistantPast = std::numeric_limits<qint64>::min();

// An absent date and a present but invalid one give the same result.
qint64 instant(const std::optional<QDateTime> &date)
{
    return date && date->isValid() ? date->toMSecsSinceEpoch() : kDistantPast;
}

// The pixel count, held at the 64-bit limits instead of overflowing.
qint64 pixelCount(const Photo &photo)
{
    if (!photo.meta())
        return 0;
    qint64 pixels = 0;
    // The builtin reports whether the exact product fits 64 bits. An overflow means neither factor
    // is 0, so the signs alone tell which limit the true product passed.
    if (__builtin_mul_overflow(photo.meta()->width, photo.meta()->height, &pixels)) {
        const bool negative = (photo.meta()->width < 0) != (photo.meta()->height < 0);
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
    return pixels;
}

// What a key compares for one photo, worked out once per photo: a number, or the extension.
struct SortValue
{
    qint64 number = 0;
    QString extension;
};

SortValue sortValue(const Photo &photo, SortKey key)
{
    switch (key) {
    case SortKey::name:
        return {};
    // The file's modification date stands in only when the metadata has no date at all; a date
    // that is present but invalid counts as the distant past.
    case SortKey::captureDate:
        if (photo.meta() && photo.meta()->date)
            return { instant(photo.meta()->date), {} };
        return { instant(photo.fileModified()), {} };
    case SortKey::created:
        return { instant(photo.fileCreated()), {} };
    case SortKey::modified:
        return { instant(photo.fileModified()), {} };
    case SortKey::size:
        return { photo.fileSize(), {} };
    case SortKey::dimensions:
        return { pixelCount(photo), {} };
    case SortKey::type:
        return { 0, FileKinds::lowerExtension(photo.url()) };
    case SortKey::taste:
        return { photo.tasteScore().value_or(-1), {} };
    }
    return {};
}

template<typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One photo with the names it is ordered by.
struct SortEntry
{
    std::shared_ptr<Photo> photo;
    SortValue value;
    QCollatorSortKey folderKey;
    QCollatorSortKey nameKey;
};

// The comparison of two entries under a key, given how names compare.
template<typename NameCompare, typename FolderCompare>
bool precedes(const Photo &a, const SortValue &va, const Photo &b, const SortValue &vb, SortKey key,
    bool ascending, NameCompare compareNames, FolderCompare compareFolders)
{
    int c = 0;
    switch (key) {
    case SortKey::name:
        // Under the name key, photos of different folders order by folder first, and names decide
        // only within one folder.
        c = a.dirPath() != b.dirPath() ? compareFolders() : compareNames();
        break;
    case SortKey::type:
        c = threeWay(va.extension, vb.extension);
        break;
    default:
        c = threeWay(va.number, vb.number);
        break;
    }
    // Ties are settled before the direction is applied: two files of equal size, a.jpg and b.jpg,
    // stay in that order when sorting by size descending.
    if (c == 0)
        return compareNames() < 0;
    // Descending flips the sign test instead of negating the result, so equal entries precede each
    // other in neither direction, as std::stable_sort requires.
    return ascending ? c < 0 : c > 0;
}

QCollator &threadCollator()
{
    thread_local QCollator collator = nameCollator();
    return collator;
}

} // namespace

bool photoPrecedes(const Photo &a, const Photo &b, SortKey key, bool ascending)
{
    const QCollator &collator = threadCollator();
    return precedes(
        a, sortValue(a, key), b, sortValue(b, key), key, ascending,
        [&] { return collator.compare(a.name(), b.name()); },
        [&] { return collator.compare(a.dirPath(), b.dirPath()); });
}

void sortPhotoList(QList<std::shared_ptr<Photo>> &photos, SortKey key, bool ascending)
{
    const QCollator &collator = threadCollator();
    std::vector<SortEntry> entries;
    entries.reserve(size_t(photos.size()));
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos)) {
        entries.push_back({ photo, sortValue(*photo, key), collator.sortKey(photo->dirPath()),
            collator.sortKey(photo->name()) });
    }
    std::stable_sort(
        entries.begin(), entries.end(), [key, ascending](const SortEntry &a, const SortEntry &b) {
            return precedes(
                *a.photo, a.value, *b.photo, b.value, key, ascending,
                [&] { return a.nameKey.compare(b.nameKey); },
                [&] { return a.folderKey.compare(b.folderKey); });
        });
    // The entries hold their own references, so overwriting a slot cannot destroy a photo that is
    // still to be placed.
    for (qsizetype i = 0; i < photos.size(); ++i)
        photos[i] = std::move(entries[size_t(i)].photo);
}
