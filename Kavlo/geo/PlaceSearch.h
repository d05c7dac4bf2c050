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
struct PlaceItem
{
    QString name;
    QString displayName;
    GeoCoordinate coordinate;

    bool operator==(const PlaceItem &) const = default;
};

// What a place search asks: a text near an optional region, or a place already known (a chosen
// suggestion), which answers without asking anyone.
struct PlaceRequest
{
    QString query;
    std::optional<GeoRegion> region;
    std::optional<PlaceItem> known;
};

// What a place search got: the places found, or no list when the search failed, with why.
struct PlaceSearchAnswer : std::optional<QList<PlaceItem>>
{
    using std::optional<QList<PlaceItem>>::optional;

    static PlaceSearchAnswer failed(const QString &why)
    {
        PlaceSearchAnswer answer;
        answer.why = why;
        return answer;
    }
    // A failure because the service could not be reached at all.
    static PlaceSearchAnswer unreachable(const QString &why)
    {
        PlaceSearchAnswer answer = failed(why);
        answer.unreached = true;
        return answer;
    }

    QString why; // in Spanish, for a failure: the service could not be reached, or what it said
    bool unreached = false; // no connection could be made with the service
};

// A forward geocoding service. Answers come back on the thread of `context` and are dropped
// when it is gone; no answer (no list) is a failure, said in `why` when known.
class PlaceSearchService
{
public:
    using Answer = PlaceSearchAnswer;

    virtual ~PlaceSearchService() = default;

    virtual void search(const QString &query, const std::optional<GeoRegion> &region, int limit,
        QObject *context, std::function<void(const Answer &)> done)
        = 0;
};

// The service of the setting "geo.geocoderURL" (the public OpenStreetMap one by default): its
// "search" endpoint, in Spanish, through the reverse geocoder's one-request-a-second turn.
class NominatimPlaceSearch final : public PlaceSearchService
{
public:
    void search(const QString &query, const std::optional<GeoRegion> &region, int limit,
        QObject *context, std::function<void(const Answer &)> done) override;
};
