/*
 * Tests a crop given as fractions of the image plus an angle in degrees: when it counts as no
 * crop, how it goes to and from JSON, what pixel size it yields, and which pixels it cuts, turns
 * and enlarges. Tests with many cases walk a local table and name the failing row with
 * SCOPED_TRACE. The pixel tests build pictures whose result can be worked out by hand, then look
 * at what CropSpec::apply returns. The last test covers the preset ratios, whose aspect is stated
 * in the same fractions of width and height.
 */
#include "marks/CropSpec.h"
#include "zoom/CropRatio.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Each pixel tells its own place: red and green hold the column, blue and alpha the row, so a
// cut can be checked pixel for pixel.
QImage placeImage(int width, int height)
{
    // Format_RGBA8888 fixes the byte order in memory as red, green, blue, alpha on every platform,
    // which the direct writes below and the reads in columnAt depend on.
    QImage image(width, height, QImage::Format_RGBA8888);
    image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    for (int row = 0; row < height; ++row) {
        auto *line = reinterpret_cast<uchar *>(image.scanLine(row));
        for (int column = 0; column < width; ++column) {
            // The column needs two bytes because the pictures can be wider than 256: column 600 is
            // stored as red 2 and green 88, since 2 * 256 + 88 = 600.
            line[4 * column] = uchar(column >> 8);
            line[4 * column + 1] = uchar(column & 0xff);
            // The row keeps its low eight bits, so rows 256 apart share a value: row 400 is stored
            // as 144. The fourth byte stays at 255, which makes the pixels opaque.
            line[4 * column + 2] = uchar(row & 0xff);
            line[4 * column + 3] = 255;
        }
    }
    return image;
}

int columnAt(const QImage &image, int x, int y)
{
    // Undoes the split made in placeImage. The shift binds tighter than the bitwise or, so red 2
    // and green 88 give 512 | 88 = 600. The image must have four bytes per pixel with red first.
    const uchar *line = image.constScanLine(y);
    return line[4 * x] << 8 | line[4 * x + 1];
}

CropSpec read(const char *json)
{
    // Text that does not parse to a JSON object becomes an empty object here, so it would read as
    // the default crop and not as a refusal.
    const std::optional<CropSpec> crop = CropSpec::fromJson(QJsonDocument::fromJson(json).object());
    // A refusal is turned into a crop with x at -1, which no expected row holds, so it shows up as
    // a failed comparison and the optional is never dereferenced while empty.
    return crop ? *crop : CropSpec { -1, -1, -1, -1, -1 };
}

} // namespace

TEST(CropSpec, NoCropRule)
{
    struct Case
    {
        CropSpec crop;
        bool identity;
    };
    // The angle tolerance lies between 0.005°, still no crop, and 0.01°, already one; for the
    // rectangle it lies between 0.00005 and 0.0002. A NaN angle has to count as a crop, although
    // every ordering comparison with NaN is false.
    const Case cases[] = {
        { CropSpec {}, true },
        { CropSpec { 0, 0, 1, 1, 0.005 }, true },
        { CropSpec { 0, 0, 1, 1, -0.005 }, true },
        { CropSpec { 0, 0, 1, 1, 0.01 }, false },
        { CropSpec { 0.00005, 0, 0.99995, 1, 0 }, true },
        { CropSpec { 0.0002, 0, 0.9998, 1, 0 }, false },
        { CropSpec { 0, 0.0002, 1, 0.9998, 0 }, false },
        { CropSpec { 0, 0, 1, 1, std::nan("") }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.crop.x << " " << c.crop.w << " " << c.crop.angle);
        EXPECT_EQ(c.crop.isIdentity(), c.identity);
    }
}

