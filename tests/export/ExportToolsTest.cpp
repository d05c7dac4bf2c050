// Copies read back by outside tools, and the probe's export commands.

#include "export/ExportRunner.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColorSpace>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A 300 × 200 picture with a transparent corner.
QImage sourceWithAlpha()
{
    // Red counts 0 to 255 across and starts again at column 256, so it stays in range over the 300
    // columns; green is the row, at most 199. The 20 × 20 pixels at the top left have alpha 0, the
    // rest 255.
    QImage image(300, 200, QImage::Format_RGBA8888);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y, 120, x < 20 && y < 20 ? 0 : 255));
    }
    // A new QImage carries no colour space. The tag says which numbers these are, so a conversion
    // to another space has a defined start.
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

} // namespace

TEST(ExportOutsideTools, EveryFormatReadsBackInDisplayP3)
{
    // One missing tool skips the whole test before anything is encoded, so the loop below can run
    // them without asking again.
    for (const QString tool : { "identify", "exiftool", "webpinfo", "heif-info" }) {
        if (!hasTool(tool))
            GTEST_SKIP() << tool.toStdString() << " is not installed";
    }
    TempDir dir;
    const QImage source = sourceWithAlpha();
    ExportSettings settings;
    // Different from the source's sRGB, so the "Display P3" read back further down cannot be the
    // source's own profile passed through.
    settings.color = OutputColor::p3;
    for (const ExportFormat format : ExportFormats::available()) {
        settings.format = format;
        const QString name = QStringLiteral("copy.") + ExportFormats::fileExtension(format);
        SCOPED_TRACE(name.toStdString());
        // Exactly half of 300 × 200, so the proportions hold and no rounding enters the expected
        // size.
        const QImage copy = ExportRunner::renderOutput(source, 150, 100, settings, {});
        const std::optional<QByteArray> bytes = ExportRunner::encodeWithinLimit(copy, settings, {});
        ASSERT_TRUE(bytes);
        const QString path = dir.write(name, *bytes);

        // The format string prints width, height and alpha separated by single spaces, hence the
        // split into exactly three facts, checked before they are indexed.
        const ToolResult identify = runTool("identify", { "-format", "%w %h %A", path });
        ASSERT_EQ(identify.exitCode, 0) << identify.err.toStdString();
        const QList<QByteArray> facts = identify.out.trimmed().split(' ');
        ASSERT_EQ(facts.size(), 3);
        EXPECT_EQ(facts[0], "150");
        EXPECT_EQ(facts[1], "100");
        // ImageMagick may spell an active alpha channel either way; other answers count as no
        // alpha.
        const bool alpha = facts[2] == "True" || facts[2] == "Blend";
        // The source has a transparent corner, so this demands that PNG keeps the channel and that
        // the other formats come out without one.
        EXPECT_EQ(alpha, format == ExportFormat::png);

        // -s3 prints the bare value without the tag's name, so it can be compared whole.
        const ToolResult profile = runTool("exiftool", { "-s3", "-ProfileDescription", path });
        EXPECT_EQ(profile.out.trimmed(), "Display P3");

        if (format == ExportFormat::webp) {
            const ToolResult info = runTool("webpinfo", { path });
            EXPECT_EQ(info.exitCode, 0);
            // The space after VP8 is part of the chunk's name and marks lossy data. VP8L, the
            // lossless chunk, and VP8X, the extended header, do not match.
            EXPECT_TRUE(info.out.contains("Chunk VP8 ")) << info.out.toStdString();
            EXPECT_TRUE(info.out.contains("Chunk ICCP"));
            EXPECT_FALSE(info.out.contains("Chunk ALPH"));
        }
        if (format == ExportFormat::heic) {
            const ToolResult info = runTool("heif-info", { path });
            EXPECT_TRUE(info.out.contains("150x100")) << info.out.toStdString();
        }
    }
}

