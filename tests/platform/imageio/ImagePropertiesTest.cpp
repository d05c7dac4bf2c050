// The property dictionaries of image sources, checked key by key against what exiftool reads
// from the same files: fixtures made here (pixels from the fixture maker or ImageMagick, tags
// written by exiftool) and the shared sample files of the exiftool distribution.

#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageTestSupport.h"
#include "platform/imageio/ImageType.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace ImageProperty;
using ImageTestSupport::exiftool;
using ImageTestSupport::exiftoolWrite;

namespace {

// Every tag of the table, written by exiftool.
QStringList fullTags()
{
    // The order matters: the WebP case keeps only the first 21 entries, Make up to GPSAltitudeRef,
    // so a tag added or moved above the IPTC ones shifts that cut. A # after a tag name makes
    // exiftool take the number as stored instead of its printed text. Keywords is given three
    // times to build a list of three, and the coded character set is declared as UTF8 because the
    // IPTC texts hold accented letters.
    return {
        QStringLiteral("-Make=Kavlo Cámaras"),
        QStringLiteral("-Model=KV-1 Mark II"),
        QStringLiteral("-Orientation#=1"),
        QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"),
        QStringLiteral("-SubSecTimeOriginal=050"),
        QStringLiteral("-OffsetTimeOriginal=+02:00"),
        QStringLiteral("-LensModel=KV 24-70mm F2.8"),
        QStringLiteral("-SerialNumber=KV0012345"),
        QStringLiteral("-FNumber=2.8"),
        QStringLiteral("-ExposureTime=0.004"),
        QStringLiteral("-ISO=800"),
        QStringLiteral("-ExposureCompensation=-0.7"),
        QStringLiteral("-Flash#=25"),
        QStringLiteral("-FocalLength=35"),
        QStringLiteral("-FocalLengthIn35mmFormat=52"),
        QStringLiteral("-GPSLatitude=43.3623"),
        QStringLiteral("-GPSLatitudeRef=N"),
        QStringLiteral("-GPSLongitude=8.4115"),
        QStringLiteral("-GPSLongitudeRef=W"),
        QStringLiteral("-GPSAltitude=24.5"),
        QStringLiteral("-GPSAltitudeRef#=0"),
        QStringLiteral("-IPTC:CodedCharacterSet=UTF8"),
        QStringLiteral("-Keywords=playa"),
        QStringLiteral("-Keywords=faro"),
        QStringLiteral("-Keywords=Torre de Hércules"),
        QStringLiteral("-City=A Coruña"),
        QStringLiteral("-Country-PrimaryLocationName=España"),
        QStringLiteral("-By-line=Ana Pérez"),
        QStringLiteral("-Headline=Faro al atardecer"),
        QStringLiteral("-Caption-Abstract=La torre vista desde el paseo marítimo"),
    };
}

} // namespace

TEST(ImageProperties, JpegTagsWrittenByExiftoolReadAsExiftoolReadsThem)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    struct Case
    {
        const char *name;
        // An empty list means exiftool is not run for writing, so the file stays as the fixture
        // maker left it.
        QStringList tags;
    };
    // The cases differ where signs and list lengths matter: the exposure compensation is negative
    // in the first and positive in the second, and the altitude reference changes from 0 to 1. The
    // second has a single keyword, which exiftool's JSON gives as a plain value where several come
    // as an array.
    const QList<Case> cases {
        { "full.jpg", fullTags() },
        // Southern and western hemispheres, below sea level, a flash that did not fire.
        { "south.jpg",
            { QStringLiteral("-GPSLatitude=33.8688"), QStringLiteral("-GPSLatitudeRef=S"),
                QStringLiteral("-GPSLongitude=70.6693"), QStringLiteral("-GPSLongitudeRef=W"),
                QStringLiteral("-GPSAltitude=12.5"), QStringLiteral("-GPSAltitudeRef#=1"),
                QStringLiteral("-Flash#=16"), QStringLiteral("-ExposureCompensation=+1.3333333"),
                QStringLiteral("-Keywords=solo") } },
        // Nothing but the pixels.
        { "bare.jpg", {} },
    };
    for (const Case &test : cases) {
        const QString path = dir.filePath(QString::fromLatin1(test.name));
        // Each case starts from a newly written JPEG with default options, so no tag can carry
        // over from the case before.
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
        if (!test.tags.isEmpty()) {
            // A failed write ends the whole test, since comparing an untagged file with exiftool
            // would pass without having checked these tags.
            ASSERT_TRUE(exiftoolWrite(path, test.tags));
        }
        // MustMatch is the strict mode, where a row that exiftool does not report may not appear
        // in the dictionary either. For the bare file this is the main check, as it has no written
        // tags to compare.
        ImageTestSupport::expectPropertiesMatchExiftool(path, ImageTestSupport::Absence::MustMatch);
    }
}

