// Writing through image destinations: the property dictionary reaches the file where exiftool
// finds it, reads back the same through an image source, and the file is written whole.

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageTestSupport.h"
#include "platform/imageio/ImageType.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ImageProperty;
using namespace ImageTestSupport;

namespace {

// Values for every group of properties, two of them contradictory on purpose: TIFFOrientation says
// 3 against the 6 at the top, and ExifPixelXDimension says 9999 whatever the picture's width. The
// tests expect the top orientation and the real width to win.
ImagePropertyDictionary fullDictionary()
{
    return {
        { Orientation, 6 },
        { DPIWidth, 300.0 },
        { DPIHeight, 300.0 },
        { TIFFDictionary,
            QVariantMap { { TIFFMake, QStringLiteral("Kavlo") },
                { TIFFModel, QStringLiteral("Exportadora 2") },
                { TIFFArtist, QStringLiteral("Ana Pérez") },
                { TIFFCopyright, QStringLiteral("© 2024 Ana Pérez") }, { TIFFOrientation, 3 } } },
        { ExifDictionary,
            QVariantMap { { ExifDateTimeOriginal, QStringLiteral("2024:05:06 07:08:09") },
                { ExifSubsecTimeOriginal, QStringLiteral("25") },
                { ExifOffsetTimeOriginal, QStringLiteral("+02:00") }, { ExifFNumber, 2.8 },
                { ExifExposureTime, 0.004 }, { ExifISOSpeedRatings, QVariantList { 800 } },
                { ExifExposureBiasValue, -0.7 }, { ExifFlash, 16 }, { ExifFocalLength, 35.0 },
                { ExifFocalLenIn35mmFilm, 52 },
                { ExifLensModel, QStringLiteral("KV 24-70mm F2.8") },
                { ExifVersion, QVariantList { 2, 3, 1 } }, { ExifPixelXDimension, 9999 } } },
        { ExifAuxDictionary, QVariantMap { { ExifAuxSerialNumber, QStringLiteral("KV0012345") } } },
        { GPSDictionary,
            QVariantMap { { GPSLatitude, 43.3623 }, { GPSLatitudeRef, QStringLiteral("N") },
                { GPSLongitude, 8.4115 }, { GPSLongitudeRef, QStringLiteral("W") },
                { GPSAltitude, 24.5 }, { GPSAltitudeRef, 0 } } },
        { IPTCDictionary,
            QVariantMap {
                { IPTCKeywords, QStringList { QStringLiteral("playa"), QStringLiteral("faro") } },
                { IPTCCity, QStringLiteral("A Coruña") },
                { IPTCCountryPrimaryLocationName, QStringLiteral("España") },
                { IPTCByline, QStringList { QStringLiteral("Ana Pérez") } },
                { IPTCHeadline, QStringLiteral("Faro") },
                { IPTCCaptionAbstract, QStringLiteral("La torre desde el paseo") } } },
    };
}

// Gives an empty array if any step fails, so callers check for that before decoding. The
// short-circuit keeps the order a destination needs: the image added, then finalize, and only then
// the data.
QByteArray write(
    const QString &type, const QImage &image, const ImagePropertyDictionary &properties)
{
    const std::unique_ptr<ImageDestination> destination = ImageDestination::createWithData(type);
    if (!destination || !destination->addImage(image, properties) || !destination->finalize())
        return {};
    return destination->data();
}

// The keys of the dictionary above, as the written file gives them back.
void expectDictionaryReadBack(const ImagePropertyDictionary &read, bool heif)
{
    // HEIF pictures come out already upright, so their orientation reads 1; reporting 6 as well
    // would have a viewer turn them twice.
    EXPECT_EQ(read.value(Orientation).toInt(), heif ? 1 : 6);
    EXPECT_EQ(propertyAt(read, { TIFFDictionary, TIFFMake }).toString(), QStringLiteral("Kavlo"));
    EXPECT_EQ(
        propertyAt(read, { TIFFDictionary, TIFFArtist }).toString(), QStringLiteral("Ana Pérez"));
    EXPECT_EQ(propertyAt(read, { TIFFDictionary, TIFFCopyright }).toString(),
        QStringLiteral("© 2024 Ana Pérez"));
    EXPECT_EQ(propertyAt(read, { ExifDictionary, ExifSubsecTimeOriginal }).toString(),
        QStringLiteral("25"));
    // Exif stores these as fractions, such as 28/10 and 1/250, so they must come back equal to
    // within rounding of a double.
    EXPECT_DOUBLE_EQ(propertyAt(read, { ExifDictionary, ExifFNumber }).toDouble(), 2.8);
    EXPECT_DOUBLE_EQ(propertyAt(read, { ExifDictionary, ExifExposureTime }).toDouble(), 0.004);
    // A negative value, which shows that the sign survives: the field is a signed fraction, unlike
    // the exposure time and the aperture.
    EXPECT_NEAR(propertyAt(read, { ExifDictionary, ExifExposureBiasValue }).toDouble(), -0.7, 1e-9);
    EXPECT_EQ(
        propertyAt(read, { ExifDictionary, ExifISOSpeedRatings }).toList(), QVariantList { 800 });
    // Written under ExifAuxDictionary but asked for here under ExifDictionary: the serial number
    // comes back by the Exif name too.
    EXPECT_EQ(propertyAt(read, { ExifDictionary, ExifBodySerialNumber }).toString(),
        QStringLiteral("KV0012345"));
    EXPECT_EQ(
        propertyAt(read, { ExifDictionary, ExifVersion }).toList(), (QVariantList { 2, 3, 1 }));
    // Exif splits degrees into degrees, minutes and seconds, 43.3623 being 43° 21' 44.28", so the
    // sum may differ a little from the number given. The tolerance is about a centimetre on the
    // ground.
    EXPECT_NEAR(propertyAt(read, { GPSDictionary, GPSLatitude }).toDouble(), 43.3623, 1e-7);
    EXPECT_NEAR(propertyAt(read, { GPSDictionary, GPSLongitude }).toDouble(), 8.4115, 1e-7);
    // The longitude stays positive and only the letter says west; losing it would move the place
    // to the other side of Greenwich.
    EXPECT_EQ(propertyAt(read, { GPSDictionary, GPSLongitudeRef }).toString(), QStringLiteral("W"));
    EXPECT_DOUBLE_EQ(propertyAt(read, { GPSDictionary, GPSAltitude }).toDouble(), 24.5);
    // Lists are compared whole, so the order of the keywords counts as well as their text.
    EXPECT_EQ(propertyAt(read, { IPTCDictionary, IPTCKeywords }).toStringList(),
        (QStringList { QStringLiteral("playa"), QStringLiteral("faro") }));
    EXPECT_EQ(
        propertyAt(read, { IPTCDictionary, IPTCCity }).toString(), QStringLiteral("A Coruña"));
    // A single author still comes back as a list, as it was given.
    EXPECT_EQ(propertyAt(read, { IPTCDictionary, IPTCByline }).toStringList(),
        QStringList { QStringLiteral("Ana Pérez") });
}

} // namespace

