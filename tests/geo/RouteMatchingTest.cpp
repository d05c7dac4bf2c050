/*
 * Checks how an instant becomes a place on a track and which photos are given such a place. The
 * first tests call positionAt directly on small hand-made tracks; later ones go through
 * matchPhotos, which takes its settings from one RouteInputs value and returns the route and the
 * matches. Capture dates are Madrid wall-clock times and track points are in UTC, so a zone or a
 * recorded offset has to be applied before the two compare. Some tests change the same inputs step
 * by step, so the order of their steps matters.
 */
#include "geo/RouteMatching.h"

#include "GeoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Madrid keeps daylight saving, so offsets differ between winter and summer.
const QTimeZone madrid("Europe/Madrid");

// Only the second time varies, which sets the gap between the points; the first is fixed at
// 10:00:00.
QList<TrackPoint> twoPoints(const char *secondTime)
{
    return { { utc("2024-05-01T10:00:00Z"), 43.0, -8.0, 100.0 },
        { utc(secondTime), 43.1, -8.2, 200.0 } };
}

TEST(RouteMatching, PositionAtInterpolatesWithinTwiceTheGapAndSnapsOutside)
{
    struct Case
    {
        const char *second;
        const char *photo;
        std::optional<GeoPoint> expected;
    };
    const GeoPoint first { 43.0, -8.0, 100.0 };
    const GeoPoint second { 43.1, -8.2, 200.0 };
    // The limit is 300 seconds. Points up to twice that apart are interpolated between: with 600
    // seconds, 10:06 is 0.6 of the way, so latitude 43.06. Wider apart, as at 720 seconds, the
    // nearer point is taken if it is within the limit: 10:04 is 240 seconds from the first, while
    // 10:06 is 360 from both and gets nothing. Outside the track the same limit holds, with 300
    // seconds in and 301 out.
    const QList<Case> cases = {
        { "2024-05-01T10:01:00Z", "2024-05-01T10:00:30Z", GeoPoint { 43.05, -8.1, 150.0 } },
        { "2024-05-01T10:01:00Z", "2024-05-01T10:00:00Z", first },
        { "2024-05-01T10:01:00Z", "2024-05-01T09:56:00Z", first },
        { "2024-05-01T10:01:00Z", "2024-05-01T09:54:59Z", std::nullopt },
        { "2024-05-01T10:01:00Z", "2024-05-01T10:06:00Z", second },
        { "2024-05-01T10:01:00Z", "2024-05-01T10:06:01Z", std::nullopt },
        { "2024-05-01T10:12:00Z", "2024-05-01T10:04:00Z", first },
        { "2024-05-01T10:12:00Z", "2024-05-01T10:08:00Z", second },
        { "2024-05-01T10:12:00Z", "2024-05-01T10:06:00Z", std::nullopt },
        { "2024-05-01T10:10:00Z", "2024-05-01T10:06:00Z", GeoPoint { 43.06, -8.12, 160.0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.second) + " " + c.photo);
        const auto position = positionAt(utc(c.photo), twoPoints(c.second), 300);
        ASSERT_EQ(position.has_value(), c.expected.has_value());
        if (position) {
            EXPECT_NEAR(position->lat, c.expected->lat, 1e-9);
            EXPECT_NEAR(position->lon, c.expected->lon, 1e-9);
            ASSERT_TRUE(position->alt);
            EXPECT_NEAR(*position->alt, *c.expected->alt, 1e-9);
        }
    }
}