TEST(ImageProperties, PngTiffAndWebpTagsReadAsExiftoolReadsThem)
{
    if (!hasTool(QStringLiteral("exiftool")) || !hasTool(QStringLiteral("convert")))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    TempDir dir;
    for (const char *name : { "tagged.png", "tagged.tif", "tagged.webp" }) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        // ImageMagick picks the format from the extension of the output path, so the same command
        // makes all three containers.
        const ToolResult made = runTool(QStringLiteral("convert"),
            { QStringLiteral("-size"), QStringLiteral("40x30"), QStringLiteral("gradient:red-blue"),
                path });
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        // exiftool writes no IPTC into WebP; the Exif rows are enough there.
        QStringList tags = fullTags();
        // The first 21 entries end with GPSAltitudeRef; entry 22 is the IPTC character set. Count
        // again when fullTags changes, or the WebP file loses Exif rows or is handed IPTC ones.
        if (path.endsWith(QLatin1String(".webp")))
            tags = tags.mid(0, 21);
        ASSERT_TRUE(exiftoolWrite(path, tags));
        ImageTestSupport::expectPropertiesMatchExiftool(path, ImageTestSupport::Absence::MustMatch);
    }
}

TEST(ImageProperties, SharedSampleFilesReadAsExiftoolReadsThem)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const QDir samples(fixturePath(QStringLiteral("exiftool")));
    // entryList returns bare names without the directory, which is why the paths are put together
    // further down.
    const QStringList images
        = samples.entryList({ QStringLiteral("*.jpg"), QStringLiteral("*.tif"),
                                QStringLiteral("*.png"), QStringLiteral("*.webp") },
            QDir::Files);
    // Without a lower bound, a missing or empty sample directory would give empty lists, and the
    // loop below would pass without checking a single file.
    ASSERT_GE(images.size(), 15);
    // Camera RAW files: exiftool's table rows must be there; Exiv2 may read a few more.
    const QStringList raws = samples.entryList(
        { QStringLiteral("*.cr2"), QStringLiteral("*.nef"), QStringLiteral("*.rw2"),
            QStringLiteral("*.dng"), QStringLiteral("*.raf"), QStringLiteral("*.iiq") },
        QDir::Files);
    ASSERT_GE(raws.size(), 6);
    QStringList paths;
    for (const QString &name : images + raws)
        paths.append(samples.filePath(name));
    // The references are read for all paths up front and looked up by path below, so the keys must
    // be the same strings as in the list. A path without an entry yields an empty object.
    const QHash<QString, QJsonObject> references = ImageTestSupport::exiftoolMany(paths);
    for (const QString &path : std::as_const(paths)) {
        // The list of RAW names holds no directories, so the path is cut back to its file name
        // before the lookup.
        const bool raw = raws.contains(QFileInfo(path).fileName());
        ImageTestSupport::expectPropertiesMatch(path, references.value(path),
            raw ? ImageTestSupport::Absence::MayHaveMore : ImageTestSupport::Absence::MustMatch);
    }
}