// Writes one picture with the full dictionary in each type this system offers, then reads the file
// by two roads, the image source and exiftool, so that an error shared by our writer and our
// reader still shows.
TEST(ImageDestination, WrittenPropertiesAreWhereExiftoolAndImageSourcesFindThem)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QImage picture = photoLike(120, 80);
    // The types are asked for, not listed here, so a new writable one is tested at once and a
    // missing encoder drops its own.
    for (const QString &type : ImageDestination::typeIdentifiers()) {
        SCOPED_TRACE(type.toStdString());
        const bool heif = type == ImageType::heic;
        // The extension is what follows the type's last dot, as "webp" in org.webmproject.webp.
        const QString path
            = dir.filePath(QStringLiteral("written.") + type.section(QLatin1Char('.'), -1));
        const std::unique_ptr<ImageDestination> destination
            = ImageDestination::createWithFile(path, type);
        ASSERT_TRUE(destination);
        ASSERT_TRUE(destination->addImage(picture, fullDictionary()));
        // The refusal must also leave the first image untouched, since finalize has to succeed
        // right after it.
        EXPECT_FALSE(destination->addImage(picture, {})); // one image per destination
        ASSERT_TRUE(destination->finalize());

        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        // The source has to recognise from the file the same type the destination was asked for.
        EXPECT_EQ(source->typeIdentifier(), type);
        const std::optional<ImagePropertyDictionary> read = source->properties(0);
        ASSERT_TRUE(read);
        expectDictionaryReadBack(*read, heif);
        // exiftool reads what the image source reads. HEIF keeps IPTC as XMP, which exiftool
        // lists apart, and its pictures come out upright (orientation 1) while the Exif keeps
        // the orientation written; the other rows match.
        if (heif) {
            expectPropertiesMatchExiftool(
                path, Absence::MayHaveMore, { QStringLiteral("IFD0:Orientation") });
        } else {
            expectPropertiesMatchExiftool(path, Absence::MustMatch);
        }
        const QJsonObject reference = exiftool(path);
        // Exif's pixel dimensions (of the written image, not of the dictionary) where the format
        // allows them.
        if (type == ImageType::tiff)
            EXPECT_FALSE(reference.contains(QStringLiteral("ExifIFD:ExifImageWidth")));
        else
            EXPECT_EQ(reference.value(QStringLiteral("ExifIFD:ExifImageWidth")).toInt(), 120);
        // The structure passes exiftool's validation; for TIFF it also asks for a GPS
        // processing method, which nothing here has to say.
        const ToolResult validation = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-error"),
                QStringLiteral("-a"), QStringLiteral("-s3"), path });
        // With -s3 exiftool prints bare values, one to a line, and -a keeps repeated ones, so each
        // line left here is one message.
        QStringList problems
            = QString::fromUtf8(validation.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Matches only the closing count, such as "OK" or "2 Warnings (1 minor)". The warnings
        // themselves have their own lines and stay, and a count of errors does not match, so it
        // stays too.
        static const QRegularExpression summary(
            QStringLiteral("^(OK|\\d+ Warnings?( \\(.*\\))?)$"));
        // The lambda needs no capture because summary is static, which also has it compiled once
        // for all the types.
        problems.removeIf([](const QString &line) {
            return summary.match(line).hasMatch()
                || line.contains(QLatin1String("TIFF GPS tag 0x001b GPSProcessingMethod"));
        });
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        if (heif) {
            // The city was given in the IPTC dictionary; in HEIF it has to turn up as XMP under
            // this name.
            EXPECT_EQ(reference.value(QStringLiteral("XMP-photoshop:City")).toString(),
                QStringLiteral("A Coruña"));
        } else {
            // The 6 at the top of the dictionary, not the 3 that its TIFF group gives.
            EXPECT_EQ(reference.value(QStringLiteral("IFD0:Orientation")).toInt(), 6);
            EXPECT_EQ(reference.value(QStringLiteral("IFD0:XResolution")).toInt(), 300);
        }
        // The pixels as given (not turned).
        const QImage image = source->image(0);
        // HEIF is left out because its pixels come back turned: orientation 6 is a quarter turn,
        // so 120 by 80 no longer lines up with the picture given.
        if (!heif) {
            ASSERT_EQ(image.size(), picture.size());
            // JPEG loses some detail, so it gets a wide margin; the other types here must give the
            // pixels back practically unchanged. The sizes are asserted first because the
            // comparison goes pixel against pixel.
            EXPECT_LT(meanDifference(image, picture), type == ImageType::jpeg ? 8.0 : 0.01);
        }
    }
}