TEST(RouteMatching, AltitudesRepeatedTimesAndAZeroGap)
{
    QList<TrackPoint> points = twoPoints("2024-05-01T10:01:00Z");
    points[1].alt.reset();
    // With one altitude known it is used as it is; with neither, the position has none.
    EXPECT_EQ(positionAt(utc("2024-05-01T10:00:30Z"), points, 300)->alt, 100.0);
    points[0].alt.reset();
    EXPECT_FALSE(positionAt(utc("2024-05-01T10:00:30Z"), points, 300)->alt);

    // Equal times: inside the track the last of them, at its start the first of them.
    const QList<TrackPoint> repeated = { { utc("2024-05-01T10:00:00Z"), 1, 0, {} },
        { utc("2024-05-01T10:00:00Z"), 2, 0, {} }, { utc("2024-05-01T10:01:00Z"), 3, 0, {} },
        { utc("2024-05-01T10:01:00Z"), 4, 0, {} }, { utc("2024-05-01T10:02:00Z"), 5, 0, {} } };
    EXPECT_EQ(positionAt(utc("2024-05-01T10:01:00Z"), repeated, 300)->lat, 4);
    EXPECT_EQ(positionAt(utc("2024-05-01T10:00:00Z"), repeated, 300)->lat, 1);

    // With no gap allowed, an instant exactly on a point still matches and one second later does
    // not.
    EXPECT_TRUE(positionAt(utc("2024-05-01T10:01:00Z"), repeated, 0));
    EXPECT_FALSE(positionAt(utc("2024-05-01T10:01:01Z"), repeated, 0));
    EXPECT_FALSE(positionAt(utc("2024-05-01T10:01:00Z"), {}, 300));
    // A limit that is not a number matches nothing, even exactly on a point.
    EXPECT_FALSE(positionAt(utc("2024-05-01T10:01:00Z"), repeated, std::nan("")));
}

PhotoMeta metaAt(const QDateTime &localWallClock, std::optional<qint64> utcOffset = {})
{
    PhotoMeta meta;
    meta.date = localWallClock;
    meta.utcOffset = utcOffset;
    return meta;
}

// A wall-clock time in Madrid, as metadata reads capture dates.
QDateTime madridTime(const char *text)
{
    // The text is parsed in the machine's zone, so its date and time are taken out and put into
    // Madrid; converting the parsed value would move the clock.
    return QDateTime(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).date(),
        QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).time(), madrid);
}

TEST(RouteMatching, ZoneShiftAndCandidates)
{
    // The track in UTC; in May Madrid is UTC+2.
    const GPXTrack track { QUuid::createUuid(), "ruta.gpx",
        { { utc("2024-05-01T08:00:00Z"), 43.0, -8.0, {} },
            { utc("2024-05-01T09:00:00Z"), 44.0, -8.0, {} } } };
    const auto plain = geoPhoto("a.jpg", metaAt(madridTime("2024-05-01T10:30:00")));
    const auto withOffset = geoPhoto("b.jpg", metaAt(madridTime("2024-05-01T11:30:00"), 3 * 3600));
    PhotoMeta gpsMeta = metaAt(madridTime("2024-05-01T10:30:00"));
    gpsMeta.lat = 1;
    gpsMeta.lon = 1;
    gpsMeta.cameraGPS = true;
    const auto cameraGPS = geoPhoto("c.jpg", gpsMeta);
    PhotoMeta placedMeta = gpsMeta;
    placedMeta.cameraGPS = false;
    const auto placed = geoPhoto("d.jpg", placedMeta);
    const auto undated = geoPhoto("e.jpg", PhotoMeta {});
    const auto offline = geoPhoto("f.jpg", metaAt(madridTime("2024-05-01T10:30:00")));
    offline->setOffline(true);

    RouteInputs inputs;
    inputs.photos = { plain, withOffset, cameraGPS, placed, undated, offline };
    inputs.tracks = { track };
    inputs.maxGapMin = 60;

    RouteState state = matchPhotos(inputs, madrid);
    EXPECT_TRUE(state.hasRoute);
    // Left out are the two with a location, the one without a date and the offline one.
    ASSERT_EQ(state.matches.size(), 2);
    EXPECT_EQ(state.matches[0].photo, plain);
    EXPECT_NEAR(state.matches[0].point.lat, 43.5, 1e-9);
    // Recorded at UTC+3: 11:30 there is 08:30 UTC.
    EXPECT_EQ(state.matches[1].photo, withOffset);
    EXPECT_NEAR(state.matches[1].point.lat, 43.5, 1e-9);

    // Zone 0: clocks in UTC, so 10:30 is past the track's end by more than the gap.
    inputs.zone = 0;
    // Five minutes also rules out interpolation, as the points are an hour apart; a photo has to
    // come near one of them. The chosen zone replaces the recorded offset too, so b.jpg is read as
    // 11:30 UTC.
    inputs.maxGapMin = 5;
    state = matchPhotos(inputs, madrid);
    EXPECT_TRUE(state.matches.isEmpty());
    // Shifted back two and a half hours, 10:30 UTC is the track's first point and the other
    // photo's 11:30 its last.
    inputs.shiftSec = -9000;
    state = matchPhotos(inputs, madrid);
    ASSERT_EQ(state.matches.size(), 2);
    // Compared exactly, since a snapped position is the track point itself and not a computed
    // value.
    EXPECT_EQ(state.matches[0].point.lat, 43.0);
    EXPECT_EQ(state.matches[1].point.lat, 44.0);

    // Placed photos join only with both switches off; camera GPS never.
    inputs.zone = kAutomaticZone;
    inputs.shiftSec = 0;
    inputs.maxGapMin = 60;
    // The other inputs are back at their first values, so this switch alone brings in the placed
    // photo.
    inputs.keepExisting = false;
    state = matchPhotos(inputs, madrid);
    QList<std::shared_ptr<Photo>> matched;
    for (const RouteMatch &match : state.matches)
        matched.append(match.photo);
    EXPECT_EQ(matched, (QList<std::shared_ptr<Photo>> { plain, withOffset, placed }));

    // Only the strip selection, unless it is empty; offline never.
    inputs.onlySelection = true;
    inputs.stripSel = { withOffset->id(), offline->id() };
    state = matchPhotos(inputs, madrid);
    ASSERT_EQ(state.matches.size(), 1);
    EXPECT_EQ(state.matches[0].photo, withOffset);
    inputs.stripSel.clear();
    // `onlySelection` is still set; the empty selection stands for all photos, which gives the
    // three of before.
    EXPECT_EQ(matchPhotos(inputs, madrid).matches.size(), 3);
}

