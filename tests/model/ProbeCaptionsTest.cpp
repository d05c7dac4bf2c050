// The caption lines of a real tagged photo through kavlo-probe, run under a Spanish locale,
// against what exiftool reads of the same file.

#include "model/ThumbField.h"

#include "MetaTestSupport.h"
#include "SpanishLocale.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs the probe's captions command and hands back its output as one JSON object. It works with
// EXPECT, not ASSERT, because ASSERT can only leave a function that returns void. Output that does
// not parse gives an empty object, so the comparisons of the calling test fail as well.
QJsonObject captions(const QStringList &arguments)
{
    // Qt hands the environment's locale to the C library at start-up: a Spanish one writes a
    // decimal comma from printf.
    const ToolResult result = runProbe(
        QStringList { QStringLiteral("captions") } + arguments, SpanishLocale::environment());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

} // namespace

TEST(ProbeCaptions, TheCaptionsOfATaggedPhotoAgreeWithExiftool)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("Boda/_DSC2304.JPG"));
    // The folder must exist before the picture is written into it, and its name comes back as the
    // folderName caption.
    dir.mkdir(QStringLiteral("Boda"));
    // The "#" after a tag name makes exiftool store the raw number: program 3 is aperture
    // priority, metering 3 is spot, and flash 16 means switched off and not fired. The longitude
    // is given without a sign; its reference W makes it negative when read.
    ASSERT_TRUE(MetaTest::writeTaggedJpeg(jpeg,
        { QStringLiteral("-Make=NIKON CORPORATION"), QStringLiteral("-Model=NIKON Z 9"),
            QStringLiteral("-LensModel=NIKKOR Z 85mm f/1.8 S"),
            QStringLiteral("-SerialNumber=3051187"), QStringLiteral("-FNumber=5.6"),
            QStringLiteral("-ExposureTime=0.004"), QStringLiteral("-ISO=3200"),
            QStringLiteral("-FocalLength=85"), QStringLiteral("-FocalLengthIn35mmFormat=85"),
            QStringLiteral("-ExposureCompensation=-0.33"), QStringLiteral("-ExposureProgram#=3"),
            QStringLiteral("-MeteringMode#=3"), QStringLiteral("-EXIF:Flash#=16"),
            QStringLiteral("-GPSLatitude=43.262714"), QStringLiteral("-GPSLatitudeRef=N"),
            QStringLiteral("-GPSLongitude=2.925281"), QStringLiteral("-GPSLongitudeRef=W"),
            QStringLiteral("-DateTimeOriginal=2026:10:04 19:42:08"), QStringLiteral("-City=Bilbao"),
            QStringLiteral("-Country-PrimaryLocationName=España"), QStringLiteral("-Keywords=boda"),
            QStringLiteral("-Keywords=Bilbao"), QStringLiteral("-Artist=Nombre Apellido") },
        QSize(300, 200)));

    // Rating and colour are not in the file. They come in as options and return as the stars and
    // colorName captions.
    const QJsonObject text = captions({ jpeg, QStringLiteral("--rating"), QStringLiteral("3"),
        QStringLiteral("--color"), QStringLiteral("4") });
    const QJsonObject peer = MetaTest::exiftoolRead(jpeg,
        { QStringLiteral("FNumber"), QStringLiteral("ExposureTime"), QStringLiteral("ISO"),
            QStringLiteral("GPSLatitude"), QStringLiteral("GPSLongitude"),
            QStringLiteral("ImageWidth"), QStringLiteral("ImageHeight"),
            QStringLiteral("LensModel"), QStringLiteral("Model"), QStringLiteral("FileName") });
    // Without this stop, an empty answer would read as zeros, and the shutter check below would
    // divide by zero.
    ASSERT_FALSE(peer.isEmpty());

    // Numbers as exiftool reads them, formatted here in the C locale.
    const QString gps = QString::number(peer.value("GPSLatitude").toDouble(), 'f', 5)
        + QStringLiteral(", ") + QString::number(peer.value("GPSLongitude").toDouble(), 'f', 5);
    EXPECT_EQ(text.value("gps").toString(), gps);
    // The literal pins what the comparison above leaves open: 43.262714 and 2.925281 W become five
    // decimals with a point, and an ASCII hyphen for west, even under a Spanish locale. The
    // exposure bias has a decimal comma and a true minus sign instead.
    EXPECT_EQ(text.value("gps").toString(), QStringLiteral("43.26271, -2.92528"));
    EXPECT_EQ(text.value("aperture").toString(),
        QStringLiteral("f/") + QString::number(peer.value("FNumber").toDouble()));
    // 1 / 0.004 is 250 only up to floating-point error, so the quotient is rounded before it is
    // compared with "1/250".
    EXPECT_EQ(text.value("shutter").toString(),
        QStringLiteral("1/")
            + QString::number(std::llround(1 / peer.value("ExposureTime").toDouble())));
    EXPECT_EQ(text.value("iso").toString(),
        QStringLiteral("ISO ") + QString::number(peer.value("ISO").toInt()));
    EXPECT_EQ(text.value("dims").toString(),
        QStringLiteral("%1 × %2").arg(QString::number(peer.value("ImageWidth").toInt()),
            QString::number(peer.value("ImageHeight").toInt())));
    EXPECT_EQ(text.value("lens").toString(), peer.value("LensModel").toString());
    EXPECT_EQ(text.value("camera").toString(), peer.value("Model").toString());
    EXPECT_EQ(text.value("fileName").toString(), peer.value("FileName").toString());

    // The Spanish texts, whatever the process locale gave the C library.
    EXPECT_EQ(
        text.value("expoBias").toString(), QStringLiteral("1/250 · f/5.6 · ISO 3200 · −0,33 EV"));
    EXPECT_EQ(
        text.value("expoFull").toString(), QStringLiteral("1/250 · f/5.6 · ISO 3200 · 85 mm"));
    EXPECT_EQ(text.value("focal35").toString(), QStringLiteral("85 mm (equiv.)"));
    // 300 × 200 is 60000 pixels, or 0.06 megapixels, which rounds to 0.1 and takes the Spanish
    // comma.
    EXPECT_EQ(text.value("megapixels").toString(), QStringLiteral("0,1 MP"));
    EXPECT_EQ(text.value("program").toString(), QStringLiteral("Prioridad de diafragma"));
    EXPECT_EQ(text.value("metering").toString(), QStringLiteral("Puntual"));
    EXPECT_EQ(text.value("flash").toString(), QStringLiteral("Sin flash"));
    EXPECT_EQ(text.value("serial").toString(), QStringLiteral("Nº 3051187"));
    EXPECT_EQ(text.value("dateTime").toString(), QStringLiteral("04/10/2026 19:42:08"));
    EXPECT_EQ(text.value("dayLong").toString(), QStringLiteral("dom 4 oct 2026"));
    EXPECT_EQ(text.value("location").toString(), QStringLiteral("Bilbao · España"));
    EXPECT_EQ(text.value("keywords").toString(), QStringLiteral("boda, Bilbao"));
    EXPECT_EQ(text.value("artist").toString(), QStringLiteral("Nombre Apellido"));
    EXPECT_EQ(text.value("folderName").toString(), QStringLiteral("Boda"));
    EXPECT_EQ(text.value("type").toString(), QStringLiteral("JPG"));
    EXPECT_EQ(text.value("orientation").toString(), QStringLiteral("Horizontal"));
    EXPECT_EQ(text.value("stars").toString(), QStringLiteral("★★★"));
    EXPECT_EQ(text.value("colorName").toString(), QStringLiteral("Azul"));
    // QJsonValue::isNull is false for an absent key, so these three checks ask for keys that are
    // there and hold null. That is why the size below can equal the number of all fields, empty
    // ones included.
    EXPECT_TRUE(text.value("title").isNull());
    EXPECT_TRUE(text.value("burst").isNull());
    EXPECT_TRUE(text.value("none").isNull());
    EXPECT_EQ(text.size(), ThumbFields::allCases().size());

    // A quarter turn turns the dimensions and the orientation, not the megapixels.
    const QJsonObject turned
        = captions({ jpeg, QStringLiteral("--rotation"), QStringLiteral("1") });
    // One quarter turn swaps 300 × 200 into 200 × 300; the product stays 60000 pixels.
    EXPECT_EQ(turned.value("dims").toString(), QStringLiteral("200 × 300"));
    EXPECT_EQ(turned.value("orientation").toString(), QStringLiteral("Vertical"));
    EXPECT_EQ(turned.value("megapixels").toString(), QStringLiteral("0,1 MP"));

    // This calls runProbe directly, since captions() itself expects exit code 0.
    EXPECT_NE(
        runProbe({ QStringLiteral("captions"), dir.filePath(QStringLiteral("nada.jpg")) }).exitCode,
        0);
}
