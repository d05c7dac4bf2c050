/*
 * Feeds small GPX, TCX and KML texts to the track parser and checks which points come back, with
 * what time, position and altitude. Tables of cases fix what makes a point count: a bad position
 * or time loses the whole point, a bad altitude only the altitude. The same data goes in as bytes,
 * as an open device and as a file on disk, and the last two also tell whether the document was cut
 * short. A device that makes up its content as it is read shows that oversized input is abandoned
 * early. Expected points are written as time, latitude, longitude, altitude.
 */
#include "geo/GPXParser.h"

#include "GeoTestSupport.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Wraps the points in one track segment of a complete document. HostileFilesStopEarly chops the
// closing tags off the end by their length, so a change to that tail has to be made there too.
QByteArray gpx(const QByteArray &points)
{
    return "<?xml version=\"1.0\"?><gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
        + points + "</trkseg></trk></gpx>";
}

TEST(GPXParser, TrackPointsOfAGPXFile)
{
    struct Case
    {
        const char *xml;
        // Empty when the element must yield no point at all, which differs from a point without
        // altitude.
        std::optional<TrackPoint> expected;
    };
    const auto point = [](const char *time, double lat, double lon, std::optional<double> alt) {
        return std::optional(TrackPoint { utc(time), lat, lon, alt });
    };
    // Altitude may have spaces around it, latitude may not. Times are turned into UTC, so
    // 10:20:30.250+02:00 becomes 08:20:30.250Z; a time without a zone, on 30 February or inside
    // CDATA loses the point. Altitudes of 100000, 1e6, inf or plain words are dropped while the
    // point stays, and -99999.9 is still accepted. The limits of 90 and -180 degrees are
    // themselves valid, but 90.0001 and -180.5 are not. The prefix g: is never declared, yet its
    // elements are read like the plain ones.
    const QList<Case> cases = {
        { R"(<trkpt lat="43.5" lon="-8.25"><ele> 12.5 </ele><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 43.5, -8.25, 12.5) },
        { R"(<trkpt lat="43.5" lon="-8.25"><time>2024-05-01T10:20:30.250+02:00</time></trkpt>)",
            point("2024-05-01T08:20:30.250Z", 43.5, -8.25, std::nullopt) },
        { R"(<trkpt lat=" 43.5" lon="-8.25"><time>2024-05-01T10:20:30Z</time></trkpt>)",
            std::nullopt },
        { R"(<trkpt lat="43,5" lon="-8.25"><time>2024-05-01T10:20:30Z</time></trkpt>)",
            std::nullopt },
        { R"(<trkpt lat="43.5" lon="-8.25"></trkpt>)", std::nullopt },
        { R"(<wpt lat="1" lon="2"><time>2024-05-01T10:20:30Z</time></wpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
        { R"(<rtept lat="1" lon="2"><time>2024-05-01T10:20:30Z</time></rtept>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
        { R"(<trkpt lat="1" lon="2"><ele>100000</ele><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
        { R"(<trkpt lat="1" lon="2"><ele>1e6</ele><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
        { R"(<trkpt lat="1" lon="2"><ele>inf</ele><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
        { R"(<trkpt lat="1" lon="2"><ele>alto</ele><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
        { R"(<trkpt lat="1" lon="2"><ele>-99999.9</ele><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, -99999.9) },
        { R"(<trkpt lat="90" lon="-180"><time>2024-05-01T10:20:30Z</time></trkpt>)",
            point("2024-05-01T10:20:30Z", 90, -180, std::nullopt) },
        { R"(<trkpt lat="90.0001" lon="0"><time>2024-05-01T10:20:30Z</time></trkpt>)",
            std::nullopt },
        { R"(<trkpt lat="0" lon="-180.5"><time>2024-05-01T10:20:30Z</time></trkpt>)",
            std::nullopt },
        { R"(<trkpt lat="nan" lon="0"><time>2024-05-01T10:20:30Z</time></trkpt>)", std::nullopt },
        { R"(<trkpt lat="1" lon="2"><time><![CDATA[2024-05-01T10:20:30Z]]></time></trkpt>)",
            std::nullopt },
        { R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:20:30</time></trkpt>)", std::nullopt },
        { R"(<trkpt lat="1" lon="2"><time>2024-02-30T10:20:30Z</time></trkpt>)", std::nullopt },
        { R"(<g:trkpt lat="1" lon="2"><g:time>2024-05-01T10:20:30Z</g:time></g:trkpt>)",
            point("2024-05-01T10:20:30Z", 1, 2, std::nullopt) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        const QList<TrackPoint> points = GPXParser::parse(gpx(c.xml));
        // Has to be an ASSERT, because first() below needs a non-empty list. A failure ends the
        // whole test, so the cases after it do not run.
        ASSERT_EQ(points.size(), c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(points.first(), *c.expected);
        }
    }
}

// The latitudes serve as labels for the order. Points 1 and 2 share the time 10:00:01 and must
// keep their order in the file, while point 3 comes first in the file but is latest. The metadata
// time has no position, so three points remain, not four.
TEST(GPXParser, MetadataTimeAddsNothingAndLaterPointsComeSortedStably)
{
    const QByteArray file
        = "<gpx><metadata><time>2024-01-01T00:00:00Z</time></metadata><trk><trkseg>"
          R"(<trkpt lat="3" lon="0"><time>2024-05-01T10:00:02Z</time></trkpt>)"
          R"(<trkpt lat="1" lon="0"><time>2024-05-01T10:00:01Z</time></trkpt>)"
          R"(<trkpt lat="2" lon="0"><time>2024-05-01T10:00:01Z</time></trkpt>)"
          "</trkseg></trk></gpx>";
    QList<TrackPoint> points = GPXParser::parse(file);
    sortTrackPoints(points);
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].lat, 1);
    EXPECT_EQ(points[1].lat, 2);
    EXPECT_EQ(points[2].lat, 3);
}

// Latitudes, longitudes and altitudes are read the way the C library reads a number: its
// hexadecimal form too, and its forms of infinity, which the range tests then turn away.
TEST(GPXParser, NumbersReadAsTheCLibraryReadsThem)
{
    struct Case
    {
        const char *lat;
        std::optional<double> expected;
    };
    // The number must take up the whole text, so a trailing space or x refuses it. 0x1A is 26, and
    // 0x1.8p4 is 1.5 times 16, or 24. 1e400 is too large for a double and is refused like the
    // written infinities.
    const QList<Case> cases = {
        { "43.5", 43.5 },
        { "+43.5", 43.5 },
        { "4.35e1", 43.5 },
        { "0x1A", 26 },
        { "0x1.8p4", 24 },
        { "43.5 ", std::nullopt },
        { "43.5x", std::nullopt },
        { "1e400", std::nullopt },
        { "infinity", std::nullopt },
        { "-INF", std::nullopt },
        { "nan(1)", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lat);
        // Longitude and time are fixed and valid, so the latitude alone decides whether the point
        // survives.
        const QList<TrackPoint> points = GPXParser::parse(gpx(QByteArray("<trkpt lat=\"") + c.lat
            + "\" lon=\"2\"><time>2024-05-01T10:20:30Z</time></trkpt>"));
        ASSERT_EQ(points.size(), c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(points.first().lat, *c.expected);
        }
    }

    // A KML position whose longitude is "infinity" still takes its place beside the first time,
    // and is dropped when the track pairs them: the later times keep their positions.
    const QByteArray kml
        = R"(<kml xmlns:gx="http://www.google.com/kml/ext/2.2"><Document><Placemark><gx:Track>
          <when>2024-05-01T10:00:00Z</when><when>2024-05-01T10:00:10Z</when><when>2024-05-01T10:00:20Z</when>
          <gx:coord>infinity 40.4</gx:coord><gx:coord>-3.7 40.4</gx:coord><gx:coord>-3.6 40.5</gx:coord>
        </gx:Track></Placemark></Document></kml>)";
    const QList<TrackPoint> kmlPoints = GPXParser::parse(kml);
    ASSERT_EQ(kmlPoints.size(), 2);
    // KML writes longitude first: "-3.7 40.4" is latitude 40.4, longitude -3.7. Had the bad
    // position been removed before pairing, this one would have been given the time 10:00:00.
    EXPECT_EQ(kmlPoints[0], (TrackPoint { utc("2024-05-01T10:00:10Z"), 40.4, -3.7, std::nullopt }));
    EXPECT_EQ(kmlPoints[1], (TrackPoint { utc("2024-05-01T10:00:20Z"), 40.5, -3.6, std::nullopt }));
}

TEST(GPXParser, TCXAndKMLTracks)
{
    // The second Trackpoint has a time and a heart rate but no position, so it adds no point.
    const QByteArray tcx = R"(<TrainingCenterDatabase><Activities><Activity><Lap><Track>
        <Trackpoint><Time>2024-05-01T10:00:00Z</Time><Position><LatitudeDegrees>43.1</LatitudeDegrees>
        <LongitudeDegrees>-8.2</LongitudeDegrees></Position><AltitudeMeters>55</AltitudeMeters></Trackpoint>
        <Trackpoint><Time>2024-05-01T10:00:05Z</Time><HeartRateBpm><Value>120</Value></HeartRateBpm></Trackpoint>
        </Track></Lap></Activity></Activities></TrainingCenterDatabase>)";
    const QList<TrackPoint> tcxPoints = GPXParser::parse(tcx);
    ASSERT_EQ(tcxPoints.size(), 1);
    EXPECT_EQ(tcxPoints[0], (TrackPoint { utc("2024-05-01T10:00:00Z"), 43.1, -8.2, 55 }));

    // Covers the forms a position may take: numbers parted by spaces or by commas, with or without
    // altitude. The lone "5" is no position, so the third time yields nothing. The second track
    // pairs its own times and positions afresh, and the LineString has no times, so its
    // coordinates are left out: two points plus one make three.
    const QByteArray kml = R"(<kml xmlns:gx="http://www.google.com/kml/ext/2.2"><Document>
        <Placemark><gx:Track>
          <when>2024-05-01T10:00:00Z</when><when>2024-05-01T10:00:10Z</when><when>2024-05-01T10:00:20Z</when>
          <gx:coord>-3.70 40.42 650</gx:coord><gx:coord>-3.7,40.4</gx:coord><gx:coord>5</gx:coord>
        </gx:Track></Placemark>
        <Placemark><gx:Track>
          <when>2024-05-01T11:00:00Z</when><gx:coord>1 2</gx:coord>
        </gx:Track></Placemark>
        <Placemark><LineString><coordinates>-3.7,40.4,0 -3.8,40.5,0</coordinates></LineString></Placemark>
        </Document></kml>)";
    const QList<TrackPoint> kmlPoints = GPXParser::parse(kml);
    ASSERT_EQ(kmlPoints.size(), 3);
    EXPECT_EQ(kmlPoints[0], (TrackPoint { utc("2024-05-01T10:00:00Z"), 40.42, -3.70, 650 }));
    EXPECT_EQ(kmlPoints[1], (TrackPoint { utc("2024-05-01T10:00:10Z"), 40.4, -3.7, std::nullopt }));
    EXPECT_EQ(kmlPoints[2], (TrackPoint { utc("2024-05-01T11:00:00Z"), 2, 1, std::nullopt }));
}

TEST(GPXParser, DamagedAndEmptyFiles)
{
    const QByteArray whole
        = gpx(R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:20:30Z</time></trkpt>)"
              R"(<trkpt lat="3" lon="4"><time>2024-05-01T10:20:31Z</time></trkpt>)");
    // The opening text up to lat="3" is 14 characters long, so 20 ends the data just after the
    // opening quote of the longitude. The first point was already closed and is kept.
    const QByteArray cut = whole.left(whole.indexOf("<trkpt lat=\"3\"") + 20);
    EXPECT_EQ(GPXParser::parse(cut).size(), 1);
    EXPECT_TRUE(GPXParser::parse(QByteArray()).isEmpty());
    EXPECT_TRUE(GPXParser::parse(QByteArray("no es XML")).isEmpty());

    // A text of 10,000 characters keeps only its first piece past 4,095 bytes, which reads as
    // nothing.
    const QByteArray longTime = gpx(R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:20:30Z)"
        + QByteArray(10000, ' ') + "x</time></trkpt>");
    EXPECT_TRUE(GPXParser::parse(longTime).isEmpty());

    TempDir dir;
    const QString path = dir.path() + QStringLiteral("/vacío.gpx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gpx(""));
    // Closing writes out what QFile still holds in its buffer, so that the reader, which opens the
    // file by its path, sees the full text.
    file.close();
    // A well-formed file without points gives no track, the same answer as for the file that does
    // not exist below.
    EXPECT_FALSE(GPXParser::readTrackFile(path));
    EXPECT_FALSE(GPXParser::readTrackFile(dir.path() + QStringLiteral("/falta.gpx")));
}

// Cuts each format at telling places and checks two things: points closed before the cut are kept,
// and the result is marked incomplete even when every point was already read.
TEST(GPXParser, AFileCutShortIsIncompleteWithThePointsReadBeforeTheCut)
{
    const QByteArray gpxFile
        = gpx(R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:20:30Z</time></trkpt>)"
              R"(<trkpt lat="3" lon="4"><time>2024-05-01T10:20:31Z</time></trkpt>)"
              R"(<trkpt lat="5" lon="6"><time>2024-05-01T10:20:32Z</time></trkpt>)");
    const QByteArray tcxFile
        = R"(<?xml version="1.0"?><TrainingCenterDatabase><Activities><Activity><Lap><Track>)"
          R"(<Trackpoint><Time>2024-05-01T10:00:00Z</Time><Position><LatitudeDegrees>43.1</LatitudeDegrees>)"
          R"(<LongitudeDegrees>-8.2</LongitudeDegrees></Position></Trackpoint>)"
          R"(<Trackpoint><Time>2024-05-01T10:00:05Z</Time><Position><LatitudeDegrees>43.2</LatitudeDegrees>)"
          R"(<LongitudeDegrees>-8.3</LongitudeDegrees></Position></Trackpoint>)"
          R"(</Track></Lap></Activity></Activities></TrainingCenterDatabase>)";
    const QByteArray kmlFile
        = R"(<?xml version="1.0"?><kml xmlns:gx="http://www.google.com/kml/ext/2.2"><Document>)"
          R"(<Placemark><gx:Track><when>2024-05-01T10:00:00Z</when><gx:coord>1 2</gx:coord></gx:Track></Placemark>)"
          R"(<Placemark><gx:Track><when>2024-05-01T11:00:00Z</when><gx:coord>3 4</gx:coord></gx:Track></Placemark>)"
          R"(</Document></kml>)";
    struct Case
    {
        const char *name;
        QByteArray file;
        // Null leaves the file whole.
        const char *cutBefore; // the file ends just before the first occurrence of this text
        int shift; // ... moved by this many bytes
        qsizetype points;
        bool incomplete;
    };
    // The shift counts from the start of the text searched for. "</trkseg>" with 4 leaves "</tr",
    // after all three points. "43.2" with 2 leaves "43", a valid latitude by itself, but its
    // Trackpoint never closes, so only the first point counts. With "</gpx>" and 0 only the end of
    // the root is missing, and that alone makes the file incomplete.
    const QList<Case> cases = {
        { "GPX whole", gpxFile, nullptr, 0, 3, false },
        { "GPX in the second point's attributes", gpxFile, R"(<trkpt lat="3")", 10, 1, true },
        { "GPX in an element name", gpxFile, "</trkseg>", 4, 3, true },
        { "GPX in the third point's time", gpxFile, "2024-05-01T10:20:32Z", 8, 2, true },
        { "GPX before the root ends", gpxFile, "</gpx>", 0, 3, true },
        { "GPX in the first point", gpxFile, "</trkpt>", 0, 0, true },
        { "TCX whole", tcxFile, nullptr, 0, 2, false },
        { "TCX in the second point's latitude", tcxFile, "43.2", 2, 1, true },
        { "TCX before the root ends", tcxFile, "</TrainingCenterDatabase>", 0, 2, true },
        { "KML whole", kmlFile, nullptr, 0, 2, false },
        { "KML in the second track", kmlFile, "<gx:coord>3 4", 5, 1, true },
        { "KML before the document ends", kmlFile, "</Document>", 0, 2, true },
    };
    TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = c.file;
        if (c.cutBefore) {
            const qsizetype at = data.indexOf(c.cutBefore);
            // A text that is not found gives -1, which would cut at a place the case never meant.
            ASSERT_GE(at, 0);
            data.truncate(at + c.shift);
        }
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        // Reads from an open device first, then the same bytes from disk below, so both ways in
        // must agree on points and completeness.
        const GPXParser::Reading reading = GPXParser::read(buffer);
        EXPECT_EQ(reading.points.size(), c.points);
        EXPECT_EQ(reading.incomplete, c.incomplete);

        // GPX, TCX and KML are all written under the same .xml name, so the format has to be told
        // from the content.
        const QString path = dir.write(QStringLiteral("ruta.xml"), data);
        const std::optional<GPXTrack> track = GPXParser::readTrackFile(path);
        // Without any point there is no track, even if the data was cut: the case cut in its first
        // point is incomplete for read() but gives nothing here.
        EXPECT_EQ(track.has_value(), c.points > 0);
        if (track) {
            EXPECT_EQ(track->points.size(), c.points);
            EXPECT_EQ(track->incomplete, c.incomplete);
        }
    }

    // Nothing but bytes after the document, or no XML at all, cuts nothing short.
    EXPECT_FALSE(GPXParser::parse(gpxFile + "basura").isEmpty());
    QByteArray trailing = gpxFile + "basura";
    QBuffer afterEnd(&trailing);
    ASSERT_TRUE(afterEnd.open(QIODevice::ReadOnly));
    EXPECT_FALSE(GPXParser::read(afterEnd).incomplete);
    QByteArray notXml("no es XML");
    QBuffer notXmlBuffer(&notXml);
    ASSERT_TRUE(notXmlBuffer.open(QIODevice::ReadOnly));
    EXPECT_FALSE(GPXParser::read(notXmlBuffer).incomplete);
}

// A device that produces a long stream without holding it, to show that a hostile file is read
// in bounded memory and ends early.
class GeneratedDevice : public QIODevice
{
public:
    // Opens itself, so it can be handed to the parser at once. The total counts the bytes of the
    // head as well as the repeated ones.
    GeneratedDevice(QByteArray head, QByteArray repeated, qint64 total)
        : m_head(std::move(head))
        , m_repeated(std::move(repeated))
        , m_total(total)
    {
        open(QIODevice::ReadOnly);
    }
    // Bytes handed out so far. It is both the position in the stream and what the tests read
    // afterwards to see how much the parser asked for.
    qint64 produced = 0;

protected:
    // Makes each byte from its position alone, so no large buffer is ever built. The head goes out
    // once, then the repeated text in a circle: with a head of 100 bytes and "<a>", position 104
    // gives 4 % 3 = 1, the "a". Once the total is reached it returns 0.
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize && produced < m_total) {
            const QByteArray &source = produced < m_head.size() ? m_head : m_repeated;
            const qint64 offset = produced < m_head.size()
                ? produced
                : (produced - m_head.size()) % m_repeated.size();
            data[written++] = source[offset];
            ++produced;
        }
        return written;
    }
    // QIODevice declares this pure virtual, so it must exist; the device is only read, and -1
    // reports an error.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_head;
    QByteArray m_repeated;
    qint64 m_total;
};

