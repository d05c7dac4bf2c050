#pragma once

#include "geo/GeoCoordinate.h"
#include "geo/TrackPoint.h"
#include "platform/maps/MapProjection.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class Photo;

// Photos grouped under one map pin or one row of places.
struct GeoCluster {
    QString id;
    GeoCoordinate coord;
    QList<std::shared_ptr<Photo>> photos;
};

// One photo at one position, as the clustering takes it.
struct GeoClusterItem {
    std::shared_ptr<Photo> photo;
    double lat = 0;
    double lon = 0;
};

// The map sheet's logic that needs no window: clustering, framing, the remembered region, the
// route's ends and segments, the clock and zone labels, and what a click on the map does.
class GeoSheet
{
public:
    // A flag at one end of a loaded track.
    struct TrackEnd {
        QString id;
        QString title;
        GeoCoordinate coord;
        bool isStart = false;

        bool operator==(const TrackEnd &) const = default;
    };

    // The two modes that wait for one click on the map.
    struct TapModes {
        bool syncing = false;
        bool picking = false;
    };

    static constexpr int kMaxMapClusters = 350;
    static constexpr int kMaxSpots = 20;
    static const GeoRegion kDefaultRegion;

    // Map cells: a tenth of the region's latitude span by a twelfth of its longitude span
    // (12 × 20 degrees with no region), never under 0.00001 degrees.
    static std::pair<double, double> cellSize(const std::optional<GeoRegion> &region);
    static QString cellKey(double lat, double lon, double cellHeight, double cellWidth);
    static QList<GeoCluster> mapClusters(const QList<GeoClusterItem> &items, int maxCount,
                                         double cellHeight, double cellWidth);
    // Groups by the position rounded to two decimals.
    static QList<GeoCluster> spotClusters(const QList<GeoClusterItem> &items, int maxCount);
    // The located photos of a list as clustering items.
    static QList<GeoClusterItem> locatedItems(const QList<std::shared_ptr<Photo>> &photos);

    static std::optional<GeoRegion> fitRegion(const QList<GeoCoordinate> &coordinates);
    // A track's points to draw or frame: all of them under 8,000, else about 4,000 and the last.
    static QList<GeoCoordinate> trackCoordinates(const QList<TrackPoint> &points);
    static void saveLastRegion(const GeoRegion &region);
    static std::optional<GeoRegion> loadLastRegion();
    // What framing all shows: the located photos and the tracks, else the remembered region,
    // else the default one.
    static GeoRegion frameAllRegion(const QList<std::shared_ptr<Photo>> &photos,
                                    const QList<GPXTrack> &tracks);

    // Stretches of continuous recording: cut where neighbours are more than 600 s apart.
    static QList<std::pair<QDateTime, QDateTime>> routeSegments(const QList<TrackPoint> &points);
    static QList<TrackEnd> trackEnds(const QList<GPXTrack> &tracks);

    // "UTC+5:30", "UTC−5", or the automatic choice's text.
    static QString zoneLabel(qint64 zone);
    // The automatic zone, then every offset a camera is likely set to, ascending.
    static QList<qint64> zoneChoices();
    // "sin corrección", "+1 h 5 s", "−1 min 30 s".
    static QString shiftLabel(qint64 seconds);

    // A click on the map while a mode waits: the clock adjustment wins over picking a point;
    // the mode that acts is switched off first.
    static void handleMapTap(
        TapModes &modes, const QList<TrackPoint> &points, GeoCoordinate coordinate,
        const std::function<void(const QList<TrackPoint> &, GeoCoordinate)> &adjustClock,
        const std::function<void(GeoCoordinate)> &pickPoint);
};

// "HH:mm:ss" in the local zone, as the map sheet writes times of day.
QString geoTimeText(const QDateTime &time);
