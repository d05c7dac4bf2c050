/*
 * Checks how the metadata of photos and videos ends up in a PhotoMeta record, by three routes: a
 * file on disk through PhotoMeta::read, a main file with its preview through readPhotoItem, and a
 * hand-built property dictionary through photoMetaFromProperties. The file tests write tags or
 * videos into a temporary directory, read them back and compare the record with literals, often
 * also with what exiftool or ffprobe reports for the same file. The dictionary tests feed in
 * values that are hard to get into a real file, such as infinities or numbers of the wrong type.
 * readPhotoItem takes the reading function as a parameter, so some tests pass one that counts the
 * reads or plants an XMP packet. No state passes from one test to the next.
 */
#include "model/PhotoMetaReader.h"

#include "marks/IPTCData.h"
#include "marks/GeoXMP.h"
#include "marks/JPEGLayout.h"

#include "MetaTestSupport.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using MetaTest::exiftoolRead;
using MetaTest::writeTaggedJpeg;

namespace {

// Converting NaN or an infinity to an integer is undefined in C++, so the reader has to reject
// both before it casts. These constants feed that check.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Takes the fields as wall clock time in the zone of the machine running the test and returns that
// instant in UTC. In a zone two hours ahead of UTC, 18:30:05 becomes 16:30:05 UTC. The expected
// values therefore move with the machine's zone, just as the reader's dates do. The last argument
// is in milliseconds, so a fraction of .5 is passed as 500.
QDateTime local(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::LocalTime)
        .toUTC();
}

// Wraps the values in a single named group, the nested shape in which the Exif, GPS and IPTC
// properties reach photoMetaFromProperties.
ImagePropertyDictionary withSub(const QString &key, const QVariantMap &values)
{
    return { { key, values } };
}

// A reader that counts which files it was asked for.
struct CountingReader
{
    // Paths in the order they were requested, with repeats kept, so the size is the number of
    // reads and the position tells which file came first.
    QStringList asked;

    // The returned function captures this, so the counter must outlive it. It notes the path and
    // then hands over to the real read with the packet pointer intact, so counting doesn't change
    // the result.
    PhotoMetaFileReader reader()
    {
        return [this](const QString &path, JPEGPacketRead *jpegXMP) {
            asked.append(path);
            return PhotoMeta::read(path, jpegXMP);
        };
    }
};

} // namespace

// ---- Files written by exiftool -----------------------------------------------------------------

TEST(PhotoMetaRead, CaptureDateWithSubsecondsAndItsOffsetKeptApart)
{
    TempDir dir;
    struct Case
    {
        const char *name;
        QStringList tags;
        // An empty optional means that the field must be absent from the record, not merely zero.
        // The offset is in seconds east of UTC: +05:30 is 5 * 3600 + 30 * 60 = 19800.
        std::optional<QDateTime> date;
        std::optional<qint64> offset;
    };
    // Sub-second digits are a decimal fraction, not a count of milliseconds: "5" is 0.5 s or 500
    // ms, "050" is 50 ms and "25" is 250 ms. In the first row both offset tags are present and the
    // one of the shot wins, giving 19800 and not -10800. In no row does the offset shift the date.
    const std::vector<Case> cases = {
        { "half.jpg",
            { "-DateTimeOriginal=2021:07:14 18:30:05", "-SubSecTimeOriginal=5",
                "-OffsetTimeOriginal=+05:30", "-OffsetTime=-03:00" },
            local(2021, 7, 14, 18, 30, 5, 500), 19800 },
        { "twentieth.jpg",
            { "-DateTimeOriginal=2019:01:02 03:04:05", "-SubSecTimeOriginal=050",
                "-OffsetTime=-03:00" },
            local(2019, 1, 2, 3, 4, 5, 50), -10800 },
        // The sub-seconds of the shot apply whichever text gave the date.
        { "digitized.jpg", { "-CreateDate=2018:12:31 23:59:59", "-SubSecTimeOriginal=25" },
            local(2018, 12, 31, 23, 59, 59, 250), std::nullopt },
        { "tiff.jpg", { "-ModifyDate=2017:06:01 12:00:00" }, local(2017, 6, 1, 12, 0, 0),
            std::nullopt },
        { "letters.jpg", { "-DateTimeOriginal=2016:05:04 10:11:12", "-SubSecTimeOriginal=5a" },
            local(2016, 5, 4, 10, 11, 12), std::nullopt },
        // An offset text that is present but unreadable leaves the offset absent, even with a
        // readable second text.
        { "badoffset.jpg",
            { "-DateTimeOriginal=2016:05:04 10:11:12", "-OffsetTimeOriginal=+15:00",
                "-OffsetTime=+01:00" },
            local(2016, 5, 4, 10, 11, 12), std::nullopt },
        { "nodate.jpg", { "-Make=Acme" }, std::nullopt, std::nullopt },
    };
    // Keyed by the path handed to exiftool, which repeats it as SourceFile in its output, so the
    // two sides can be matched whatever order the files come back in.
    QHash<QString, QString> wallClocks;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeTaggedJpeg(path, c.tags));
        const PhotoMeta meta = PhotoMeta::read(path);
        EXPECT_EQ(meta.date, c.date);
        EXPECT_EQ(meta.utcOffset, c.offset);
        // Files without a date are left out of the comparison with exiftool. The format stops at
        // whole seconds because the tags requested below carry no fraction.
        if (meta.date)
            wallClocks.insert(path, meta.date->toLocalTime().toString("yyyy:MM:dd HH:mm:ss"));
    }
    // The date is the camera's wall clock: exiftool reads the same local time.
    const ToolResult peer = runTool("exiftool",
        QStringList { "-j", "-DateTimeOriginal", "-CreateDate", "-ModifyDate" }
            + wallClocks.keys());
    // exiftool prints one JSON array with an object per file. Output that is not JSON gives an
    // empty array, and the size check then fails; without it the loop below would have nothing to
    // compare and would pass.
    const QJsonArray read = QJsonDocument::fromJson(peer.out).array();
    ASSERT_EQ(read.size(), wallClocks.size());
    for (const QJsonValue &value : read) {
        const QJsonObject file = value.toObject();
        SCOPED_TRACE(file.value("SourceFile").toString().toStdString());
        // The tags are tried from the shot's date down to the modification date, because
        // digitized.jpg carries only CreateDate and tiff.jpg only ModifyDate.
        QString text = file.value("DateTimeOriginal").toString();
        if (text.isEmpty())
            text = file.value("CreateDate").toString();
        if (text.isEmpty())
            text = file.value("ModifyDate").toString();
        EXPECT_EQ(wallClocks.value(file.value("SourceFile").toString()), text);
    }
}