TEST(GPXParser, HostileFilesStopEarly)
{
    // Without the closing tags the document stays open inside the segment, so whatever the device
    // repeats carries on from there, after one complete point.
    const QByteArray head
        = gpx(R"(<trkpt lat="1" lon="2"><time>2024-05-01T10:20:30Z</time></trkpt>)")
              .chopped(QByteArray("</trkseg></trk></gpx>").size());
    // Five million levels of nesting and a text node of 500 MB: both stop after a few MiB read.
    GeneratedDevice deep(head, "<a>", 3LL * 5'000'000);
    // The point read before the endless part is kept; giving up early does not throw it away.
    EXPECT_EQ(GPXParser::parse(deep).size(), 1);
    // 4 << 20 is 4 MiB, or 4,194,304 bytes, against the 15,000,000 the device could deliver. The
    // limit is on bytes taken from the device, so reading ahead counts too.
    EXPECT_LT(deep.produced, 4 << 20);

    // Here one text node never ends: 500 << 20 is 524,288,000 bytes, nearly all of them "x".
    GeneratedDevice huge(head + "<desc>", "x", 500LL << 20);
    EXPECT_EQ(GPXParser::parse(huge).size(), 1);
    EXPECT_LT(huge.produced, 4 << 20);

    // Entity expansion is refused by the reader's own limit.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity is ten references to the one before. With a standing for 10 characters, b stands
    // for 100 and j, the tenth, for 10^10, all from a document of well under a kilobyte.
    for (char c = 'b'; c <= 'j'; ++c) {
        // c - 1 is an int, so it is cast back to char to be appended as a letter.
        const QByteArray previous = QByteArray("&") + char(c - 1) + ";";
        bomb += QByteArray("<!ENTITY ") + c + " \"" + previous.repeated(10) + "\">";
    }
    bomb += "]><gpx><desc>&j;</desc></gpx>";
    EXPECT_TRUE(GPXParser::parse(bomb).isEmpty());
}

} // namespace
