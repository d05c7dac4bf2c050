/*
 * Builds the filters the grid works with and tests photos against them. A FacetChoice is made from
 * the filter's `meta` first, turning chosen labels into sorted number keys, and matches() then
 * consults it for each photo. Most facet tests end at a key in the photo itself; the photo's table
 * of values is opened only when it holds several values of a facet. matches() stops at the first
 * condition that fails, so the search text and the advanced search are reached only by photos that
 * passed the earlier tests. Callers size the slices of a threaded pass with matchSlice().
 */
#include "model/PhotoFilter.h"

#include "model/FacetCounting.h"
#include "model/FacetLabelKey.h"
#include "model/Photo.h"

#include <algorithm>

int PhotoFilter::metaValueCount() const
{
    // Counts labels, not facets: two labels of one facet and three of another give 5. A facet with
    // an empty set adds nothing, so it does not make isActive() true.
    int count = 0;
    for (const QSet<QString> &labels : meta)
        count += int(labels.size());
    return count;
}

PhotoFilter PhotoFilter::withValueToggled(Facet facet, const QString &label) const
{
    PhotoFilter toggled = *this;
    QSet<QString> labels = meta.value(facet);
    if (labels.contains(label))
        labels.remove(label);
    else
        labels.insert(label);
    // A facet left without labels is taken out, not kept with an empty set: the two filter alike
    // but compare unequal, and a tick undone would not give back the former filter.
    if (labels.isEmpty())
        toggled.meta.remove(facet);
    else
        toggled.meta.insert(facet, labels);
    return toggled;
}

PhotoFilter PhotoFilter::withOnlyValue(Facet facet, const QString &label) const
{
    PhotoFilter only = *this;
    only.meta.insert(facet, { label });
    return only;
}

bool PhotoFilter::isActive() const
{
    return !colors.isEmpty() || minRating >= 1 || metaValueCount() >= 1 || burstBestOnly
        || sharp != SharpFilter::any || newOnly || !words.isEmpty() || advanced.has_value()
        || person.has_value();
}

FacetChoice::FacetChoice(const QHash<Facet, QSet<QString>> &chosen)
{
    // Up to eight labels are compared one by one; a ninth moves them all to the set. Only one of
    // `labels` and `set` is filled, which isChosen() relies on.
    constexpr qsizetype kListed = 8;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        Chosen entry { it.key(), {}, {}, {} };
        if (it.value().size() <= kListed)
            entry.labels = it.value().values();
        else
            entry.set = it.value();
        for (const QString &label : it.value()) {
            // A label without a key stays out of `keys`, so it can match only through isChosen(),
            // for photos with several values of the facet.
            if (const std::optional<quint32> key = FacetLabelKey::find(label))
                entry.keys.push_back(*key);
        }
        // The binary search in passesByKeys() needs the keys in order.
        std::sort(entry.keys.begin(), entry.keys.end());
        m_chosen.push_back(std::move(entry));
    }
}

bool FacetChoice::Chosen::isChosen(const FacetValue &value) const
{
    if (!set.isEmpty())
        return set.contains(value.label);
    return std::any_of(labels.cbegin(), labels.cend(),
        [&value](const QString &label) { return label == value.label; });
}

template<typename KeyOf, typename ValuesOf>
bool FacetChoice::passesByKeys(KeyOf keyOf, ValuesOf valuesOf, std::optional<Facet> ignoring) const
{
    for (const Chosen &entry : m_chosen) {
        if (ignoring && entry.facet == *ignoring)
            continue;
        const quint32 key = keyOf(entry.facet);
        if (key == FacetLabelKey::kNone)
            return false;
        if (key == FacetLabelKey::kSeveral) {
            // The iterator is not checked against the end: a photo's key is kSeveral only when its
            // table holds more than one value of the facet, as both are set together.
            const QList<FacetValue> &values = valuesOf().find(entry.facet).value();
            const bool any = std::any_of(values.cbegin(), values.cend(),
                [&entry](const FacetValue &value) { return entry.isChosen(value); });
            if (!any)
                return false;
        } else if (!std::binary_search(entry.keys.cbegin(), entry.keys.cend(), key)) {
            return false;
        }
    }
    return true;
}

bool FacetChoice::passes(const Photo &photo, std::optional<Facet> ignoring) const
{
    // The return type is spelled out so that the lambda hands on the photo's own table; a deduced
    // one would copy the hash object at each call.
    return passesByKeys([&photo](Facet facet) { return photo.facetKey(facet); },
        [&photo]() -> const QHash<Facet, QList<FacetValue>> & { return photo.facets(); }, ignoring);
}

bool FacetChoice::passes(
    const FacetCounting::Values &values, qsizetype photo, std::optional<Facet> ignoring) const
{
    return passesByKeys([&](Facet facet) { return values.key(photo, facet); },
        [&]() -> const QHash<Facet, QList<FacetValue>> & { return values.tables.at(photo); },
        ignoring);
}

qsizetype PhotoFilter::matchSlice(qsizetype count) const
{
    constexpr qsizetype kSlice = 8192;
    // Search words may have each photo's search text made first, a microsecond or two a photo
    // that reads a dozen texts far apart in memory: more threads share the pass.
    constexpr qsizetype kWordsSlice = 2048;
    // The whole count makes a single slice, and at least 1 keeps the slice size from being zero
    // for an empty list. Otherwise 10000 photos make two slices without search words and five with
    // them.
    if (advanced)
        return std::max<qsizetype>(count, 1);
    return words.isEmpty() ? kSlice : kWordsSlice;
}

bool PhotoFilter::matches(const Photo &photo, std::optional<Facet> ignoring) const
{
    return matches(photo, FacetChoice(meta), ignoring);
}

bool PhotoFilter::matches(
    const Photo &photo, const FacetChoice &chosen, std::optional<Facet> ignoring) const
{
    if (!colors.isEmpty() && !colors.contains(photo.colorClass()))
        return false;
    // No minimum lets every rating through, a rejected photo's -1 too.
    if (minRating >= 1 && photo.rating() < minRating)
        return false;
    // A burst count of 0 means the photo is in no burst, and such photos pass.
    if (burstBestOnly && photo.burstCount() > 0 && !photo.isBurstKept())
        return false;
    if (newOnly && !photo.isNew())
        return false;
    // Verdicts 0 (not measured) and 2 (acceptable) fail both the blurry and the sharp choice.
    switch (sharp) {
    case SharpFilter::any:
        break;
    case SharpFilter::blurry:
        if (photo.sharpnessVerdict() != 1)
            return false;
        break;
    case SharpFilter::sharp:
        if (photo.sharpnessVerdict() != 3)
            return false;
        break;
    case SharpFilter::eyesClosed:
        if (!photo.eyesClosed())
            return false;
        break;
    }
    if (!chosen.passes(photo, ignoring))
        return false;
    if (!words.isEmpty()) {
        // Each word must occur somewhere in the text, also inside a longer word. The comparison is
        // exact, so the words must be folded as the text is.
        const QString text = photo.searchText();
        for (const QString &word : words) {
            if (!text.contains(word))
                return false;
        }
    }
    if (advanced && !advanced->matches(photo))
        return false;
    if (person && !photo.personIDs().contains(*person))
        return false;
    return true;
}