// EXIF keeps the size of a coordinate and its hemisphere letter apart, so the sign has to be put
// together on reading: 33.8688 with S becomes -33.8688, and 70.6483 with W becomes -70.6483.
TEST(PhotoMetaRead, PositionsSouthAndWestAreNegative)
{
    TempDir dir;
    struct Case
    {
        const char *name;
        QStringList tags;
        double lat;
        double lon;
    };
    const std::vector<Case> cases = {
        { "sw.jpg",
            { "-GPSLatitude=33.8688", "-GPSLatitudeRef=S", "-GPSLongitude=70.6483",
                "-GPSLongitudeRef=W", "-GPSAltitude=512.5" },
            -33.8688, -70.6483 },
        { "ne.jpg",
            { "-GPSLatitude=43.0125", "-GPSLatitudeRef=N", "-GPSLongitude=7.5559",
                "-GPSLongitudeRef=E", "-GPSAltitude=512.5" },
            43.0125, 7.5559 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeTaggedJpeg(path, c.tags));
        const PhotoMeta meta = PhotoMeta::read(path);
        // Must stop the test when a value is absent, since dereferencing an empty optional below
        // is undefined.
        ASSERT_TRUE(meta.lat && meta.lon && meta.altitude);
        // Coordinates are stored as fractions of degrees, minutes and seconds, so they don't come
        // back bit for bit. A millionth of a degree of latitude is about 11 cm on the ground.
        EXPECT_NEAR(*meta.lat, c.lat, 1e-6);
        EXPECT_NEAR(*meta.lon, c.lon, 1e-6);
        EXPECT_NEAR(*meta.altitude, 512.5, 1e-6);
        // The Composite tags already have the hemisphere applied, so they compare directly with
        // the signed values; the plain EXIF tags would need the letter as well.
        const QJsonObject peer
            = exiftoolRead(path, { "Composite:GPSLatitude", "Composite:GPSLongitude" });
        EXPECT_NEAR(*meta.lat, peer.value("GPSLatitude").toDouble(), 1e-6);
        EXPECT_NEAR(*meta.lon, peer.value("GPSLongitude").toDouble(), 1e-6);
        // The position comes from the file itself.
        EXPECT_EQ(readPhotoItem({ path, path }).cameraGPS, true);
    }
    const QString none = dir.filePath("none.jpg");
    ASSERT_TRUE(writeTaggedJpeg(none, { "-Make=Acme" }));
    const PhotoMeta meta = readPhotoItem({ none, none });
    EXPECT_FALSE(meta.lat || meta.lon || meta.altitude || meta.cameraGPS);
}

TEST(PhotoMetaRead, KeywordsAsAListAndAsOneTextSplitAtCommasAndSemicolons)
{
    TempDir dir;
    struct Case
    {
        const char *name;
        QStringList tags;
        QStringList keywords;
    };
    // Repeating the option writes separate datasets, while the second file holds one dataset that
    // the reader splits. Pieces are trimmed and blank ones dropped: " beta\t" gives "beta", the
    // gap between the two semicolons in "uno, dos;;tres" gives nothing, and " ,; " leaves an empty
    // list.
    const std::vector<Case> cases = {
        { "list.jpg", { "-Keywords=alfa", "-Keywords= beta\t", "-Keywords=Ñandú" },
            { "alfa", "beta", "Ñandú" } },
        { "text.jpg", { "-Keywords=uno, dos;;tres" }, { "uno", "dos", "tres" } },
        { "blank.jpg", { "-Keywords= ,; " }, {} },
        { "none.jpg", { "-Make=Acme" }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeTaggedJpeg(path, c.tags));
        EXPECT_EQ(PhotoMeta::read(path).keywords, c.keywords);
    }
    // exiftool sees three datasets in the first file and one in the second.
    EXPECT_EQ(
        exiftoolRead(dir.filePath("list.jpg"), { "Keywords" }).value("Keywords").toArray().size(),
        3);
    // With a single dataset exiftool's JSON holds a plain string instead of an array, hence
    // toString here. The separators are still inside it, which shows that the splitting is the
    // reader's work.
    EXPECT_EQ(exiftoolRead(dir.filePath("text.jpg"), { "Keywords" }).value("Keywords").toString(),
        QStringLiteral("uno, dos;;tres"));
}

