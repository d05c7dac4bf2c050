// The decode size of an export item against the copies it must give: for every kind of source,
// crop, straightening angle, quarter turn and size, the image decoded at the item's decode size
// covers each copy's target as the whole source does.

#include "export/ExportRunner.h"
#include "imaging/QuarterTurn.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QHash>
#include <QMap>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Source
{
    const char *name;
    // Makes the file in the folder (or names a shared sample); empty when it cannot be made.
    std::function<QString(const TempDir &)> make;
    bool isRaw = false;
    RawMode rawMode = RawMode::embedded;
};

QString jpeg(const TempDir &dir, const QString &name, QSize size, const QString &orientation)
{
    FixtureMaker::JpegOptions options;
    options.size = size;
    if (!orientation.isEmpty())
        options.tags.insert(QStringLiteral("Exif.Image.Orientation"), orientation);
    const QString path = dir.filePath(name);
    return FixtureMaker::writeJpeg(path, options) ? path : QString();
}

QImage picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    }
    return image;
}

// Written through the export's own HEIC writer and read back through libheif.
QString heic(const TempDir &dir)
{
    if (!ExportFormats::available().contains(ExportFormat::heic))
        return {};
    ExportSettings settings;
    settings.format = ExportFormat::heic;
    const std::optional<QByteArray> bytes
        = ExportRunner::encode(settings, picture(QSize(1200, 800)), {}, 0.8);
    return bytes ? dir.write(QStringLiteral("phone.heic"), *bytes) : QString();
}

QString png(const TempDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("scan.png"));
    return picture(QSize(1201, 900)).save(path, "PNG") ? path : QString();
}

QString shared(const char *relative)
{
    return fixturePath(QString::fromLatin1(relative));
}

const Source sources[] = {
    { "jpeg", [](const TempDir &dir) { return jpeg(dir, "a.jpg", QSize(3000, 2000), {}); } },
    { "jpeg odd sides",
        [](const TempDir &dir) { return jpeg(dir, "b.jpg", QSize(2001, 1333), {}); } },
    { "jpeg orientation 6",
        [](const TempDir &dir) { return jpeg(dir, "c.jpg", QSize(3000, 2000), "6"); } },
    { "heic", &heic },
    { "png", &png },
    { "png sample", [](const TempDir &) { return shared("exiftool/PNG.png"); } },
    { "cr2 preview", [](const TempDir &) { return shared("raw-with-preview/preview1600.cr2"); },
        true },
    { "dng preview", [](const TempDir &) { return shared("raw-with-preview/preview1600.dng"); },
        true },
    // A 4:3 sensor with a 3:2 preview.
    { "rw2 preview", [](const TempDir &) { return shared("raw-with-preview/jpgfromraw1600.rw2"); },
        true },
    { "dng developed",
        [](const TempDir &dir) {
            FixtureMaker::DngOptions options;
            options.size = QSize(601, 401);
            return dir.write(QStringLiteral("sensor.dng"), FixtureMaker::dng(options));
        },
        true, RawMode::develop },
};

struct Crop
{
    const char *name;
    std::optional<CropSpec> rectangle;
};

const Crop crops[] = {
    { "no crop", std::nullopt },
    // Cropped 2393 × 1600 of 3000 × 2000: the source divided back is just below 3000.
    { "four fifths", CropSpec { 0.1, 0.1, 0.7977, 0.8, 0 } },
    { "four fifths even", CropSpec { 0.1, 0.1, 0.797, 0.8, 0 } },
    { "a fifth", CropSpec { 0.2, 0.3, 0.2001, 0.2, 0 } },
    { "straightened", CropSpec { 0.05, 0.1, 0.9, 0.5, 7.5 } },
    { "a strip turned back", CropSpec { 0, 0.25, 1, 0.5, -12 } },
    { "a speck", CropSpec { 0.4, 0.45, 0.02, 0.03, 0 } },
};

struct Size
{
    const char *name;
    SizeMode mode;
    qint64 value;
    bool noUpscale = true;
};

const Size sizes[] = {
    { "long side 2048", SizeMode::longSide, 2048 },
    { "long side 1000", SizeMode::longSide, 1000 },
    { "short side 480", SizeMode::shortSide, 480 },
    { "width 640", SizeMode::width, 640 },
    { "percent 40", SizeMode::percent, 40 },
    { "percent 150, enlarged", SizeMode::percent, 150, false },
};

ExportSize exportSize(const Size &size)
{
    ExportSize made = ExportSettings::defaultSize();
    made.mode = size.mode;
    made.value = size.value;
    return made;
}

class ExportDecodeSize : public testing::TestWithParam<Source>
{
};

} // namespace