TEST(ExportOutsideTools, PngKeepsAlphaOnlyFromTransparentSources)
{
    if (!hasTool("identify"))
        GTEST_SKIP() << "identify is not installed";
    TempDir dir;
    // RGB32 has no alpha channel, so the corner that was transparent becomes opaque and only the
    // pixel format tells this source from the first.
    QImage opaque = sourceWithAlpha().convertToFormat(QImage::Format_RGB32);
    opaque.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // A single-channel source. Its case expects "srgb", so the PNG has to be written in colour.
    QImage grey(300, 200, QImage::Format_Grayscale8);
    grey.fill(90);
    struct Case
    {
        const char *what;
        QImage source;
        bool watermark;
        QByteArray channels;
    };
    // Each alpha state runs with and without a watermark: drawing one must neither add a channel
    // to an opaque picture nor drop it from a transparent one.
    const Case cases[] = {
        { "transparent", sourceWithAlpha(), false, "srgba" },
        { "transparent, watermarked", sourceWithAlpha(), true, "srgba" },
        { "opaque", opaque, false, "srgb" },
        { "opaque, watermarked", opaque, true, "srgb" },
        { "grey", grey, false, "srgb" },
    };
    ExportSettings settings;
    settings.format = ExportFormat::png;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // The settings are shared by the cases, so the kind is set both ways; otherwise a
        // watermarked case would leak into the next.
        settings.wmKind = test.watermark ? WatermarkKind::text : WatermarkKind::none;
        const QImage copy = ExportRunner::renderOutput(test.source, 150, 100, settings, {});
        const std::optional<QByteArray> bytes = ExportRunner::encodeWithinLimit(copy, settings, {});
        ASSERT_TRUE(bytes);
        const QString path = dir.write(QStringLiteral("copy.png"), *bytes);
        const ToolResult identify = runTool("identify", { "-format", "%[channels]", path });
        ASSERT_EQ(identify.exitCode, 0) << identify.err.toStdString();
        EXPECT_EQ(identify.out.trimmed(), test.channels);
    }
}

TEST(ExportProbe, FormatsSettingsAndSizes)
{
    TempDir dir;
    const QJsonArray available = probeObject({ "export-formats" }).value("available").toArray();
    ASSERT_FALSE(available.isEmpty());
    // Only the two ends of the list are pinned, not its length or what lies between.
    EXPECT_EQ(available.first().toString(), QStringLiteral("jpeg"));
    EXPECT_EQ(available.last().toString(), QStringLiteral("webp"));

    const QJsonObject defaults = probeObject({ "export-settings" });
    EXPECT_TRUE(defaults.value("ok").toBool());
    QJsonObject settings = defaults.value("settings").toObject();
    EXPECT_TRUE(ExportSettings::fromJson(settings));

    // With a single key gone the settings are refused as a whole rather than filled in with a
    // default. The reply is compared as a complete object, so it may hold nothing besides "ok".
    settings.remove("markColor");
    const QString old = dir.write("old.json", QJsonDocument(settings).toJson());
    EXPECT_EQ(probeObject({ "export-settings", old }), QJsonObject({ { "ok", false } }));

    // New settings already hold one size, "Web". Appending makes three, and the disabled "Mitad"
    // must be left out, which gives the two expected below.
    ExportSettings two;
    ExportSize half;
    half.name = QStringLiteral("Mitad");
    half.mode = SizeMode::percent;
    half.value = 50;
    ExportSize off = half;
    off.enabled = false;
    two.sizes.append(off);
    two.sizes.append(half);
    const QString path = dir.write("two.json", two.toJsonBytes());
    const QJsonArray sizes = probeObject({ "export-sizes", "3001", "2000", "--settings", path })
                                 .value("sizes")
                                 .toArray();
    // For 3001 × 2000, a long side of 2048 gives 2000 × 2048 / 3001 = 1364.9, so 1365. Half of
    // 3001 is 1500.5, which rounds up to 1501.
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(sizes[0].toObject(),
        QJsonObject({ { "name", "Web" }, { "label", "lado largo 2048 px" }, { "width", 2048 },
            { "height", 1365 } }));
    EXPECT_EQ(sizes[1].toObject(),
        QJsonObject({ { "name", "Mitad" }, { "label", "porcentaje 50 %" }, { "width", 1501 },
            { "height", 1000 } }));
}

