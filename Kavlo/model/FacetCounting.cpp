#include "model/FacetCounting.h"

#include "marks/FileKinds.h"
#include "model/CoreState.h"
#include "model/FacetLabelKey.h"
#include "model/NameOrder.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "platform/queue/Slices.h"

#include <algorithm>
#include <limits>

namespace {

// Facets whose real values are texts (all ordered 0): listed by frequency.
bool isTextFacet(Facet facet)
{
    switch (facet) {
    case Facet::camera:
    case Facet::serial:
    case Facet::lens:
    case Facet::colorProfile:
    case Facet::software:
    case Facet::keywords:
    case Facet::persons:
    case Facet::event:
    case Facet::city:
    case Facet::country:
    case Facet::artist:
    case Facet::copyright:
        return true;
    default:
        return false;
    }
}

// The type value of a file that is no image: its extension, after every image type.
FacetValue otherFileValue(const QString &path)
{
    const QString extension = FileKinds::lowerExtension(path);
    return { extension.isEmpty() ? QStringLiteral("Sin extensión") : extension.toUpper(),
        1'000'000 };
}

// Counts the values of one facet over photos by label, in the order first met: by photo, then
// by place among the photo's values. A photo's one value is counted by its key; only photos with
// several values have theirs looked up by label.
class ValueTally
{
public:
    ValueTally(const FacetCounting::Values &values, Facet facet)
        : m_values(values)
        , m_facet(facet)
    { }

    void addKey(quint32 key, qsizetype photo)
    {
        if (key >= m_byKey.size())
            m_byKey.resize(std::max<size_t>(key + 1, m_byKey.size() * 2));
        Seen &seen = m_byKey[key];
        if (seen.count++ == 0)
            seen.first = { photo, 0 };
    }

    void addSeveral(qsizetype photo)
    {
        const QList<FacetValue> &values = m_values.tables.at(photo).find(m_facet).value();
        for (qsizetype place = 0; place < values.size(); ++place) {
            Entry &entry = m_several[values.at(place).label];
            if (entry.count++ == 0) {
                entry.value = values.at(place);
                entry.first = { photo, place };
            }
        }
    }

    QList<FacetCount> take() const
    {
        std::vector<Entry> entries;
        std::vector<qsizetype> entryOfKey(m_byKey.size(), -1);
        for (size_t key = 0; key < m_byKey.size(); ++key) {
            const Seen &seen = m_byKey[key];
            if (seen.count == 0)
                continue;
            entryOfKey[key] = qsizetype(entries.size());
            entries.push_back({ m_values.tables.at(seen.first.first).value(m_facet).first(),
                seen.count, seen.first });
        }
        // A label held alone by some photos and among others by some is one value.
        for (const Entry &several : m_several) {
            const std::optional<quint32> key = FacetLabelKey::find(several.value.label);
            if (!key || *key >= entryOfKey.size() || entryOfKey[*key] < 0) {
                entries.push_back(several);
                continue;
            }
            Entry &single = entries[size_t(entryOfKey[*key])];
            single.count += several.count;
            if (several.first < single.first) {
                single.value = several.value;
                single.first = several.first;
            }
        }
        std::sort(entries.begin(), entries.end(),
            [](const Entry &a, const Entry &b) { return a.first < b.first; });
        QList<FacetCount> counts;
        counts.reserve(qsizetype(entries.size()));
        for (const Entry &entry : entries)
            counts.append({ entry.value, entry.count });
        return counts;
    }

private:
    // Where a value was first met: the photo, and the place among its values.
    using Met = std::pair<qsizetype, qsizetype>;
    struct Seen
    {
        int count = 0;
        Met first;
    };
    struct Entry
    {
        FacetValue value;
        int count = 0;
        Met first;
    };

    const FacetCounting::Values &m_values;
    const Facet m_facet;
    // By key: a few thousand labels at most, and reading an array is what makes a pass over
    // 100,000 photos take milliseconds.
    std::vector<Seen> m_byKey;
    QHash<QString, Entry> m_several;
};

} // namespace

