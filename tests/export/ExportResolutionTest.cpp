// A JPEG copy always names its resolution in IFD0, also when its source had no Exif data, so
// that exiftool's validation of the copy is clean in every metadata mode.

#include "ExportOneFile.h"
#include "export/ExportRunner.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A source to be made with ImageMagick: the arguments describe the picture, and the test adds the
// output path after them.
struct BareSource
{
    const char *name;
    QString file;
    QStringList convert;
};

// The 300 dpi JPEG keeps its density outside Exif, in the JFIF header. It is here to show that the
// copy gets the same 72 as the others and doesn't take over the source's density.
QList<BareSource> bareSources()
{
    return {
        { "JPEG without Exif", QStringLiteral("plain.jpg"),
            { QStringLiteral("-size"), QStringLiteral("60x40"), QStringLiteral("xc:#406080") } },
        { "JPEG of 300 dpi without Exif", QStringLiteral("dense.jpg"),
            { QStringLiteral("-size"), QStringLiteral("60x40"), QStringLiteral("xc:#406080"),
                QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                QStringLiteral("-density"), QStringLiteral("300") } },
        { "PNG", QStringLiteral("plain.png"),
            { QStringLiteral("-size"), QStringLiteral("60x40"), QStringLiteral("xc:#406080") } },
    };
}

// Exports the file as a JPEG with the metadata mode and returns the copy's path.
QString exportBare(const QString &source, MetadataMode mode, const QString &sizeName)
{
    ExportSize web;
    web.name = sizeName;
    web.mode = SizeMode::longSide;
    // Below the source's long side of 60, so the copy is really scaled, from 60x40 to 30x20.
    web.value = 30;
    ExportSettings settings;
    settings.sizes = { web };
    settings.metadata = mode;
    settings.author = mode == MetadataMode::none ? QString() : QStringLiteral("Ana Pérez");
    return exportOneFile(source, settings);
}

} // namespace

TEST(ExportResolution, ACopyOfASourceWithoutExifValidatesClean)
{
    if (!hasTool(QStringLiteral("convert")) || !hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "ImageMagick or exiftool is not installed";
    TempDir dir;
    const struct
    {
        MetadataMode mode;
        const char *name;
    } modes[] = { { MetadataMode::all, "all" }, { MetadataMode::copyright, "copyright" },
        { MetadataMode::none, "none" } };
    for (const BareSource &source : bareSources()) {
        SCOPED_TRACE(source.name);
        const QString path = dir.filePath(QStringLiteral("Fotos/") + source.file);
        // convert doesn't create missing folders, so this has to come first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The arguments are copied before the path is added, as the source in the loop is const.
        // The path goes last because convert takes its final argument as the output.
        ASSERT_EQ(
            runTool(QStringLiteral("convert"), QStringList(source.convert) << path).exitCode, 0);
        // Confirms the starting point: with -s3 only values are printed, so no output means no
        // Exif. Otherwise a resolution in the copy could have come from the source.
        const ToolResult exif = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-s3"), QStringLiteral("-EXIF:all"), path });
        ASSERT_TRUE(exif.out.trimmed().isEmpty()) << exif.out.toStdString();
        for (const auto &mode : modes) {
            SCOPED_TRACE(mode.name);
            const QString copy = exportBare(path, mode.mode, QString::fromLatin1(mode.name));
            // An empty path means there was not exactly one copy, and exiftool would have no file
            // to read.
            ASSERT_FALSE(copy.isEmpty());
            // -validate prints OK when it finds nothing wrong; -warning with -a adds every
            // warning, so a failure shows its cause.
            const ToolResult validation = runTool(QStringLiteral("exiftool"),
                { QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"),
                    QStringLiteral("-s3"), copy });
            EXPECT_EQ(validation.out.trimmed().toStdString(), "OK");
            // -n gives the unit as its number, 2 for inches, and the values come one to a line in
            // the order asked.
            const ToolResult resolution = runTool(QStringLiteral("exiftool"),
                { QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-IFD0:XResolution"),
                    QStringLiteral("-IFD0:YResolution"), QStringLiteral("-IFD0:ResolutionUnit"),
                    copy });
            // The Exif default: 72 pixels per inch.
            EXPECT_EQ(resolution.out.trimmed().toStdString(), "72\n72\n2");
        }
    }
}