TEST(RouteMatching, WinterAndSummerOffsetsOfTheLocalZone)
{
    // In January Madrid is UTC+1: a camera that recorded +1 is not moved, one that recorded +2
    // moves an hour earlier.
    EXPECT_EQ(trueCaptureInstant(madridTime("2024-01-10T12:00:00"), 3600, madrid),
        utc("2024-01-10T11:00:00Z"));
    EXPECT_EQ(trueCaptureInstant(madridTime("2024-01-10T12:00:00"), 7200, madrid),
        utc("2024-01-10T10:00:00Z"));
    EXPECT_EQ(trueCaptureInstant(madridTime("2024-07-10T12:00:00"), std::nullopt, madrid),
        utc("2024-07-10T10:00:00Z"));
}

TEST(RouteMatching, PhotosAsTheirOwnRoute)
{
    PhotoMeta at8 = metaAt(madridTime("2024-05-01T10:00:00"));
    at8.lat = 40;
    at8.lon = -3;
    const auto located = geoPhoto("a.jpg", at8);
    const auto between = geoPhoto("b.jpg", metaAt(madridTime("2024-05-01T10:01:00")));

    RouteInputs inputs;
    inputs.usePhotoTrack = true;
    inputs.photos = { located, between };
    RouteState state = matchPhotos(inputs, madrid);
    EXPECT_FALSE(state.hasRoute);
    // One located photo gives a track point but no route; it takes two.
    EXPECT_EQ(state.photoTrack.size(), 1);

    PhotoMeta at10 = metaAt(madridTime("2024-05-01T10:02:00"));
    at10.lat = 42;
    at10.lon = -5;
    inputs.photos.append(geoPhoto("c.jpg", at10));
    state = matchPhotos(inputs, madrid);
    EXPECT_TRUE(state.hasRoute);
    // The located photos make up the route and are not matched themselves. 10:01 is half way
    // between 10:00 and 10:02, hence 41 and -4.
    ASSERT_EQ(state.matches.size(), 1);
    EXPECT_EQ(state.matches[0].photo, between);
    EXPECT_NEAR(state.matches[0].point.lat, 41, 1e-9);
    EXPECT_NEAR(state.matches[0].point.lon, -4, 1e-9);
}

} // namespace