TEST(PhotoMetaRead, CameraExposureAndTextsAsExiftoolReadsThem)
{
    TempDir dir;
    const QString path = dir.filePath("camera.jpg");
    // A # after a tag name makes exiftool take the raw number instead of a description such as
    // "Off". The spaces around Marta are deliberate, as the artist is expected back trimmed.
    ASSERT_TRUE(writeTaggedJpeg(path,
        { "-Make=NIKON CORPORATION", "-Model=NIKON Z 6", "-LensModel=NIKKOR Z 24-70mm f/4 S",
            "-SerialNumber=6001234", "-FocalLength=35", "-FocalLengthIn35mmFormat=52",
            "-FNumber=5.6", "-ExposureTime=0.004", "-ISO=800", "-ExposureCompensation=-0.7",
            "-EXIF:Flash#=16", "-ExposureProgram#=3", "-MeteringMode#=5", "-WhiteBalance#=1",
            "-SubjectDistance=3.5", "-Software=Firmware 1.2", "-Artist= Marta ",
            "-Copyright=© Marta", "-ObjectName=Título", "-Headline=Titular",
            "-Caption-Abstract=Pie", "-City=Lugo", "-Country-PrimaryLocationName=España" },
        QSize(60, 40)));
    const PhotoMeta meta = PhotoMeta::read(path);
    // These values are stored as fractions, so exiftool's reading of the same bytes is the
    // reference and not the literals above.
    const QJsonObject peer = exiftoolRead(path,
        { "FocalLength", "FNumber", "ExposureTime", "ISO", "ExposureCompensation",
            "SubjectDistance" });
    EXPECT_EQ(meta.width, 60);
    EXPECT_EQ(meta.height, 40);
    // No orientation was written, so 1, meaning upright, is the default that the record falls back
    // to.
    EXPECT_EQ(meta.orientation, 1);
    EXPECT_EQ(meta.make, QStringLiteral("NIKON CORPORATION"));
    EXPECT_EQ(meta.model, QStringLiteral("NIKON Z 6"));
    EXPECT_EQ(meta.lens, QStringLiteral("NIKKOR Z 24-70mm f/4 S"));
    EXPECT_EQ(meta.serial, QStringLiteral("6001234"));
    ASSERT_TRUE(meta.focal && meta.aperture && meta.exposure && meta.bias && meta.distance);
    EXPECT_NEAR(*meta.focal, peer.value("FocalLength").toDouble(), 1e-9);
    EXPECT_EQ(meta.focal35, 52);
    EXPECT_NEAR(*meta.aperture, peer.value("FNumber").toDouble(), 1e-9);
    EXPECT_NEAR(*meta.exposure, peer.value("ExposureTime").toDouble(), 1e-9);
    EXPECT_EQ(meta.iso, peer.value("ISO").toInt());
    EXPECT_NEAR(*meta.bias, peer.value("ExposureCompensation").toDouble(), 1e-6);
    EXPECT_NEAR(*meta.distance, peer.value("SubjectDistance").toDouble(), 1e-9);
    // The value written was 16, binary 10000. It is not zero, but its lowest bit is clear, so the
    // flash did not fire.
    EXPECT_EQ(meta.flashFired, false);
    EXPECT_EQ(meta.program, 3);
    EXPECT_EQ(meta.metering, 5);
    EXPECT_EQ(meta.whiteBalance, 1);
    EXPECT_EQ(meta.software, QStringLiteral("Firmware 1.2"));
    EXPECT_EQ(meta.artist, QStringLiteral("Marta"));
    EXPECT_EQ(meta.copyright, QStringLiteral("© Marta"));
    EXPECT_EQ(meta.title, QStringLiteral("Título"));
    EXPECT_EQ(meta.headline, QStringLiteral("Titular"));
    EXPECT_EQ(meta.caption, QStringLiteral("Pie"));
    EXPECT_EQ(meta.city, QStringLiteral("Lugo"));
    EXPECT_EQ(meta.country, QStringLiteral("España"));
    EXPECT_FALSE(meta.persons.size() || meta.event || meta.duration || meta.cameraGPS);

    // Without TIFF texts the IPTC author and copyright stand in.
    const QString iptcOnly = dir.filePath("iptc.jpg");
    ASSERT_TRUE(writeTaggedJpeg(iptcOnly, { "-By-line=Ana", "-CopyrightNotice=© Ana" }));
    const PhotoMeta fromIptc = PhotoMeta::read(iptcOnly);
    EXPECT_EQ(fromIptc.artist, QStringLiteral("Ana"));
    EXPECT_EQ(fromIptc.copyright, QStringLiteral("© Ana"));
}

TEST(PhotoMetaRead, VideosGiveDurationSizeAfterTurningAndCreationDate)
{
    TempDir dir;
    const QString plain = dir.filePath("plain.mov");
    ASSERT_TRUE(MetaTest::writeVideo(plain, 2.5, QSize(320, 240),
        { "-metadata", "creation_time=2020-05-06T07:08:09Z", "-metadata", "make=Acme", "-metadata",
            "model=Cam 1" }));
    const QString turned = dir.filePath("turned.mp4");
    ASSERT_TRUE(MetaTest::writeTurnedVideo(plain, turned, 90));
    const QString undated = dir.filePath("undated.mp4");
    ASSERT_TRUE(MetaTest::writeVideo(undated, 1, QSize(160, 120), {}));

    const PhotoMeta meta = PhotoMeta::read(plain);
    // The duration measured in the finished file is the reference, since an encoder may not hit
    // the requested 2.5 seconds exactly. The options make ffprobe print just the number, and its
    // line end is trimmed before parsing.
    const ToolResult probe = runTool(
        "ffprobe", { "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", plain });
    ASSERT_TRUE(meta.duration);
    EXPECT_NEAR(*meta.duration, QString::fromUtf8(probe.out).trimmed().toDouble(), 0.01);
    EXPECT_EQ(meta.width, 320);
    EXPECT_EQ(meta.height, 240);
    EXPECT_EQ(meta.orientation, 1);
    // The creation time was written with a Z, so it is an instant in UTC. It must not go through
    // local(), which is meant for the camera's zoneless wall clock.
    EXPECT_EQ(meta.date, QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC));
    EXPECT_EQ(meta.make, QStringLiteral("Acme"));
    EXPECT_EQ(meta.model, QStringLiteral("Cam 1"));
    EXPECT_FALSE(meta.lens || meta.iso || meta.lat || meta.utcOffset);

    // A quarter turn shows it portrait.
    const PhotoMeta upright = PhotoMeta::read(turned);
    // The turn is already worked into the size, 320 by 240 becoming 240 by 320, and the
    // orientation stays 1. Code that shows the video must not swap the sides a second time.
    EXPECT_EQ(upright.width, 240);
    EXPECT_EQ(upright.height, 320);
    EXPECT_EQ(upright.orientation, 1);

    // No creation date inside: the file's own creation date, else its modification date.
    const QFileInfo info(undated);
    // birthTime is invalid on file systems that don't record it, so the expected value has to make
    // the same choice as the reader for the test to hold on any of them.
    const QDateTime expected
        = (info.birthTime().isValid() ? info.birthTime() : info.lastModified()).toUTC();
    EXPECT_EQ(PhotoMeta::read(undated).date, expected);

    // A file that is no video still gets the file's date and nothing else.
    const QString broken = dir.write("broken.mp4", QByteArray(4096, 'x'));
    const PhotoMeta brokenMeta = PhotoMeta::read(broken);
    // The date comes from the file system and not from the content, so it survives here, unlike
    // for the damaged JPEG further down, which gives a wholly empty record.
    EXPECT_FALSE(brokenMeta.duration);
    EXPECT_EQ(brokenMeta.width, 0);
    EXPECT_TRUE(brokenMeta.date);
}

