// A wide-gamut JPEG stored turned (EXIF orientations 1 to 8) exports with the colours of the same
// picture stored upright: converted to sRGB from its own profile, or kept with that profile.

#include "ExportOneFile.h"
#include "export/ExportRunner.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <lcms2.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The picture, upright: a 20 × 20 patch at the top left in these Adobe RGB numbers, grey
// elsewhere, on a 60 × 40 canvas.
constexpr int turnedCanvasWidth = 60;
constexpr int turnedCanvasHeight = 40;
constexpr unsigned char turnedPatch[3] = { 0x32, 0xA0, 0x3D };
constexpr int turnedGrey = 128;

// Adobe RGB (1998) as a matrix-and-curves profile written by lcms2.
QByteArray turnedAdobeProfile()
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 },
        { 0.15, 0.06, 1.0 } };
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve *curves[3] = { gamma, gamma, gamma };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    if (!profile)
        return {};
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Adobe RGB (1998)");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsMLUfree(description);
    cmsUInt32Number length = 0;
    cmsSaveProfileToMem(profile, nullptr, &length);
    QByteArray bytes(qsizetype(length), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &length);
    cmsCloseProfile(profile);
    return bytes;
}

// The patch's numbers in sRGB, converted by lcms2 from the profile.
QColor turnedPatchInSrgb(const QByteArray &adobe)
{
    cmsHPROFILE from = cmsOpenProfileFromMem(adobe.constData(), cmsUInt32Number(adobe.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform
        = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    unsigned char out[3] = { 0, 0, 0 };
    if (transform)
        cmsDoTransform(transform, turnedPatch, out, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(to);
    cmsCloseProfile(from);
    return QColor(out[0], out[1], out[2]);
}

// What ImageMagick does to the upright picture so that a viewer applying the orientation shows
// it upright again.
QStringList storedFor(int orientation)
{
    switch (orientation) {
    case 2:
        return { QStringLiteral("-flop") };
    case 3:
        return { QStringLiteral("-rotate"), QStringLiteral("180") };
    case 4:
        return { QStringLiteral("-flip") };
    case 5:
        return { QStringLiteral("-transpose") };
    case 6:
        return { QStringLiteral("-rotate"), QStringLiteral("270") };
    case 7:
        return { QStringLiteral("-transverse") };
    case 8:
        return { QStringLiteral("-rotate"), QStringLiteral("90") };
    default:
        return {};
    }
}

// The Adobe RGB JPEG of the picture stored for `orientation`, tagged with it; empty on failure.
QString writeTurnedSource(const TempDir &dir, const QString &profilePath, int orientation)
{
    const QString path = dir.filePath(QStringLiteral("Fotos/O%1.jpg").arg(orientation));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString grey = QStringLiteral("rgb(%1,%1,%1)").arg(turnedGrey);
    const QString patch = QStringLiteral("rgb(%1,%2,%3)")
                              .arg(int(turnedPatch[0]))
                              .arg(int(turnedPatch[1]))
                              .arg(int(turnedPatch[2]));
    QStringList arguments { QStringLiteral("-size"),
        QStringLiteral("%1x%2").arg(turnedCanvasWidth).arg(turnedCanvasHeight),
        QStringLiteral("xc:") + grey, QStringLiteral("-fill"), patch, QStringLiteral("-draw"),
        QStringLiteral("rectangle 0,0 19,19") };
    arguments << storedFor(orientation) << QStringLiteral("-profile") << profilePath
              << QStringLiteral("-quality") << QStringLiteral("100")
              << QStringLiteral("-sampling-factor") << QStringLiteral("1x1") << path;
    if (runTool(QStringLiteral("convert"), arguments).exitCode != 0)
        return {};
    if (runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-n"), QStringLiteral("-Orientation#=%1").arg(orientation),
                QStringLiteral("-overwrite_original"), path })
            .exitCode
        != 0)
        return {};
    return path;
}

// Exports the file at its own size with the colour setting and returns the copy's path.
QString exportTurned(const QString &source, OutputColor color)
{
    ExportSize original;
    original.name = color == OutputColor::keep ? QStringLiteral("Igual") : QStringLiteral("sRGB");
    original.mode = SizeMode::original;
    ExportSettings settings;
    settings.sizes = { original };
    settings.color = color;
    settings.sharpen = Sharpen::none;
    settings.quality = 100;
    return exportOneFile(source, settings);
}

void expectNear(const QColor &seen, const QColor &expected, int tolerance)
{
    EXPECT_NEAR(seen.red(), expected.red(), tolerance) << seen.name().toStdString();
    EXPECT_NEAR(seen.green(), expected.green(), tolerance) << seen.name().toStdString();
    EXPECT_NEAR(seen.blue(), expected.blue(), tolerance) << seen.name().toStdString();
}

class ExportTurnedColour : public testing::TestWithParam<int>
{
};

} // namespace

