#include "export/ExportRunner.h"
#include "marks/GeoXMP.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

using namespace ImageProperty;

namespace {

// A camera-like JPEG: turned (orientation 6), with serials, an owner, an uncalibrated colour
// space, GPS, IPTC and an XMP serial number.
QString richJpeg(const TempDir &dir, const QString &name = QStringLiteral("IMG_0001.jpg"))
{
    FixtureMaker::JpegOptions options;
    options.size = QSize(120, 80);
    options.tags = {
        { "Exif.Image.Make", "Canon" },
        { "Exif.Image.Model", "Canon EOS R5" },
        { "Exif.Image.Artist", "Fuente Artista" },
        { "Exif.Image.Copyright", "Fuente Derechos" },
        { "Exif.Image.Orientation", "6" },
        { "Exif.Photo.FNumber", "28/10" },
        { "Exif.Photo.ExposureTime", "1/200" },
        { "Exif.Photo.DateTimeOriginal", "2024:05:01 10:00:00" },
        { "Exif.Photo.LensModel", "RF24-70mm F2.8" },
        { "Exif.Photo.BodySerialNumber", "BODY123456" },
        { "Exif.Photo.LensSerialNumber", "LENS987" },
        { "Exif.Photo.CameraOwnerName", "Ana Propietaria" },
        { "Exif.Photo.ColorSpace", "65535" },
        { "Exif.GPSInfo.GPSVersionID", "2 3 0 0" },
        { "Exif.GPSInfo.GPSLatitudeRef", "N" },
        { "Exif.GPSInfo.GPSLatitude", "43/1 30/1 0/1" },
        { "Exif.GPSInfo.GPSLongitudeRef", "W" },
        { "Exif.GPSInfo.GPSLongitude", "8/1 15/1 0/1" },
        { "Exif.GPSInfo.GPSTimeStamp", "10/1 0/1 0/1" },
        { "Iptc.Application2.Keywords", "boda" },
        { "Iptc.Application2.City", "Lugo" },
        { "Iptc.Application2.Caption", "Una boda" },
        { "Iptc.Application2.Byline", "Fuente Autor" },
        { "Iptc.Application2.Copyright", "Fuente Aviso" },
        { "Iptc.Application2.Credit", "Agencia" },
        { "Xmp.aux.SerialNumber", "XMPSERIAL" },
    };
    const QString path = dir.filePath(name);
    EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
    return path;
}

// Fills the item from the path alone. Without a target `iptcTarget` stays unset, so a test that
// dereferences it needs the default `withTarget`.
ExportItem itemFor(const QString &path, bool withTarget = true)
{
    const QFileInfo info(path);
    ExportItem item;
    item.source = info.absoluteFilePath();
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    if (withTarget)
        item.iptcTarget = IPTCTarget { { item.source }, item.source };
    return item;
}

// The one copy of `path`, exported by a run with `settings`.
QString exported(const QString &path, const ExportSettings &settings)
{
    ExportRunner runner;
    bool done = false;
    runner.start({ itemFor(path) }, settings, [&done](const QList<qint64> &) { done = true; });
    // The run reports its end through the callback, and `qWaitFor` keeps the event loop turning
    // until then. The checks here are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    EXPECT_EQ(runner.written().size(), 1);
    // `value(0)` gives an empty path when nothing was written, where indexing would be out of
    // range; the size check above has already failed the test by then.
    return runner.written().value(0);
}

// exiftool's reading: every tag by group (family 1) with numbers as numbers.
QJsonObject exiftool(const QString &path)
{
    // `-G1` makes the keys read like "IFD0:Make", the form the tests look up, and `-u` adds tags
    // exiftool does not know, so those are searched too. The JSON is an array with one object per
    // file, hence `at(0)`.
    const ToolResult result
        = runTool(QStringLiteral("exiftool"), { "-j", "-n", "-a", "-u", "-G1", path });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).array().at(0).toObject();
}

