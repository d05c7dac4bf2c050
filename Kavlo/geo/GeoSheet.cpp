/*
 * Turns photo positions and track points into what the map sheet shows: clusters, regions, thinned
 * lines, recording stretches, labels and the effect of a map click. The functions are static and
 * keep no state between calls; only the last region outlives them, in the preferences. Photos pass
 * through locatedItems into mapClusters or spotClusters, which differ only in the key they hand to
 * one shared grouping pass. Framing puts located photos and thinned tracks into one coordinate
 * list, fits a box around it, and falls back to the remembered region and then the default when
 * that list is empty.
 */
#include "geo/GeoSheet.h"

#include "geo/RouteMatching.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kLastRegionKey = QStringLiteral("geo.lastRegion");

// One pass with running sums per key, then a stable sort by size and the limit.
template<typename KeyOf>
QList<GeoCluster> groupItems(const QList<GeoClusterItem> &items, int maxCount, KeyOf keyOf)
{
    struct Group
    {
        double latSum = 0;
        double lonSum = 0;
        QList<std::shared_ptr<Photo>> photos;
    };
    // Keeps the keys in first-seen order, because QHash iterates in no dependable order. With the
    // stable sort below, clusters of equal size stay in the order of their first item, so pins do
    // not reshuffle between calls.
    QList<QString> keys;
    QHash<QString, Group> groups;
    for (const GeoClusterItem &item : items) {
        const std::optional<QString> key = keyOf(item);
        if (!key)
            continue;
        auto found = groups.find(*key);
        if (found == groups.end()) {
            keys.append(*key);
            found = groups.insert(*key, {});
        }
        found->latSum += item.lat;
        found->lonSum += item.lon;
        found->photos.append(item.photo);
    }
    QList<GeoCluster> clusters;
    clusters.reserve(keys.size());
    for (const QString &key : keys) {
        const Group &group = groups[key];
        // A group is created only when a photo is about to join it, so n is at least 1. The
        // cluster sits at the mean of its photos' positions, not at the middle of its cell.
        const double n = double(group.photos.size());
        clusters.append({ key, { group.latSum / n, group.lonSum / n }, group.photos });
    }
    std::stable_sort(clusters.begin(), clusters.end(),
        [](const GeoCluster &a, const GeoCluster &b) { return a.photos.size() > b.photos.size(); });
    // The sort has run, so the smallest clusters are the ones cut. A negative limit gives an empty
    // list.
    if (clusters.size() > maxCount)
        clusters.resize(std::max(0, maxCount));
    return clusters;
}

std::optional<qint64> cellIndex(double value, double size)
{
    // floor, not truncation: -0.5 must land in cell -1, whereas truncating would put it in cell 0
    // and make the cells around zero twice as wide.
    const double index = std::floor(value / size);
    // Outside what a 64-bit integer holds (or not a number) there is no cell.
    if (!(index >= -9.2e18 && index <= 9.2e18))
        return std::nullopt;
    return qint64(index);
}

} // namespace

const GeoRegion GeoSheet::kDefaultRegion { 40.2, -3.7, 11.0, 14.0 };

std::pair<double, double> GeoSheet::cellSize(const std::optional<GeoRegion> &region)
{
    double height = region ? region->latSpan / 10.0 : 12.0;
    double width = region ? region->lonSpan / 12.0 : 20.0;
    // The lower bound also keeps cellIndex from dividing by zero when a region has no span.
    height = height <= 0.00001 ? 0.00001 : height;
    width = width <= 0.00001 ? 0.00001 : width;
    return { height, width };
}

QString GeoSheet::cellKey(double lat, double lon, double cellHeight, double cellWidth)
{
    // With cells of 12 by 20 degrees, 40.2, -3.7 gives floor(3.35) and floor(-0.185), so the key
    // is "3:-1". An empty key means the position has no cell, and mapClusters leaves that item
    // out.
    const auto row = cellIndex(lat, cellHeight);
    const auto column = cellIndex(lon, cellWidth);
    if (!row || !column)
        return {};
    return QString::number(*row) + u':' + QString::number(*column);
}

QList<GeoCluster> GeoSheet::mapClusters(
    const QList<GeoClusterItem> &items, int maxCount, double cellHeight, double cellWidth)
{
    return groupItems(items, maxCount, [&](const GeoClusterItem &item) -> std::optional<QString> {
        QString key = cellKey(item.lat, item.lon, cellHeight, cellWidth);
        return key.isEmpty() ? std::nullopt : std::optional(key);
    });
}

