#pragma once

#include "geo/GeoCoordinate.h"
#include "platform/maps/MapProjection.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One place a search found: its name (empty when the service gave none), the service's full
// description of it, and where it is.
struct PlaceItem {
    QString name;
    QString displayName;
    GeoCoordinate coordinate;

    bool operator==(const PlaceItem &) const = default;
};

// What a place search asks: a text near an optional region, or a place already known (a chosen
// suggestion), which answers without asking anyone.
struct PlaceRequest {
    QString query;
    std::optional<GeoRegion> region;
    std::optional<PlaceItem> known;
};

// A forward geocoding service. Answers come back on the thread of `context` and are dropped
// when it is gone; no answer (nullopt) is a failure of any kind.
class PlaceSearchService
{
public:
    using Answer = std::optional<QList<PlaceItem>>;

    virtual ~PlaceSearchService() = default;

    virtual void search(const QString &query, const std::optional<GeoRegion> &region, int limit,
                        QObject *context, std::function<void(const Answer &)> done) = 0;
    // Whether suggestions may be asked of the service while the user types. The public
    // OpenStreetMap service forbids it; a server the user set up himself allows it.
    virtual bool completesWhileTyping() const = 0;
};

// The service of the setting "geo.geocoderURL" (the public OpenStreetMap one by default): its
// "search" endpoint, in Spanish, through the reverse geocoder's one-request-a-second turn.
class NominatimPlaceSearch final : public PlaceSearchService
{
public:
    void search(const QString &query, const std::optional<GeoRegion> &region, int limit,
                QObject *context, std::function<void(const Answer &)> done) override;
    bool completesWhileTyping() const override;
};
