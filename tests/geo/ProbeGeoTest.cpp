/*
 * Runs the probe as a separate process and compares its JSON answers with exact values, for
 * reading tracks, matching photos to a route, writing and reading positions, parsing coordinates
 * and saving places. Calls go through probeJson, which checks the exit code and parses the output,
 * except in the test of an empty placement, which starts the program itself to give it a deadline.
 * The GPX text in kTrack is shared input: one test converts and interpolates it, another cuts it
 * short. Each test makes its files in its own TempDir.
 */
#include "GeoTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Failures are recorded with EXPECT because the ASSERT macros need a function returning void.
// Output that is not JSON therefore still comes back, as an empty object, and the caller's own
// checks run on missing values.
QJsonValue probeJson(const QStringList &arguments)
{
    const ToolResult result = runProbe(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out.toStdString();
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Three points one minute apart with evenly stepped values, so a position between two of them is
// easy to work out. The cutting test searches for the third point's opening tag, so its latitude
// must stay written as 43.52.
const QByteArray kTrack = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="kavlo" xmlns="http://www.topografix.com/GPX/1/1"><trk><name>r</name><trkseg>
<trkpt lat="43.5" lon="-8.25"><ele>12.5</ele><time>2024-05-01T10:20:30Z</time></trkpt>
<trkpt lat="43.51" lon="-8.26"><ele>14</ele><time>2024-05-01T10:21:30Z</time></trkpt>
<trkpt lat="43.52" lon="-8.27"><ele>15.5</ele><time>2024-05-01T10:22:30Z</time></trkpt>
</trkseg></trk></gpx>
)";

TEST(ProbeGeo, TheThreeTrackFormatsGiveTheSamePointsAndPhotosMatchThem)
{
    if (!hasTool("gpsbabel"))
        GTEST_SKIP() << "gpsbabel is missing";
    TempDir dir;
    const QString gpx = dir.filePath("ruta.gpx");
    QFile file(gpx);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTrack);
    // Closing flushes the text to disk before gpsbabel, another process, opens it.
    file.close();
    ASSERT_EQ(runTool("gpsbabel",
                  { "-i", "gpx", "-f", gpx, "-o", "gtrnctr", "-F", dir.filePath("ruta.tcx") })
                  .exitCode,
        0);
    // The track option asks for a KML track, which carries a time for each position; a plain line
    // would hold none to compare.
    ASSERT_EQ(runTool("gpsbabel",
                  { "-i", "gpx", "-f", gpx, "-o", "kml,points=0,track=1", "-F",
                      dir.filePath("ruta.kml") })
                  .exitCode,
        0);

    const QJsonArray tracks
        = probeJson({ "track", gpx, dir.filePath("ruta.tcx"), dir.filePath("ruta.kml") })
              .toObject()
              .value("tracks")
              .toArray();
    ASSERT_EQ(tracks.size(), 3);
    const QJsonArray points = tracks[0].toObject().value("points").toArray();
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].toObject(),
        (QJsonObject { { "time", "2024-05-01T10:20:30.000Z" }, { "lat", 43.5 }, { "lon", -8.25 },
            { "alt", 12.5 } }));
    // Whole arrays are compared, so times, altitudes and order must survive each conversion, not
    // just the coordinates.
    for (const QJsonValue &track : tracks)
        EXPECT_EQ(track.toObject().value("points").toArray(), points)
            << track.toObject().value("name").toString().toStdString();

    // In May Madrid is UTC+2: a photo taken at 12:21:00 there is half way between the first two
    // points. The probe reads capture times in the zone it inherits.
    const LocalZoneGuard zone("Europe/Madrid");
    const QString folder = dir.mkdir("fotos");
    FixtureMaker::JpegOptions options;
    options.tags = { { "Exif.Photo.DateTimeOriginal", "2024:05:01 12:21:00" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(folder + "/a.jpg", options));
    // 15:00 in Madrid is 13:00 UTC, over two and a half hours after the last point at 10:22:30, so
    // b.jpg must stay out of the matches.
    options.tags = { { "Exif.Photo.DateTimeOriginal", "2024:05:01 15:00:00" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(folder + "/b.jpg", options));
    const QJsonObject match = probeJson({ "match", folder, "--track", gpx }).toObject();
    EXPECT_TRUE(match.value("hasRoute").toBool());
    const QJsonArray matches = match.value("matches").toArray();
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].toObject().value("name").toString(), "a.jpg");
    // 10:21:00 UTC is 30 of the 60 seconds from the first point to the second: 43.5 + 0.01 / 2 =
    // 43.505, and 12.5 + 1.5 / 2 = 13.25 for the altitude.
    EXPECT_NEAR(matches[0].toObject().value("lat").toDouble(), 43.505, 1e-9);
    EXPECT_NEAR(matches[0].toObject().value("alt").toDouble(), 13.25, 1e-9);
}

