/*
 * Checks the calculations behind the geo sheet without opening a window: grouping photos into
 * spots and map cells, framing regions, thinning and splitting tracks, and the texts for zones,
 * clock shifts and times. Inputs are small lists of positions or seconds, and the expected values
 * pin down rounding, limits and ordering. The calls are mostly static functions of GeoSheet that
 * return their result directly. Exceptions are the remembered region, which goes through the
 * shared preferences and is cleared afterwards, and the map tap, which changes the modes it is
 * given.
 */
#include "geo/GeoSheet.h"
#include "geo/GPXParser.h"
#include "geo/ui/RouteTab.h"
#include "model/DateFormatter.h"
#include "support/LocalZone.h"
#include "geo/RouteMatching.h"

#include "GeoTestSupport.h"
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>

namespace {

// Makes one item per position, in the order given, with photos named p0.jpg, p1.jpg and so on.
QList<GeoClusterItem> itemsAt(const QList<std::pair<double, double>> &positions)
{
    QList<GeoClusterItem> items;
    int n = 0;
    for (const auto &[lat, lon] : positions)
        items.append({ geoPhoto(QStringLiteral("p%1.jpg").arg(n++)), lat, lon });
    return items;
}

TEST(GeoSheetLogic, SpotsAndMapCells)
{
    // The id comes from the coordinates rounded to two decimals, the position from the mean of the
    // photos. Both points round to 40.41,-3.70 and make one spot, whose latitude is (40.4121 +
    // 40.4149) / 2 = 40.4135.
    auto spots
        = GeoSheet::spotClusters(itemsAt({ { 40.4121, -3.7043 }, { 40.4149, -3.6951 } }), 20);
    ASSERT_EQ(spots.size(), 1);
    EXPECT_EQ(spots[0].id, "40.41,-3.70");
    EXPECT_NEAR(spots[0].coord.lat, 40.4135, 1e-9);
    EXPECT_NEAR(spots[0].coord.lon, -3.6997, 1e-9);

    // Spots are told apart by their text, and rounding keeps the sign of zero. So -0.001 and 0.001
    // give "-0.00" and "0.00" and stay two spots, though they lie very close together.
    spots = GeoSheet::spotClusters(itemsAt({ { -0.001, 5 }, { 0.001, 5 } }), 20);
    ASSERT_EQ(spots.size(), 2);
    EXPECT_TRUE(spots[0].id.startsWith("-0.00"));
    EXPECT_TRUE(spots[1].id.startsWith("0.00"));
    EXPECT_TRUE(GeoSheet::spotClusters({}, 20).isEmpty());

    // Without a region the cells are large enough to hold latitudes 13 and 23 together. A region
    // with a latitude span of 1.0 gives cells 0.1 high, which separates them.
    const auto [height, width] = GeoSheet::cellSize(std::nullopt);
    EXPECT_EQ(
        GeoSheet::mapClusters(itemsAt({ { 13, 1 }, { 23, 1 } }), 350, height, width).size(), 1);
    const auto [smallHeight, smallWidth] = GeoSheet::cellSize(GeoRegion { 0, 0, 1.0, 1.2 });
    EXPECT_DOUBLE_EQ(smallHeight, 0.1);
    EXPECT_EQ(GeoSheet::mapClusters(itemsAt({ { 13, 1 }, { 23, 1 } }), 350, smallHeight, smallWidth)
                  .size(),
        2);
    // A tiny region does not shrink the cells without end: they stop at 0.00001 degrees.
    EXPECT_EQ(GeoSheet::cellSize(GeoRegion { 0, 0, 0.00005, 0.00005 }),
        (std::pair<double, double> { 0.00001, 0.00001 }));
    // Cell numbers are rounded down, not towards zero: 40.5 / 0.5 = 81 and -3.5 / 1.0 goes to -4.
    // Positive values go down as well, so 17.5 is in cell 17.
    EXPECT_EQ(GeoSheet::cellKey(40.5, -3.5, 0.5, 1.0), "81:-4");
    EXPECT_EQ(GeoSheet::cellKey(-0.5, 17.5, 0.25, 1.0), "-2:17");
    // A coordinate that is not a number has no cell, and an empty key says so.
    EXPECT_TRUE(GeoSheet::cellKey(std::nan(""), 0, 1, 1).isEmpty());
}

// The even digit can lie above or below: 0.625 becomes 0.62 but 3.375 becomes 3.38. 2.675 is no
// exact half, since its binary value is slightly smaller, so it becomes 2.67.
TEST(GeoSheetLogic, SpotKeysRoundAsTheCLibraryDoes)
{
    // Exact halves in binary (40.125, 0.625, 3.375) go to the even digit; the point stays a point.
    const QList<std::pair<std::pair<double, double>, QString>> cases = {
        { { 40.125, -3.375 }, "40.12,-3.38" },
        { { 0.125, 0.625 }, "0.12,0.62" },
        { { -0.125, 179.875 }, "-0.12,179.88" },
        { { -0.001, 5 }, "-0.00,5.00" },
        { { 40.4121, -3.7043 }, "40.41,-3.70" },
        { { 2.675, -90 }, "2.67,-90.00" },
    };
    for (const auto &[position, key] : cases) {
        const auto spots = GeoSheet::spotClusters(itemsAt({ position }), 20);
        ASSERT_EQ(spots.size(), 1);
        EXPECT_EQ(spots[0].id, key) << position.first << "," << position.second;
    }
    // 40.125 rounds down and 40.128 up, so they are two spots.
    EXPECT_EQ(GeoSheet::spotClusters(itemsAt({ { 40.125, 1 }, { 40.128, 1 } }), 20).size(), 2);
}

TEST(GeoSheetLogic, ClustersOrderedBySizeStablyAndLimited)
{
    // Groups of five, seven and five photos. The group of seven comes first, and the two equal
    // ones keep the order in which they were added, 10 before 30.
    QList<std::pair<double, double>> positions;
    for (int i = 0; i < 5; ++i)
        positions.append({ 10, 10 });
    for (int i = 0; i < 7; ++i)
        positions.append({ 20, 20 });
    for (int i = 0; i < 5; ++i)
        positions.append({ 30, 30 });
    const auto clusters = GeoSheet::spotClusters(itemsAt(positions), 20);
    ASSERT_EQ(clusters.size(), 3);
    EXPECT_EQ(clusters[0].id, "20.00,20.00");
    EXPECT_EQ(clusters[1].id, "10.00,10.00");
    EXPECT_EQ(clusters[2].id, "30.00,30.00");
    EXPECT_EQ(clusters[0].photos.size(), 7);

    // 351 cells, one of them holding two photos: the last of the single ones is dropped.
    positions.clear();
    for (int i = 0; i < 351; ++i)
        positions.append({ double(i), 0 });
    // With cells of size 1, 5.5 falls in cell 5, which then has two photos and moves to the front.
    // The others stay in order, so with a limit of 350 the last one kept is 349:0 and 350:0 is
    // lost.
    positions.append({ 5.5, 0 });
    const auto cells = GeoSheet::mapClusters(itemsAt(positions), 350, 1, 1);
    ASSERT_EQ(cells.size(), 350);
    EXPECT_EQ(cells[0].id, "5:0");
    EXPECT_EQ(cells.last().id, "349:0");
}

TEST(GeoSheetLogic, RegionsAndThinning)
{
    // The span is the distance between the extremes times 1.35, a margin around the points: 1.0 *
    // 1.35 = 1.35. A single point has no extent and gets the smallest span, 0.004.
    auto region = GeoSheet::fitRegion({ { 40.0, -4.0 }, { 41.0, -3.0 } });
    ASSERT_TRUE(region);
    EXPECT_DOUBLE_EQ(region->centerLat, 40.5);
    EXPECT_DOUBLE_EQ(region->centerLon, -3.5);
    EXPECT_DOUBLE_EQ(region->latSpan, 1.35);
    EXPECT_DOUBLE_EQ(region->lonSpan, 1.35);
    EXPECT_EQ(GeoSheet::fitRegion({ { 1, 2 } }), (GeoRegion { 1, 2, 0.004, 0.004 }));
    // Longitudes are subtracted as plain numbers: from -179 to 179 is 358, and 358 * 1.35 = 483.3.
    EXPECT_NEAR(GeoSheet::fitRegion({ { 0, 179 }, { 0, -179 } })->lonSpan, 483.3, 1e-9);
    EXPECT_FALSE(GeoSheet::fitRegion({}));

    // The latitude is the index of the point, so the result shows which points were kept.
    const auto track = [](int n) {
        QList<TrackPoint> points(n);
        for (int i = 0; i < n; ++i)
            points[i].lat = i;
        return points;
    };
    EXPECT_EQ(GeoSheet::trackCoordinates(track(3999)).size(), 3999);
    EXPECT_EQ(GeoSheet::trackCoordinates(track(7999)).size(), 7999);
    // The step is the count divided by 4000 in whole numbers, so 7999 points still give 1 and stay
    // complete. 8000 points give 2: indices 0, 2, up to 7998 are 4000 points, and the last point,
    // 7999, is added so that the line reaches its end. 12000 points give 3 in the same way.
    const auto thinned = GeoSheet::trackCoordinates(track(8000));
    ASSERT_EQ(thinned.size(), 4001);
    EXPECT_EQ(thinned[1].lat, 2);
    EXPECT_EQ(thinned.last().lat, 7999);
    const auto third = GeoSheet::trackCoordinates(track(12000));
    ASSERT_EQ(third.size(), 4001);
    EXPECT_EQ(third[1].lat, 3);
    EXPECT_TRUE(GeoSheet::trackCoordinates({}).isEmpty());
}

TEST(GeoSheetLogic, RememberedRegionAndFraming)
{
    Preferences &prefs = Preferences::shared();
    const QString key = QStringLiteral("geo.lastRegion");
    struct Stored
    {
        QVariant value;
        bool valid;
    };
    // A stored region is accepted as a list of exactly four numbers, with a latitude of at most 90
    // and a span above zero. Anything else reads as no region, whether it is too short, too long
    // or a text.
    const QList<Stored> cases = {
        { QVariantList { 40.0, -3.0, 1.0, 2.0 }, true },
        { QVariantList { 90.0, -3.0, 1.0, 2.0 }, true },
        { QVariantList { 90.5, -3.0, 1.0, 2.0 }, false },
        { QVariantList { 40.0, -3.0, 0.0, 2.0 }, false },
        { QVariantList { 40.0, -3.0, 1.0 }, false },
        { QVariantList { 40.0, -3.0, 1.0, 2.0, 3.0 }, false },
        { QVariantList { 40.0, QStringLiteral("x"), 1.0, 2.0 }, false },
        { QStringLiteral("40,-3,1,2"), false },
    };
    for (const Stored &c : cases) {
        prefs.setValue(key, c.value);
        EXPECT_EQ(GeoSheet::loadLastRegion().has_value(), c.valid)
            << c.value.toString().toStdString();
    }

    // With nothing stored and nothing to frame the default region is used. Once a region is saved,
    // it takes the place of the default.
    prefs.setValue(key, QVariant());
    EXPECT_EQ(GeoSheet::frameAllRegion({}, {}), GeoSheet::kDefaultRegion);
    GeoSheet::saveLastRegion({ 10, 20, 3, 4 });
    EXPECT_EQ(GeoSheet::loadLastRegion(), (GeoRegion { 10, 20, 3, 4 }));
    EXPECT_EQ(GeoSheet::frameAllRegion({}, {}), (GeoRegion { 10, 20, 3, 4 }));
    // A located photo wins over the remembered region; a half position does not count.
    const auto located = geoPhoto("a.jpg", locatedMeta(40, -3));
    // This photo has a latitude but no longitude. If it counted, the centre would move away from
    // 40 and the span would grow beyond the 0.004 of a single point.
    const auto half = geoPhoto("b.jpg", locatedMeta(50, std::nullopt));
    EXPECT_EQ(
        GeoSheet::frameAllRegion({ located, half }, {}), (GeoRegion { 40, -3, 0.004, 0.004 }));
    prefs.setValue(key, QVariant());
}

// A route is cut where two neighbouring points are more than 600 seconds apart. A point left alone
// still gives a segment, with the same start and end.
TEST(GeoSheetLogic, RouteSegments)
{
    const QDateTime zero = utc("2024-05-01T10:00:00Z");
    // These two helpers convert between seconds after the zero time and track points, so the cases
    // can be written as plain numbers.
    const auto points = [&](const QList<int> &seconds) {
        QList<TrackPoint> list;
        for (int s : seconds)
            list.append({ zero.addSecs(s), 0, 0, {} });
        return list;
    };
    const auto segments = [&](const QList<int> &seconds) {
        QList<std::pair<int, int>> result;
        for (const auto &[start, end] : GeoSheet::routeSegments(points(seconds)))
            result.append({ int(zero.secsTo(start)), int(zero.secsTo(end)) });
        return result;
    };
    using Segments = QList<std::pair<int, int>>;
    EXPECT_EQ(segments({}), Segments {});
    EXPECT_EQ(segments({ 0 }), (Segments { { 0, 0 } }));
    // The gaps are 300, 600 and 700 seconds. Exactly 600 does not cut, 700 does.
    EXPECT_EQ(segments({ 0, 300, 900, 1600 }), (Segments { { 0, 900 }, { 1600, 1600 } }));
    EXPECT_EQ(segments({ 0, 601 }), (Segments { { 0, 0 }, { 601, 601 } }));
    EXPECT_EQ(segments({ 0, 600, 1200 }), (Segments { { 0, 1200 } }));
    // A step back in time does not cut the route, and the segment ends at the last point in list
    // order, 50, not at the latest time, 100.
    EXPECT_EQ(segments({ 0, 100, 50, 800 }), (Segments { { 0, 50 }, { 800, 800 } }));
}

TEST(GeoSheetLogic, LabelsOfZonesAndClockShifts)
{
    // Negative labels use the typographic minus sign U+2212, not the hyphen of the keyboard, so a
    // comparison with "-" would fail.
    const QString minus = QStringLiteral("\u2212");
    const QList<std::pair<qint64, QString>> zones = {
        { kAutomaticZone, "Automática (la de la imagen o la de este ordenador)" },
        { 0, "UTC+0" },
        { 3600, "UTC+1" },
        { -18000, "UTC" + minus + "5" },
        { -12600, "UTC" + minus + "3:30" },
        { 19800, "UTC+5:30" },
        { 20700, "UTC+5:45" },
        { 50400, "UTC+14" },
        { -43200, "UTC" + minus + "12" },
        { 45, "UTC+0" },
        { 90, "UTC+0:01" },
    };
    // Minutes appear only when there are some, and leftover seconds are dropped: -12600 is 3:30
    // behind, 45 is still UTC+0 and 90 is UTC+0:01.
    for (const auto &[zone, text] : zones)
        EXPECT_EQ(GeoSheet::zoneLabel(zone), text) << zone;

    // The automatic zone comes first and stands outside the ordering, so the sort check starts at
    // the second entry. The rest run from -12 to +14 hours.
    const QList<qint64> choices = GeoSheet::zoneChoices();
    ASSERT_EQ(choices.size(), 34);
    EXPECT_EQ(choices[0], kAutomaticZone);
    EXPECT_EQ(choices[1], -43200);
    EXPECT_EQ(choices.last(), 50400);
    EXPECT_TRUE(std::is_sorted(choices.begin() + 1, choices.end()));

    const QList<std::pair<qint64, QString>> shifts = {
        { 0, "sin corrección" },
        { 45, "+45 s" },
        { 60, "+1 min" },
        { -90, minus + "1 min 30 s" },
        { 3600, "+1 h" },
        { 3605, "+1 h 5 s" },
        { -3725, minus + "1 h 2 min 5 s" },
        { 86400, "+24 h" },
        { -3600, minus + "1 h" },
        { 59, "+59 s" },
        { 3599, "+59 min 59 s" },
        { 7200, "+2 h" },
    };
    // Parts that are zero are left out, so 3605 has no minutes, and -3725 splits into 3600 + 120 +
    // 5. Hours are not turned into days: 86400 is +24 h.
    for (const auto &[seconds, text] : shifts)
        EXPECT_EQ(GeoSheet::shiftLabel(seconds), text) << seconds;
}

TEST(GeoSheetLogic, TrackEndsAndMapTaps)
{
    const QUuid one = QUuid::createUuid();
    const QUuid three = QUuid::createUuid();
    // Times of day in the local zone.
    const QDateTime first = QDateTime(QDate(2024, 5, 1), QTime(7, 5, 9, 400)).toUTC();
    const QDateTime later = first.addSecs(3600);
    // The first track lists its later point first, which shows that start and end follow the list
    // and not the clock. The empty track adds no ends and the single point of the third adds both,
    // which makes four in total.
    const QList<GPXTrack> tracks = {
        { one, "a.gpx", { { later, 1, 2, {} }, { first, 3, 4, {} } } },
        { QUuid::createUuid(), "b.gpx", {} },
        { three, "c.gpx", { { first, 5, 6, {} } } },
    };
    const auto ends = GeoSheet::trackEnds(tracks);
    ASSERT_EQ(ends.size(), 4);
    const QString oneText = one.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(ends[0], (GeoSheet::TrackEnd { oneText + "a", "Inicio · 08:05:09", { 1, 2 }, true }));
    EXPECT_EQ(ends[1], (GeoSheet::TrackEnd { oneText + "b", "Fin · 07:05:09", { 3, 4 }, false }));
    // Without the final letter, a for the start and b for the end, the two ids of a track are
    // equal. The next check skips the 9 characters of "Inicio · " and the 6 of "Fin · " to compare
    // just the times.
    EXPECT_EQ(ends[2].id.chopped(1), ends[3].id.chopped(1));
    EXPECT_EQ(ends[2].title.mid(9), ends[3].title.mid(6));
    EXPECT_EQ(ends[2].coord, ends[3].coord);

    // Both modes are on, and a tap serves one of them and switches it off. The clock adjustment
    // goes first, the next tap picks a position, and a third finds no mode on and calls nothing.
    GeoSheet::TapModes modes { true, true };
    int clock = 0;
    int picked = 0;
    const auto adjust = [&](const QList<TrackPoint> &, GeoCoordinate) { ++clock; };
    const auto pick = [&](GeoCoordinate) { ++picked; };
    GeoSheet::handleMapTap(modes, {}, { 1, 2 }, adjust, pick);
    EXPECT_EQ(clock, 1);
    EXPECT_EQ(picked, 0);
    EXPECT_FALSE(modes.syncing);
    EXPECT_TRUE(modes.picking);
    GeoSheet::handleMapTap(modes, {}, { 1, 2 }, adjust, pick);
    EXPECT_EQ(picked, 1);
    EXPECT_FALSE(modes.picking);
    GeoSheet::handleMapTap(modes, {}, { 1, 2 }, adjust, pick);
    EXPECT_EQ(clock + picked, 2);
}

} // namespace

