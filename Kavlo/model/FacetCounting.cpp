#include "model/FacetCounting.h"

#include "model/CoreState.h"
#include "model/FileKinds.h"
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

// Counts values in the order they are first met.
class ValueTally
{
public:
    void add(const FacetValue &value, int count = 1)
    {
        const auto it = m_index.constFind(value);
        if (it != m_index.cend()) {
            m_counts[*it].count += count;
            return;
        }
        m_index.insert(value, m_counts.size());
        m_counts.append({ value, count });
    }

    bool hasLabel(const QString &label) const
    {
        return std::any_of(m_counts.cbegin(), m_counts.cend(),
            [&label](const FacetCount &count) { return count.value.label == label; });
    }

    QList<FacetCount> take() { return std::move(m_counts); }

private:
    QHash<FacetValue, qsizetype> m_index;
    QList<FacetCount> m_counts;
};

} // namespace

namespace FacetCounting {

QList<FacetTable> facetsOf(const CoreState &state)
{
    // Taken in parallel slices, each photo into its own place.
    const CoreState::PhotoList &photos = state.photos();
    const qsizetype count = photos.size();
    QList<FacetTable> facets(count);
    FacetTable *const tables = facets.data();
    constexpr qsizetype kSlice = 8192;
    inSlices(count, kSlice, [&](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i)
            tables[i] = photos.at(i)->facets();
    });
    return facets;
}

Input Input::of(const CoreState &state)
{
    return of(state, facetsOf(state));
}

Input Input::of(const CoreState &state, const QList<FacetTable> &facets)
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
    ValueTally tally;
    const FacetChoice chosenValues(input.chosen);
    for (qsizetype i = 0; i < input.facets.size(); ++i) {
        const FacetTable &facets = input.facets.at(i);
        if ((!input.passesRest.isEmpty() && !input.passesRest.at(i))
            || !chosenValues.passes(facets, facet)) {
            continue;
        }
        const auto values = facets.constFind(facet);
        if (values == facets.cend())
            continue;
        for (const FacetValue &value : *values)
            tally.add(value);
    }
    if (facet == Facet::type) {
        for (const QString &file : input.otherFiles)
            tally.add(otherFileValue(file));
    }

    const QSet<QString> chosenSet = input.chosen.value(facet);
    QStringList chosen(chosenSet.cbegin(), chosenSet.cend());
    chosen.sort();
    for (const QString &label : std::as_const(chosen)) {
        if (!tally.hasLabel(label))
            tally.add({ label, std::numeric_limits<double>::max() }, 0);
    }

    QList<FacetCount> counts = tally.take();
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