// Matches whole group names: the colon is part of the comparison, so "GPS" finds "GPS:GPSLatitude"
// but not "Composite:GPSLatitude".
QStringList tagsOf(const QJsonObject &tags, const QStringList &groups)
{
    QStringList found;
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        for (const QString &group : groups) {
            if (it.key().startsWith(group + QLatin1Char(':')))
                found.append(it.key());
        }
    }
    return found;
}

// Looks in tag names as well as values, ignoring case. The path of the file is among the values
// exiftool reports, so `part` must not occur in it. An empty `part` matches any tag, which makes
// an EXPECT_FALSE fail instead of passing unnoticed.
bool anyTagContains(const QJsonObject &tags, const QString &part)
{
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        if (it.key().contains(part, Qt::CaseInsensitive)
            || it.value().toVariant().toString().contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

class ExportMetadataFiles : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test's body from running, so no test of this fixture has to ask
    // for the tool itself.
    void SetUp() override
    {
        if (!hasTool(QStringLiteral("exiftool")))
            GTEST_SKIP() << "exiftool is not installed";
    }
};

} // namespace

TEST_F(ExportMetadataFiles, NoneKeepsOnlyTheOrientation)
{
    TempDir dir;
    ExportSettings settings;
    settings.metadata = MetadataMode::none;
    // Set to show that the mode wins over the author: IFD0:Artist must still be missing from the
    // copy.
    settings.author = QStringLiteral("Autora");
    const QJsonObject tags = exiftool(exported(richJpeg(dir), settings));
    // The source says 6 and the copy 1.
    EXPECT_EQ(tags.value("IFD0:Orientation").toInt(), 1);
    EXPECT_TRUE(
        tagsOf(tags, { "ExifIFD", "GPS", "IPTC", "XMP-aux", "XMP-exif", "XMP-dc" }).isEmpty())
        << tagsOf(tags, { "ExifIFD", "GPS", "IPTC" }).join(' ').toStdString();
    for (const char *gone : { "IFD0:Make", "IFD0:Model", "IFD0:Artist", "IFD0:Copyright" })
        EXPECT_FALSE(tags.contains(gone)) << gone;
}

TEST_F(ExportMetadataFiles, CopyrightKeepsTheRightsAndDropsTheRest)
{
    TempDir dir;
    ExportSettings settings;
    settings.metadata = MetadataMode::copyright;
    const QJsonObject tags = exiftool(exported(richJpeg(dir), settings));
    EXPECT_EQ(tags.value("IFD0:Orientation").toInt(), 1);
    EXPECT_EQ(tags.value("IFD0:Artist").toString(), "Fuente Autor");
    EXPECT_EQ(tags.value("IFD0:Copyright").toString(), "Fuente Aviso");
    EXPECT_EQ(tags.value("IPTC:By-line").toString(), "Fuente Autor");
    EXPECT_EQ(tags.value("IPTC:CopyrightNotice").toString(), "Fuente Aviso");
    EXPECT_EQ(tags.value("IPTC:Credit").toString(), "Agencia");
    for (const char *gone : { "IPTC:Keywords", "IPTC:City", "IPTC:Caption-Abstract", "IFD0:Make",
             "ExifIFD:FNumber", "GPS:GPSLatitude" })
        EXPECT_FALSE(tags.contains(gone)) << gone;
    EXPECT_TRUE(tagsOf(tags, { "GPS", "ExifIFD" }).isEmpty());
}

