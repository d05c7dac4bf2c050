/*
 * Checks the pixel side of the export: decoding a source at a reduced size, resizing, colour
 * conversion, sharpening, and the WebP writer. The tests follow an image's path through
 * ExportRunner, from sourcePixelSize and decodeSize to loadSource and then renderOutput, and check
 * the colour profile the pixels carry at the end. Expected values come from small synthetic
 * images, generated JPEG and DNG files and shared samples. The blur and the sharpening are
 * compared with a slow floating-point reference computed here.
 */
#include "export/ExportFilters.h"
#include "export/ExportRunner.h"
#include "platform/imageio/IccProfile.h"
#include "platform/imageio/IccTransform.h"
#include "platform/imageio/WebPWriter.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QColorSpace>
#include <QRandomGenerator>

#include <webp/decode.h>
#include <webp/mux.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The values stay at their defaults when the header cannot be read, so a test has to check decodes
// before it trusts the others. An empty profile means that the file has no ICCP chunk or that its
// container could not be parsed.
struct WebPFacts
{
    bool decodes = false;
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    QByteArray profile;
};

WebPFacts webpFacts(const QByteArray &file)
{
    WebPFacts facts;
    WebPBitstreamFeatures features;
    const auto *data = reinterpret_cast<const uint8_t *>(file.constData());
    // This reads the bitstream's header and does not decode the pixels.
    if (WebPGetFeatures(data, size_t(file.size()), &features) != VP8_STATUS_OK)
        return facts;
    facts.decodes = true;
    facts.width = features.width;
    facts.height = features.height;
    facts.hasAlpha = features.has_alpha;
    const WebPData input { data, size_t(file.size()) };
    // With 0 as the second argument the mux refers to the file's bytes without copying them, so
    // file must outlive it. The chunk is likewise a view, which is why the profile is copied into
    // a QByteArray before the mux is deleted.
    if (WebPMux *mux = WebPMuxCreate(&input, 0)) {
        WebPData chunk;
        if (WebPMuxGetChunk(mux, "ICCP", &chunk) == WEBP_MUX_OK)
            facts.profile = QByteArray(reinterpret_cast<const char *>(chunk.bytes), chunk.size);
        WebPMuxDelete(mux);
    }
    return facts;
}

// Red grows to the right and green downwards, with blue constant. The division is by the full
// width, so the last column stays short of 255: at 64 pixels it is 63 × 255 / 64 = 251.
QImage gradient(int width, int height, QImage::Format format = QImage::Format_RGBX8888)
{
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / width, y * 255 / height, 90, 255));
    }
    return image;
}

// Noise in every byte of an image of that format and size, the same for every run.
QImage noise(QImage::Format format, QSize size, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        // The whole scan line is filled, including any padding and the fourth byte of RGBX and
        // RGBA, so a filter that resets that byte to 255 is caught.
        uchar *line = image.scanLine(y);
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x)
            line[x] = uchar(random.bounded(256));
    }
    return image;
}

// The Gaussian blur of one channel by its definition, in floating point: weights
// exp(-d²/2σ²) out to ceil(3σ) (at least 1) and normalised, the border pixels repeated.
double gaussianAt(const QImage &image, int bytes, int channel, int x, int y, double sigma)
{
    // The reach is 2 pixels for sigma 0.5, 5 for 1.4 and 9 for 3.0. At 9 each value sums 19 × 19 =
    // 361 samples, which is why the images compared with it are tiny.
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    double total = 0;
    double sum = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const double weight = std::exp(-0.5 * (dx * dx + dy * dy) / (sigma * sigma));
            // Clamping the coordinate repeats the border pixel. The weight still counts in full,
            // so a flat image keeps its value right up to the edge.
            const int column = std::clamp(x + dx, 0, image.width() - 1);
            const int row = std::clamp(y + dy, 0, image.height() - 1);
            sum += weight * image.constScanLine(row)[column * bytes + channel];
            total += weight;
        }
    }
    return sum / total;
}

} // namespace

TEST(ExportWebP, EmptyImageGivesNothing)
{
    EXPECT_FALSE(WebPWriter::encodeWebP(QImage(), 80));
    EXPECT_FALSE(WebPWriter::encodeWebP(QImage(0, 0, QImage::Format_RGBX8888), 80));
}