TEST(ProbeGeo, PositionsCoordinatesAndPlaces)
{
    TempDir dir;
    const QString jpeg = dir.filePath("a.jpg");
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    EXPECT_EQ(probeJson({ "geo", "write", "--primary", jpeg, "--files", jpeg, "--lat", "43.5",
                  "--lon", "-8.25", "--alt", "12.345" }),
        QJsonValue(QJsonObject { { "failures", QJsonArray() } }));
    // Without exiftool only this outside check is left out; the probe's own reading below still
    // runs. simplified() joins the three printed lines with single spaces.
    if (hasTool("exiftool")) {
        EXPECT_EQ(runTool("exiftool",
                      { "-n", "-s3", "-XMP-exif:GPSLatitude", "-XMP-exif:GPSLongitude",
                          "-XMP-exif:GPSAltitude", jpeg })
                      .out.simplified(),
            "43.5 -8.25 12.35");
    }
    // The altitude went in as 12.345 and comes back as 12.35, since it is stored with two
    // decimals.
    EXPECT_EQ(probeJson({ "geo", "read", "--primary", jpeg, "--files", jpeg })
                  .toObject()
                  .value("position"),
        (QJsonObject { { "lat", 43.5 }, { "lon", -8.25 }, { "alt", 12.35 } }));
    // "O" is oeste, west, hence the minus sign. The doubles are compared exactly, so the expected
    // value is a sum of degrees, minutes and seconds and not a rounded decimal.
    EXPECT_EQ(
        probeJson({ "coordinate", "40°26′46″N 3°42′13″O" }).toObject().value("lon").toDouble(),
        -(3 + 42.0 / 60 + 13.0 / 3600));

    const QJsonArray places = probeJson({ "places", "add", "Casa", "43.1", "-8.2" }).toArray();
    ASSERT_EQ(places.size(), 1);
    EXPECT_EQ(places[0].toObject().value("name").toString(), "Casa");
    // A UUID written without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(places[0].toObject().value("id").toString().size(), 36);
}

} // namespace

TEST(ProbeGeo, PlacingNoPhotoAnswersAtOnce)
{
    // The apply answers before any waiting starts when nothing is to be placed; the probe must
    // still print it and end (within the tool's deadline).
    TempDir dir;
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath("a.jpg"), {}));
    // The folder holds just a.jpg, so the name given to --only matches nothing and the set to
    // place is empty.
    const ToolResult result = runTool(QStringLiteral(KAVLO_PROBE_PATH),
        { "geo", "apply", dir.path(), "--at", "43.5,-8.25", "--only", "ninguna.jpg" }, {}, {},
        120000);
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.exitCode, 0) << "no answer within the deadline: " << result.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(answer.value("message").toString(), "No hay imágenes que situar");
    // The default of -1 tells a missing key from a real zero.
    EXPECT_EQ(answer.value("undoItems").toInt(-1), 0);
}

TEST(ProbeGeo, ATrackFileCutShortIsMarkedIncomplete)
{
    TempDir dir;
    const QString whole = dir.write("entera.gpx", kTrack);
    // The 10 extra characters keep "<trkpt lat" of the third point, so the file ends inside a tag
    // and two whole points remain before the cut.
    const QString cut
        = dir.write("cortada.gpx", kTrack.left(kTrack.indexOf("<trkpt lat=\"43.52\"") + 10));
    const QJsonArray tracks
        = probeJson({ "track", whole, cut }).toObject().value("tracks").toArray();
    ASSERT_EQ(tracks.size(), 2);
    EXPECT_EQ(tracks[0].toObject().value("points").toArray().size(), 3);
    // Comparing with QJsonValue(false) also requires the key to be there: a missing one is
    // undefined, which is not equal to false.
    EXPECT_EQ(tracks[0].toObject().value("incomplete"), QJsonValue(false));
    EXPECT_EQ(tracks[1].toObject().value("points").toArray().size(), 2);
    EXPECT_EQ(tracks[1].toObject().value("incomplete"), QJsonValue(true));
}