TEST_F(ExportMetadataFiles, AllDropsSerialsOwnerAndByDefaultGPS)
{
    TempDir dir;
    // Default settings on purpose: they must keep the camera and IPTC tags and still drop the GPS
    // group without being told to.
    const QJsonObject tags = exiftool(exported(richJpeg(dir), ExportSettings()));
    EXPECT_EQ(tags.value("IFD0:Orientation").toInt(), 1);
    EXPECT_EQ(tags.value("IFD0:Make").toString(), "Canon");
    EXPECT_EQ(tags.value("IFD0:Model").toString(), "Canon EOS R5");
    EXPECT_DOUBLE_EQ(tags.value("ExifIFD:FNumber").toDouble(), 2.8);
    EXPECT_EQ(tags.value("ExifIFD:LensModel").toString(), "RF24-70mm F2.8");
    EXPECT_EQ(tags.value("IPTC:Keywords").toString(), "boda");
    EXPECT_EQ(tags.value("IPTC:City").toString(), "Lugo");
    EXPECT_TRUE(tagsOf(tags, { "GPS" }).isEmpty());
    // Searched by value, since a serial or a name could turn up under another tag or group than
    // the one it had in the source.
    for (const char *secret : { "BODY123456", "LENS987", "Ana Propietaria", "XMPSERIAL" })
        EXPECT_FALSE(anyTagContains(tags, secret)) << secret;
    // The copy's own size and colour space (sRGB), not the source's.
    EXPECT_EQ(tags.value("ExifIFD:ColorSpace").toInt(), 1);
    // The source is 120 × 80 with orientation 6, a quarter turn, so the upright copy is 80 × 120.
    EXPECT_EQ(tags.value("ExifIFD:ExifImageWidth").toInt(), 80);
    EXPECT_EQ(tags.value("ExifIFD:ExifImageHeight").toInt(), 120);
}

TEST_F(ExportMetadataFiles, MakerNoteSerialAndOwnerNeverReachACopy)
{
    TempDir dir;
    const QString canon = dir.copy(fixturePath(QStringLiteral("exiftool/Canon.jpg")));
    const QJsonObject source = exiftool(canon);
    // Without these two tags in the source, their absence from the copy would prove nothing.
    ASSERT_TRUE(source.contains("Canon:SerialNumber"));
    ASSERT_TRUE(source.contains("Canon:OwnerName"));
    ExportSettings settings;
    // Serial and owner have to go even when the position may stay.
    settings.removeGPS = false;
    // Not in the dictionary either, whatever the writer would do with it.
    const QVariantMap aux
        = ExportRunner::outputProperties(itemFor(canon), settings).value(ExifAuxDictionary).toMap();
    // The dictionary has to be there with other entries; if it were missing altogether, the checks
    // for the two keys would pass for the wrong reason.
    EXPECT_FALSE(aux.isEmpty());
    for (const QLatin1String key : { ExifAuxSerialNumber, ExifAuxOwnerName })
        EXPECT_FALSE(aux.contains(key)) << key.data();
    const QJsonObject tags = exiftool(exported(canon, settings));
    EXPECT_EQ(tags.value("IFD0:Make").toString(), "Canon");
    EXPECT_EQ(tags.value("IFD0:Model").toString(), "Canon EOS DIGITAL REBEL");
    EXPECT_TRUE(tagsOf(tags, { "Canon", "MakerNotes" }).isEmpty());
    // The number comes from the source's own reading, so the check follows the fixture.
    EXPECT_FALSE(anyTagContains(tags, source.value("Canon:SerialNumber").toVariant().toString()));
    EXPECT_FALSE(anyTagContains(tags, "Phil Harvey"));
}