TEST(ImageDestination, HeicCanBeWrittenOnThisSystem)
{
    // Debian's libheif carries the x265 encoder; a system without one would not list HEIC.
    EXPECT_TRUE(ImageDestination::typeIdentifiers().contains(QString(ImageType::heic)));
    // A type that cannot be written gives no destination at all, whether it is a real format or a
    // made-up name, so callers learn it before adding an image.
    EXPECT_FALSE(ImageDestination::createWithData(QStringLiteral("org.webmproject.webp")));
    EXPECT_FALSE(ImageDestination::createWithData(QStringLiteral("public.nothing")));
}

TEST(ImageDestination, QualityTradesSizeForFidelity)
{
    const QImage picture = photoLike(400, 300);
    // Made into QString explicitly so that the braces hold elements of one type to loop over.
    for (const QString &type : { QString(ImageType::jpeg), QString(ImageType::heic) }) {
        SCOPED_TRACE(type.toStdString());
        if (!ImageDestination::typeIdentifiers().contains(type))
            continue;
        const QByteArray low
            = write(type, picture, { { ImageDestinationProperty::LossyCompressionQuality, 0.2 } });
        const QByteArray high
            = write(type, picture, { { ImageDestinationProperty::LossyCompressionQuality, 0.95 } });
        // Checked before decoding: empty data gives no source, and the calls below go through the
        // pointer without looking.
        ASSERT_FALSE(low.isEmpty());
        ASSERT_FALSE(high.isEmpty());
        EXPECT_LT(low.size(), high.size());
        const QImage lowImage = ImageSource::createWithData(low)->image(0);
        const QImage highImage = ImageSource::createWithData(high)->image(0);
        // The two qualities are compared with each other, not with fixed figures, so a different
        // encoder version does not upset the test as long as more quality still means closer
        // pixels.
        EXPECT_LT(meanDifference(highImage, picture), meanDifference(lowImage, picture));
    }
}

