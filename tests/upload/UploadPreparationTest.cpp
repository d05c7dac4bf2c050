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

QSize imageSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.size();
}

} // namespace

TEST(UploadPreparation, ChoosesBetweenTheJpegThePresetAndAFullSizeJpeg)
{
    TempDir dir;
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
    preset.settings.sizes = { off, small };
    preset.settings.format = ExportFormat::png;
    const auto rendered = UploadPreparation::prepare(item, preset, jpeg);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->name, QStringLiteral("Foto.png"));
    EXPECT_EQ(imageSize(rendered->bytes), QSize(64, 48));

    // Every size off: full size, with the preset's format.
    preset.settings.sizes = { off };
    const auto whole = UploadPreparation::prepare(item, preset, std::nullopt);
    ASSERT_TRUE(whole);
    EXPECT_EQ(imageSize(whole->bytes), QSize(400, 300));

    // Nothing to decode: nothing to send.
    const QString broken = dir.write(QStringLiteral("rota.jpg"), "not a jpeg");
    EXPECT_FALSE(UploadPreparation::prepare(itemFor(broken), std::nullopt, std::nullopt));
    EXPECT_FALSE(UploadPreparation::prepare(itemFor(broken), preset, broken));
}