TEST(ImageProperties, RawSizesAreTheDevelopedPictureNotTheExifDimensions)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    // LibRaw's developed size keeps a few more edge pixels than the camera's own crop; exiftool
    // reports the crop. Fujifilm's SuperCCD files are developed turned by 45 degrees and are
    // left out of the comparison.
    const QStringList files { QStringLiteral("exiftool/CanonRaw.cr2"),
        QStringLiteral("exiftool/CanonRaw.cr3"), QStringLiteral("exiftool/CanonRaw.crw"),
        QStringLiteral("exiftool/Nikon.nef"), QStringLiteral("exiftool/DNG.dng"),
        QStringLiteral("exiftool/Panasonic.rw2"), QStringLiteral("exiftool/PhaseOne.iiq"),
        QStringLiteral("exiftool/Minolta.mrw"),
        QStringLiteral("raw-with-preview/preview1600.cr2") };
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString path = fixturePath(file);
        // The size is two numbers with a space between them, such as "96 64", which split into
        // width and height.
        const QStringList size = exiftool(path)
                                     .value(QStringLiteral("Composite:ImageSize"))
                                     .toString()
                                     .split(QLatin1Char(' '));
        // An empty answer would split into one empty string, so this check also protects the
        // access to the second element below.
        ASSERT_EQ(size.size(), 2);
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        EXPECT_TRUE(ImageType::isRaw(source->typeIdentifier()));
        const std::optional<ImagePropertyDictionary> properties = source->properties(0);
        ASSERT_TRUE(properties);
        const int width = properties->value(PixelWidth).toInt();
        const int height = properties->value(PixelHeight).toInt();
        // The tolerance is two percent of exiftool's figure in each direction: for a width of
        // 4000, up to 80 pixels more or less.
        EXPECT_NEAR(width, size.at(0).toInt(), size.at(0).toInt() * 0.02);
        EXPECT_NEAR(height, size.at(1).toInt(), size.at(1).toInt() * 0.02);
        // Not the Exif dimensions of some smaller rendering.
        const int exifWidth
            = ImageTestSupport::propertyAt(*properties, { ExifDictionary, ExifPixelXDimension })
                  .toInt();
        // A missing Exif width converts to 0 and is passed over, as is one within ten percent of
        // the real width, which says nothing about a smaller rendering. With a real width of 4000,
        // an Exif width of 1600 is below 3600, so the reported width may not be 1600.
        if (exifWidth > 0 && exifWidth < size.at(0).toInt() * 0.9) {
            EXPECT_NE(width, exifWidth);
        }
    }
}

TEST(ImageProperties, MakerNotesGiveLensAndSerialUnderExifAux)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    struct Case
    {
        const char *file;
        const char *lensTag; // as exiftool prints it, or null when the file has none
        const char *serialTag; // as stored (-n)
    };
    // Where the lens tag is null only the serial number is compared. The tag names carry
    // exiftool's group in front, which differs from maker to maker.
    const QList<Case> cases {
        { "exiftool/NikonD70.jpg", "Composite:LensID", "Nikon:SerialNumber" },
        { "exiftool/Nikon.nef", "Composite:LensID", "Nikon:SerialNumber" },
        { "exiftool/Canon.jpg", nullptr, "Canon:SerialNumber" },
        { "exiftool/Panasonic.jpg", nullptr, "Panasonic:InternalSerialNumber" },
        { "exiftool/FujiFilm.raf", nullptr, "FujiFilm:InternalSerialNumber" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        const QString path = fixturePath(QString::fromLatin1(test.file));
        // Printed values: -n would give the raw lens code and serial number.
        // Lens names as exiftool prints them (-n would give the lens code), serial numbers as
        // stored.
        const QJsonObject printed = ImageTestSupport::exiftoolPrinted(path);
        // The file is read by exiftool twice because the two checks need different forms: the lens
        // as printed, the serial number as stored.
        const QJsonObject stored = exiftool(path);
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        const std::optional<ImagePropertyDictionary> properties = source->properties(0);
        ASSERT_TRUE(properties);
        // A missing dictionary becomes an empty map here, so its absence shows up as failed
        // comparisons below.
        const QVariantMap aux = properties->value(ExifAuxDictionary).toMap();
        if (test.lensTag) {
            const QString lens = printed.value(QString::fromLatin1(test.lensTag)).toString();
            // Every string contains the empty string, so an empty reference would let the next
            // check pass with no lens at all.
            ASSERT_FALSE(lens.isEmpty());
            // The dictionary may hold a longer name than exiftool prints, so containing it is
            // enough. Both names are shown on failure.
            EXPECT_TRUE(aux.value(ExifAuxLensModel).toString().contains(lens))
                << aux.value(ExifAuxLensModel).toString().toStdString() << " / "
                << lens.toStdString();
        }
        // A serial number made of digits can arrive as a JSON number, and toString on such a value
        // would give an empty string; jsonText is used to get its text.
        const QString serial
            = ImageTestSupport::jsonText(stored.value(QString::fromLatin1(test.serialTag)));
        ASSERT_FALSE(serial.isEmpty());
        // Blanks around the dictionary's value are ignored; the reference is taken as it is.
        EXPECT_EQ(aux.value(ExifAuxSerialNumber).toString().trimmed(), serial);
    }
}

