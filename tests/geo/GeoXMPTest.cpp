/*
 * Checks how a position is read from and written to XMP, starting with the text of one coordinate
 * and ending with whole camera files. The first two tests stay in memory, on strings and on XML
 * documents that are edited in place and then read back or serialized. The others build files in a
 * temporary directory, and what was stored is judged by exiftool, by readXMPLocation or by
 * comparing bytes. A RAW keeps its position in a sidecar beside it, a JPEG inside itself, and a
 * pair of both has to tell one place. Tests that need exiftool skip themselves when it is missing.
 */
#include "marks/GeoXMP.h"

#include "marks/XMPEditing.h"
#include "marks/XMPPacket.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QByteArray kExif = "http://ns.adobe.com/exif/1.0/";

// A file that cannot be opened reads as empty instead of failing, so comparing two readings proves
// something only once the file is known to exist.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, since WriteOnly truncates. The function has to return void because
// ASSERT_TRUE leaves with a plain return, and that return ends this helper only, not the test that
// called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small real JPEG whose XMP packet is exactly `packet` (none when empty).
QString jpegWithPacket(const TempDir &dir, const QString &name, const QByteArray &packet)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(FixtureMaker::writeJpeg(path, {}));
    if (packet.isEmpty())
        return path;
    QByteArray bytes = readAll(path);
    // The signature must end in a zero byte before the packet starts. It is appended by hand
    // because a QByteArray made from a literal stops at the terminator.
    const QByteArray payload = QByteArray("http://ns.adobe.com/xap/1.0/") + '\0' + packet;
    // A JPEG segment's length counts its own two bytes but not the FF E1 marker, and is stored
    // high byte first. A packet of 300 bytes after the 29 of the signature gives 331, stored as 01
    // 4B. Being 16 bits wide, it limits signature and packet together to 65533 bytes.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1");
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += payload;
    // Offset 2 is just past the start-of-image marker, which has to stay first in the file.
    bytes.insert(2, segment);
    writeAll(path, bytes);
    return path;
}