TEST_P(ExportDecodeSize, CoversEveryCopyAsTheWholeSourceDoes)
{
    const Source &kind = GetParam();
    TempDir dir;
    ExportItem item;
    item.source = kind.make(dir);
    item.isRaw = kind.isRaw;
    if (item.source.isEmpty())
        GTEST_SKIP() << kind.name << " cannot be made here";
    const QSize upright = ExportRunner::sourcePixelSize(item);
    ASSERT_GT(upright.width(), 0);
    const qint64 longSide = std::max(upright.width(), upright.height());

    struct Case
    {
        qint64 rotation;
        int crop;
        const Size *size;
        QSize source;
        qint64 decode;
    };
    // The cases by decode size; one at or above the source's long side decodes it whole, as 0.
    QList<Case> cases;
    QMap<qint64, QList<qsizetype>> byDecode;
    for (const qint64 rotation : { 0, 1 }) {
        for (int crop = 0; crop < int(std::size(crops)); ++crop) {
            item.rotation = rotation;
            item.crop = crops[crop].rectangle;
            const QSize source = ExportRunner::sourcePixelSize(item);
            for (const Size &size : sizes) {
                const qint64 decode = ExportRunner::decodeSize(
                    source, { exportSize(size) }, size.noUpscale, item.crop);
                byDecode[decode >= longSide ? 0 : decode].append(cases.size());
                cases.append({ rotation, crop, &size, source, decode });
            }
        }
    }
    ASSERT_TRUE(byDecode.contains(0));

    // The item's image as the export makes it: the source decoded once per decode size, turned,
    // then cropped. The whole source's comes first.
    QHash<std::pair<qint64, int>, QSize> wholeSizes;
    int checked = 0;
    for (auto group = byDecode.cbegin(); group != byDecode.cend(); ++group) {
        const QImage decoded
            = ExportRunner::loadSource(item, group.key(), kind.rawMode, OutputColor::srgb);
        ASSERT_FALSE(decoded.isNull());
        for (const qint64 rotation : { 0, 1 }) {
            const QImage turned = rotateCGImage(decoded, int(rotation));
            // Cropping (straightening above all) is the slow step: once per crop of this image.
            QHash<int, QSize> croppedSizes;
            const auto croppedSize = [&](int crop) {
                const auto found = croppedSizes.constFind(crop);
                if (found != croppedSizes.cend())
                    return *found;
                return *croppedSizes.insert(
                    crop, CropSpec::apply(turned, crops[crop].rectangle).size());
            };
            if (group.key() == 0) {
                for (int crop = 0; crop < int(std::size(crops)); ++crop)
                    wholeSizes.insert({ rotation, crop }, croppedSize(crop));
            }
            for (const qsizetype index : group.value()) {
                const Case &test = cases.at(index);
                if (test.rotation != rotation)
                    continue;
                SCOPED_TRACE(
                    QStringLiteral("%1, %2, %3 turn(s), %4, decode %5")
                        .arg(QLatin1String(kind.name), QLatin1String(crops[test.crop].name))
                        .arg(rotation)
                        .arg(QLatin1String(test.size->name))
                        .arg(test.decode)
                        .toStdString());
                const QSize image = croppedSize(test.crop);
                const QSize whole = wholeSizes.value({ rotation, test.crop });
                const ExportSize exported = exportSize(*test.size);
                const bool noUpscale = test.size->noUpscale;
                const QSize target
                    = exported.pixelSize(test.source.width(), test.source.height(), noUpscale);
                const QSize copy = ExportRunner::copySize(exported, test.source, image, noUpscale);
                const QSize due = ExportRunner::copySize(exported, test.source, whole, noUpscale);
                if (whole.width() >= target.width() && whole.height() >= target.height()) {
                    // The decoded image covers the target as the whole source does: the copy
                    // has the width of the whole source's, and a height that follows the shape
                    // of its own crop, which whole pixels make a little different.
                    EXPECT_GE(image.width(), target.width());
                    EXPECT_GE(image.height(), target.height());
                    EXPECT_EQ(copy.width(), due.width());
                    EXPECT_LE(std::abs(copy.height() - due.height()), 2);
                } else {
                    // A source smaller than the target (a RAW's preview, an enlargement) is
                    // decoded whole.
                    EXPECT_EQ(image, whole);
                    EXPECT_EQ(copy, due);
                }
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, cases.size());
    EXPECT_EQ(cases.size(), 2 * std::size(crops) * std::size(sizes));
}

INSTANTIATE_TEST_SUITE_P(Sources, ExportDecodeSize, testing::ValuesIn(sources),
    [](const testing::TestParamInfo<Source> &info) {
        std::string name;
        for (const char *c = info.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST(ExportDecodeSize, TheFilesCropIsDecodedWhole)
{
    // The report's case: 3000 × 2000 cut to 2393 × 1600 in the default size is 2048 × 1369,
    // which takes the whole source: half of it has only 1197 pixels across the crop.
    TempDir dir;
    ExportItem item;
    item.source = jpeg(dir, "a.jpg", QSize(3000, 2000), {});
    item.crop = CropSpec { 0.1, 0.1, 0.7977, 0.8, 0 };
    const QSize source = ExportRunner::sourcePixelSize(item);
    ASSERT_EQ(source, QSize(2393, 1600));
    ExportSettings settings;
    const qint64 decode = ExportRunner::decodeSize(source, settings.sizes, true, item.crop);
    EXPECT_GE(decode, 3000);
    const QImage image = ExportRunner::itemImage(item, decode, settings);
    // The crop's rectangle widened to whole pixels is 2394 × 1601: the height follows it.
    const QSize copy = ExportRunner::copySize(settings.sizes.first(), source, image.size(), true);
    EXPECT_EQ(copy.width(), 2048);
    EXPECT_NEAR(copy.height(), 1369, 1);
}
