#include "contactsheet/ContactPdf.h"

#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactSheetTestSupport.h"
#include "imaging/DiskImageCache.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <functional>

namespace {

// A light colour, far from a black bar.
const QColor kFill(200, 190, 120);

// A camera's 160 x 120 Exif thumbnail of a photo of `shape`: the picture in the middle, black
// bars above and below (or at the sides) where the shapes differ.
QByteArray letterboxedThumbnail(QSize shape)
{
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::black);
    const QSize picture = shape.scaled(thumbnail.size(), Qt::KeepAspectRatio);
    QPainter(&thumbnail)
        .fillRect(QRect(QPoint((160 - picture.width()) / 2, (120 - picture.height()) / 2), picture),
            kFill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPEG", 90);
    return bytes;
}

struct SamplePhoto
{
    QString path;
    bool raw = false;
    // The shape the photo is seen in (upright).
    QSize shape;
    // Its picture has no dark rows at the top or the bottom.
    bool light = false;
};

// One image of the PDF as pdfimages lists it.
struct PdfImage
{
    int number = 0;
    QSize size;
    int xPpi = 0;
    int yPpi = 0;
};

QList<PdfImage> pdfImages(const QString &pdf)
{
    const ToolResult result
        = runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf });
    QList<PdfImage> images;
    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        if (columns.size() > 13 && columns.at(2) == QLatin1String("image"))
            images.append(
                { columns.at(1).toInt(), QSize(columns.at(3).toInt(), columns.at(4).toInt()),
                    columns.at(12).toInt(), columns.at(13).toInt() });
    }
    return images;
}

// The mean grey level of rows [first, first + count) of the image.
double rowsLevel(const QImage &image, int first, int count)
{
    double sum = 0;
    for (int y = first; y < first + count; ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    }
    return sum / (double(count) * image.width());
}

} // namespace