TEST(ExportProbe, CopyDecodesOnceAtTheScaleItNeeds)
{
    TempDir dir;
    const QString source = dir.filePath("camera.jpg");
    FixtureMaker::JpegOptions options;
    options.size = QSize(4000, 3000);
    ASSERT_TRUE(FixtureMaker::writeJpeg(source, options));

    struct Case
    {
        const char *what;
        qint64 value;
        QStringList extra;
        qint64 decode;
        QSize decoded;
        QSize copy;
    };
    // The decode asked for is twice the copy's long side, divided by the part of the width kept
    // and capped at the source's 4000. For the crop: 500 × 2 / 0.5 = 2000, read at 1/4 as 1000 ×
    // 750. "decoded" is measured after turning and cropping, so it is 500 × 750, and the copy's
    // width is 500 × 500 / 750 = 333.
    const Case cases[] = {
        // 1000 asks for a decode of 2000: 1/4 still reaches half of it.
        { "long side 1000", 1000, {}, 2000, QSize(1000, 750), QSize(1000, 750) },
        // 2048 asks for 4096, beyond the source: decoded whole.
        { "long side 2048", 2048, {}, 4000, QSize(4000, 3000), QSize(2048, 1536) },
        { "turned", 1000, { "--rotation", "1" }, 2000, QSize(750, 1000), QSize(750, 1000) },
        // Half the width kept: the decode grows by the crop.
        { "cropped", 500, { "--crop", "0,0,0.5,1,0" }, 2000, QSize(500, 750), QSize(333, 500) },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        ExportSettings settings;
        // Only the number of the default size changes; it stays a long-side size, so the turned
        // case puts its 1000 on the height.
        settings.sizes[0].value = test.value;
        settings.limitKB = true;
        settings.maxKB = 1;
        const QString json = dir.write("settings.json", settings.toJsonBytes());
        const QString out = dir.filePath("copy.jpg");
        const QJsonObject copy = probeObject(
            QStringList { "export-copy", source, "--settings", json, "-o", out } + test.extra);
        EXPECT_EQ(copy.value("decode").toInteger(), test.decode);
        const QJsonArray decoded = copy.value("decoded").toArray();
        EXPECT_EQ(QSize(decoded.at(0).toInt(), decoded.at(1).toInt()), test.decoded);
        EXPECT_EQ(copy.value("width").toInt(), test.copy.width());
        EXPECT_EQ(copy.value("height").toInt(), test.copy.height());
        // The last encoding is written although it exceeds the cap, and the reported count must be
        // that of the file on disk.
        EXPECT_EQ(copy.value("bytes").toInteger(), QFileInfo(out).size());
        // A 1 KB cap cannot be met: nine encodings, the last at 0.05.
        const QJsonArray qualities = copy.value("qualities").toArray();
        ASSERT_EQ(qualities.size(), 9);
        EXPECT_DOUBLE_EQ(qualities.last().toDouble(), 0.05);
        // Here a missing tool only drops this cross-check; the probe's own figures above are still
        // tested.
        if (hasTool("identify")) {
            const ToolResult identify = runTool("identify", { "-format", "%w %h", out });
            const QByteArray expected = QByteArray::number(test.copy.width()) + ' '
                + QByteArray::number(test.copy.height());
            EXPECT_EQ(identify.out.trimmed(), expected);
        }
    }
}

