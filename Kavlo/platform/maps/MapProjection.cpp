/*
 * Converts between degrees, world pixels at a zoom and view pixels, and derives camera moves from
 * these conversions. project and unproject are the base pair; the view methods put the camera's
 * centre in the middle of the view and work with offsets from it. Panning goes through world
 * pixels and back to degrees, and zooming ends in a pan. The moves return a new camera and leave
 * the old one as it was.
 */
#include "platform/maps/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kEarthCircumference = 40075016.686;

double clampLatitude(double lat)
{
    return std::clamp(lat, -MapProjection::kMaxLatitude, MapProjection::kMaxLatitude);
}

// Brings a longitude into -180 up to but not including 180. fmod keeps the sign of its first
// argument, so a negative rest needs a full turn: -190 gives -10, then 350, then 170.
double wrapLongitude(double lon)
{
    double wrapped = std::fmod(lon + 180.0, 360.0);
    if (wrapped < 0)
        wrapped += 360.0;
    return wrapped - 180.0;
}

} // namespace

double MapProjection::worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

QPointF MapProjection::project(double lat, double lon, double zoom)
{
    const double size = worldSize(zoom);
    const double sinLat = std::sin(clampLatitude(lat) * std::numbers::pi / 180.0);
    const double x = (lon + 180.0) / 360.0 * size;
    // y grows southwards and the equator, where the logarithm is 0, falls at half the size. The
    // latitude clamp keeps sinLat away from ±1, where the division or the logarithm would not be
    // finite. x is not wrapped: longitude 190 lies past the right edge.
    const double y = (0.5 - std::log((1 + sinLat) / (1 - sinLat)) / (4 * std::numbers::pi)) * size;
    return { x, y };
}

std::optional<std::pair<double, double>> MapProjection::unproject(QPointF world, double zoom)
{
    const double size = worldSize(zoom);
    if (world.y() < 0 || world.y() > size)
        return std::nullopt;
    // n runs from pi at the top edge to -pi at the bottom; atan(sinh(n)) undoes the logarithm in
    // project.
    const double n = std::numbers::pi * (1 - 2 * world.y() / size);
    const double lat = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    const double lon = wrapLongitude(world.x() / size * 360.0 - 180.0);
    return std::pair { lat, lon };
}

QPointF MapProjection::toView(double lat, double lon, QSizeF view) const
{
    const QPointF centre = project(centerLat, centerLon, zoom);
    const QPointF point = project(lat, lon, zoom);
    return point - centre + QPointF(view.width() / 2, view.height() / 2);
}

std::optional<std::pair<double, double>> MapProjection::toCoordinate(
    QPointF point, QSizeF view) const
{
    const QPointF centre = project(centerLat, centerLon, zoom);
    return unproject(centre + point - QPointF(view.width() / 2, view.height() / 2), zoom);
}

GeoRegion MapProjection::region(QSizeF view) const
{
    const QPointF centre = project(centerLat, centerLon, zoom);
    const double size = worldSize(zoom);
    // Both edges are cut to the world so that unproject finds a latitude for them. At zoom 1 the
    // world is 512 pixels high: a 600-pixel view centred on the equator would run from -44 to 556
    // and is cut to 0 and 512.
    const double top = std::max(0.0, centre.y() - view.height() / 2);
    const double bottom = std::min(size, centre.y() + view.height() / 2);
    const auto north = unproject({ centre.x(), top }, zoom);
    const auto south = unproject({ centre.x(), bottom }, zoom);
    const double latSpan = north && south ? north->first - south->first : 0;
    const double lonSpan = std::min(360.0, view.width() / size * 360.0);
    return { centerLat, centerLon, latSpan, lonSpan };
}