// Out-of-range qualities must give the very bytes of the nearest limit. The inequality between 1
// and 100 shows that the quality reaches the encoder at all; without it a writer that ignored the
// argument would pass.
TEST(ExportWebP, QualityIsClampedToOneAndAHundred)
{
    const QImage image = gradient(96, 64);
    const auto atZero = WebPWriter::encodeWebP(image, 0);
    const auto atOne = WebPWriter::encodeWebP(image, 1);
    const auto atHundred = WebPWriter::encodeWebP(image, 100);
    const auto above = WebPWriter::encodeWebP(image, 150);
    ASSERT_TRUE(atZero && atOne && atHundred && above);
    EXPECT_EQ(*atZero, *atOne);
    EXPECT_EQ(*above, *atHundred);
    EXPECT_NE(*atOne, *atHundred);
    EXPECT_TRUE(atOne->startsWith("RIFF"));
    // A RIFF file has a four-byte size after its tag, so the form type starts at byte 8.
    EXPECT_EQ(atOne->mid(8, 4), QByteArray("WEBP"));
}

// The grey image has no colour space set, yet its file must name sRGB. The second image is mostly
// transparent (alpha 40 of 255), so a writer that kept the channel would show it in the header.
TEST(ExportWebP, GreyBecomesSrgbAndAlphaIsDropped)
{
    QImage greyImage(50, 40, QImage::Format_Grayscale8);
    greyImage.fill(100);
    const auto greyFile = WebPWriter::encodeWebP(greyImage, 80);
    ASSERT_TRUE(greyFile);
    const WebPFacts grey = webpFacts(*greyFile);
    ASSERT_TRUE(grey.decodes);
    EXPECT_EQ(QSize(grey.width, grey.height), QSize(50, 40));
    EXPECT_EQ(IccProfile::description(grey.profile), QStringLiteral("sRGB IEC61966-2.1"));

    QImage transparent(30, 20, QImage::Format_RGBA8888);
    transparent.fill(QColor(10, 200, 30, 40));
    const auto alphaFile = WebPWriter::encodeWebP(transparent, 80);
    ASSERT_TRUE(alphaFile);
    const WebPFacts alpha = webpFacts(*alphaFile);
    ASSERT_TRUE(alpha.decodes);
    EXPECT_FALSE(alpha.hasAlpha);
}

TEST(ExportWebP, DisplayP3PixelsCarryTheirProfile)
{
    const QByteArray p3 = IccTransform::profile(IccTransform::Space::displayP3);
    const QImage image = IccTransform::convert(gradient(64, 64), {}, p3, IccTransform::Alpha::drop);
    ASSERT_FALSE(image.isNull());
    const auto file = WebPWriter::encodeWebP(image, 80);
    ASSERT_TRUE(file);
    // The profile is compared byte for byte, so the writer must embed it as it stands, neither
    // rebuilt nor replaced by sRGB.
    EXPECT_EQ(webpFacts(*file).profile, p3);
}

TEST(ExportColour, ProfilesAreReadableAndNamed)
{
    struct Named
    {
        IccTransform::Space space;
        const char *description;
    };
    for (const Named named : { Named { IccTransform::Space::sRGB, "sRGB IEC61966-2.1" },
             Named { IccTransform::Space::displayP3, "Display P3" },
             Named { IccTransform::Space::adobeRGB, "Adobe RGB (1998)" } }) {
        SCOPED_TRACE(named.description);
        const QByteArray profile = IccTransform::profile(named.space);
        EXPECT_EQ(IccProfile::description(profile), QString::fromLatin1(named.description));
        EXPECT_TRUE(IccTransform::colorSpace(named.space).isValid());
        EXPECT_TRUE(IccTransform::isRgbProfile(profile));
    }
    // Pure sRGB red lies inside P3: its red falls, green and blue stay near 0 but not below.
    QImage red(4, 4, QImage::Format_RGBX8888);
    red.fill(QColor(255, 0, 0));
    const QImage inP3 = IccTransform::convert(
        red, {}, IccTransform::profile(IccTransform::Space::displayP3), IccTransform::Alpha::drop);
    ASSERT_FALSE(inP3.isNull());
    const QColor converted = inP3.pixelColor(1, 1);
    // Values that were only relabelled as P3 would still read 255, 0, 0. The tolerances leave room
    // for rounding in the transform.
    EXPECT_NEAR(converted.red(), 234, 3);
    EXPECT_NEAR(converted.green(), 51, 4);
    EXPECT_NEAR(converted.blue(), 35, 4);
}