TEST_P(ExportTurnedColour, KeepsTheColoursOfTheUprightPicture)
{
    if (!hasTool(QStringLiteral("convert")) || !hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "ImageMagick or exiftool is not installed";
    const int orientation = GetParam();
    TempDir dir;
    const QByteArray adobe = turnedAdobeProfile();
    ASSERT_FALSE(adobe.isEmpty());
    const QString profilePath = dir.write(QStringLiteral("adobe.icc"), adobe);
    const QString upright = writeTurnedSource(dir, profilePath, 1);
    const QString turned = writeTurnedSource(dir, profilePath, orientation);
    ASSERT_FALSE(upright.isEmpty());
    ASSERT_FALSE(turned.isEmpty());
    const ToolResult tags = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-Orientation"),
            QStringLiteral("-ICC_Profile:ProfileDescription"), turned });
    ASSERT_EQ(tags.out.trimmed(), QByteArray::number(orientation) + "\nAdobe RGB (1998)");

    const QColor srgbPatch = turnedPatchInSrgb(adobe);
    // Far apart: Adobe numbers tagged sRGB cannot pass for the converted ones.
    ASSERT_GT(std::abs(srgbPatch.red() - int(turnedPatch[0])), 30);

    for (const OutputColor color : { OutputColor::srgb, OutputColor::keep }) {
        SCOPED_TRACE(color == OutputColor::srgb ? "sRGB" : "keep");
        const QString fromUpright = exportTurned(upright, color);
        const QString fromTurned = exportTurned(turned, color);
        ASSERT_FALSE(fromUpright.isEmpty());
        ASSERT_FALSE(fromTurned.isEmpty());
        const QImage reference(fromUpright);
        const QImage copy(fromTurned);
        ASSERT_EQ(reference.size(), QSize(turnedCanvasWidth, turnedCanvasHeight));
        ASSERT_EQ(copy.size(), reference.size());

        // The patch where the upright picture has it, in the same numbers; grey elsewhere.
        const QColor patch = copy.pixelColor(10, 10);
        expectNear(patch, reference.pixelColor(10, 10), 3);
        expectNear(copy.pixelColor(45, 30), QColor(turnedGrey, turnedGrey, turnedGrey), 3);
        const QColor expected = color == OutputColor::srgb
            ? srgbPatch
            : QColor(turnedPatch[0], turnedPatch[1], turnedPatch[2]);
        expectNear(patch, expected, 4);

        // sRGB says so; kept numbers carry the profile they are in.
        const ToolResult profile = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-s3"), QStringLiteral("-ICC_Profile:ProfileDescription"),
                fromTurned });
        if (color == OutputColor::keep)
            EXPECT_EQ(profile.out.trimmed(), "Adobe RGB (1998)");
        else
            EXPECT_TRUE(profile.out.trimmed().startsWith("sRGB")) << profile.out.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EightOrientations, ExportTurnedColour, testing::Range(1, 9),
    [](const testing::TestParamInfo<int> &info) {
        return "Orientation" + std::to_string(info.param);
    });
