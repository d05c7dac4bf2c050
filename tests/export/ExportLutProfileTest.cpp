// A source whose colour profile is a lookup table (which QColorSpace cannot read) keeps its
// colours: converted through the table, or carried into the copy for `keep`.

#include "export/ExportRunner.h"
#include "platform/imageio/IccProfile.h"
#include "platform/imageio/IccTransform.h"
#include "platform/imageio/JpegCodec.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColorSpace>

#include <lcms2.h>

#include <gtest/gtest.h>

namespace {

// Callback for `cmsStageSampleCLut16bit`, which runs it once per grid node, here 17 × 17 × 17 =
// 4913 times. `in` holds the node's RGB position in 16 bits and `out` receives the Lab value
// stored there; the transform arrives through the untyped cargo pointer. The return value must not
// be 0, which lcms takes as a request to stop sampling.
int sampleThrough(const cmsUInt16Number in[], cmsUInt16Number out[], void *transform)
{
    cmsDoTransform(transform, in, out, 1);
    return 1;
}

// Adobe RGB (1998) written as a 17-point table from RGB to Lab, without matrix or curves.
QByteArray adobeAsLookupTable()
{
    const QByteArray adobe = IccTransform::profile(IccTransform::Space::adobeRGB);
    cmsHPROFILE source = cmsOpenProfileFromMem(adobe.constData(), cmsUInt32Number(adobe.size()));
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    // The output uses the version 2 Lab encoding because the sampled numbers go into the table as
    // they are, and the profile below declares version 2.1. The version 4 encoding puts L* = 100
    // at 0xFFFF instead of 0xFF00, which would shift the colours.
    cmsHTRANSFORM transform = cmsCreateTransform(
        source, TYPE_RGB_16, lab, TYPE_LabV2_16, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigDisplayClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
    cmsStageSampleCLut16bit(table, sampleThrough, transform, 0);
    // From here the pipeline owns the stage, so `table` gets no free of its own.
    cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU *description = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(description, "en", "US", "Kavlo table");
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
    cmsUInt32Number length = 0;
    // With a null buffer the call only reports the length needed; the second call fills a buffer
    // of that size.
    cmsSaveProfileToMem(profile, nullptr, &length);
    QByteArray bytes(qsizetype(length), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &length);
    cmsMLUfree(description);
    cmsPipelineFree(pipeline);
    cmsCloseProfile(profile);
    cmsDeleteTransform(transform);
    cmsCloseProfile(lab);
    cmsCloseProfile(source);
    return bytes;
}

} // namespace

TEST(ExportLookupTableProfile, ColoursFollowTheTableNotSrgb)
{
    const QByteArray table = adobeAsLookupTable();
    ASSERT_FALSE(table.isEmpty());
    // The test proves something only while Qt rejects the table; otherwise the right colours could
    // come by way of QColorSpace.
    ASSERT_FALSE(QColorSpace::fromIccProfile(table).isValid()) << "Qt reads this profile now";

    const QColor stored(60, 160, 90);
    QImage pixels(64, 48, QImage::Format_RGB32);
    // One flat colour keeps the scaling to 32 × 24 from mixing different pixels, so the middle
    // pixel can stand for the whole result.
    pixels.fill(stored);
    JpegCodec::EncodeOptions options;
    options.quality = 100;
    options.iccProfile = table;
    TempDir dir;
    ExportItem item;
    item.source = dir.write("table.jpg", JpegCodec::encode(pixels, options));

    ExportSettings settings;
    settings.sharpen = Sharpen::none;
    const QImage image = ExportRunner::itemImage(item, 0, settings);
    ASSERT_FALSE(image.isNull());
    // The loaded picture must still carry the table, since `renderOutput` is handed the picture
    // and not the item.
    EXPECT_EQ(IccTransform::profileOf(image), table);

    // To sRGB through the table: what the matrix form of the same space gives, not the stored
    // numbers.
    QImage flat(4, 4, QImage::Format_RGBX8888);
    flat.fill(stored);
    const QColor expected
        = IccTransform::convert(flat, IccTransform::profile(IccTransform::Space::adobeRGB),
            IccTransform::profile(IccTransform::Space::sRGB), IccTransform::Alpha::drop)
              .pixelColor(1, 1);
    const QColor converted
        = ExportRunner::renderOutput(image, 32, 24, settings, {}).pixelColor(16, 12);
    // The margin of 4 leaves room for interpolation between the table's nodes and for JPEG
    // rounding.
    EXPECT_NEAR(converted.red(), expected.red(), 4);
    EXPECT_NEAR(converted.green(), expected.green(), 4);
    EXPECT_NEAR(converted.blue(), expected.blue(), 4);
    // Guards against a conversion that does nothing. By the matrix form, red falls from 60 to
    // about 0 and green stays near 160, so the sum lies far above 10.
    EXPECT_GT(
        std::abs(converted.green() - stored.green()) + std::abs(converted.red() - stored.red()),
        10);

    // Kept: the stored numbers with the table embedded in the file.
    settings.color = OutputColor::keep;
    const QImage kept = ExportRunner::renderOutput(image, 32, 24, settings, {});
    EXPECT_NEAR(kept.pixelColor(16, 12).green(), stored.green(), 3);
    EXPECT_EQ(IccTransform::profileOf(kept), table);
    if (!hasTool("exiftool"))
        return;
    // Every format embeds the table, without metadata and beside it.
    const ImagePropertyDictionary metadata { { ImageProperty::Orientation, 6 },
        { ImageProperty::IPTCDictionary,
            QVariantMap { { ImageProperty::IPTCCity, QStringLiteral("Lugo") } } } };
    for (const ExportFormat format : ExportFormats::available()) {
        for (const bool withMetadata : { false, true }) {
            settings.format = format;
            const QString name = QStringLiteral("kept.") + ExportFormats::fileExtension(format);
            SCOPED_TRACE(name.toStdString() + (withMetadata ? " with metadata" : ""));
            const std::optional<QByteArray> file = ExportRunner::encodeWithinLimit(
                ExportRunner::renderOutput(image, 32, 24, settings, {}), settings,
                withMetadata ? metadata : ImagePropertyDictionary());
            ASSERT_TRUE(file);
            const QString path = dir.write(name, *file);
            // `-s3` prints bare values, one per line, in the order the tags are asked for: "Kavlo
            // table", then "Lugo" when there is a city. For WebP no city line is expected.
            const ToolResult tool
                = runTool("exiftool", { "-s3", "-ProfileDescription", "-City", path });
            const QByteArray city = withMetadata && format != ExportFormat::webp ? "\nLugo" : "";
            EXPECT_EQ(tool.out.trimmed(), "Kavlo table" + city);
            const ToolResult icc = runTool("exiftool", { "-b", "-ICC_Profile", path });
            EXPECT_EQ(icc.out, table);
        }
    }
}
