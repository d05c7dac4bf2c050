/*
 * Translates facets to their raw names and back, and lists them all, from a single table. Both
 * lookups scan its rows in turn, and the list is copied from it once.
 */
#include "model/Facet.h"

#include <iterator>

namespace {

struct FacetRow
{
    Facet facet;
    const char *rawValue;
};

// Rows follow the enum's declaration order, because allCases() returns them as they stand here. A
// new facet needs its row at the matching place.
constexpr FacetRow kRows[] = {
    { Facet::type, "type" },
    { Facet::orientation, "orientation" },
    { Facet::created, "created" },
    { Facet::day, "day" },
    { Facet::hour, "hour" },
    { Facet::modified, "modified" },
    { Facet::ratio, "ratio" },
    { Facet::camera, "camera" },
    { Facet::serial, "serial" },
    { Facet::lens, "lens" },
    { Facet::focal, "focal" },
    { Facet::focal35, "focal35" },
    { Facet::distance, "distance" },
    { Facet::aperture, "aperture" },
    { Facet::shutter, "shutter" },
    { Facet::iso, "iso" },
    { Facet::bias, "bias" },
    { Facet::program, "program" },
    { Facet::metering, "metering" },
    { Facet::flash, "flash" },
    { Facet::whiteBalance, "whiteBalance" },
    { Facet::megapixels, "megapixels" },
    { Facet::colorProfile, "colorProfile" },
    { Facet::software, "software" },
    { Facet::keywords, "keywords" },
    { Facet::persons, "persons" },
    { Facet::event, "event" },
    { Facet::city, "city" },
    { Facet::country, "country" },
    { Facet::gps, "gps" },
    { Facet::artist, "artist" },
    { Facet::copyright, "copyright" },
};

static_assert(std::size(kRows) == Facets::kCount);

} // namespace

QString Facets::rawValue(Facet facet)
{
    for (const FacetRow &row : kRows) {
        if (row.facet == facet)
            return QString::fromLatin1(row.rawValue);
    }
    return {};
}

std::optional<Facet> Facets::fromRaw(const QString &rawValue)
{
    for (const FacetRow &row : kRows) {
        // Letter case counts: "focal35" is found, "Focal35" is not.
        if (rawValue == QLatin1String(row.rawValue))
            return row.facet;
    }
    return std::nullopt;
}

const QList<Facet> &Facets::allCases()
{
    // Built on the first call; the reference stays valid afterwards.
    static const QList<Facet> cases = [] {
        QList<Facet> facets;
        for (const FacetRow &row : kRows)
            facets.append(row.facet);
        return facets;
    }();
    return cases;
}