QList<GeoCluster> GeoSheet::spotClusters(const QList<GeoClusterItem> &items, int maxCount)
{
    return groupItems(items, maxCount, [](const GeoClusterItem &item) -> std::optional<QString> {
        return fixedDecimals(item.lat, 2) + u',' + fixedDecimals(item.lon, 2);
    });
}

QList<GeoClusterItem> GeoSheet::locatedItems(const QList<std::shared_ptr<Photo>> &photos)
{
    QList<GeoClusterItem> items;
    for (const auto &photo : photos) {
        const auto &meta = photo->meta();
        if (meta && meta->lat && meta->lon)
            items.append({ photo, *meta->lat, *meta->lon });
    }
    return items;
}

// Coordinates from 40.0 to 40.2 give a centre of 40.1 and a span of 0.2 × 1.35 = 0.27, which
// leaves a margin around the outermost ones. A single point has no extent and gets the minimum
// span of 0.004 degrees.
std::optional<GeoRegion> GeoSheet::fitRegion(const QList<GeoCoordinate> &coordinates)
{
    if (coordinates.isEmpty())
        return std::nullopt;
    double minLat = coordinates.first().lat;
    double maxLat = minLat;
    double minLon = coordinates.first().lon;
    double maxLon = minLon;
    for (const GeoCoordinate &c : coordinates) {
        minLat = std::min(minLat, c.lat);
        maxLat = std::max(maxLat, c.lat);
        minLon = std::min(minLon, c.lon);
        maxLon = std::max(maxLon, c.lon);
    }
    return GeoRegion { (minLat + maxLat) * 0.5, (minLon + maxLon) * 0.5,
        std::max((maxLat - minLat) * 1.35, 0.004), std::max((maxLon - minLon) * 1.35, 0.004) };
}

QList<GeoCoordinate> GeoSheet::trackCoordinates(const QList<TrackPoint> &points)
{
    QList<GeoCoordinate> coordinates;
    const qsizetype n = points.size();
    if (n == 0)
        return coordinates;
    // Integer division: 7,999 points give step 1 and all are kept, 8,000 give step 2 and 4,000 are
    // kept before the last is added.
    const qsizetype step = std::max<qsizetype>(n / 4000, 1);
    coordinates.reserve(n / step + 1);
    for (qsizetype i = 0; i < n; i += step)
        coordinates.append({ points[i].lat, points[i].lon });
    // A longer stride can jump over the final point, so it is added explicitly. When the stride
    // already landed on it, it appears twice, which does not change a fitted box.
    if (step >= 2)
        coordinates.append({ points.last().lat, points.last().lon });
    return coordinates;
}

void GeoSheet::saveLastRegion(const GeoRegion &region)
{
    // loadLastRegion reads these four values by position, so the order must stay the same in both.
    Preferences::shared().setValue(kLastRegionKey,
        QVariantList { region.centerLat, region.centerLon, region.latSpan, region.lonSpan });
}

std::optional<GeoRegion> GeoSheet::loadLastRegion()
{
    const auto stored = Preferences::shared().list(kLastRegionKey);
    if (!stored || stored->size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        const QVariant &value = stored->at(i);
        const auto type = value.typeId();
        if (type != QMetaType::Double && type != QMetaType::Int && type != QMetaType::LongLong
            && type != QMetaType::UInt && type != QMetaType::ULongLong)
            return std::nullopt;
        values[i] = value.toDouble();
    }
    const GeoRegion region { values[0], values[1], values[2], values[3] };
    // The comparisons are negated so that a NaN, which fails every comparison, is rejected too.
    if (!(std::fabs(region.centerLat) <= 90.0) || !(std::fabs(region.centerLon) <= 180.0)
        || !(region.latSpan > 0) || !(region.lonSpan > 0))
        return std::nullopt;
    return region;
}

GeoRegion GeoSheet::frameAllRegion(
    const QList<std::shared_ptr<Photo>> &photos, const QList<GPXTrack> &tracks)
{
    QList<GeoCoordinate> coordinates;
    for (const GeoClusterItem &item : locatedItems(photos))
        coordinates.append({ item.lat, item.lon });
    for (const GPXTrack &track : tracks)
        coordinates += trackCoordinates(track.points);
    if (const auto fitted = fitRegion(coordinates))
        return *fitted;
    return loadLastRegion().value_or(kDefaultRegion);
}

