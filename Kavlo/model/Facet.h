#pragma once

#include <QList>
#include <QString>

#include <optional>

// One dimension of a photo's metadata that can be counted and filtered by. The raw value of each
// case is its name; the key type of Photo::facets and PhotoFilter::meta.
enum class Facet {
    type,
    orientation,
    created,
    day,
    hour,
    modified,
    ratio,
    camera,
    serial,
    lens,
    focal,
    focal35,
    distance,
    aperture,
    shutter,
    iso,
    bias,
    program,
    metering,
    flash,
    whiteBalance,
    megapixels,
    colorProfile,
    software,
    keywords,
    persons,
    event,
    city,
    country,
    gps,
    artist,
    copyright,
};

namespace Facets {

// How many facets there are.
inline constexpr int kCount = int(Facet::copyright) + 1;

QString rawValue(Facet facet);
// Exactly one of the 32 raw values (letter case counts); nothing for any other text.
std::optional<Facet> fromRaw(const QString &rawValue);
// Every facet, in declaration order.
const QList<Facet> &allCases();

// ---- Titles (FacetGroup.cpp) ---------------------------------------------------------------

// The Spanish title shown for the facet ("Tipo de archivo", "Diafragma"...).
QString title(Facet facet);

} // namespace Facets