namespace FacetCounting {

Values facetsOf(const CoreState &state, Values former)
{
    // Taken in parallel slices, each photo into its own places.
    const CoreState::PhotoList &photos = state.photos();
    const qsizetype count = photos.size();
    Values values;
    values.tables.resize(count);
    if (former.keys.isDetached())
        values.keys = std::move(former.keys);
    values.keys.resize(count * Facets::kCount);
    FacetTable *const tables = values.tables.data();
    quint32 *const keys = values.keys.data();
    constexpr qsizetype kSlice = 8192;
    inSlices(count, kSlice, [&](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i) {
            const Photo &photo = *photos.at(i);
            tables[i] = photo.facets();
            for (int facet = 0; facet < Facets::kCount; ++facet)
                keys[i * Facets::kCount + facet] = photo.facetKey(Facet(facet));
        }
    });
    return values;
}

Input Input::of(const CoreState &state)
{
    return of(state, facetsOf(state));
}

Input Input::of(const CoreState &state, const Values &facets)
{
    Input input;
    // Values taken of another list of photos are taken again.
    input.facets = facets.size() == state.photos().size() ? facets : facetsOf(state);
    PhotoFilter rest = state.filter();
    input.chosen = rest.meta;
    rest.meta.clear();
    if (rest.isActive()) {
        const CoreState::PhotoList &photos = state.photos();
        const qsizetype count = photos.size();
        input.passesRest.resize(count);
        bool *const passes = input.passesRest.data();
        const FacetChoice none;
        inSlices(count, rest.matchSlice(count), [&](qsizetype first, qsizetype end) {
            for (qsizetype i = first; i < end; ++i)
                passes[i] = rest.matches(*photos.at(i), none);
        });
    }
    if (state.browseMode() == BrowseMode::folder
        && state.preferences().boolValue(QStringLiteral("gridOtherFiles")).value_or(false)) {
        input.otherFiles = state.otherFiles();
    }
    return input;
}

QList<FacetCount> count(const Input &input, Facet facet)
{
    const Values &values = input.facets;
    const bool *const passesRest = input.passesRest.isEmpty() ? nullptr : input.passesRest.data();
    const FacetChoice chosenValues(input.chosen);
    ValueTally tally(values, facet);
    for (qsizetype i = 0; i < values.size(); ++i) {
        const quint32 key = values.key(i, facet);
        if (key == FacetLabelKey::kNone || (passesRest && !passesRest[i])
            || !chosenValues.passes(values, i, facet)) {
            continue;
        }
        if (key == FacetLabelKey::kSeveral)
            tally.addSeveral(i);
        else
            tally.addKey(key, i);
    }
    QList<FacetCount> counts = tally.take();

    // The folder's other files, and the chosen labels that no photo holds, by label too.
    QHash<QString, qsizetype> placeOf;
    const auto place = [&](const QString &label) -> qsizetype {
        if (placeOf.isEmpty()) {
            for (qsizetype at = 0; at < counts.size(); ++at)
                placeOf.insert(counts.at(at).value.label, at);
        }
        return placeOf.value(label, -1);
    };
    const auto add = [&](const FacetValue &value, int count) {
        const qsizetype at = place(value.label);
        if (at >= 0) {
            counts[at].count += count;
            return;
        }
        placeOf.insert(value.label, counts.size());
        counts.append({ value, count });
    };
    if (facet == Facet::type) {
        for (const QString &file : input.otherFiles)
            add(otherFileValue(file), 1);
    }
    const QSet<QString> chosenSet = input.chosen.value(facet);
    QStringList chosen(chosenSet.cbegin(), chosenSet.cend());
    chosen.sort();
    for (const QString &label : std::as_const(chosen)) {
        if (place(label) < 0)
            add({ label, std::numeric_limits<double>::max() }, 0);
    }

    const QCollator collator = nameCollator();
    const bool byFrequency = isTextFacet(facet);
    std::stable_sort(counts.begin(), counts.end(),
        [&collator, byFrequency](const FacetCount &a, const FacetCount &b) {
            if (a.value.order != b.value.order)
                return a.value.order < b.value.order;
            if (byFrequency && a.count != b.count)
                return a.count > b.count;
            return collator.compare(a.value.label, b.value.label) < 0;
        });
    return counts;
}

} // namespace FacetCounting