TEST(ExportMetadataDictionary, TheXMPPositionReplacesTheSourcesGPS)
{
    struct Case
    {
        std::optional<double> altitude;
        bool removeGPS;
    };
    // The cases are a height below sea level, no height, and a position that the settings remove
    // even though it comes from the XMP.
    for (const Case &c :
        { Case { -12.0, false }, Case { std::nullopt, false }, Case { -12.0, true } }) {
        // The sum is just a label that differs per case: -12, 0 and -11.
        SCOPED_TRACE(c.altitude.value_or(0) + c.removeGPS);
        TempDir dir;
        const QString path = richJpeg(dir);
        const ExportItem item = itemFor(path);
        // An empty result means the position was written. This has to come before
        // `outputProperties`, which is expected to find it.
        ASSERT_TRUE(
            writeGeoXMP(GeoPoint { -33.45, -70.66, c.altitude }, *item.iptcTarget).isEmpty());
        ExportSettings settings;
        settings.removeGPS = c.removeGPS;
        const ImagePropertyDictionary properties = ExportRunner::outputProperties(item, settings);
        if (c.removeGPS) {
            EXPECT_FALSE(properties.contains(GPSDictionary));
            continue;
        }
        // Signs move into the references: latitude -33.45 becomes 33.45 with "S", longitude -70.66
        // becomes 70.66 with "W", and altitude -12 becomes 12 with reference 1, below sea level.
        QVariantMap expected {
            { GPSLatitude, 33.45 },
            { GPSLatitudeRef, "S" },
            { GPSLongitude, 70.66 },
            { GPSLongitudeRef, "W" },
            { GPSVersion, QVariantList { 2, 3, 0, 0 } },
        };
        if (c.altitude) {
            expected.insert(GPSAltitude, 12.0);
            expected.insert(GPSAltitudeRef, 1);
        }
        const QVariantMap gps = properties.value(GPSDictionary).toMap();
        // Comparing the key sets shows that the source's GPS is replaced and not merged: its time
        // stamp must not survive, nor may altitude keys appear when the position has none.
        EXPECT_EQ(gps.keys(), expected.keys());
        EXPECT_NEAR(gps.value(GPSLatitude).toDouble(), 33.45, 1e-6);
        EXPECT_NEAR(gps.value(GPSLongitude).toDouble(), 70.66, 1e-6);
        EXPECT_EQ(gps.value(GPSLatitudeRef), expected.value(GPSLatitudeRef));
        EXPECT_EQ(gps.value(GPSLongitudeRef), expected.value(GPSLongitudeRef));
        EXPECT_EQ(gps.value(GPSVersion), expected.value(GPSVersion));
        if (c.altitude) {
            EXPECT_NEAR(gps.value(GPSAltitude).toDouble(), 12.0, 1e-6);
            EXPECT_EQ(gps.value(GPSAltitudeRef).toInt(), 1);
        }
    }
}

TEST(ExportMetadataDictionary, SourceGPSStaysWithoutAnXMPPosition)
{
    TempDir dir;
    ExportSettings settings;
    settings.removeGPS = false;
    const ImagePropertyDictionary properties
        = ExportRunner::outputProperties(itemFor(richJpeg(dir)), settings);
    const QVariantMap gps = properties.value(GPSDictionary).toMap();
    // The source stores degrees, minutes and seconds: 43 + 30/60 + 0/3600 = 43.5.
    EXPECT_NEAR(gps.value(GPSLatitude).toDouble(), 43.5, 1e-6);
    EXPECT_EQ(gps.value(GPSLongitudeRef).toString(), "W");
}

TEST(ExportMetadataDictionary, TheSettingsAuthorWinsTrimmedAndABlankOneTakesNothing)
{
    TempDir dir;
    const ExportItem item = itemFor(richJpeg(dir));
    struct Case
    {
        QString author;
        QString copyright;
        QString artist;
        QStringList byline;
        QString notice;
    };
    // The first case has blanks and tabs around real text, the second nothing but blanks, which
    // counts as not set and leaves the source's IPTC values in place.
    const QList<Case> cases {
        { " \tAutora Export \t", "© 2025 Estudio ", "Autora Export", { "Autora Export" },
            "© 2025 Estudio" },
        { "   ", "\t", "Fuente Autor", { "Fuente Autor" }, "Fuente Aviso" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.author.toStdString());
        ExportSettings settings;
        settings.author = c.author;
        settings.copyright = c.copyright;
        const ImagePropertyDictionary properties = ExportRunner::outputProperties(item, settings);
        const QVariantMap tiff = properties.value(TIFFDictionary).toMap();
        const QVariantMap iptc = properties.value(IPTCDictionary).toMap();
        EXPECT_EQ(tiff.value(TIFFArtist).toString(), c.artist);
        EXPECT_EQ(iptc.value(IPTCByline).toStringList(), c.byline);
        EXPECT_EQ(iptc.value(IPTCCopyrightNotice).toString(), c.notice);
        EXPECT_EQ(tiff.value(TIFFCopyright).toString(), c.notice);
    }
}

