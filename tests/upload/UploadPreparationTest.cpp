// What goes to the server for one photo: the JPEG unchanged, a preset's rendering, or a
// full-size JPEG, with its name.

#include "support/TempDir.h"

#include "upload/UploadPreparation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

ExportItem itemFor(const QString &path)
{
    const QFileInfo info(path);
    ExportItem item;
    item.source = path;
    item.originalBase = info.completeBaseName();
    item.folder = info.absolutePath();
    item.values.original = item.originalBase;
    return item;
}

// Takes the dimensions from the encoded bytes. The reader opens the buffer itself; bytes it can't
// recognise give an invalid size, which fails the comparison in the caller.
QSize imageSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.size();
}

} // namespace

// prepare() takes the item, an optional preset and an optional path to send as it is. A preset
// wins over the path, the path wins over rendering, and an empty result means there is nothing to
// send.
TEST(UploadPreparation, ChoosesBetweenTheJpegThePresetAndAFullSizeJpeg)
{
    TempDir dir;
    // The upper-case extension shows which road was taken: the untouched file keeps .JPG, while a
    // rendered one gets the lower-case extension of its format.
    const QString jpeg = dir.filePath(QStringLiteral("Foto.JPG"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    const ExportItem item = itemFor(jpeg);

    // No preset: the file as it is, under its own name.
    const auto unchanged = UploadPreparation::prepare(item, std::nullopt, jpeg);
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->bytes, original);
    EXPECT_EQ(unchanged->name, QStringLiteral("Foto.JPG"));

    // No preset and no file to send as it is: a full-size JPEG.
    const auto full = UploadPreparation::prepare(item, std::nullopt, std::nullopt);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->name, QStringLiteral("Foto.jpg"));
    // FF D8 is the marker that starts a JPEG stream.
    EXPECT_TRUE(full->bytes.startsWith("\xFF\xD8"));
    EXPECT_EQ(imageSize(full->bytes), QSize(400, 300));

    // A preset: its first enabled size and its format.
    ExportPreset preset;
    ExportSize small;
    small.enabled = true;
    small.mode = SizeMode::longSide;
    small.value = 64;
    ExportSize off = small;
    off.enabled = false;
    off.value = 32;
    // The disabled size comes first on purpose: a long side of 64 and not 32 in the result proves
    // that it was passed over.
    preset.settings.sizes = { off, small };
    preset.settings.format = ExportFormat::png;
    // The path is given too, to show that it is ignored when there is a preset.
    const auto rendered = UploadPreparation::prepare(item, preset, jpeg);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->name, QStringLiteral("Foto.png"));
    // The long side goes from 400 to 64, a factor of 0.16, so the short one goes from 300 to 48.
    EXPECT_EQ(imageSize(rendered->bytes), QSize(64, 48));

    // Every size off: full size, with the preset's format.
    preset.settings.sizes = { off };
    const auto whole = UploadPreparation::prepare(item, preset, std::nullopt);
    ASSERT_TRUE(whole);
    EXPECT_EQ(imageSize(whole->bytes), QSize(400, 300));

    // Nothing to decode: nothing to send.
    const QString broken = dir.write(QStringLiteral("rota.jpg"), "not a jpeg");
    EXPECT_FALSE(UploadPreparation::prepare(itemFor(broken), std::nullopt, std::nullopt));
    // Even with a path at hand, a preset that can't be rendered does not fall back to sending the
    // file's own bytes.
    EXPECT_FALSE(UploadPreparation::prepare(itemFor(broken), preset, broken));
}

TEST(UploadPreparation, AServerWithoutAPresetRendersTheDefaultsAtFullSizeQuality92)
{
    const ExportSettings settings = UploadPreparation::fullSizeSettings();
    ASSERT_EQ(settings.sizes.size(), 1);
    const ExportSize size = settings.sizes.first();
    EXPECT_TRUE(size.enabled);
    EXPECT_EQ(size.name, QStringLiteral("Original"));
    EXPECT_EQ(size.mode, SizeMode::original);
    EXPECT_EQ(size.value, 100);
    EXPECT_FALSE(size.id.isNull());
    // Each call makes a new id, which is why the ids are copied into `expected` before the two
    // settings are compared.
    EXPECT_NE(UploadPreparation::fullSizeSettings().sizes.first().id, size.id);

    // Four fields differ from the defaults; every other one is the default's (the pattern's
    // block gets a new id each time, like the size's).
    ExportSettings expected;
    expected.sizes = settings.sizes;
    // first() needs a token to exist, so the count is asserted before it is used.
    ASSERT_EQ(settings.pattern.tokens.size(), 1);
    EXPECT_EQ(settings.pattern.tokens.first().kind, NameToken::Kind::original);
    expected.pattern.tokens.first().id = settings.pattern.tokens.first().id;
    expected.quality = 92;
    expected.sharpen = Sharpen::none;
    expected.metadata = MetadataMode::all;
    // Comparing the whole structure also catches a field that nobody thought of listing here.
    EXPECT_EQ(settings, expected);
    // The comparison above would still pass if a default itself changed, because both sides would
    // change together. These lines pin the defaults that decide what leaves the computer, such as
    // removing the GPS position.
    EXPECT_EQ(settings.format, ExportFormat::jpeg);
    EXPECT_EQ(settings.rawMode, RawMode::embedded);
    EXPECT_TRUE(settings.removeGPS);
    EXPECT_FALSE(settings.rename);
    EXPECT_EQ(settings.wmKind, WatermarkKind::none);
}

// The base comes from the pattern when naming is on and the pattern yields some text, otherwise
// from the original name; the extension follows the format either way. The picture was saved from
// a plain QImage and the item carries no camera, so the camera token yields nothing and Foto is
// used.
TEST(UploadPreparation, ThePresetNamesTheFileOrTheOriginalNameDoes)
{
    TempDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("Foto.JPG"));
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    const ExportItem item = itemFor(jpeg);

    const struct
    {
        const char *name;
        bool rename;
        QList<NameToken> tokens;
        ExportFormat format;
        QString expected;
    } cases[] = {
        { "naming off", false, { NameToken::make(NameToken::Kind::text, QStringLiteral("Boda")) },
            ExportFormat::jpeg, QStringLiteral("Foto.jpg") },
        { "naming on", true, { NameToken::make(NameToken::Kind::text, QStringLiteral("Boda")) },
            ExportFormat::png, QStringLiteral("Boda.png") },
        { "empty pattern", true, {}, ExportFormat::png, QStringLiteral("Foto.png") },
        { "a camera the photo lacks", true, { NameToken::make(NameToken::Kind::camera) },
            ExportFormat::jpeg, QStringLiteral("Foto.jpg") },
        { "WebP", false, {}, ExportFormat::webp, QStringLiteral("Foto.webp") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the full-size settings leaves naming and format as the only differences
        // between cases, so each result must keep 120 by 80.
        ExportSettings settings = UploadPreparation::fullSizeSettings();
        settings.rename = c.rename;
        settings.pattern.tokens = c.tokens;
        settings.format = c.format;
        const auto prepared = UploadPreparation::prepareUploadImage(item, settings);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(prepared->name, c.expected);
        // Reading the size back needs a Qt image plugin for each format in the table, WebP
        // included.
        EXPECT_EQ(imageSize(prepared->bytes), QSize(120, 80));
    }
}
