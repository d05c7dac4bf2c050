#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <utility>

// A visible map area: centre and spans in degrees.
struct GeoRegion
{
    double centerLat = 0;
    double centerLon = 0;
    double latSpan = 0;
    double lonSpan = 0;

    bool operator==(const GeoRegion &) const = default;
};

// One 256-pixel square of the XYZ tile pyramid.
struct TileKey
{
    int z = 0;
    int x = 0;
    int y = 0;

    bool operator==(const TileKey &) const = default;
};

inline size_t qHash(const TileKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.z, key.x, key.y);
}

Q_DECLARE_METATYPE(TileKey)

// A tile in view and where it lands in the view's pixels.
struct PlacedTile
{
    TileKey key;
    QRectF rect;
};

// Web Mercator: positions in "world pixels", 256 × 2^zoom across the whole world. Latitudes are
// limited to ±85.05112878°, where the projection's square ends.
class MapProjection
{
public:
    static constexpr int kTileSize = 256;
    static constexpr double kMaxLatitude = 85.0511287798066;
    static constexpr double kMinZoom = 1;
    static constexpr double kMaxZoom = 19;

    double centerLat = 0;
    double centerLon = 0;
    double zoom = kMinZoom;

    bool operator==(const MapProjection &) const = default;

    static double worldSize(double zoom);
    static QPointF project(double lat, double lon, double zoom);
    // The coordinate of a world pixel; none beyond the projection's latitudes.
    static std::optional<std::pair<double, double>> unproject(QPointF world, double zoom);

    // The view's pixel of a coordinate, for a view of the given size centred on this camera.
    QPointF toView(double lat, double lon, QSizeF view) const;
    // The coordinate under a pixel of the view; none above or below the projected world.
    std::optional<std::pair<double, double>> toCoordinate(QPointF point, QSizeF view) const;
    // The area the view shows, spans measured through its centre.
    GeoRegion region(QSizeF view) const;
    // The camera that shows a whole region in the view, zoom kept inside the tile pyramid.
    static MapProjection fitting(const GeoRegion &region, QSizeF view);
    // Moves the centre by a drag of the given pixels (content follows the pointer).
    MapProjection panned(QPointF delta, QSizeF view) const;
    // Zooms by `steps` (1 doubles the scale), keeping the coordinate under `anchor` in place.
    MapProjection zoomed(double steps, QPointF anchor, QSizeF view) const;
    // The tiles covering the view at the nearest whole zoom, each with its place in the view.
    QList<PlacedTile> visibleTiles(QSizeF view) const;
    // Metres per view pixel at the centre.
    double metresPerPixel() const;
};