TEST(ExportMetadataDictionary, ModeNoneAndUnreadableSourcesGiveOnlyTheOrientation)
{
    TempDir dir;
    // The orientation stands in two places, at the top level and inside the TIFF dictionary. The
    // comparison is for equality, so any further entry fails the test.
    const QVariantMap onlyOrientation {
        { TIFFDictionary, QVariantMap { { TIFFOrientation, 1 } } },
        { Orientation, 1 },
    };
    ExportSettings none;
    none.metadata = MetadataMode::none;
    none.author = QStringLiteral("Autora");
    EXPECT_EQ(ExportRunner::outputProperties(itemFor(richJpeg(dir)), none), onlyOrientation);
    // The file exists but cannot be read as a picture. Even the default settings, which keep most
    // tags of a good source, then give nothing beyond the orientation.
    const QString garbage = dir.write(QStringLiteral("roto.jpg"), "not a picture");
    EXPECT_EQ(
        ExportRunner::outputProperties(itemFor(garbage, false), ExportSettings()), onlyOrientation);
}

// Texts longer than the IPTC record's datasets hold: the copy's record carries them cut at a
// character boundary within the limits (and the record version), its XMP carries them whole.
TEST_F(ExportMetadataFiles, TheRecordKeepsItsLimitsAndTheXMPTheWholeTexts)
{
    TempDir dir;
    // 1 + 2 × 2599 = 5199 bytes, 8 + 3 × 104 = 320 bytes, 1 + 2 × 41 = 83 bytes: every limit
    // (2000, 256, 64) falls inside a character.
    const QString caption = QLatin1Char('a') + QString(2599, u'ñ');
    const QString headline = QStringLiteral("Titular ") + QString(104, u'€');
    const QString keyword = QLatin1Char('x') + QString(41, u'é');
    // The cuts expected below rest on these byte counts, so a change to the texts fails here
    // first.
    ASSERT_EQ(caption.toUtf8().size(), 5199);
    ASSERT_EQ(headline.toUtf8().size(), 320);
    ASSERT_EQ(keyword.toUtf8().size(), 83);
    // The texts go in as XMP only, so the IPTC record checked in the copy has to be built from
    // them.
    FixtureMaker::JpegOptions options;
    options.tags = {
        { "Xmp.dc.description", caption },
        { "Xmp.photoshop.Headline", headline },
        { "Xmp.dc.subject", keyword },
        { "Xmp.photoshop.City", QStringLiteral("Lugo") },
    };
    const QString source = dir.filePath(QStringLiteral("LARGO.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(source, options));

    const QString copy = exported(source, ExportSettings());
    const ToolResult report
        = runTool(QStringLiteral("exiftool"), { "-validate", "-warning", "-a", copy });
    // exiftool's validation names IPTC in its warnings about a record, so the word must not appear
    // in either output stream.
    EXPECT_FALSE(QString::fromUtf8(report.out + report.err).contains(QStringLiteral("IPTC")))
        << report.out.toStdString();

    const QJsonObject tags = exiftool(copy);
    EXPECT_EQ(tags.value("XMP-dc:Description").toString(), caption);
    EXPECT_EQ(tags.value("XMP-photoshop:Headline").toString(), headline);
    EXPECT_EQ(tags.value("XMP-dc:Subject").toString(), keyword);
    // 1 + 2 × 999 = 1999 bytes; one more ñ would make 2001, over the limit of 2000.
    EXPECT_EQ(
        tags.value("IPTC:Caption-Abstract").toString(), QLatin1Char('a') + QString(999, u'ñ'));
    // 8 + 3 × 82 = 254 bytes; one more € would make 257, over 256.
    EXPECT_EQ(
        tags.value("IPTC:Headline").toString(), QStringLiteral("Titular ") + QString(82, u'€'));
    // 1 + 2 × 31 = 63 bytes; one more é would make 65, over 64.
    EXPECT_EQ(tags.value("IPTC:Keywords").toString(), QLatin1Char('x') + QString(31, u'é'));
    EXPECT_EQ(tags.value("IPTC:City").toString(), QStringLiteral("Lugo"));
    EXPECT_EQ(tags.value("IPTC:ApplicationRecordVersion").toInt(), 4);
}
