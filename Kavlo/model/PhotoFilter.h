#pragma once

#include "model/ColorClass.h"
#include "model/Facet.h"
#include "search/SearchQuery.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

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

    friend bool operator==(const PhotoFilter &, const PhotoFilter &) = default;
};