// Builds a packet with a single rdf:Description. A prefix used in the attributes or the body must
// be bound in `declarations`; passing that argument replaces the default exif binding, so callers
// that need exif and another prefix must give both.
QByteArray xmpmeta(const QByteArray &descriptionAttributes, const QByteArray &body = {},
    const QByteArray &declarations = "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"")
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" "
        + declarations + " " + descriptionAttributes + ">" + body
        + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// exiftool's reading of a file's XMP GPS tags, as numbers.
QString exiftoolGPS(const QString &path)
{
    // With -f a missing tag prints as "-", so the answer keeps three fields in a fixed order, and
    // simplified() joins the lines with single spaces. A file without a position reads as "- - -".
    const ToolResult result = runTool("exiftool",
        { "-n", "-s3", "-f", "-XMP-exif:GPSLatitude", "-XMP-exif:GPSLongitude",
            "-XMP-exif:GPSAltitude", path });
    return QString::fromUtf8(result.out).simplified();
}

// Hashes the file as it is once its metadata is stripped, so two equal digests mean the image
// survived a metadata edit. The stripped copy goes to standard output and the file itself is not
// touched.
QByteArray imageDigest(const QString &path)
{
    const ToolResult stripped = runTool("exiftool", { "-all=", "-o", "-", path });
    return QCryptographicHash::hash(stripped.out, QCryptographicHash::Md5).toHex();
}

TEST(GeoXMP, CoordinateAndNumberTexts)
{
    // Whole degrees, a comma, then minutes with six decimals; the sign moves into the letter. 43.5
    // is 43 degrees and 0.5 * 60 = 30 minutes, and -8.25 is 8 degrees and 15 minutes W.
    EXPECT_EQ(coordinateText(43.5, u'N', u'S'), "43,30.000000N");
    EXPECT_EQ(coordinateText(-8.25, u'E', u'W'), "8,15.000000W");
    // The whole degrees are 0 here, so the letter alone keeps the position south of the equator.
    EXPECT_EQ(coordinateText(-0.5, u'N', u'S'), "0,30.000000S");
    // Minutes that round to 60 carry a degree.
    EXPECT_EQ(coordinateText(43.99999999999, u'N', u'S'), "44,0.000000N");
    EXPECT_EQ(coordinateText(0, u'E', u'W'), "0,0.000000E");

    // Accepts degrees alone, with minutes, or with minutes and seconds, in commas, with a sign or
    // a closing letter of either case. A minus together with W counts once: "-3,30W" is -3.5, not
    // 3.5. Spaces between the parts, a leading letter or a letter without a number give no value.
    const QList<std::pair<QString, std::optional<double>>> coordinates = {
        { "43,30.000000N", 43.5 },
        { "43.5", 43.5 },
        { "43,30,0N", 43.5 },
        { "43.5n", 43.5 },
        { "-8.25", -8.25 },
        { "8,15W", -8.25 },
        { "43,30,15N", 43 + 30.0 / 60 + 15.0 / 3600 },
        { "-3,30W", -3.5 },
        { " \t43.5N\t", 43.5 },
        { "43 30 0", std::nullopt },
        { "N43.5", std::nullopt },
        { "", std::nullopt },
        { "N", std::nullopt },
    };
    for (const auto &[text, expected] : coordinates) {
        const auto value = parseGPSCoordinate(text);
        // Stops before the dereferences below. Once it passes, both optionals hold a value or
        // neither does, so testing `value` alone covers `expected` too.
        ASSERT_EQ(value.has_value(), expected.has_value()) << text.toStdString();
        if (value) {
            EXPECT_NEAR(*value, *expected, 1e-12) << text.toStdString();
        }
    }

    // Fractions and plain numbers are both read, negative ones included. A zero denominator,
    // infinity, words and 150000 give no value, while 99999 is still accepted.
    const QList<std::pair<QString, std::optional<double>>> rationals = {
        { "1235/100", 12.35 },
        { "12.5", 12.5 },
        { "1/0", std::nullopt },
        { "alto", std::nullopt },
        { "150000/1", std::nullopt },
        { "99999", 99999 },
        { "inf", std::nullopt },
        { "-400/100", -4 },
    };
    // Compared exactly, with no tolerance: 1235 / 100 rounds to the same double as the literal
    // 12.35.
    for (const auto &[text, expected] : rationals)
        EXPECT_EQ(parseRational(text), expected) << text.toStdString();
}

TEST(GeoXMP, DocumentsReadAndWritten)
{
    // Element form reads like attribute form, and a write turns it into attributes.
    XMLDocument elements = xmpDocument(xmpmeta("exif:ExposureTime=\"1/250\"",
        "<exif:GPSLatitude>43,30.0N</exif:GPSLatitude>"
        "<exif:GPSLongitude>8,15W</exif:GPSLongitude>"
        "<exif:GPSAltitude>1/0</exif:GPSAltitude>"));
    // The unusable altitude "1/0" costs only the altitude; the position is still read.
    EXPECT_EQ(gpsFromXMP(elements.get()), (GeoPoint { 43.5, -8.25, std::nullopt }));
    ASSERT_TRUE(applyGPS(GeoPoint { 1, 2, 3 }, elements.get()));
    QByteArray text = serializeXMPRoot(elements.get());
    // The old element has to go when the attribute is written, or the property would stand twice
    // in the packet with two values.
    EXPECT_FALSE(text.contains("<exif:GPSLatitude>"));
    EXPECT_TRUE(text.contains("exif:GPSLatitude=\"1,0.000000N\""));
    EXPECT_TRUE(text.contains("exif:ExposureTime=\"1/250\""));

    // Removing takes all six properties in either form and leaves the rest.
    XMLDocument both
        = xmpDocument(xmpmeta("exif:GPSVersionID=\"2.3.0.0\" exif:GPSLatitude=\"1,0N\" "
                              "exif:GPSLongitude=\"2,0E\" exif:FNumber=\"28/10\"",
            "<exif:GPSMapDatum>WGS-84</exif:GPSMapDatum><exif:GPSAltitude>5/1</exif:GPSAltitude>"
            "<exif:GPSAltitudeRef>0</exif:GPSAltitudeRef>"));
    ASSERT_TRUE(applyGPS(std::nullopt, both.get()));
    text = serializeXMPRoot(both.get());
    // The bare text "GPS" catches attributes and elements alike, since nothing else in this packet
    // contains it.
    EXPECT_FALSE(text.contains("GPS")) << text.toStdString();
    EXPECT_TRUE(text.contains("exif:FNumber=\"28/10\""));

    // A new position without altitude drops the old one; too high or infinite is not written.
    XMLDocument high = xmpDocument(xmpmeta("exif:GPSAltitude=\"500/1\" exif:GPSAltitudeRef=\"1\""));
    // An altitude without latitude and longitude is no position.
    EXPECT_FALSE(gpsFromXMP(high.get()));
    // All three passes edit the same document. The first has to drop the old 500/1, and the next
    // two show that a height that cannot be written is left out while the write still succeeds.
    for (const std::optional<double> alt :
        { std::optional<double>(), std::optional(100000.0), std::optional(double(INFINITY)) }) {
        ASSERT_TRUE(applyGPS(GeoPoint { 10, 20, alt }, high.get()));
        EXPECT_EQ(gpsFromXMP(high.get()), (GeoPoint { 10, 20, std::nullopt }));
        // This also matches GPSAltitudeRef, so a reference left without its altitude would fail
        // here.
        EXPECT_FALSE(serializeXMPRoot(high.get()).contains("GPSAltitude"));
    }
    ASSERT_TRUE(applyGPS(GeoPoint { 10, 20, -4 }, high.get()));
    EXPECT_EQ(gpsFromXMP(high.get()), (GeoPoint { 10, 20, -4 }));
    // The height is stored unsigned in hundredths, 4 * 100 = 400 over 100. The minus lives in the
    // altitude reference, which is why the reading above gives -4 and not 4.
    EXPECT_TRUE(serializeXMPRoot(high.get()).contains("exif:GPSAltitude=\"400/100\""));

    // Out of range or half positions are no position.
    for (const QByteArray &attributes :
        { QByteArray("exif:GPSLatitude=\"91\" exif:GPSLongitude=\"2\""),
            QByteArray("exif:GPSLatitude=\"1\" exif:GPSLongitude=\"181\""),
            QByteArray("exif:GPSLatitude=\"1\"") }) {
        XMLDocument document = xmpDocument(xmpmeta(attributes));
        EXPECT_FALSE(gpsFromXMP(document.get())) << attributes.toStdString();
    }

    // "exif" bound to another namespace: the EXIF properties take "exifmorvek".
    XMLDocument other = xmpDocument(xmpmeta("exif:Rareza=\"1\"", {}, "xmlns:exif=\"urn:otra\""));
    // The namespace gives a property its meaning, not the prefix. Written under the existing
    // "exif", the position would belong to urn:otra and EXIF readers would not find it.
    ASSERT_TRUE(applyGPS(GeoPoint { 1, 2, std::nullopt }, other.get()));
    text = serializeXMPRoot(other.get());
    EXPECT_TRUE(text.contains("xmlns:exifmorvek=\"http://ns.adobe.com/exif/1.0/\""));
    EXPECT_TRUE(text.contains("exifmorvek:GPSLatitude=\"1,0.000000N\""));
    EXPECT_TRUE(text.contains("exif:Rareza=\"1\""));
}

TEST(GeoXMP, RawAndJpegPairReadByExiftool)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    TempDir dir;
    const QString raw = dir.filePath("IMG_1.CR2");
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/CanonRaw.cr2", raw));
    const QString jpeg = dir.filePath("IMG_1.JPG");
    FixtureMaker::JpegOptions options;
    options.tags = { { "Xmp.xmp.Rating", "3" }, { "Exif.Photo.FNumber", "28/10" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, options));
    // Taken before the first write, as the references for what must not change: the RAW's bytes,
    // the JPEG's image and its modification time.
    const QByteArray rawBytes = readAll(raw);
    const QByteArray pixels = imageDigest(jpeg);
    const QDateTime modified = QFileInfo(jpeg).lastModified();
    // The EXIF gains the position beside the XMP's; nothing else of it changes.
    const QStringList exifOthers = { "-EXIF:all", "--GPS:all", "-s", jpeg };
    const QString exifBefore = QString::fromUtf8(runTool("exiftool", exifOthers).out);

    const IPTCTarget target { { raw, jpeg }, raw };
    // writeGeoXMP returns one text per failure, so an empty list means success.
    EXPECT_TRUE(writeGeoXMP(GeoPoint { 43.5, -8.25, 12.345 }, target).isEmpty());
    // The RAW's position lands in the sidecar. Heights keep two decimals, so 12.345 comes back as
    // 12.35, here and in the readings below.
    EXPECT_EQ(exiftoolGPS(dir.filePath("IMG_1.xmp")), "43.5 -8.25 12.35");
    EXPECT_EQ(exiftoolGPS(jpeg), "43.5 -8.25 12.35");
    EXPECT_EQ(readAll(raw), rawBytes);
    EXPECT_EQ(imageDigest(jpeg), pixels);
    EXPECT_EQ(QFileInfo(jpeg).lastModified(), modified);
    EXPECT_EQ(QString::fromUtf8(runTool("exiftool", exifOthers).out), exifBefore);
    // EXIF stores coordinates unsigned with the hemisphere in a tag of its own, so the western
    // longitude is checked through its letter.
    EXPECT_EQ(runTool("exiftool",
                  { "-n", "-s3", "-EXIF:GPSLatitude", "-EXIF:GPSLongitudeRef", "-EXIF:GPSAltitude",
                      jpeg })
                  .out.simplified(),
        "43.5 W 12.35");
    EXPECT_EQ(runTool("exiftool", { "-s3", "-XMP-xmp:Rating", jpeg }).out.trimmed(), "3");
    const auto [iptc, position] = readXMPLocation(target);
    EXPECT_EQ(position, (GeoPoint { 43.5, -8.25, 12.35 }));

    EXPECT_TRUE(writeGeoXMP(std::nullopt, target).isEmpty());
    EXPECT_EQ(exiftoolGPS(jpeg), "- - -");
    EXPECT_EQ(exiftoolGPS(dir.filePath("IMG_1.xmp")), "- - -");
    EXPECT_FALSE(readXMPLocation(target).second);
}