TEST(ExportColour, AProfileQtCannotReadIsCarriedNotDropped)
{
    // The profile of the fixture (a lookup-table or other profile) survives as text when Qt
    // cannot read it, and is what profileOf answers.
    QFile file(fixturePath(QStringLiteral("exiftool/ICC_Profile.icc")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray profile = file.readAll();
    QImage image = gradient(8, 8);
    IccTransform::attach(image, profile);
    // When Qt can parse the profile, the expected bytes are those QColorSpace gives back for it,
    // not those of the file. Otherwise the file's own bytes must come back unchanged.
    EXPECT_EQ(IccTransform::profileOf(image),
        QColorSpace::fromIccProfile(profile).isValid()
            ? QColorSpace::fromIccProfile(profile).iccProfile()
            : profile);
}

// PNG alone of the four formats keeps the alpha channel; JPEG, WebP and TIFF get an image without
// one. The check looks at the image's format, not at its pixels, so it holds whatever the scaling
// does to the single transparent corner.
TEST(ExportRender, SizesAlphaAndColour)
{
    QImage source = gradient(600, 400, QImage::Format_RGBA8888);
    source.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    source.setColorSpace(QColorSpace(QColorSpace::SRgb));
    ExportSettings settings;
    struct Case
    {
        ExportFormat format;
        bool alpha;
    };
    for (const Case test : { Case { ExportFormat::png, true }, Case { ExportFormat::jpeg, false },
             Case { ExportFormat::webp, false }, Case { ExportFormat::tiff, false } }) {
        settings.format = test.format;
        SCOPED_TRACE(ExportEnums::rawValue(test.format).toStdString());
        const QImage out = ExportRunner::renderOutput(source, 300, 200, settings, {});
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.size(), QSize(300, 200));
        EXPECT_EQ(out.hasAlphaChannel(), test.alpha);
    }
    settings.format = ExportFormat::jpeg;
    settings.color = OutputColor::p3;
    EXPECT_EQ(IccProfile::description(IccTransform::profileOf(
                  ExportRunner::renderOutput(source, 60, 40, settings, {}))),
        QStringLiteral("Display P3"));

    // A grey source kept in its own colours comes out in sRGB; asked for P3, in P3.
    QImage greyImage(100, 50, QImage::Format_Grayscale8);
    greyImage.fill(77);
    // Keeping the colours cannot mean keeping grey: the grey source has no RGB profile to carry
    // over, so sRGB takes its place.
    settings.color = OutputColor::keep;
    const QImage kept = ExportRunner::renderOutput(greyImage, 50, 25, settings, {});
    EXPECT_EQ(IccProfile::description(IccTransform::profileOf(kept)),
        QStringLiteral("sRGB IEC61966-2.1"));
    settings.color = OutputColor::p3;
    EXPECT_EQ(IccProfile::description(IccTransform::profileOf(
                  ExportRunner::renderOutput(greyImage, 50, 25, settings, {}))),
        QStringLiteral("Display P3"));
}

// Both sides shrink by the same factor when one passes the format's limit. WebP allows 16383, so
// 65535 × 100 is scaled by 16383 / 65535, just under a quarter; the height becomes 24.99 and is
// rounded down to 24. The enlargement from 64 × 32 is carried out: renderOutput does not hold the
// target to the source's size.
TEST(ExportRender, SidesAreHeldToTheFormatAndPixelLimits)
{
    const QImage source = gradient(64, 32);
    ExportSettings settings;
    settings.sharpen = Sharpen::none;
    settings.format = ExportFormat::webp;
    const QImage webp = ExportRunner::renderOutput(source, 65535, 100, settings, {});
    ASSERT_FALSE(webp.isNull());
    EXPECT_EQ(webp.size(), QSize(16383, 24));
    EXPECT_EQ(ExportRunner::formatSideLimit(ExportFormat::jpeg), 65535);
}

// The copy has the size of the source, so no scaling softens the step between columns 19 and 20,
// and the plain rendering still reads 80 beside it. Any change in the second rendering then comes
// from the sharpening. Column 5 is far enough from the edge for the blur to see one value only,
// which leaves nothing to add.
TEST(ExportRender, SharpeningRaisesEdgeContrastOnly)
{
    QImage edge(40, 40, QImage::Format_RGBX8888);
    edge.fill(QColor(80, 80, 80));
    for (int y = 0; y < 40; ++y) {
        for (int x = 20; x < 40; ++x)
            edge.setPixelColor(x, y, QColor(160, 160, 160));
    }
    ExportSettings settings;
    settings.sharpen = Sharpen::none;
    const QImage plain = ExportRunner::renderOutput(edge, 40, 40, settings, {});
    settings.sharpen = Sharpen::high;
    const QImage sharp = ExportRunner::renderOutput(edge, 40, 40, settings, {});
    EXPECT_EQ(qGray(plain.pixel(19, 20)), 80);
    EXPECT_LT(qGray(sharp.pixel(19, 20)), 70); // dark side of the edge darker
    EXPECT_GT(qGray(sharp.pixel(20, 20)), 170); // light side lighter
    EXPECT_EQ(qGray(sharp.pixel(5, 20)), 80); // flat areas unchanged
}

// A rendering told to stop (the quit) gives up in its steps and in the sharpening's rows: it
// answers a null image after asking a few times, not once per row of the copy.
TEST(ExportRender, AStopGivesTheRenderingUp)
{
    QImage photo(600, 400, QImage::Format_RGBX8888);
    photo.fill(QColor(90, 120, 150));
    ExportSettings settings;
    settings.sharpen = Sharpen::high;
    struct Case
    {
        const char *what;
        int stopAtAsk; // the ask that answers true; 0: never
        bool rendered;
    };
    // The rows are asked about in three passes of 400 / 16 = 25 asks each, plus a few between the
    // steps. Ask 4 therefore falls in the first blur pass, and ask 70 in the third pass, after the
    // roughly 50 of the blur.
    const Case cases[] = {
        { "never stopped", 0, true },
        { "stopped before the colour conversion", 1, false },
        { "stopped in the blur's rows", 4, false },
        { "stopped in the sharpening's rows", 70, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Once raised the stop stays raised, as the quit's does.
        int asks = 0;
        bool raised = false;
        const QImage copy = ExportRunner::renderOutput(photo, 600, 400, settings, {}, [&] {
            // Counting ends once the stop is raised, so later asks while the calls unwind do not
            // change the number. With stopAtAsk 0 the comparison is never true, because the count
            // is already 1 at the first ask.
            if (!raised)
                raised = ++asks == c.stopAtAsk;
            return raised;
        });
        EXPECT_EQ(!copy.isNull(), c.rendered);
        if (c.stopAtAsk > 0) {
            EXPECT_EQ(asks, c.stopAtAsk);
        } else {
            // Every 16 rows of the two blur passes and the sharpening, and between the steps.
            EXPECT_GE(asks, 3 * 400 / 16);
            EXPECT_LE(asks, 3 * 400 / 16 + 8);
        }
    }
}

// Orientation 6 means a quarter turn, so the stored 4000 × 3000 is 3000 × 4000 upright, and one
// more turn by the item's rotation swaps the sides back. A rotation of 2 is a half turn and leaves
// them as they are.
TEST(ExportDecoding, SourceSizeTurnsAndDecodesByDctScaling)
{
    TempDir dir;
    const QString upright = dir.filePath("upright.jpg");
    const QString turned = dir.filePath("turned.jpg");
    FixtureMaker::JpegOptions options;
    options.size = QSize(4000, 3000);
    ASSERT_TRUE(FixtureMaker::writeJpeg(upright, options));
    options.tags.insert(QStringLiteral("Exif.Image.Orientation"), QStringLiteral("6"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(turned, options));

    ExportItem item;
    item.source = turned;
    EXPECT_EQ(ExportRunner::sourcePixelSize(item), QSize(3000, 4000));
    item.rotation = 1;
    EXPECT_EQ(ExportRunner::sourcePixelSize(item), QSize(4000, 3000));
    item.source = upright;
    item.rotation = 2;
    EXPECT_EQ(ExportRunner::sourcePixelSize(item), QSize(4000, 3000));

    // Default size: targets 2048 → T = 4096 → 1/2 is the smallest scale at 2048 or more.
    ExportSettings settings;
    const qint64 decode
        = ExportRunner::decodeSize(QSize(4000, 3000), settings.sizes, true, std::nullopt);
    // Twice the target is 4096, more than the source has, so the answer is held to the long side
    // of 4000.
    EXPECT_EQ(decode, 4000);
    item.rotation = 0;
    // The size passed to loadSource is twice what the decoded long side has to reach. For 2048
    // that is 1024: half scale gives 2000, while a quarter would give 1000 and fall short. For 700
    // it is 350, which an eighth (500) still covers. A size of 0 decodes the whole image.
    const QImage half = ExportRunner::loadSource(item, 2048, RawMode::embedded, OutputColor::srgb);
    EXPECT_EQ(half.size(), QSize(2000, 1500));
    const QImage full = ExportRunner::loadSource(item, 0, RawMode::embedded, OutputColor::srgb);
    EXPECT_EQ(full.size(), QSize(4000, 3000));
    item.source = turned;
    const QImage eighth = ExportRunner::loadSource(item, 700, RawMode::embedded, OutputColor::srgb);
    EXPECT_EQ(eighth.size(), QSize(375, 500)); // upright
}

// The decode size is twice the largest target, held to the source's long side: 2 × 2048 = 4096 for
// a source of 6000. One copy in the original size is enough to turn the answer into 0, the whole
// source, and so is an empty source size.
TEST(ExportDecoding, DecodeSizeRules)
{
    ExportSize web = ExportSettings::defaultSize();
    ExportSize original = web;
    original.mode = SizeMode::original;
    EXPECT_EQ(ExportRunner::decodeSize(QSize(6000, 4000), { web }, true, std::nullopt), 4096);
    EXPECT_EQ(
        ExportRunner::decodeSize(QSize(6000, 4000), { web, original }, true, std::nullopt), 0);
    EXPECT_EQ(ExportRunner::decodeSize(QSize(0, 0), { web }, true, std::nullopt), 0);
    EXPECT_EQ(ExportRunner::decodeSize(QSize(1000, 800), { web }, true, std::nullopt), 1000);
    const CropSpec half { 0.1, 0.1, 0.5, 0.8, 0 };
    // 3000 × 3200 is the cropped size: T = 3200, then divided by the crop's smaller side.
    EXPECT_EQ(ExportRunner::decodeSize(QSize(3000, 3200), { web }, true, half), 6400);
    EXPECT_EQ(
        ExportRunner::outputSize(QSize(2048, 1365), QSize(3000, 2000), true), QSize(2048, 1365));
    // The height follows the decoded image, one pixel off the size rule's.
    EXPECT_EQ(
        ExportRunner::outputSize(QSize(2048, 1365), QSize(3000, 2001), true), QSize(2048, 1366));
    // No enlargement: the target shrinks to the image.
    EXPECT_EQ(
        ExportRunner::outputSize(QSize(2048, 1365), QSize(1024, 683), true), QSize(1024, 683));
}

// The extension says JPEG but the content does not. The size must be 0 × 0 and not Qt's invalid
// QSize of -1 × -1, which is what a default-constructed one would be. An empty path and a missing
// file give a null image in the same way.
TEST(ExportDecoding, NonImagesGiveNothing)
{
    TempDir dir;
    ExportItem item;
    item.source = dir.write("note.jpg", "not an image at all");
    EXPECT_EQ(ExportRunner::sourcePixelSize(item), QSize(0, 0));
    EXPECT_TRUE(ExportRunner::loadSource(item, 0, RawMode::embedded, OutputColor::srgb).isNull());
    EXPECT_TRUE(ExportRunner::loadCGImage(QString()).isNull());
    EXPECT_TRUE(ExportRunner::loadCGImage(dir.filePath("missing.png")).isNull());
}

// The loadSource size means the same for a RAW's preview as for a JPEG. Development that fails is
// not an error to the caller: it gives an image of the same size as the preview would.
TEST(ExportDecoding, RawFilesUseTheirPreviewOrDevelop)
{
    ExportItem item;
    item.source = fixturePath(QStringLiteral("raw-with-preview/preview1600.cr2"));
    item.isRaw = true;
    const QImage embedded = ExportRunner::loadSource(item, 0, RawMode::embedded, OutputColor::srgb);
    EXPECT_EQ(std::max(embedded.width(), embedded.height()), 1600);
    // At a target of 800 the preview is decoded at 1/4: 400, half the target.
    const QImage quarter
        = ExportRunner::loadSource(item, 800, RawMode::embedded, OutputColor::srgb);
    EXPECT_EQ(std::max(quarter.width(), quarter.height()), 400);
    // Its sensor data is cut away: development falls back to the preview.
    const QImage developed
        = ExportRunner::loadSource(item, 800, RawMode::develop, OutputColor::srgb);
    EXPECT_EQ(developed.size(), quarter.size());
}

TEST(ExportDecoding, RawFilesDevelopIntoTheOutputColour)
{
    // A camera that sees in Adobe RGB, and a green patch that sRGB cannot hold.
    FixtureMaker::DngOptions options;
    // These rows are the matrix from XYZ to linear Adobe RGB, so the camera's channels are those
    // of that space and the patch is almost its pure green primary.
    options.xyzToCamera
        = { 2.0414, -0.5649, -0.3447, -0.9693, 1.8760, 0.0416, 0.0134, -0.1184, 1.0154 };
    options.patch = { 500, 40000, 500 };
    TempDir dir;
    ExportItem item;
    item.source = dir.write(QStringLiteral("wide.dng"), FixtureMaker::dng(options));
    item.isRaw = true;
    ExportSettings settings;
    settings.rawMode = RawMode::develop;
    settings.format = ExportFormat::tiff;
    settings.sharpen = Sharpen::none;

    struct Case
    {
        OutputColor color;
        const char *profile;
        // Filled in by the loop, which is why it takes each case by reference, and compared across
        // the cases after it.
        int red; // of the patch, seen in Adobe RGB
    };
    std::vector<Case> cases { { OutputColor::keep, "sRGB IEC61966-2.1", 0 },
        { OutputColor::srgb, "sRGB IEC61966-2.1", 0 }, { OutputColor::p3, "Display P3", 0 },
        { OutputColor::adobe, "Adobe RGB (1998)", 0 } };
    const QByteArray adobe = IccTransform::profile(IccTransform::Space::adobeRGB);
    for (Case &test : cases) {
        settings.color = test.color;
        SCOPED_TRACE(test.profile);
        // The colour goes to the development as well as to the rendering. Developing into sRGB
        // first and converting afterwards would clip the green before the wider space could hold
        // it.
        const QImage developed = ExportRunner::loadSource(item, 0, RawMode::develop, test.color);
        ASSERT_EQ(developed.size(), QSize(96, 64));
        EXPECT_EQ(IccProfile::description(IccTransform::profileOf(developed)), test.profile);
        const QImage copy = ExportRunner::renderOutput(developed, 96, 64, settings, {});
        // Each copy is converted to Adobe RGB before it is measured, because the same numbers mean
        // different colours in different profiles.
        const QImage seen = IccTransform::convert(
            copy, IccTransform::profileOf(copy), adobe, IccTransform::Alpha::drop);
        ASSERT_FALSE(seen.isNull());
        const QColor patch = seen.pixelColor(24, 16);
        EXPECT_GT(patch.green(), 200);
        test.red = patch.red();
        // The profile inside the written TIFF is checked where exiftool is installed; the colour
        // checks run without it.
        if (hasTool("exiftool")) {
            const std::optional<QByteArray> file
                = ExportRunner::encodeWithinLimit(copy, settings, {});
            ASSERT_TRUE(file);
            const QString path = dir.write(QStringLiteral("copy.tif"), *file);
            const ToolResult tool = runTool("exiftool", { "-s3", "-ProfileDescription", path });
            EXPECT_EQ(tool.out.trimmed(), test.profile);
        }
    }
    // sRGB clips the green towards its own primary, P3 less, Adobe RGB keeps it.
    EXPECT_EQ(cases[0].red, cases[1].red);
    EXPECT_GT(cases[1].red, cases[2].red + 15);
    EXPECT_GT(cases[2].red, cases[3].red + 15);
}

// The blur and the sharpening against their definitions on noise (the hardest case for the
// rounding), for each format, for images narrower and shorter than the blur's reach, and for
// small and large sigmas: every colour value within one step of the floating-point result, the
// fourth byte of RGBX and RGBA untouched.
TEST(ExportFilters, BlurAndSharpeningFollowTheirDefinitions)
{
    // Bytes is the step from one pixel to the next and channels the number of them that are
    // filtered; where they differ, the last byte must be passed through.
    const struct
    {
        QImage::Format format;
        int bytes;
        int channels;
    } formats[] = { { QImage::Format_Grayscale8, 1, 1 }, { QImage::Format_Alpha8, 1, 1 },
        { QImage::Format_RGBX8888, 4, 3 }, { QImage::Format_RGBA8888, 4, 3 } };
    quint32 seed = 1;
    for (const auto &format : formats) {
        // At 1 × 1 every sample is the same pixel, so the blur must return it. At sigma 3.0 the
        // reach of 9 is larger than both sides of the 7 × 3 image, so border pixels are repeated
        // on both ends of a row at once. 37 × 23 has an interior that the full window fits into.
        for (const QSize size : { QSize(1, 1), QSize(2, 5), QSize(7, 3), QSize(37, 23) }) {
            for (const double sigma : { 0.5, 1.4, 3.0 }) {
                SCOPED_TRACE(testing::Message()
                    << "format " << int(format.format) << ", " << size.width() << "×"
                    << size.height() << ", sigma " << sigma);
                // The seed rises with each combination, so the noise differs between them but is
                // the same on every run.
                const QImage image = noise(format.format, size, seed++);
                const QImage blurred = ExportFilters::gaussianBlur(image, sigma);
                const double amount = 0.8;
                const QImage sharp = ExportFilters::unsharpMask(image, sigma, amount);
                ASSERT_EQ(blurred.size(), size);
                ASSERT_EQ(sharp.size(), size);
                int worst = 0;
                for (int y = 0; y < size.height(); ++y) {
                    for (int x = 0; x < size.width(); ++x) {
                        const int at = x * format.bytes;
                        for (int c = 0; c < format.channels; ++c) {
                            const double expected = gaussianAt(image, format.bytes, c, x, y, sigma);
                            const int original = image.constScanLine(y)[at + c];
                            const int blur = blurred.constScanLine(y)[at + c];
                            // The difference is rounded before it is compared, so anything below
                            // 1.5 counts as one step. Keeping the worst value reports one failure
                            // per combination instead of one per pixel.
                            worst = std::max(worst, int(std::lround(std::abs(blur - expected))));
                            // The reference sharpens with the unrounded blur and clamps at the
                            // end: an original of 200 over a blur of 100 gives 200 + 0.8 × 100 =
                            // 280, held to 255. A filter whose sum wrapped around in a byte would
                            // be far off here.
                            const double sharpened
                                = std::clamp(original + amount * (original - expected), 0.0, 255.0);
                            worst = std::max(worst,
                                int(std::lround(
                                    std::abs(sharp.constScanLine(y)[at + c] - sharpened))));
                        }
                        if (format.bytes == 4) {
                            EXPECT_EQ(
                                blurred.constScanLine(y)[at + 3], image.constScanLine(y)[at + 3]);
                            EXPECT_EQ(
                                sharp.constScanLine(y)[at + 3], image.constScanLine(y)[at + 3]);
                        }
                    }
                }
                EXPECT_LE(worst, 1);
            }
        }
    }
}
