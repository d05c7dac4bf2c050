#pragma once

#include "marks/ColorClass.h"
#include "model/Facet.h"
#include "model/FacetValue.h"
#include "model/SearchQuery.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

class Photo;
namespace FacetCounting {
struct Values;
}

// Chosen facet values laid out for testing many photos: a short list of the facets with a
// choice, each with its labels and their keys. Made once before a pass; going through the
// filter's hash of sets for every photo cost several times the lookup itself.
class FacetChoice
{
public:
    FacetChoice() = default;
    explicit FacetChoice(const QHash<Facet, QSet<QString>> &chosen);

    // Whether the photo holds a chosen value of every facet with chosen values but `ignoring`
    // (one chosen value per facet is enough), by its keys where it holds one value of a facet:
    // a photo's table of values is several pointers away, its keys are in the photo.
    bool passes(const Photo &photo, std::optional<Facet> ignoring = std::nullopt) const;
    // The same of the `photo`th of values taken for counting. Any thread.
    bool passes(const FacetCounting::Values &values, qsizetype photo,
        std::optional<Facet> ignoring = std::nullopt) const;

private:
    struct Chosen
    {
        Facet facet;
        QStringList labels;
        // Looked up instead of `labels` when there are many.
        QSet<QString> set;
        // The keys of the labels that have one (FacetLabelKey), sorted.
        std::vector<quint32> keys;

        bool isChosen(const FacetValue &value) const;
    };
    std::vector<Chosen> m_chosen;

    template<typename KeyOf, typename ValuesOf>
    bool passesByKeys(KeyOf keyOf, ValuesOf valuesOf, std::optional<Facet> ignoring) const;
};

// Tag restriction of the filter.
enum class TagFilter {
    any,
    tagged,
    untagged,
};

// Sharpness restriction of the filter.
enum class SharpFilter {
    any,
    blurry,
    sharp,
    eyesClosed,
};

// The filter of the grid. Default-constructed it is the empty filter, which lets every photo
// through. Two filters are equal when all eleven fields are equal.
struct PhotoFilter
{
    // Colour labels to show; empty means any colour.
    QSet<ColorClass> colors;
    TagFilter tag = TagFilter::any;
    // Lowest star rating shown.
    int minRating = 0;
    // Chosen facet values (labels), by facet.
    QHash<Facet, QSet<QString>> meta;
    // Only the best frame of each burst.
    bool burstBestOnly = false;
    SharpFilter sharp = SharpFilter::any;
    // Only photos badged as new.
    bool newOnly = false;
    // The quick-search text as typed, and its folded words that are actually matched.
    QString text;
    QStringList words;
    // An advanced search applied as a filter.
    std::optional<SearchQuery> advanced;
    // Only photos in which this person of the people library was recognised.
    std::optional<QUuid> person;

    // ---- Matching (PhotoFilterMatch.cpp) -----------------------------------------------------

    // The number of chosen facet values over all facets.
    int metaValueCount() const;
    // This filter with the value of a facet ticked, or unticked when it is chosen.
    PhotoFilter withValueToggled(Facet facet, const QString &label) const;
    // This filter with one value of a facet chosen instead of that facet's values.
    PhotoFilter withOnlyValue(Facet facet, const QString &label) const;
    // Whether the filter restricts anything: colours, a minimum rating, a chosen facet value,
    // best of burst, a sharpness choice, new only, search words, an advanced search or a
    // person. `tag` and `text` play no part.
    bool isActive() const;
    // Whether the photo passes: colour, rating, burst, new, sharpness, facet values (one chosen
    // value per facet is enough; every facet must be met), search words, advanced search,
    // person, tested in that order. The chosen values of `ignoring` are skipped (the facet
    // being counted). Main thread, or threads that it waits for, each matching photos of its
    // own in slices of matchSlice().
    bool matches(const Photo &photo, std::optional<Facet> ignoring = std::nullopt) const;
    // The same, with the facet values laid out once for a pass over many photos; `chosen` is
    // made from this filter's `meta`.
    bool matches(const Photo &photo, const FacetChoice &chosen,
        std::optional<Facet> ignoring = std::nullopt) const;
    // How many of `count` photos one thread matches at a time: all of them when matches() must
    // stay on one thread, as an advanced search prepares its rules when it first matches.
    qsizetype matchSlice(qsizetype count) const;

    friend bool operator==(const PhotoFilter &, const PhotoFilter &) = default;
};