// Southern and western hemispheres, heights below sea level and a sidecar whose "exif" prefix
// means something else, as another tool reads them.
TEST(GeoXMP, HemispheresAndPrefixesReadByExiftool)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    TempDir dir;
    struct Case
    {
        QString name;
        QByteArray sidecar; // written beside the RAW before the position (none when empty)
        GeoPoint point;
        // As exiftool prints the stored values: the altitude has no sign, and reference 1 means
        // below sea level, so -4 reads as "4 1".
        QString read; // latitude, longitude, altitude, altitude reference
    };
    // The longitude -179.999999 needs all six decimals of the minutes: 0.999999 * 60 = 59.99994.
    // With fewer it could round up to 180.
    const QList<Case> cases = {
        { "south.dng", {}, { -33.5, 151.25, -4 }, "-33.5 151.25 4 1" },
        { "west.dng", {}, { -0.5, -179.999999, 8848.86 }, "-0.5 -179.999999 8848.86 0" },
        { "other.dng", xmpmeta("exif:Rareza=\"1\"", {}, "xmlns:exif=\"urn:otra\""),
            { 42.25, -8.75, {} }, "42.25 -8.75 - -" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString raw = dir.filePath(c.name);
        // Three bytes that are no real RAW are enough, because the position goes into the sidecar.
        writeAll(raw, "raw");
        const QString sidecar = IPTCTarget::sidecarPath(raw);
        if (!c.sidecar.isEmpty())
            writeAll(sidecar, c.sidecar);
        EXPECT_TRUE(writeGeoXMP(c.point, { { raw }, raw }).isEmpty());
        const ToolResult result = runTool("exiftool",
            { "-n", "-s3", "-f", "-XMP-exif:GPSLatitude", "-XMP-exif:GPSLongitude",
                "-XMP-exif:GPSAltitude", "-XMP-exif:GPSAltitudeRef", sidecar });
        EXPECT_EQ(QString::fromUtf8(result.out).simplified(), c.read);
        EXPECT_EQ(readXMPLocation({ { raw }, raw }).second, c.point);
    }
}