// Expects the points in time order: a step backwards gives a negative gap and never cuts. Times
// 10:00, 10:05, 10:20 and 10:21 give 10:00–10:05 and 10:20–10:21. A lone point gives a stretch
// that starts and ends at the same instant.
QList<std::pair<QDateTime, QDateTime>> GeoSheet::routeSegments(const QList<TrackPoint> &points)
{
    QList<std::pair<QDateTime, QDateTime>> segments;
    if (points.isEmpty())
        return segments;
    QDateTime start = points.first().time;
    QDateTime last = start;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QDateTime &time = points[i].time;
        if (last.msecsTo(time) > 600 * 1000) {
            segments.append({ start, last });
            start = time;
        }
        last = time;
    }
    // The loop closes a stretch only when it meets a gap, so the last one is still open here.
    segments.append({ start, last });
    return segments;
}

QString geoTimeText(const QDateTime &time)
{
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    return spanish.toString(time.toLocalTime(), QStringLiteral("HH:mm:ss"));
}

QList<GeoSheet::TrackEnd> GeoSheet::trackEnds(const QList<GPXTrack> &tracks)
{
    QList<TrackEnd> ends;
    for (const GPXTrack &track : tracks) {
        if (track.points.isEmpty())
            continue;
        const QString id = track.id.toString(QUuid::WithoutBraces).toUpper();
        const TrackPoint &first = track.points.first();
        const TrackPoint &last = track.points.last();
        ends.append({ id + u'a', QStringLiteral("Inicio · ") + geoTimeText(first.time),
            { first.lat, first.lon }, true });
        ends.append({ id + u'b', QStringLiteral("Fin · ") + geoTimeText(last.time),
            { last.lat, last.lon }, false });
    }
    return ends;
}

QString GeoSheet::zoneLabel(qint64 zone)
{
    if (zone == kAutomaticZone)
        return QStringLiteral("Automática (la de la imagen o la de este ordenador)");
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart and
    // negating it as signed would overflow.
    const quint64 magnitude = zone < 0 ? quint64(0) - quint64(zone) : quint64(zone);
    const quint64 hours = magnitude / 3600;
    const quint64 rest = magnitude % 3600;
    QString text
        = QStringLiteral("UTC") + (zone < 0 ? QStringLiteral("\u2212") : QStringLiteral("+"));
    // 19800 leaves a rest of 1800 and reads "UTC+5:30". A rest under a minute is dropped, so 3630
    // reads "UTC+1".
    if (rest >= 60)
        text += QString::number(hours) + u':'
            + QStringLiteral("%1").arg(rest / 60, 2, 10, QChar(u'0'));
    else
        text += QString::number(hours);
    return text;
}

QList<qint64> GeoSheet::zoneChoices()
{
    QList<qint64> offsets;
    for (qint64 hour = -12; hour <= 14; ++hour)
        offsets.append(hour * 3600);
    // The offsets that are not whole hours: -3:30, 3:30, 4:30, 5:30, 5:45 and 9:30.
    offsets += { -12600, 12600, 16200, 19800, 20700, 34200 };
    std::sort(offsets.begin(), offsets.end());
    // Added after the sort, so it comes first whatever its numeric value.
    offsets.prepend(kAutomaticZone);
    return offsets;
}

QString GeoSheet::shiftLabel(qint64 seconds)
{
    // Zero would leave no parts below and print a bare minus sign.
    if (seconds == 0)
        return QStringLiteral("sin corrección");
    const quint64 magnitude = seconds < 0 ? quint64(0) - quint64(seconds) : quint64(seconds);
    QStringList parts;
    if (magnitude >= 3600)
        parts.append(QString::number(magnitude / 3600) + QStringLiteral(" h"));
    if (magnitude % 3600 >= 60)
        parts.append(QString::number(magnitude % 3600 / 60) + QStringLiteral(" min"));
    if (magnitude % 60 >= 1)
        parts.append(QString::number(magnitude % 60) + QStringLiteral(" s"));
    return (seconds > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + parts.join(u' ');
}

void GeoSheet::handleMapTap(TapModes &modes, const QList<TrackPoint> &points,
    GeoCoordinate coordinate,
    const std::function<void(const QList<TrackPoint> &, GeoCoordinate)> &adjustClock,
    const std::function<void(GeoCoordinate)> &pickPoint)
{
    // The flag goes off before the callback so that whatever the callback triggers already sees
    // the mode as finished. If both modes were on, picking stays on for the next click.
    if (modes.syncing) {
        modes.syncing = false;
        adjustClock(points, coordinate);
    } else if (modes.picking) {
        modes.picking = false;
        pickPoint(coordinate);
    }
}