TEST(GeoSheetLogic, TrackTimesAndPhotoTimesAreBothWrittenInLocalTime)
{
    // A GPX point at 08:05:30 UTC and a photo taken at 10:05:30 on a Madrid clock are the same
    // moment in July: the strip, the map's track ends and the route tab write it alike.
    const LocalZoneGuard zone("Europe/Madrid");
    const std::optional<QDateTime> point = parseTrackDate(u"2024-07-14T08:05:30Z");
    // The EXIF text has no zone, so it is read in the local one. Madrid is two hours ahead in
    // July, which makes 10:05:30 there 08:05:30 UTC.
    const std::optional<QDateTime> photo
        = exifDateFormatter().date(QStringLiteral("2024:07:14 10:05:30"));
    ASSERT_TRUE(point);
    ASSERT_TRUE(photo);
    ASSERT_EQ(*point, *photo);
    EXPECT_EQ(geoTimeText(*photo), QStringLiteral("10:05:30"));
    EXPECT_EQ(geoTimeText(*point), QStringLiteral("10:05:30"));
    const QList<GPXTrack> tracks = { { QUuid::createUuid(), "a.gpx",
        { { *point, 1, 2, {} }, { point->addSecs(5400), 3, 4, {} } } } };
    // 5400 seconds are an hour and a half, so the track ends at 11:35:30 local time.
    const auto ends = GeoSheet::trackEnds(tracks);
    ASSERT_EQ(ends.size(), 2);
    EXPECT_EQ(ends[0].title, QStringLiteral("Inicio · 10:05:30"));
    EXPECT_EQ(ends[1].title, QStringLiteral("Fin · 11:35:30"));
    EXPECT_EQ(::RouteTab::trackTimeRange(*point, point->addSecs(5400)),
        QStringLiteral("14 jul 10:05:30 – 14 jul 11:35:30"));
    // In winter Madrid is one hour ahead.
    const std::optional<QDateTime> winter = parseTrackDate(u"2024-01-14T08:05:30Z");
    ASSERT_TRUE(winter);
    EXPECT_EQ(geoTimeText(*winter), QStringLiteral("09:05:30"));
}