MapProjection MapProjection::fitting(const GeoRegion &region, QSizeF view)
{
    const double lat = clampLatitude(region.centerLat);
    const double north = clampLatitude(region.centerLat + region.latSpan / 2);
    const double south = clampLatitude(region.centerLat - region.latSpan / 2);
    // Extents in world pixels at zoom 0.
    const double height = project(south, 0, 0).y() - project(north, 0, 0).y();
    const double width = region.lonSpan / 360.0 * kTileSize;
    double zoom = kMaxZoom;
    // log2(view / extent) is the zoom at which an extent just fills the view, and the smaller of
    // the two fits both. 90 degrees of longitude are 64 pixels at zoom 0, so a 512-pixel view
    // allows zoom 3. A zero extent sets no limit.
    if (width > 0 && view.width() > 0)
        zoom = std::min(zoom, std::log2(view.width() / width));
    if (height > 0 && view.height() > 0)
        zoom = std::min(zoom, std::log2(view.height() / height));
    return { lat, wrapLongitude(region.centerLon), std::clamp(zoom, kMinZoom, kMaxZoom) };
}

MapProjection MapProjection::panned(QPointF delta, QSizeF view) const
{
    const QPointF centre = project(centerLat, centerLon, zoom) - delta;
    const double size = worldSize(zoom);
    // Clamping y stops a drag at the world's edge and keeps unproject from returning nothing. x
    // stays free because unproject wraps the longitude.
    const QPointF clamped(centre.x(), std::clamp(centre.y(), 0.0, size));
    const auto coordinate = unproject(clamped, zoom);
    Q_UNUSED(view);
    MapProjection moved = *this;
    if (coordinate) {
        moved.centerLat = coordinate->first;
        moved.centerLon = coordinate->second;
    }
    return moved;
}

MapProjection MapProjection::zoomed(double steps, QPointF anchor, QSizeF view) const
{
    MapProjection moved = *this;
    moved.zoom = std::clamp(zoom + steps, kMinZoom, kMaxZoom);
    // Read from this camera, still at the old zoom. An anchor above or below the world has no
    // coordinate, so the zoom is then about the centre.
    const auto under = toCoordinate(anchor, view);
    if (!under)
        return moved;
    // Keep the anchor's coordinate under the anchor: shift by where it went.
    const QPointF landed = moved.toView(under->first, under->second, view);
    return moved.panned(anchor - landed, view);
}

QList<PlacedTile> MapProjection::visibleTiles(QSizeF view) const
{
    // Tiles exist only at whole zooms, so they are scaled to fit: zoom 3.4 draws level 3 at about
    // 338 pixels a tile, zoom 3.6 draws level 4 at about 194.
    const int z = std::clamp(int(std::lround(zoom)), int(kMinZoom), int(kMaxZoom));
    const double scale = std::exp2(zoom - z);
    const double tile = kTileSize * scale;
    const QPointF centre = project(centerLat, centerLon, zoom);
    const QPointF origin = centre - QPointF(view.width() / 2, view.height() / 2);
    const int count = 1 << z;
    const int firstX = int(std::floor(origin.x() / tile));
    const int lastX = int(std::floor((origin.x() + view.width()) / tile));
    // Rows stop at the poles' edges, while columns run on because the world repeats sideways.
    const int firstY = std::max(0, int(std::floor(origin.y() / tile)));
    const int lastY = std::min(count - 1, int(std::floor((origin.y() + view.height()) / tile)));
    QList<PlacedTile> tiles;
    for (int y = firstY; y <= lastY; ++y) {
        for (int x = firstX; x <= lastX; ++x) {
            // % keeps the sign, hence the added count: with 4 columns, -1 becomes 3 and 5 becomes
            // 1. The rectangle uses the unwrapped x, so a wide view can hold the same key at
            // several places.
            const int wrapped = ((x % count) + count) % count;
            tiles.append({ { z, wrapped, y },
                QRectF(x * tile - origin.x(), y * tile - origin.y(), tile, tile) });
        }
    }
    return tiles;
}

double MapProjection::metresPerPixel() const
{
    // A parallel shrinks with the cosine of its latitude: at 60 degrees a pixel covers half the
    // metres it does at the equator.
    return kEarthCircumference * std::cos(clampLatitude(centerLat) * std::numbers::pi / 180.0)
        / worldSize(zoom);
}