// What is printed is what was previewed: each cell's picture in the PDF has at least the pixels
// its cell takes at the PDF's resolution (2.8 pixels a point, 4.5 with "Más calidad"), the
// photo's own shape and no black bars, also when the camera stored a 160 x 120 thumbnail of
// another shape (and even when such a thumbnail was cached by an earlier run); a RAW file gives
// its embedded preview. The pictures are decoded at the cell's size, not at the photo's.
TEST(ContactPdf, CellPicturesHaveTheCellsPixelsAndThePhotosShape)
{
    ASSERT_TRUE(hasTool(QStringLiteral("pdfimages")));
    TempDir dir;
    QList<SamplePhoto> photos;
    struct Jpeg
    {
        QString name;
        QSize stored;
        QString orientation;
    };
    const QList<Jpeg> jpegs {
        { QStringLiteral("panoramica.jpg"), QSize(1920, 1080), QStringLiteral("1") },
        { QStringLiteral("tres-dos.jpg"), QSize(1800, 1200), QStringLiteral("1") },
        // Stored on its side, seen upright.
        { QStringLiteral("vertical.jpg"), QSize(1800, 1200), QStringLiteral("6") },
    };
    for (const Jpeg &jpeg : jpegs) {
        FixtureMaker::JpegOptions options;
        options.size = jpeg.stored;
        options.fill = kFill;
        options.tags.insert(QStringLiteral("Exif.Image.Orientation"), jpeg.orientation);
        options.exifThumbnail = letterboxedThumbnail(jpeg.stored);
        const QString path = dir.filePath(jpeg.name);
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
        const QSize upright
            = jpeg.orientation == QLatin1String("6") ? jpeg.stored.transposed() : jpeg.stored;
        photos.append({ path, false, upright, true });
    }
    for (const char *name : { "preview1600.cr2", "preview1600.dng", "jpgfromraw1600.rw2" }) {
        const QString copy = dir.copy(
            fixturePath(QStringLiteral("raw-with-preview/") + QString::fromLatin1(name)));
        ASSERT_FALSE(copy.isEmpty());
        photos.append({ copy, true, QSize(1600, 1067), false });
    }
    QList<ContactItem> items;
    for (const SamplePhoto &photo : std::as_const(photos)) {
        ContactItem item;
        item.url = photo.path;
        item.isRaw = photo.raw;
        item.line1 = QFileInfo(photo.path).fileName();
        items.append(item);
    }
    // An earlier run left the letterboxed thumbnail in the cache under the default cell size.
    const std::optional<QString> staleKey = DiskImageCache::key(photos.first().path, 300);
    ASSERT_TRUE(staleKey);
    DiskImageCache::thumbs().write(
        QImage::fromData(letterboxedThumbnail(QSize(1920, 1080))), *staleKey);

    struct Case
    {
        const char *name;
        std::function<void(ContactOptions &)> change;
    };
    const QList<Case> cases {
        { "5 columnas", [](ContactOptions &) {} },
        { "5 columnas, más calidad", [](ContactOptions &o) { o.highQuality = true; } },
        { "3 columnas, más calidad",
            [](ContactOptions &o) {
                o.columns = 3;
                o.highQuality = true;
            } },
        { "8 columnas", [](ContactOptions &o) { o.columns = 8; } },
        { "3 columnas, llenando la celda",
            [](ContactOptions &o) {
                o.columns = 3;
                o.fillCells = true;
            } },
        { "4 columnas apaisadas, celdas cuadradas llenas, girando, más calidad",
            [](ContactOptions &o) {
                o.columns = 4;
                o.landscape = true;
                o.squareCells = true;
                o.fillCells = true;
                o.rotateToFit = true;
                o.highQuality = true;
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContactOptions options;
        c.change(options);
        const ContactLayout layout = ContactLayout::make(options, int(items.size()));
        ASSERT_EQ(layout.pages, 1);
        const double dpi = 72 * (options.highQuality ? 4.5 : 2.8);
        const int px = layout.pixelSize(options.highQuality);
        const QString out = dir.filePath(QStringLiteral("hoja.pdf"));
        ASSERT_TRUE(ContactPdf::write(items, options, out).ok);

        const QList<PdfImage> images = pdfImages(out);
        ASSERT_EQ(images.size(), photos.size());
        const QString prefix = dir.filePath(QStringLiteral("imagen"));
        ASSERT_EQ(
            runTool(QStringLiteral("pdfimages"), { QStringLiteral("-png"), out, prefix }).exitCode,
            0);
        for (int i = 0; i < photos.size(); ++i) {
            const SamplePhoto &photo = photos.at(i);
            const PdfImage &image = images.at(i);
            SCOPED_TRACE(QFileInfo(photo.path).fileName().toStdString());
            // Turned a quarter when an upright picture goes into a wide cell.
            QSize shape = photo.shape;
            if (options.rotateToFit && shape.height() > shape.width()
                && layout.cellW >= layout.imgH)
                shape.transpose();
            const double wanted = double(shape.width()) / shape.height();
            const double got = double(image.size.width()) / image.size.height();
            EXPECT_NEAR(got / wanted, 1.0, 0.015)
                << image.size.width() << " x " << image.size.height();
            // The cell's pixels are counted whole (433 for 433.7), and pdfimages gives whole
            // pixels per inch.
            EXPECT_GE(image.xPpi, int(dpi) - 1) << image.size.width() << " px across";
            EXPECT_GE(image.yPpi, int(dpi) - 1) << image.size.height() << " px down";
            // Decoded for the cell, not at the photo's size.
            EXPECT_LE(std::max(image.size.width(), image.size.height()), 4 * px);
            if (!photo.light)
                continue;
            const QImage extracted(
                QStringLiteral("%1-%2.png").arg(prefix).arg(image.number, 3, 10, QChar('0')));
            ASSERT_EQ(extracted.size(), image.size);
            EXPECT_GT(rowsLevel(extracted, 0, 2), 60) << "dark rows at the top";
            EXPECT_GT(rowsLevel(extracted, extracted.height() - 2, 2), 60)
                << "dark rows at the bottom";
        }
        for (const QString &file :
            QDir(dir.path()).entryList({ QStringLiteral("imagen-*.png") }, QDir::Files))
            QFile::remove(dir.filePath(file));
    }
}

// The size asked of a cell's file follows what the cell shows of it: a crop is decoded larger by
// as much as it cuts away, so that the part shown still reaches the cell's size (at most four
// times that size); and a RAW file that cannot be developed here (its sensor data is cut away)
// gives its largest embedded JPEG when the cell would want more, never a placeholder.
TEST(ContactPdf, CellPictureFollowsTheCropAndFallsBackToTheLargestPreview)
{
    TempDir dir;
    FixtureMaker::JpegOptions options;
    options.size = QSize(2400, 1600);
    options.fill = kFill;
    const QString photo = dir.filePath(QStringLiteral("grande.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(photo, options));
    struct Case
    {
        std::optional<CropSpec> crop;
        QSize expected;
    };
    const QList<Case> cases {
        { std::nullopt, QSize(300, 200) },
        // The middle half: decoded at 600 px, shown at 300.
        { CropSpec { 0.25, 0.25, 0.5, 0.5, 0 }, QSize(300, 200) },
        // A tenth each way: it would want 3000 px; four times the cell at most.
        { CropSpec { 0.45, 0.45, 0.1, 0.1, 0 }, QSize(120, 80) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.width());
        ContactItem item;
        item.url = photo;
        item.crop = c.crop;
        const QImage image = ContactPdf::cellImage(item, cellOfPx(300));
        EXPECT_NEAR(image.width(), c.expected.width(), 1);
        EXPECT_NEAR(image.height(), c.expected.height(), 1);
    }

    ContactItem raw;
    raw.url = dir.copy(fixturePath(QStringLiteral("raw-with-preview/preview1600.dng")));
    raw.isRaw = true;
    const QImage preview = ContactPdf::cellImage(raw, cellOfPx(2400));
    EXPECT_EQ(preview.size(), QSize(1600, 1067));
}
