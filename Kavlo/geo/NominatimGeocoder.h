#pragma once

#include "geo/PlaceNamer.h"
#include "geo/PlaceSearch.h"

#include <QByteArray>
#include <QString>

// Reverse geocoding through a Nominatim-compatible web service: its base address comes from the
// setting "geo.geocoderURL" (the public OpenStreetMap service by default), answers are asked in
// Spanish. A connection that cannot be made is the network failure; an HTTP error, an answer
// that is not JSON or says "error" finds nothing.
class NominatimGeocoder final : public ReverseGeocoder
{
public:
    static const QString kDefaultURL;

    Answer reverse(double lat, double lon) override;

    // The place an answer of the service names; nothing for an answer without an address.
    static std::optional<PlaceName> placeFromAnswer(const QByteArray &json);

    // The service's "search" for a text (viewbox from the region when given): its places in
    // its order, none for any failure. Blocks; call it off the main thread, after taking a
    // turn at the reverse geocoder's pace.
    static PlaceSearchService::Answer search(
        const QString &query, const std::optional<GeoRegion> &region, int limit);
    // The places of a "search" answer (jsonv2 sends the coordinates as strings); none when the
    // answer is not a list.
    static PlaceSearchService::Answer placesFromAnswer(const QByteArray &json);
};