// readPhotoItem reads the preview first, as that may spare it the main file. It goes on to the
// main file when the preview lacks a lens or a model, and then fills the gaps from it.
TEST(PhotoMetaRead, TheMainFileIsReadOnlyWhenThePreviewLacksLensOrModel)
{
    TempDir dir;
    // The main file: a real camera RAW file.
    const QString raw = dir.copy(fixturePath("exiftool/CanonRaw.cr2"), "IMG_1.CR2");
    const PhotoMeta rawMeta = PhotoMeta::read(raw);
    // Needed for the nomodel.jpg case: if the RAW file gave no model either, comparing two absent
    // values would pass without proving anything.
    ASSERT_TRUE(rawMeta.model);

    struct Case
    {
        const char *name;
        QStringList tags;
        // 1 means the preview alone was enough, 2 that the main file was read after it.
        int reads;
    };
    const std::vector<Case> cases = {
        { "full.jpg", { "-Make=Other", "-Model=Other 1", "-LensModel=Lens A", "-SerialNumber=S1" },
            1 },
        { "nomodel.jpg", { "-Make=Other", "-LensModel=Lens A" }, 2 },
        { "nolens.jpg", { "-Make=Other", "-Model=Other 1" }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString jpeg = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(writeTaggedJpeg(jpeg, c.tags));
        CountingReader counter;
        // The item names the main file first and the preview second, the reverse of the order in
        // which they are read.
        const PhotoMeta meta = readPhotoItem({ raw, jpeg }, counter.reader());
        ASSERT_EQ(counter.asked.size(), c.reads);
        EXPECT_EQ(counter.asked.first(), jpeg);
        if (c.reads == 1) {
            EXPECT_EQ(meta.model, QStringLiteral("Other 1"));
            EXPECT_EQ(meta.lens, QStringLiteral("Lens A"));
            continue;
        }
        EXPECT_EQ(counter.asked.at(1), raw);
        if (QLatin1String(c.name) == QLatin1String("nomodel.jpg")) {
            // The model comes from the main file, and its maker with it.
            EXPECT_EQ(meta.model, rawMeta.model);
            // The preview does have a maker, "Other", yet it gives way. Keeping it would pair one
            // maker's name with another maker's model.
            EXPECT_EQ(meta.make, rawMeta.make);
            EXPECT_EQ(meta.lens, QStringLiteral("Lens A"));
        } else {
            EXPECT_EQ(meta.model, QStringLiteral("Other 1"));
            EXPECT_EQ(meta.make, QStringLiteral("Other"));
            EXPECT_EQ(meta.lens, rawMeta.lens);
        }
        // Neither preview that reaches this point has a serial number or a distance, so both
        // fields must match the main file's, whether present or absent.
        EXPECT_EQ(meta.serial, rawMeta.serial);
        EXPECT_EQ(meta.distance, rawMeta.distance);
    }

    // A single file, a lone RAW file and a video are read once.
    const QString video = dir.filePath("clip.mp4");
    ASSERT_TRUE(MetaTest::writeVideo(video, 1, QSize(64, 48), {}));
    // Main file and preview are the same path here. nolens.jpg is the telling one: it lacks a
    // lens, which would call for a second read in a pair, but reading the same file again could
    // add nothing.
    for (const QString &single : { dir.filePath("nolens.jpg"), raw, video }) {
        SCOPED_TRACE(single.toStdString());
        CountingReader counter;
        readPhotoItem({ single, single }, counter.reader());
        EXPECT_EQ(counter.asked, QStringList { single });
    }
}

TEST(PhotoMetaRead, EachStepOfTheParallelLoopFillsOnlyItsSlot)
{
    TempDir dir;
    QList<PhotoItem> items;
    for (int i = 0; i < 3; ++i) {
        const QString path = dir.filePath(QStringLiteral("p%1.jpg").arg(i));
        ASSERT_TRUE(writeTaggedJpeg(path, { QStringLiteral("-Model=M%1").arg(i) }));
        items.append({ path, path });
    }
    // The vector gets its full size before any step runs. Each step then writes to the element of
    // its own index, so parallel steps need no lock and nothing is reallocated under them.
    std::vector<PhotoMeta> results(3);
    // Runs just the middle step. Slots 0 and 2 must stay empty, though items 0 and 2 do have
    // models to read.
    readPhotoMetaItem(1, items, results);
    EXPECT_FALSE(results[0].model);
    EXPECT_EQ(results[1].model, QStringLiteral("M1"));
    EXPECT_FALSE(results[2].model);
}

TEST(PhotoMetaRead, EverySharedSampleReadsWithoutHarm)
{
    // Walks all the fixture files, whatever their format, and checks rules that hold for any
    // record: sizes within 0 to 1,000,000, latitude and longitude present together or not at all,
    // and a record that can be turned into JSON.
    QDirIterator files(fixturePath(QString()), QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        const PhotoMeta meta = PhotoMeta::read(path);
        EXPECT_GE(meta.width, 0);
        EXPECT_LE(meta.width, 1'000'000);
        EXPECT_GE(meta.height, 0);
        EXPECT_LE(meta.height, 1'000'000);
        EXPECT_EQ(meta.lat.has_value(), meta.lon.has_value());
        EXPECT_TRUE(meta.toJson().has_value());
        // The result is dropped on purpose. The call only has to return when the sample is the
        // main file beside a known JPEG as preview.
        readPhotoItem({ path, fixturePath("exiftool/Canon.jpg") });
        ++count;
    }
    // Guards against a missing or misplaced fixture directory, where the loop would run zero times
    // and the test would pass.
    EXPECT_GT(count, 40);

    // A real camera file, beside exiftool.
    const QString canon = fixturePath("exiftool/Canon.jpg");
    const PhotoMeta meta = PhotoMeta::read(canon);
    const QJsonObject peer = exiftoolRead(canon,
        { "EXIF:Make", "EXIF:Model", "FNumber", "ExposureTime", "ISO", "FocalLength",
            "SerialNumber" });
    EXPECT_EQ(meta.make, peer.value("Make").toString());
    EXPECT_EQ(meta.model, peer.value("Model").toString());
    EXPECT_DOUBLE_EQ(*meta.aperture, peer.value("FNumber").toDouble());
    EXPECT_DOUBLE_EQ(*meta.exposure, peer.value("ExposureTime").toDouble());
    EXPECT_EQ(meta.iso, peer.value("ISO").toInt());
    EXPECT_DOUBLE_EQ(*meta.focal, peer.value("FocalLength").toDouble());
    // exiftool writes a serial made of digits as a JSON number, for which QJsonValue::toString
    // gives an empty string. Going through a variant yields the text in either case.
    EXPECT_EQ(meta.serial, peer.value("SerialNumber").toVariant().toString());
}

TEST(PhotoMetaRead, AFileThatCannotBeReadGivesTheEmptyRecord)
{
    TempDir dir;
    // FF D8 opens a JPEG and FF E1 announces an APP1 segment, so the signature is right but what
    // follows is no segment. The length of 16 covers the 4 marker bytes, 11 characters and the
    // closing zero.
    const QString garbage = dir.write("broken.jpg", QByteArray("\xff\xd8\xff\xe1 not really", 16));
    // Three ways to fail: damaged content, no such file, and a directory in place of a file.
    for (const QString &path : { garbage, dir.filePath("missing.jpg"), dir.path() }) {
        SCOPED_TRACE(path.toStdString());
        const PhotoMeta meta = PhotoMeta::read(path);
        // Comparing the JSON forms covers the fields it holds at once. The two dereferences rely
        // on toJson giving a value for an empty record.
        EXPECT_EQ(*meta.toJson(), *PhotoMeta().toJson());
    }
}

// ---- Property dictionaries crafted by hand ------------------------------------------------------

TEST(PhotoMetaRead, IntegersComeOnlyFromFiniteBoundedNumbers)
{
    struct Case
    {
        const char *name;
        QVariant value;
        qint64 width;
        qint64 orientation;
    };
    // The same value goes into width, height and orientation, which follow different rules. Sizes
    // lose their fraction and are clamped to 0 to 1,000,000; orientation is not clamped. So -5
    // gives a width of 0 but an orientation of -5. A value that is no usable number gives 0 and 1,
    // the defaults. The largest integer must come through exactly, which a detour through double
    // would spoil, since 2^63 - 1 rounds up to 2^63. 18e18 lies above that limit and is dropped.
    const std::vector<Case> cases = {
        { "plain", 4000, 4000, 4000 },
        { "fraction", 4000.7, 4000, 4000 },
        { "too wide", 2'000'000, 1'000'000, 2'000'000 },
        { "negative", -5, 0, -5 },
        { "not finite", kNaN, 0, 1 },
        { "infinite", kInfinity, 0, 1 },
        { "huge", 1e300, 0, 1 },
        // The pixel size and the orientation are any number an integer holds: a width from a
        // damaged header is clamped, not dropped.
        { "at the bound", 1e9, 1'000'000, 1'000'000'000 },
        { "beyond the bound", QVariant::fromValue<qlonglong>(5'000'000'000LL), 1'000'000,
            5'000'000'000LL },
        { "largest integer", QVariant::fromValue(std::numeric_limits<qlonglong>::max()), 1'000'000,
            std::numeric_limits<qlonglong>::max() },
        { "huge negative", -4e12, 0, -4'000'000'000'000LL },
        { "huge integer", QVariant::fromValue<qulonglong>(18'000'000'000'000'000'000ULL), 0, 1 },
        { "text", QStringLiteral("6"), 0, 1 },
        { "boolean", true, 0, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoMeta meta = photoMetaFromProperties(
            { { "PixelWidth", c.value }, { "PixelHeight", c.value }, { "Orientation", c.value } });
        EXPECT_EQ(meta.width, c.width);
        EXPECT_EQ(meta.height, c.width);
        EXPECT_EQ(meta.orientation, c.orientation);
    }

    // ISO: a list of numbers, its first one if that is a sound number.
    struct IsoCase
    {
        const char *name;
        QVariant value;
        std::optional<qint64> iso;
    };
    // The list is judged as a whole: { 100, "x" } gives nothing although its first element is
    // sound, and a number outside a list doesn't count either. Fractions are cut, not rounded, so
    // 100.9 gives 100.
    const std::vector<IsoCase> isoCases = {
        { "list", QVariantList { 200, 100 }, 200 },
        { "fraction", QVariantList { 100.9 }, 100 },
        { "empty list", QVariantList {}, std::nullopt },
        { "lone number", 100, std::nullopt },
        { "texts", QVariantList { QStringLiteral("100") }, std::nullopt },
        { "mixed", QVariantList { 100, QStringLiteral("x") }, std::nullopt },
        { "not finite", QVariantList { kNaN }, std::nullopt },
        { "infinite", QVariantList { -kInfinity }, std::nullopt },
        { "huge", QVariantList { 1e300 }, std::nullopt },
    };
    for (const IsoCase &c : isoCases) {
        SCOPED_TRACE(c.name);
        const PhotoMeta meta
            = photoMetaFromProperties(withSub("{Exif}", { { "ISOSpeedRatings", c.value } }));
        EXPECT_EQ(meta.iso, c.iso);
    }

    // The other integer fields go through the same test.
    const PhotoMeta wild = photoMetaFromProperties(withSub("{Exif}",
        { { "FocalLenIn35mmFilm", 1e300 }, { "Flash", kNaN }, { "ExposureProgram", 1e12 },
            { "MeteringMode", -kInfinity }, { "WhiteBalance", 2.9 }, { "FNumber", 1e10 } }));
    // These fields have a tighter bound than the pixel size and the orientation: 1e12 is finite
    // and fits a 64-bit integer, yet the exposure program drops it. The aperture is bounded too,
    // although it isn't an integer.
    EXPECT_FALSE(wild.focal35 || wild.flashFired || wild.program || wild.metering || wild.aperture);
    EXPECT_EQ(wild.whiteBalance, 2);
}

TEST(PhotoMetaRead, FieldRulesOnCraftedProperties)
{
    // No properties at all: size 0 by 0, upright, nothing else.
    EXPECT_EQ(*photoMetaFromProperties({}).toJson(), *PhotoMeta().toJson());

    // Flash: the lowest bit says whether it fired.
    for (const auto &[value, fired] : std::vector<std::pair<int, bool>> {
             { 16, false }, { 25, true }, { 0, false }, { 1, true } }) {
        SCOPED_TRACE(value);
        // 25 is binary 11001 and 16 is 10000, so a test for any value other than zero would report
        // a flash for 16.
        EXPECT_EQ(
            photoMetaFromProperties(withSub("{Exif}", { { "Flash", value } })).flashFired, fired);
    }
    // 35 mm focal length only when above 0, fraction dropped.
    EXPECT_FALSE(
        photoMetaFromProperties(withSub("{Exif}", { { "FocalLenIn35mmFilm", 0 } })).focal35);
    EXPECT_FALSE(
        photoMetaFromProperties(withSub("{Exif}", { { "FocalLenIn35mmFilm", -3 } })).focal35);
    EXPECT_EQ(
        photoMetaFromProperties(withSub("{Exif}", { { "FocalLenIn35mmFilm", 50.9 } })).focal35, 50);

    // Texts: trimmed, blank ones count as missing and give way to the second source; the first
    // element of a list is taken as it is.
    const PhotoMeta texts = photoMetaFromProperties({ { "ProfileName", QStringLiteral(" sRGB ") },
        { "{TIFF}",
            QVariantMap {
                { "Model", QStringLiteral("  EOS R5 \n") }, { "Artist", QStringLiteral("   ") } } },
        { "{IPTC}",
            QVariantMap {
                { "By-line", QVariantList { QStringLiteral(" Ana "), QStringLiteral("Luis") } },
                { "City", QVariantList {} }, { "Headline", 5 } } },
        { "{Exif}", QVariantMap { { "LensModel", QStringLiteral("") } } },
        { "{ExifAux}", QVariantMap { { "LensModel", QStringLiteral("RF 50mm") } } } });
    EXPECT_EQ(texts.model, QStringLiteral("EOS R5"));
    // The blank TIFF artist gives way to the IPTC author. That one comes from a list, so its
    // spaces stay, while the model, a plain text, is trimmed.
    EXPECT_EQ(texts.artist, QStringLiteral(" Ana "));
    EXPECT_EQ(texts.colorProfile, QStringLiteral(" sRGB "));
    // An empty LensModel in the Exif group counts as missing, so the one in ExifAux is used.
    EXPECT_EQ(texts.lens, QStringLiteral("RF 50mm"));
    EXPECT_FALSE(texts.city || texts.headline);
    // The profile name is outside the blank rule: an empty text is kept as a present, empty value,
    // whereas a number gives an absent one.
    EXPECT_EQ(photoMetaFromProperties({ { "ProfileName", QString() } }).colorProfile, QString());
    EXPECT_FALSE(photoMetaFromProperties({ { "ProfileName", 3 } }).colorProfile);

    // A sub-dictionary that is not a dictionary is missing.
    EXPECT_FALSE(photoMetaFromProperties({ { "{TIFF}", QStringLiteral("Model") } }).model);

    // GPS: both coordinates or none; only an exact "S" or "W" turns the sign.
    const PhotoMeta latOnly = photoMetaFromProperties(
        withSub("{GPS}", { { "Latitude", 43.0 }, { "LatitudeRef", "N" }, { "Altitude", 100 } }));
    // The altitude is dropped too, though it was given: without both coordinates there is no
    // position for it to belong to.
    EXPECT_FALSE(latOnly.lat || latOnly.lon || latOnly.altitude);
    const PhotoMeta lowerCase = photoMetaFromProperties(withSub("{GPS}",
        { { "Latitude", 43.0 }, { "LatitudeRef", "s" }, { "Longitude", 7.5 },
            { "LongitudeRef", " W " } }));
    EXPECT_EQ(lowerCase.lat, 43.0);
    // The letter is trimmed before it is compared, so " W " turns the sign, but case counts and
    // the lower-case "s" above leaves the latitude positive.
    EXPECT_EQ(lowerCase.lon, -7.5);
    EXPECT_FALSE(lowerCase.altitude);

    // Dates: a text that does not match the pattern leaves the date absent, sub-seconds or not.
    for (const char *text : { "2021-07-14 18:30:05", "2021:07:14", "2021:13:14 18:30:05", "   ",
             "2021:07:14 18:30:05 extra" }) {
        SCOPED_TRACE(text);
        const PhotoMeta meta = photoMetaFromProperties(withSub("{Exif}",
            { { "DateTimeOriginal", QString::fromLatin1(text) }, { "SubsecTimeOriginal", "5" } }));
        // Each text fails in its own way: wrong separators, no time, month 13, blank, trailing
        // words. The whole text has to match, and the sub-seconds present in each case must not
        // produce a date by themselves.
        EXPECT_FALSE(meta.date);
    }
    // Sub-seconds are digits after "0."; a text with a letter in it, an exponent too, adds
    // nothing, so it never moves the date by more than a fraction of a second.
    const std::vector<std::pair<const char *, int>> subseconds = { { "5", 500 }, { "050", 50 },
        { "25", 250 }, { "5a", 0 }, { "5e1", 0 }, { "5E1", 0 }, { "5e300", 0 }, { "-5", 0 } };
    // Putting "0." before the text and parsing it as a floating-point number would read "5e1" as
    // 0.5e1, which is 5 whole seconds. The text has to be digits throughout, and when it isn't,
    // the date is kept with a fraction of 0.
    for (const auto &[text, milliseconds] : subseconds) {
        SCOPED_TRACE(text);
        const PhotoMeta meta = photoMetaFromProperties(withSub("{Exif}",
            { { "DateTimeOriginal", "2021:07:14 18:30:05" },
                { "SubsecTimeOriginal", QString::fromLatin1(text) } }));
        EXPECT_EQ(meta.date, local(2021, 7, 14, 18, 30, 5, milliseconds));
    }

    // Keywords: a list of texts, or one text split; other values give none.
    const auto keywords = [](const QVariant &value) {
        return photoMetaFromProperties(withSub("{IPTC}", { { "Keywords", value } })).keywords;
    };
    EXPECT_EQ(keywords(QStringLiteral("uno, dos;;tres")), QStringList({ "uno", "dos", "tres" }));
    EXPECT_EQ(
        keywords(QVariantList { QStringLiteral(" a "), QStringLiteral(""), QStringLiteral("b") }),
        QStringList({ "a", "b" }));
    // One element that is not a text discards the whole list, so the sound "a" is lost as well.
    EXPECT_EQ(keywords(QVariantList { QStringLiteral("a"), 3 }), QStringList());
    EXPECT_EQ(keywords(7), QStringList());
}

TEST(PhotoMetaRead, UTCOffsets)
{
    // A sign is required, hours go up to 14 and minutes up to 59: "+14:59" is 14 * 3600 + 59 * 60
    // = 53940. The sign covers the minutes also when the hours are zero, so "-00:30" is -1800.
    // Unreadable minutes count as 0, but minutes that are a number out of range reject the text.
    // An empty part before the colon is passed over, so "+:02" means 2 hours, 7200, and not 2
    // minutes.
    const std::vector<std::pair<const char *, std::optional<qint64>>> cases = {
        { "+05:30", 19800 },
        { "-03:00", -10800 },
        { "+5", 18000 },
        { " +02:00\t", 7200 },
        { "-00:30", -1800 },
        { "+14:59", 53940 },
        { "+02:xx", 7200 },
        { "+:02", 7200 },
        { "05:00", {} },
        { "+15:00", {} },
        { "+0530", {} },
        { "+14:60", {} },
        { "", {} },
        { "+", {} },
        { "+:", {} },
        { "+-3", {} },
        { "+ab", {} },
        { "−02:00", {} },
        { "+99999999999999999999", {} },
    };
    for (const auto &[text, seconds] : cases) {
        SCOPED_TRACE(text);
        // Decoded as UTF-8 because one case starts with the typographic minus sign instead of the
        // ASCII hyphen, and that must not be taken for a sign.
        EXPECT_EQ(parseUTCOffset(QString::fromUtf8(text)), seconds);
    }
}

TEST(PhotoMetaRead, TheFirstOffsetTextPresentIsTheOneRead)
{
    // The shot's offset text, when there is one, is read as it is, even blank or empty; only
    // when it is missing (or no text) is the other one read.
    struct Case
    {
        const char *name;
        QVariant original;
        std::optional<qint64> offset;
    };
    // 3600 is the +01:00 of OffsetTime, so it marks the rows where the second text was read. An
    // absent offset marks those where the first text was present, could not be read and still kept
    // the second from being tried.
    const std::vector<Case> cases = {
        { "missing", QVariant(), 3600 },
        { "readable", QStringLiteral("+05:30"), 19800 },
        { "blank", QStringLiteral("      "), std::nullopt },
        { "empty", QString(), std::nullopt },
        { "unknown", QStringLiteral("   :  "), std::nullopt },
        { "a list", QVariantList { QStringLiteral("+02:00") }, 3600 },
        { "a number", 2, 3600 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap exif { { "OffsetTime", QStringLiteral("+01:00") } };
        // An invalid variant stands for a key that is not there. A variant holding a null QString
        // is valid, so the "empty" case does insert its key.
        if (c.original.isValid())
            exif.insert("OffsetTimeOriginal", c.original);
        EXPECT_EQ(photoMetaFromProperties(withSub("{Exif}", exif)).utcOffset, c.offset);
    }
}

TEST(PhotoMetaRead, LookupsAcceptAMissingDictionary)
{
    // A null pointer stands for a group that the file doesn't have, so callers can look up a value
    // without testing for the group first.
    EXPECT_FALSE(propertyString(nullptr, QLatin1String("Make")));
    EXPECT_FALSE(propertyNumber(nullptr, QLatin1String("FNumber")));
    const ImagePropertyDictionary dictionary { { "n", 2.8 }, { "t", QStringLiteral(" x ") } };
    EXPECT_EQ(propertyNumber(&dictionary, QLatin1String("n")), 2.8);
    // The lookups don't convert between types: a text is no number here, and a number is no text
    // below.
    EXPECT_FALSE(propertyNumber(&dictionary, QLatin1String("t")));
    EXPECT_EQ(propertyString(&dictionary, QLatin1String("t")), QStringLiteral("x"));
    EXPECT_FALSE(propertyString(&dictionary, QLatin1String("n")));
}

// ---- XMP and IPTC ------------------------------------------------------------------------------

TEST(PhotoMetaRead, IPTCValuesReplaceTheDescriptiveFields)
{
    TempDir dir;
    const QString path = dir.filePath("described.jpg");
    ASSERT_TRUE(writeTaggedJpeg(path,
        { "-ObjectName=Antes", "-City=Lugo", "-Keywords=viejo", "-Artist=Marta",
            "-Copyright=© Marta", "-Caption-Abstract=Pie" }));
    PhotoMeta meta = PhotoMeta::read(path);

    IPTCData iptc;
    // The blank city must leave "Lugo" in place, and the caption, which isn't mentioned, must stay
    // "Pie". The other values replace what was read from the file.
    iptc.text = { { "title", "Después" }, { "city", "  \t" }, { "creator", "Ana" },
        { "copyright", "© Ana" }, { "event", "Boda" }, { "headline", "Titular" } };
    iptc.lists = { { "keywords", { "nuevo", "boda" } }, { "persons", { "Ana", "Luis" } } };
    meta.applyIPTC(iptc);
    EXPECT_EQ(meta.title, QStringLiteral("Después"));
    EXPECT_EQ(meta.headline, QStringLiteral("Titular"));
    EXPECT_EQ(meta.caption, QStringLiteral("Pie"));
    EXPECT_EQ(meta.city, QStringLiteral("Lugo"));
    EXPECT_EQ(meta.artist, QStringLiteral("Ana"));
    EXPECT_EQ(meta.copyright, QStringLiteral("© Ana"));
    EXPECT_EQ(meta.event, QStringLiteral("Boda"));
    // A list replaces the earlier one as a whole instead of adding to it, so "viejo" is gone.
    EXPECT_EQ(meta.keywords, QStringList({ "nuevo", "boda" }));
    EXPECT_EQ(meta.persons, QStringList({ "Ana", "Luis" }));

    // Nothing to apply changes nothing.
    const QJsonObject before = *meta.toJson();
    // A blank title and an empty keyword list mean that nothing was given. They are no request to
    // clear the fields, so the record must equal the snapshot taken just before.
    meta.applyIPTC(IPTCData { { { "title", " " } }, { { "keywords", {} } } });
    EXPECT_EQ(*meta.toJson(), before);
}

TEST(PhotoMetaRead, XMPSidecarWinsOverTheFilesIPTC)
{
    TempDir dir;
    const QString jpeg = dir.filePath("IMG_1.jpg");
    ASSERT_TRUE(writeTaggedJpeg(jpeg,
        { "-City=Lugo", "-GPSLatitude=43", "-GPSLatitudeRef=N", "-GPSLongitude=7",
            "-GPSLongitudeRef=W" }));
    // The sidecar shares its base name with the JPEG and lies beside it. readPhotoItem is never
    // told its path and has to find it from the item.
    const QString sidecar = dir.filePath("IMG_1.xmp");
    // A sidecar of its own (made from the JPEG, exiftool would copy the JPEG's city into it).
    ASSERT_TRUE(runTool("exiftool",
                    { "-q", "-XMP-photoshop:City=Ourense", "-XMP-iptcExt:PersonInImage=Ana",
                        "-XMP-iptcExt:Event=Boda", "-o", sidecar })
                    .exitCode
        == 0);
    // The JPEG says Lugo and the sidecar Ourense, so the city shows which source won. The person
    // and the event exist only in the sidecar.
    const PhotoMeta meta = readPhotoItem({ jpeg, jpeg });
    EXPECT_EQ(meta.city, QStringLiteral("Ourense"));
    EXPECT_EQ(meta.persons, QStringList { "Ana" });
    EXPECT_EQ(meta.event, QStringLiteral("Boda"));
}

TEST(PhotoMetaRead, TheSummaryOfAJPEGGivesItsXMPPacketFromTheSameRead)
{
    TempDir dir;
    // A JPEG with its packet in a second APP1 after the Exif one, and one without any.
    const QString tagged = dir.filePath("tagged.jpg");
    ASSERT_TRUE(writeTaggedJpeg(tagged, { "-Make=Canon", "-XMP-dc:Title=Boda en Lugo" }));
    const QString plain = dir.filePath("plain.jpg");
    ASSERT_TRUE(writeTaggedJpeg(plain, { "-Make=Canon" }));
    QStringList jpegs { tagged, plain };
    for (const char *name : { "XMP.jpg", "MWG.jpg", "PhotoMechanic.jpg", "ExtendedXMP.jpg",
             "Canon.jpg", "Nikon.jpg", "IPTC.jpg" })
        jpegs.append(fixturePath(QStringLiteral("exiftool/") + QLatin1String(name)));
    int withPacket = 0;
    for (const QString &path : std::as_const(jpegs)) {
        SCOPED_TRACE(path.toStdString());
        JPEGPacketRead read;
        PhotoMeta::read(path, &read);
        // The file name is filled in for plain.jpg too, which has no packet. That lets a caller
        // tell "read, and there is none" from "not looked at", where the name stays empty.
        EXPECT_EQ(read.file, path);
        // A separate read of the packet is the reference, so the one picked up along with the
        // summary must be identical to it.
        EXPECT_EQ(read.packet, readJPEGXMP(path));
        withPacket += read.packet ? 1 : 0;
    }
    // Keeps the comparison above from passing merely because both sides found nothing.
    EXPECT_GE(withPacket, 4);

    // Other files give none, and the summary is read as before.
    for (const QString &other :
        { fixturePath("exiftool/PNG.png"), fixturePath("exiftool/CanonRaw.cr2"),
            dir.copy(fixturePath("exiftool/PNG.png"), "png.jpg") }) {
        SCOPED_TRACE(other.toStdString());
        JPEGPacketRead read;
        // Asking for the packet must not change the summary. png.jpg is a PNG under a JPEG name,
        // so the content decides whether a packet is given and not the extension.
        EXPECT_EQ(PhotoMeta::read(other, &read).toJson(), PhotoMeta::read(other).toJson());
        EXPECT_TRUE(read.file.isEmpty());
    }
}

TEST(PhotoMetaRead, APacketTheReaderGaveIsNotReadFromTheFileAgain)
{
    TempDir dir;
    const QString jpeg = dir.filePath("IMG_1.jpg");
    ASSERT_TRUE(writeTaggedJpeg(jpeg, { "-XMP-photoshop:City=Lugo" }));
    const QString raw = dir.copy(fixturePath("exiftool/CanonRaw.cr2"), "IMG_1.CR2");
    // This packet says Ourense while the JPEG itself says Lugo, so the resulting city tells which
    // of the two was used.
    const QByteArray given = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF )"
                             R"(xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
                             R"(<rdf:Description rdf:about="" )"
                             R"(xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/" )"
                             R"(photoshop:City="Ourense"/></rdf:RDF></x:xmpmeta>)";
    // Given for the JPEG of a pair and of a lone JPEG, that packet is the one read; given for
    // another file, the JPEG's own is read.
    struct Case
    {
        PhotoItem item;
        // The file that the reader claims the packet belongs to. An empty name means that the
        // reader hands over no packet.
        QString givenFor;
        const char *city;
    };
    const Case cases[] = {
        { { jpeg, jpeg }, jpeg, "Ourense" },
        { { raw, jpeg }, jpeg, "Ourense" },
        { { jpeg, jpeg }, raw, "Lugo" },
        { { jpeg, jpeg }, QString(), "Lugo" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.item.primary + QLatin1Char(' ') + c.givenFor).toStdString());
        const PhotoMetaFileReader reader
            = [&c, &given](const QString &path, JPEGPacketRead *jpegXMP) {
                  // The packet pointer is not passed on, so a packet can reach readPhotoItem only
                  // through the assignment below.
                  PhotoMeta meta = PhotoMeta::read(path);
                  // The pointer may be null when no packet is wanted. In the third case the packet
                  // is labelled with the RAW file's path, and readPhotoItem must then ignore it
                  // and read the JPEG's own.
                  if (jpegXMP && path == c.item.preview && !c.givenFor.isEmpty())
                      *jpegXMP = JPEGPacketRead { c.givenFor, given };
                  return meta;
              };
        EXPECT_EQ(readPhotoItem(c.item, reader).city, QString::fromLatin1(c.city));
    }
}

TEST(PhotoMetaRead, FlattenedPropertiesOneRowPerLeaf)
{
    const ImagePropertyDictionary properties {
        { "PixelWidth", 6000 },
        { "{GPS}", QVariantMap { { "Latitude", 43.5 }, { "LatitudeRef", "N" } } },
        { "{Exif}",
            QVariantMap { { "ISOSpeedRatings", QVariantList { 100, 200 } }, { "FNumber", 2.8 } } },
        { "Orientation", 6 },
    };
    QList<QPair<QString, QString>> rows;
    // The rows are appended to the list passed in, and the empty text is the path prefix at the
    // top level. Nested keys are joined to their group with " › " after the group loses its
    // braces, and a list becomes one row, "100, 200", instead of one per element.
    flattenMetadata(properties, QString(), rows);
    const QList<QPair<QString, QString>> expected = {
        { "Orientation", "6" },
        { "PixelWidth", "6000" },
        { "Exif › FNumber", "2.8" },
        { "Exif › ISOSpeedRatings", "100, 200" },
        { "GPS › Latitude", "43.5" },
        { "GPS › LatitudeRef", "N" },
    };
    // Keys in ascending order: "Orientation" < "PixelWidth" < "{Exif}" < "{GPS}".
    EXPECT_EQ(rows, expected);

    // The real properties of a file flatten the same way.
    const std::optional<ImagePropertyDictionary> real
        = imageProperties(fixturePath("exiftool/GPS.jpg"));
    // Without properties the loop below would have nothing to walk, and the dereference needs a
    // value.
    ASSERT_TRUE(real);
    QList<QPair<QString, QString>> realRows;
    flattenMetadata(*real, QString(), realRows);
    bool hasGps = false;
    for (const auto &row : realRows) {
        EXPECT_FALSE(row.first.contains(QLatin1Char('{')));
        // Remembers whether a GPS row turned up, so the test can't pass on a file whose nested
        // groups were lost on the way.
        hasGps = hasGps || row.first.startsWith(QStringLiteral("GPS › "));
    }
    EXPECT_TRUE(hasGps);
}