TEST(GeoXMP, PacketsThatCannotBeReadSafelyAreLeftAlone)
{
    TempDir dir;
    const QByteArray body = xmpmeta("exif:FNumber=\"28/10\"");
    // One packet declares an encoding other than UTF-8, one carries a document type with an
    // entity, and one is cut ten bytes short, which leaves only "</" of its closing tag.
    const QList<std::pair<QString, QByteArray>> refused = {
        { "latin.jpg", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + body },
        { "doctype.jpg", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + body },
        { "broken.jpg", body.left(body.size() - 10) },
    };
    for (const auto &[name, packet] : refused) {
        const QString path = jpegWithPacket(dir, name, packet);
        const QByteArray before = readAll(path);
        const QStringList failures
            = writeGeoXMP(GeoPoint { 1, 2, std::nullopt }, { { path }, path });
        // A refusal names the file and the reason, leaves the bytes as they were, and the same
        // packet gives no position when read.
        EXPECT_EQ(failures, QStringList { name + ": XMP no válido" });
        EXPECT_EQ(readAll(path), before) << name.toStdString();
        EXPECT_FALSE(readXMPLocation({ { path }, path }).second);
    }

    // A pair whose JPEG uses extended XMP: the JPEG is refused untouched, and the sidecar is not
    // written either, so that the two files never tell two places.
    const QString raw = dir.filePath("IMG_2.dng");
    writeAll(raw, "raw");
    const QString jpeg = dir.filePath("IMG_2.JPG");
    ASSERT_TRUE(QFile::copy(KAVLO_FIXTURES_DIR "/exiftool/ExtendedXMP.jpg", jpeg));
    const QByteArray before = readAll(jpeg);
    const QStringList failures
        = writeGeoXMP(GeoPoint { 1, 2, std::nullopt }, { { raw, jpeg }, raw });
    EXPECT_EQ(
        failures, QStringList { "IMG_2.JPG: usa XMP extendido (no se modifica por seguridad)" });
    EXPECT_EQ(readAll(jpeg), before);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("IMG_2.xmp")));
}