TEST(ImageProperties, TypeIdentifiersComeFromTheContent)
{
    struct Case
    {
        const char *file;
        QLatin1String type;
    };
    // Several of these share a container, so the first bytes alone do not settle the type: CR2,
    // NEF, DNG and IIQ are built on TIFF like the plain TIFF sample, and CR3 and HEIC use the same
    // box structure as the QuickTime video that must be refused at the end.
    const QList<Case> cases {
        { "exiftool/Canon.jpg", ImageType::jpeg },
        { "exiftool/PNG.png", ImageType::png },
        { "exiftool/ExifTool.tif", ImageType::tiff },
        { "exiftool/RIFF.webp", ImageType::webp },
        { "exiftool/GIF.gif", ImageType::gif },
        { "exiftool/BMP.bmp", ImageType::bmp },
        { "exiftool/QuickTime.heic", ImageType::heic },
        { "exiftool/CanonRaw.cr2", ImageType::canonCR2 },
        { "exiftool/CanonRaw.cr3", ImageType::canonCR3 },
        { "exiftool/CanonRaw.crw", ImageType::canonCRW },
        { "exiftool/Nikon.nef", ImageType::nikonNEF },
        { "exiftool/DNG.dng", ImageType::adobeDNG },
        { "exiftool/FujiFilm.raf", ImageType::fujiRAF },
        { "exiftool/Panasonic.rw2", ImageType::panasonicRW2 },
        { "exiftool/Minolta.mrw", ImageType::minoltaMRW },
        { "exiftool/Sigma.x3f", ImageType::sigmaX3F },
        { "exiftool/PhaseOne.iiq", ImageType::phaseOneIIQ },
    };
    TempDir dir;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        const QString path = fixturePath(QString::fromLatin1(test.file));
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->typeIdentifier(), QString(test.type));
        // A misleading name changes nothing: the content decides.
        const QString renamed = dir.copy(path, QStringLiteral("renamed.bin"));
        // The copy is opened under an extension that belongs to none of the types, so an answer
        // taken from the file name could not match.
        const std::unique_ptr<ImageSource> copy = ImageSource::createWithFile(renamed);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->typeIdentifier(), QString(test.type));
        // Every case copies to the same name, so the name is cleared for the next one.
        QFile::remove(renamed);
    }
    // Not images: a video, an XMP sidecar, a text file.
    for (const char *file : { "exiftool/QuickTime.mov", "exiftool/XMP.xmp", "exiftool/Geotag.gpx" })
        EXPECT_FALSE(ImageSource::createWithFile(fixturePath(QString::fromLatin1(file)))) << file;
}

TEST(ImageProperties, ColourProfileNameAndResolution)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("profiled.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
    // With <= exiftool takes the value of the tag from a file, here the whole colour profile. The
    // resolution is given in inches so that the expected DPI is the same 300; 300 per centimetre
    // would be 762 DPI.
    ASSERT_TRUE(exiftoolWrite(path,
        { QStringLiteral("-ICC_Profile<=")
                + fixturePath(QStringLiteral("exiftool/ICC_Profile.icc")),
            QStringLiteral("-XResolution=300"), QStringLiteral("-YResolution=300"),
            QStringLiteral("-ResolutionUnit=inches") }));
    const QJsonObject reference = exiftool(path);
    // The description is looked for in two groups, and the ICC_Profile one is used only when the
    // ICC-header one is missing or empty.
    const QString description
        = reference.value(QStringLiteral("ICC-header:ProfileDescription")).toString().isEmpty()
        ? reference.value(QStringLiteral("ICC_Profile:ProfileDescription")).toString()
        : reference.value(QStringLiteral("ICC-header:ProfileDescription")).toString();
    // An empty reference would equal a missing profile name, and the comparison below would prove
    // nothing.
    ASSERT_FALSE(description.isEmpty());
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
    ASSERT_TRUE(source);
    const std::optional<ImagePropertyDictionary> properties = source->properties(0);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->value(ProfileName).toString(), description);
    EXPECT_DOUBLE_EQ(properties->value(DPIWidth).toDouble(), 300);
    EXPECT_DOUBLE_EQ(properties->value(DPIHeight).toDouble(), 300);
}