TEST(ImageDestination, ColourProfileIsEmbedded)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    QImage picture = photoLike(64, 48);
    // Only labels the pixels, without converting them. Display P3 is chosen over sRGB because a
    // profile lost on the way and replaced by the usual default would then show.
    picture.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    for (const QString &type : ImageDestination::typeIdentifiers()) {
        SCOPED_TRACE(type.toStdString());
        const QString path
            = dir.filePath(QStringLiteral("profiled.") + type.section(QLatin1Char('.'), -1));
        const std::unique_ptr<ImageDestination> destination
            = ImageDestination::createWithFile(path, type);
        ASSERT_TRUE(destination);
        ASSERT_TRUE(destination->addImage(picture, {}));
        ASSERT_TRUE(destination->finalize());
        const QString description
            = exiftool(path).value(QStringLiteral("ICC_Profile:ProfileDescription")).toString();
        EXPECT_FALSE(description.isEmpty());
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
        ASSERT_TRUE(source);
        // The name must be the one exiftool found in the file, so it comes from the embedded
        // profile and not from a guess.
        EXPECT_EQ(source->properties(0)->value(ProfileName).toString(), description);
        // The primaries are compared, not the whole colour space, which may differ in its
        // description after a trip through the file.
        EXPECT_EQ(source->image(0).colorSpace().primaries(), QColorSpace::Primaries::DciP3D65);
    }
}

TEST(ImageDestination, FilesAreWrittenWholeOrNotAtAll)
{
    TempDir dir;
    const QImage picture = photoLike(64, 48);
    // A folder that does not exist: failure, and nothing appears.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.jpg"));
    std::unique_ptr<ImageDestination> destination
        = ImageDestination::createWithFile(missing, QString(ImageType::jpeg));
    // The missing folder is no obstacle yet: creating the destination and adding the image both
    // succeed, and the failure comes from finalize, so its result must be checked.
    ASSERT_TRUE(destination);
    ASSERT_TRUE(destination->addImage(picture));
    EXPECT_FALSE(destination->finalize());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // An existing file is replaced by the complete new one, with nothing left beside it.
    const QString path = dir.write(QStringLiteral("out.png"), "old contents");
    destination = ImageDestination::createWithFile(path, QString(ImageType::png));
    ASSERT_TRUE(destination);
    ASSERT_TRUE(destination->addImage(picture));
    ASSERT_TRUE(destination->finalize());
    EXPECT_EQ(QImage(path).size(), picture.size());
    // Hidden files are listed too, so that a temporary file with a leading dot would show. The
    // destination is still alive here, so finalize itself has to clean up, not the destructor.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("out.png") });
    // Nothing to write.
    destination = ImageDestination::createWithFile(
        dir.filePath(QStringLiteral("empty.jpg")), QString(ImageType::jpeg));
    ASSERT_TRUE(destination);
    // A null image is refused and does not count as added, so finalize has nothing to write,
    // fails, and leaves no empty file behind.
    EXPECT_FALSE(destination->addImage(QImage()));
    EXPECT_FALSE(destination->finalize());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("empty.jpg"))));
}

TEST(ImageDestination, GreyAndTransparentImagesAreWritten)
{
    // One channel here and four in the next image, so the writers have to deal with pixel layouts
    // other than the plain RGB of the other tests.
    QImage grey(50, 40, QImage::Format_Grayscale8);
    grey.fill(128);
    QImage transparent(50, 40, QImage::Format_ARGB32);
    transparent.fill(qRgba(0, 0, 255, 100));
    for (const QString &type : ImageDestination::typeIdentifiers()) {
        SCOPED_TRACE(type.toStdString());
        for (const QImage &image : { grey, transparent }) {
            const QByteArray bytes = write(type, image, {});
            ASSERT_FALSE(bytes.isEmpty());
            const std::unique_ptr<ImageSource> source = ImageSource::createWithData(bytes);
            ASSERT_TRUE(source);
            // Only the size is asked of every type, because JPEG cannot keep transparency.
            EXPECT_EQ(source->image(0).size(), QSize(50, 40));
        }
        // Transparency survives where the format keeps it.
        if (type == ImageType::png || type == ImageType::tiff || type == ImageType::heic) {
            const QImage read = ImageSource::createWithData(write(type, transparent, {}))->image(0);
            // Opacity 100 of 255 lies well away from both ends, so neither an opaque nor an empty
            // result passes. The margin of 2 leaves room for lossy coding in HEIC.
            EXPECT_NEAR(qAlpha(read.pixel(10, 10)), 100, 2);
        }
    }
}