// The two sources are merged field by field: what the sidecar holds wins, and what it lacks still
// comes from the JPEG.
TEST(GeoXMP, TheSidecarWinsOverTheJpeg)
{
    TempDir dir;
    const QString jpeg = jpegWithPacket(dir, "IMG_3.jpg",
        xmpmeta("exif:GPSLatitude=\"10,0N\" exif:GPSLongitude=\"20,0E\" photoshop:City=\"Lugo\" "
                "photoshop:State=\"Galicia\"",
            {},
            "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
            "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    const QString raw = dir.filePath("IMG_3.nef");
    writeAll(raw, "raw");
    const IPTCTarget target { { raw, jpeg }, raw };
    // No sidecar exists yet, so everything comes from the JPEG's packet.
    auto [iptc, position] = readXMPLocation(target);
    EXPECT_EQ(position, (GeoPoint { 10, 20, std::nullopt }));
    EXPECT_EQ(iptc.text.value("city"), "Lugo");

    // A sidecar found in any letter case.
    writeAll(dir.filePath("IMG_3.XMP"),
        xmpmeta("exif:GPSLatitude=\"30,0S\" exif:GPSLongitude=\"40,0W\" photoshop:City=\"Ourense\"",
            {},
            "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
            "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""));
    // The target is the same as before, so the new sidecar has to be looked for again on this
    // call.
    std::tie(iptc, position) = readXMPLocation(target);
    EXPECT_EQ(position, (GeoPoint { -30, -40, std::nullopt }));
    EXPECT_EQ(iptc.text.value("city"), "Ourense");
    // The sidecar has no state, so the JPEG's value shows through although the city was replaced.
    EXPECT_EQ(iptc.text.value("state"), "Galicia");
}

// Camera JPEGs of both byte orders, with maker notes and thumbnails: a direct write leaves the
// EXIF GPS at the place the XMP says, with the fix's time, and every other EXIF value readable.
TEST(GeoXMP, ADirectWriteMovesTheEXIFGPSOfCameraJPEGs)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is missing";
    const auto exiftoolText = [](const QStringList &arguments) {
        return QString::fromUtf8(runTool("exiftool", arguments).out).simplified();
    };
    TempDir dir;
    // Given in UTC, as the EXIF GPS date and time stamps are.
    const QDateTime fix(QDate(2023, 7, 14), QTime(9, 5, 30), QTimeZone::utc());
    for (const QString name : { "Canon.jpg", "Nikon.jpg", "GPS.jpg", "Sony.jpg", "Pentax.jpg",
             "FujiFilm.jpg", "Olympus.jpg", "Panasonic.jpg" }) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(KAVLO_FIXTURES_DIR "/exiftool/") + name, path));
        // QFile::copy carries the permissions over, and a read-only fixture would make the write
        // below fail.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Everything but the GPS and the file's own record stays as it was.
        const QStringList others = { "-s", "-n", "-EXIF:all", "-MakerNotes:all", "--GPS:all",
            "--ExifIFD:OffsetSchema", "--IFD0:all", "--IFD1:all" };
        // IFD0 and IFD1 are compared on their own, without GPSInfo: that tag holds the offset of
        // the GPS directory, which may change when the directory is written.
        const QString before = exiftoolText(others + QStringList { path });
        const QString ifd0Before
            = exiftoolText({ "-s", "-n", "-IFD0:all", "-IFD1:all", "--GPSInfo", path });

        const GeoPoint place { -12.5, 130.75, 35 };
        EXPECT_EQ(
            writeGeoXMP(GeoWrite { place, fix, {} }, IPTCTarget { { path }, path }), QStringList());
        // The composite tags join value and letter into a signed number, while the plain EXIF
        // latitude stays 12.5 beside its S. Agreement between EXIF, XMP and composite shows that
        // no old position is left in one of them.
        EXPECT_EQ(exiftoolText({ "-n", "-s3", "-Composite:GPSLatitude", "-Composite:GPSLongitude",
                      "-XMP:GPSLatitude", "-EXIF:GPSLatitudeRef", "-EXIF:GPSLatitude",
                      "-EXIF:GPSLongitude", "-EXIF:GPSDateStamp", path }),
            "-12.5 130.75 -12.5 S 12.5 130.75 2023:07:14");
        // EXIF splits the moment into a date tag and a time tag; XMP keeps it in one value ending
        // in Z.
        EXPECT_EQ(exiftoolText({ "-s3", "-EXIF:GPSTimeStamp", "-XMP:GPSDateTime", path }),
            "09:05:30 2023:07:14 09:05:30Z");
        EXPECT_EQ(exiftoolText(others + QStringList { path }), before);
        EXPECT_EQ(
            exiftoolText({ "-s", "-n", "-IFD0:all", "-IFD1:all", "--GPSInfo", path }), ifd0Before);

        // Moved again, the old directory is reused rather than left behind; removed, it goes.
        const qint64 size = QFileInfo(path).size();
        EXPECT_EQ(
            writeGeoXMP(GeoWrite { GeoPoint { 1, 2, {} }, fix, {} }, IPTCTarget { { path }, path }),
            QStringList());
        EXPECT_EQ(exiftoolText(
                      { "-n", "-s3", "-Composite:GPSLatitude", "-Composite:GPSLongitude", path }),
            "1 2");
        // The size was taken after the first write, so a second GPS directory appended to the file
        // would show up as growth.
        EXPECT_LE(QFileInfo(path).size(), size);
        EXPECT_EQ(writeGeoXMP(std::nullopt, IPTCTarget { { path }, path }), QStringList());
        // Without -f exiftool prints nothing for a missing tag, so the empty text means the
        // position is gone from both EXIF and XMP.
        EXPECT_EQ(exiftoolText({ "-s3", "-EXIF:GPSLatitude", "-XMP:GPSLatitude",
                      "-Composite:GPSLatitude", path }),
            "");
        // Compared with the reading from before the first write, so it covers the two writes and
        // the removal together.
        EXPECT_EQ(exiftoolText(others + QStringList { path }), before);
    }
}

} // namespace