TEST(ExportProbe, CroppedCopiesKeepTheResolutionTheyNeed)
{
    TempDir dir;
    const QString source = dir.filePath("camera.jpg");
    FixtureMaker::JpegOptions options;
    options.size = QSize(3000, 2000);
    ASSERT_TRUE(FixtureMaker::writeJpeg(source, options));
    const QString json = dir.write("settings.json", ExportSettings().toJsonBytes());

    struct Case
    {
        const char *crop;
        QSize source;
        int height; // the size rule's; the copy's follows the crop's whole pixels
    };
    // The first crop divided back by its width falls just short of the source's 3000 pixels.
    const Case cases[] = {
        { "0.1,0.1,0.7977,0.8,0", QSize(2393, 1600), 1369 },
        { "0.1,0.1,0.797,0.8,0", QSize(2391, 1600), 1371 },
    };
    // Worked for the first crop: 0.7977 × 3000 = 2393 pixels wide and 0.8 × 2000 = 1600 high. At
    // 2048 wide the height is 1600 × 2048 / 2393 = 1369.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.crop);
        const QString out = dir.filePath("copy.jpg");
        const QJsonObject copy = probeObject(
            { "export-copy", source, "--settings", json, "--crop", test.crop, "-o", out });
        const QJsonArray size = copy.value("source").toArray();
        EXPECT_EQ(QSize(size.at(0).toInt(), size.at(1).toInt()), test.source);
        // 2393 / 0.7977 is 2999.87. Cut down to 2999 it would ask for less than the full source,
        // and this check would fail.
        EXPECT_GE(copy.value("decode").toInteger(), 3000);
        const QJsonArray decoded = copy.value("decoded").toArray();
        // The cropped decode must hold at least the crop's own pixels, so the copy at 2048 is
        // reduced from them and not enlarged from a smaller decode.
        EXPECT_GE(decoded.at(0).toInt(), test.source.width());
        EXPECT_GE(decoded.at(1).toInt(), test.source.height());
        EXPECT_EQ(copy.value("width").toInt(), 2048);
        EXPECT_NEAR(copy.value("height").toInt(), test.height, 1);
        EXPECT_EQ(QImage(out).width(), 2048);
    }
}

TEST(ExportProbe, TextWatermarksAreDrawn)
{
    TempDir dir;
    const QString source = dir.filePath("camera.jpg");
    FixtureMaker::JpegOptions options;
    options.size = QSize(800, 600);
    ASSERT_TRUE(FixtureMaker::writeJpeg(source, options));
    ExportSettings settings;
    // Sharpening can brighten pixels along edges. Without it, light pixels in the marked copy come
    // from the text.
    settings.sharpen = Sharpen::none;
    const QString plainJson = dir.write("plain.json", settings.toJsonBytes());
    // The plain settings are already on disk, so from here on the two files differ only in the
    // watermark.
    settings.wmKind = WatermarkKind::text;
    settings.wmText = QStringLiteral("© Kavlo");
    settings.wmSize = 8;
    // Full opacity keeps the text from blending with the dark background and falling under the
    // grey level of 200 counted below.
    settings.wmOpacity = 100;
    const QString markedJson = dir.write("marked.json", settings.toJsonBytes());

    // Light pixels in the bottom right corner, where the default place puts the text; the
    // source is dark blue there.
    const auto lightInCorner = [](const QString &path) {
        // On an 800 × 600 copy this scans rows 450 to 599 and columns 400 to 799.
        const QImage image(path);
        int light = 0;
        for (int y = image.height() * 3 / 4; y < image.height(); ++y) {
            for (int x = image.width() / 2; x < image.width(); ++x)
                light += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
        }
        return light;
    };
    // The platform is chosen by the probe when the environment names none.
    const QStringList environment { QStringLiteral("QT_QPA_PLATFORM=") };
    const QString plain = dir.filePath("plain.jpg");
    const QString marked = dir.filePath("marked.jpg");
    const std::pair<QString, QString> copies[] = { { plainJson, plain }, { markedJson, marked } };
    for (const auto &[json, out] : copies) {
        const ToolResult copy
            = runProbe({ "export-copy", source, "--settings", json, "-o", out }, environment);
        ASSERT_EQ(copy.exitCode, 0) << copy.err.toStdString();
        const QJsonObject object = QJsonDocument::fromJson(copy.out).object();
        // The default size asks for a long side of 2048, but a source of 800 × 600 is not
        // enlarged.
        EXPECT_EQ(object.value("width").toInt(), 800);
        EXPECT_EQ(object.value("height").toInt(), 600);
    }
    EXPECT_EQ(lightInCorner(plain), 0);
    EXPECT_GT(lightInCorner(marked), 100);

    // A run with the watermark writes its copy.
    const ToolResult run = runProbe({ "export", "--settings", markedJson, source }, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(result.value("errors").toArray(), QJsonArray());
    const QJsonArray written = result.value("written").toArray();
    // One source and one size make one copy. The assertion also guards the access to the first
    // entry.
    ASSERT_EQ(written.size(), 1);
    EXPECT_GT(lightInCorner(written.at(0).toString()), 100);
}
