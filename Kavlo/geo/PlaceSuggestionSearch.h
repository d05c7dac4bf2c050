#pragma once

#include "geo/PlaceSearch.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The suggestions asked while the user types in the map sheet's search field. The public
// OpenStreetMap search server forbids search-as-you-type, so they come from a Photon service,
// which is made for it: the one of the setting "geo.completerURL", else the public one. When
// only "geo.geocoderURL" names a server (the user's own Nominatim-compatible one), that server
// is asked instead, as the search on Return does. A Photon request asks for `limit` places of the
// text near the region's middle, named as they are locally; each one's description is its name
// and the street, town, region and country it is in, without repeats.
class PlaceSuggestionSearch final : public PlaceSearchService
{
public:
    static const QString kPhotonURL;

    void search(const QString &query, const std::optional<GeoRegion> &region, int limit,
        QObject *context, std::function<void(const Answer &)> done) override;

    // The Photon service asked now, from the settings; none when the user's own Nominatim server
    // answers instead.
    static std::optional<QString> photonURL();
    // Photon's request for a text; invalid unless `base` is an http or https address.
    static QUrl photonRequest(const QString &base, const QString &query,
        const std::optional<GeoRegion> &region, int limit);
    // The places of a Photon answer (GeoJSON features), in its order; a failure when it is not
    // a feature collection.
    static Answer placesFromPhoton(const QByteArray &json);
};