TEST(CropSpec, ReadingRepairsEveryField)
{
    struct Case
    {
        const char *json;
        CropSpec expected;
    };
    // The start is settled before the size: x 0.995 goes back to 0.99, which leaves room for the
    // smallest width of 0.01, and the default width of 1 is then cut to what remains. In the same
    // way x 0.3 with w 0.9 keeps its x and shrinks w to 0.7. Angles stop at 45 either way, a
    // missing or mistyped field takes its default, and an unknown key such as z is ignored.
    const Case cases[] = {
        { R"({"x":-0.2,"w":2})", CropSpec { 0, 0, 1, 1, 0 } },
        { R"({"x":0.995})", CropSpec { 0.99, 0, 0.01, 1, 0 } },
        { R"({"angle":90})", CropSpec { 0, 0, 1, 1, 45 } },
        { R"({"angle":-90})", CropSpec { 0, 0, 1, 1, -45 } },
        { R"({})", CropSpec {} },
        { R"({"x":"a"})", CropSpec {} },
        { R"({"x":null,"y":0.5,"h":0.001})", CropSpec { 0, 0.5, 1, 0.01, 0 } },
        { R"({"x":0.3,"y":0.2,"w":0.9,"h":0.9,"angle":-3})", CropSpec { 0.3, 0.2, 0.7, 0.8, -3 } },
        { R"({"x":0.1,"y":0.2,"w":0.5,"h":0.6,"angle":1.5,"z":true})",
            CropSpec { 0.1, 0.2, 0.5, 0.6, 1.5 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const CropSpec crop = read(c.json);
        // Repaired sizes come from subtractions such as 1 - 0.99, which in binary is not exactly
        // 0.01, hence a tolerance instead of equality.
        EXPECT_NEAR(crop.x, c.expected.x, 1e-12);
        EXPECT_NEAR(crop.y, c.expected.y, 1e-12);
        EXPECT_NEAR(crop.w, c.expected.w, 1e-12);
        EXPECT_NEAR(crop.h, c.expected.h, 1e-12);
        EXPECT_NEAR(crop.angle, c.expected.angle, 1e-12);
    }
    // Repair works on the fields of an object. A value of any other kind is refused outright, and
    // a string that holds "{}" is not parsed.
    EXPECT_FALSE(CropSpec::fromJson(QJsonValue(3)));
    EXPECT_FALSE(CropSpec::fromJson(QJsonValue()));
    EXPECT_FALSE(CropSpec::fromJson(QJsonValue(QStringLiteral("{}"))));
}

TEST(CropSpec, WritingKeepsTheNumbersAndReadsBackEqual)
{
    // Thirds have no finite decimal form, so reading back equal requires enough digits to restore
    // the exact double. The last row sits on the limits, smallest size and largest angle, which
    // the reader must leave alone.
    const CropSpec crops[] = {
        { 0.1, 0.2, 0.5, 0.6, 1.5 },
        { 1.0 / 3.0, 0.078125, 2.0 / 3.0, 0.84375, -44.99 },
        { 0, 0, 0.01, 0.01, 45 },
    };
    for (const CropSpec &crop : crops) {
        const QJsonObject object = crop.toJson();
        EXPECT_EQ(object.size(), 5);
        EXPECT_EQ(CropSpec::fromJson(object), crop);
        // QJsonObject keeps its keys sorted and would put "angle" first, so the text form has to
        // set its own order, beginning with x.
        const QByteArray text = crop.toJsonText();
        EXPECT_TRUE(text.startsWith("{\"x\":")) << text.constData();
        EXPECT_EQ(CropSpec::fromJson(QJsonDocument::fromJson(text).object()), crop);
    }
    // Out-of-range values are written as they are: the reader repairs them, the writer does not.
    const CropSpec wide { -0.5, 0, 3, 1, 60 };
    EXPECT_EQ(wide.toJson().value(QStringLiteral("w")).toDouble(), 3);
    EXPECT_EQ(wide.toJson().value(QStringLiteral("angle")).toDouble(), 60);
    EXPECT_EQ(wide.toJsonText(), QByteArray(R"({"x":-0.5,"y":0,"w":3,"h":1,"angle":60})"));
    // JSON has no way to write NaN, so the text form gives nothing at all instead of text that
    // cannot be read back.
    const CropSpec notANumber { std::nan(""), 0, 1, 1, 0 };
    EXPECT_TRUE(notANumber.toJsonText().isEmpty());
}

TEST(CropSpec, PixelSize)
{
    struct Case
    {
        std::optional<CropSpec> crop;
        QSize in;
        QSize out;
    };
    // Sides round to the nearest pixel, halves upwards, with a floor of 1: 5 * 0.5 = 2.5 gives 3,
    // and 30 * 0.01 = 0.3 gives 1. The 30° row has the same size as the level one, because the
    // angle changes what fills the frame and not the frame.
    const Case cases[] = {
        { std::nullopt, { 6000, 4000 }, { 6000, 4000 } },
        { CropSpec { 0, 0, 1, 1, 0.005 }, { 6000, 4000 }, { 6000, 4000 } },
        { CropSpec { 0.1, 0.1, 0.5, 0.5, 0 }, { 6000, 4000 }, { 3000, 2000 } },
        { CropSpec { 0.1, 0.1, 0.5, 0.5, 30 }, { 6000, 4000 }, { 3000, 2000 } },
        { CropSpec { 0, 0, 0.3, 0.5, 0 }, { 1, 5 }, { 1, 3 } },
        { CropSpec { 0, 0, 0.5, 0.25, 0 }, { 5, 10 }, { 3, 3 } },
        { CropSpec { 0, 0, 0.01, 0.01, 0 }, { 30, 30 }, { 1, 1 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.width() << "x" << c.in.height());
        EXPECT_EQ(CropSpec::pixelSize(c.in.width(), c.in.height(), c.crop), c.out);
    }
}

TEST(CropSpec, NoCropGivesTheSameImage)
{
    QImage image = placeImage(60, 40);
    // Removes the tag set by placeImage, so that a rebuilt image, which comes out tagged sRGB, can
    // be told from an untouched one.
    image.setColorSpace(QColorSpace());
    // Equal cache keys show that both images share one block of pixel data. Comparing with ==
    // would also pass for a needless copy.
    EXPECT_EQ(CropSpec::apply(image, std::nullopt).cacheKey(), image.cacheKey());
    EXPECT_EQ(CropSpec::apply(image, CropSpec { 0, 0, 1, 1, 0.005 }).cacheKey(), image.cacheKey());
    EXPECT_EQ(CropSpec::apply(image, CropSpec { 0.00005, 0, 0.99995, 1, 0 }).cacheKey(),
        image.cacheKey());

    // 0.01° is a crop, but turns nothing: the pixels are copied into a new image.
    const QImage copied = CropSpec::apply(image, CropSpec { 0, 0, 1, 1, 0.01 });
    EXPECT_NE(copied.cacheKey(), image.cacheKey());
    EXPECT_EQ(copied.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(copied.colorSpace(), QColorSpace(QColorSpace::SRgb));
    QImage tagged = image;
    tagged.setColorSpace(QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(copied, tagged);
}

TEST(CropSpec, CutsWholePixelsCountedFromTheTop)
{
    const QImage image = placeImage(6000, 4000);
    // The cut starts at 6000 * 0.1 = 600 and 4000 * 0.1 = 400. Counted from the bottom it would
    // start at row 4000 - 400 - 2000 = 1600, and the blue bytes would differ.
    const QImage cut = CropSpec::apply(image, CropSpec { 0.1, 0.1, 0.5, 0.5, 0 });
    ASSERT_EQ(cut.size(), QSize(3000, 2000));
    EXPECT_EQ(cut, image.copy(600, 400, 3000, 2000));

    // A left edge at 10.4 keeps the partly covered pixel 10; the far edge at 30.4 keeps 30.
    const QImage small = placeImage(104, 50);
    const QImage partial = CropSpec::apply(small, CropSpec { 0.1, 0, 0.2, 1, 0 });
    // The edges fall at 104 * 0.1 = 10.4 and 104 * 0.3 = 31.2. Rounding outwards, down on the left
    // and up on the right, takes columns 10 to 31, so 22 columns for a rectangle 20.8 wide.
    ASSERT_EQ(partial.size(), QSize(22, 50));
    EXPECT_EQ(columnAt(partial, 0, 0), 10);
    EXPECT_EQ(columnAt(partial, 21, 0), 31);

    // A rectangle of less than one pixel keeps the input.
    const QImage tiny = placeImage(50, 50);
    // The edges are 49.5 and 50, so rounding outwards leaves column 49 alone: one pixel wide, not
    // empty.
    EXPECT_EQ(CropSpec::apply(tiny, CropSpec { 0.99, 0, 0.01, 1, 0 }).width(), 1);
    EXPECT_EQ(CropSpec::apply(QImage(), CropSpec { 0.1, 0, 0.5, 1, 0 }).isNull(), true);
}

TEST(CropSpec, KeepsTheImagesColourSpace)
{
    QImage image = placeImage(40, 30);
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // The 5° angle makes this a turned crop and not a plain cut, so the tag and the format have to
    // survive the redrawing too.
    const QImage cut = CropSpec::apply(image, CropSpec { 0.25, 0, 0.5, 1, 5 });
    EXPECT_EQ(cut.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(cut.format(), QImage::Format_RGBA8888);
}

TEST(CropSpec, CoverScale)
{
    // The figures follow cos a + (long side / short side) * sin a, with the sign of a dropped. For
    // 4000 x 3000 at 10° that is 0.98481 + 1.33333 * 0.17365 = 1.21634.
    EXPECT_NEAR(CropSpec::coverScale(4000, 3000, 10), 1.21634, 1e-5);
    EXPECT_NEAR(CropSpec::coverScale(4000, 3000, -10), 1.21634, 1e-5);
    EXPECT_NEAR(CropSpec::coverScale(4000, 3000, 45), 1.64992, 1e-5);
    EXPECT_NEAR(CropSpec::coverScale(600, 400, 10), 1.24528, 1e-5);
    // With a zero side there is no ratio to work from, and the scale falls back to 1.
    EXPECT_EQ(CropSpec::coverScale(0, 3000, 10), 1);
}

// A picture black above the middle row and white below: turned clockwise, the boundary's right
// end goes down and its left end up, so on the middle row the left turns white and the right
// stays black; turned the other way, the opposite.
TEST(CropSpec, PositiveAnglesTurnClockwise)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int row = 150; row < 300; ++row) {
        for (int column = 0; column < 400; ++column)
            image.setPixel(column, row, qRgb(255, 255, 255));
    }
    const auto grey
        = [](const QImage &picture, int x, int y) { return qGray(picture.pixel(x, y)); };
    // A band around the middle: half the height, the full width.
    const CropSpec band { 0, 0.25, 1, 0.5, 20 };
    // The band covers source rows 75 to 225, so its own row 75 is source row 150, where black
    // meets white.
    const QImage clockwise = CropSpec::apply(image, band);
    ASSERT_EQ(clockwise.size(), QSize(400, 150));
    // Sampled near the sides, where the boundary runs well clear of the middle row.
    EXPECT_GT(grey(clockwise, 20, 75), 200);
    EXPECT_LT(grey(clockwise, 380, 75), 60);
    CropSpec back = band;
    back.angle = -20;
    const QImage counter = CropSpec::apply(image, back);
    EXPECT_LT(grey(counter, 20, 75), 60);
    EXPECT_GT(grey(counter, 380, 75), 200);
    // Turned pictures fill the whole frame: no transparent corners.
    const QImage whole = CropSpec::apply(image, CropSpec { 0, 0, 1, 1, 30 });
    for (const QPoint corner : { QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299) })
        EXPECT_EQ(qAlpha(whole.pixel(corner)), 255) << corner.x() << "," << corner.y();
}

// The cover scale in pixels: a centred stripe of known width, turned and enlarged, is k times
// as wide in the result.
TEST(CropSpec, TurnedPictureIsEnlargedByTheCoverScale)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(Qt::black);
    // A white disc of radius 200 at the centre: its size does not depend on the turn.
    for (int row = 800; row < 2200; ++row) {
        for (int column = 1300; column < 2700; ++column) {
            // Half a pixel is added to measure from pixel centres, which keeps the disc
            // symmetrical about the point (2000, 1500).
            const double dx = column + 0.5 - 2000;
            const double dy = row + 0.5 - 1500;
            if (dx * dx + dy * dy < 200.0 * 200.0)
                image.setPixel(column, row, qRgb(255, 255, 255));
        }
    }
    // The crop takes the middle half in both directions, so the disc's centre lands at (1000, 750)
    // and row 750 runs along its diameter.
    const QImage turned = CropSpec::apply(image, CropSpec { 0.25, 0.25, 0.5, 0.5, 10 });
    ASSERT_EQ(turned.size(), QSize(2000, 1500));
    int white = 0;
    for (int column = 0; column < turned.width(); ++column)
        white += qGray(turned.pixel(column, 750)) > 127 ? 1 : 0;
    // The diameter of 400 should grow to about 486.5 pixels; the allowance of 3 covers the
    // softened edges, which are counted from mid grey up.
    EXPECT_NEAR(white, 400 * 1.21634, 3);
}

TEST(CropRatio, PresetsAndAspect)
{
    EXPECT_EQ(CropRatios::all().size(), 7);
    QStringList labels;
    for (const CropRatio ratio : CropRatios::all()) {
        labels.append(CropRatios::label(ratio));
        EXPECT_EQ(CropRatios::fromRaw(CropRatios::rawValue(ratio)), ratio);
    }
    EXPECT_EQ(labels,
        QStringList({ QStringLiteral("Libre"), QStringLiteral("Original"), QStringLiteral("1:1"),
            QStringLiteral("5:4 · 4:5"), QStringLiteral("3:2 · 2:3"), QStringLiteral("4:3 · 3:4"),
            QStringLiteral("16:9") }));
    EXPECT_FALSE(CropRatios::fromRaw(QStringLiteral("r11")));

    const QSizeF image(6000, 4000);
    struct Case
    {
        CropRatio ratio;
        bool vertical;
        std::optional<double> aspect;
    };
    // An aspect is the crop's width fraction divided by its height fraction. On 6000 x 4000 a
    // square gives 4000 / 6000: two thirds of the width by the full height is 4000 pixels each
    // way. Vertical inverts the ratio first, so the original 3:2 becomes 2:3 and yields 2/3 * 2/3
    // = 0.4444, while a square stays the same.
    const Case cases[] = {
        { CropRatio::free, false, std::nullopt },
        { CropRatio::free, true, std::nullopt },
        { CropRatio::original, false, 1.0 },
        { CropRatio::original, true, (4000.0 / 6000.0) * 4000.0 / 6000.0 },
        { CropRatio::square, false, 4000.0 / 6000.0 },
        { CropRatio::square, true, 4000.0 / 6000.0 },
        { CropRatio::r32, true, (2.0 / 3.0) * 4000.0 / 6000.0 },
        { CropRatio::r169, false, (16.0 / 9.0) * 4000.0 / 6000.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << CropRatios::rawValue(c.ratio).toStdString() << " " << c.vertical);
        const std::optional<double> aspect = CropRatios::aspect(c.ratio, image, image, c.vertical);
        // Stops the test on a mismatch, so the expected value can be dereferenced below once the
        // actual one is known to exist.
        ASSERT_EQ(aspect.has_value(), c.aspect.has_value());
        if (aspect) {
            EXPECT_NEAR(*aspect, *c.aspect, 1e-9);
        }
    }
    EXPECT_NEAR(*CropRatios::aspect(CropRatio::original, image, image, true), 0.4444, 1e-4);
    // Only the shown shape matters: a box of the image's proportions in points gives the same.
    EXPECT_NEAR(
        *CropRatios::aspect(CropRatio::r45, { 600, 400 }, image, false), 1.25 * 400 / 600, 1e-9);
    // A default QSizeF has both sides at -1, whose quotient would look like a usable 1, so the
    // size itself has to be checked.
    EXPECT_FALSE(CropRatios::aspect(CropRatio::square, image, QSizeF(), false));
}
