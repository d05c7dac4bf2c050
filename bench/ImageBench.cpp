// The image stand-in beside the reference tools, on the same files in the same run:
// the property dictionaries of 1,000 JPEG files beside `exiv2 -q -pa` over the same files in one
// process, and a 1/4 DCT-scaled decode of a 24-megapixel JPEG beside `djpeg -scale 1/4`.

#include "BenchSupport.h"

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

namespace {

// The camera JPEGs of the shared samples (real Exif, maker notes, IPTC), beside this source tree.
QStringList sampleJpegs()
{
    const QDir samples(QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/exiftool"));
    QStringList files;
    for (const QString &name : samples.entryList({ QStringLiteral("*.jpg") }, QDir::Files))
        files.append(samples.filePath(name));
    return files;
}

// A photograph-like picture: gradients, texture and edges, so that the entropy-coded data is
// as dense as a camera's.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 2024;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 27) - 16;
            const int r = x * 255 / width + grain;
            const int g = y * 255 / height + grain;
            const int b = (((x / 61) + (y / 43)) % 3) * 90 + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}

// A thousand JPEG files with camera metadata, copied from the samples (or written here when
// the samples are not beside the tree).
QStringList thousandJpegs(const QTemporaryDir &dir)
{
    QStringList sources = sampleJpegs();
    if (sources.isEmpty()) {
        const QString path = dir.filePath(QStringLiteral("written.jpg"));
        const std::unique_ptr<ImageDestination> writer
            = ImageDestination::createWithFile(path, QString(ImageType::jpeg));
        writer->addImage(photoLike(160, 120),
            { { QStringLiteral("{TIFF}"),
                  QVariantMap { { QStringLiteral("Make"), QStringLiteral("Kavlo") } } },
                { QStringLiteral("{Exif}"), QVariantMap { { QStringLiteral("FNumber"), 2.8 } } } });
        writer->finalize();
        sources.append(path);
    }
    QStringList files;
    for (int i = 0; i < 1000; ++i) {
        const QString target
            = dir.filePath(QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(sources.at(i % sources.size()), target);
        files.append(target);
    }
    return files;
}

double readAllProperties(const QStringList &files)
{
    QElapsedTimer timer;
    timer.start();
    int found = 0;
    for (const QString &file : files) {
        const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(file);
        if (source && source->properties(0))
            ++found;
    }
    benchmark::DoNotOptimize(found);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_JpegProperties(benchmark::State &state)
{
    QTemporaryDir dir;
    const QStringList files = thousandJpegs(dir);
    readAllProperties(files); // the same warm page cache for both
    for (auto _ : state)
        benchmark::DoNotOptimize(readAllProperties(files));

    double kavlo = 1e9;
    double tool = 1e9;
    const QStringList arguments
        = QStringList { QStringLiteral("-q"), QStringLiteral("-pa") } + files;
    for (int run = 0; run < 3; ++run) {
        kavlo = qMin(kavlo, readAllProperties(files));
        // exiv2 exits non-zero when a file has no metadata to print; its time counts all the same.
        QElapsedTimer timer;
        timer.start();
        BenchSupport::timeCommand(QStringLiteral("exiv2"), arguments);
        tool = qMin(tool, double(timer.nsecsElapsed()) / 1e9);
    }
    BenchSupport::printComparison(QStringLiteral("properties of %1 JPEG files").arg(files.size()),
        kavlo, QStringLiteral("exiv2 -q -pa"), tool);
}

double decodeQuarter(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(path);
    ImageDecodeOptions options;
    options.subsampleFactor = 4;
    const QImage image = source ? source->image(0, options) : QImage();
    benchmark::DoNotOptimize(image.constBits());
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_QuarterJpegDecode(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("24mp.jpg"));
    const std::unique_ptr<ImageDestination> writer
        = ImageDestination::createWithFile(path, QString(ImageType::jpeg));
    writer->addImage(
        photoLike(6000, 4000), { { ImageDestinationProperty::LossyCompressionQuality, 0.9 } });
    if (!writer->finalize()) {
        state.SkipWithError("could not write the 24-megapixel JPEG");
        return;
    }
    decodeQuarter(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeQuarter(path));

    constexpr int runs = 10;
    double kavlo = 1e9;
    double tool = 1e9;
    const QStringList arguments { QStringLiteral("-scale"), QStringLiteral("1/4"),
        QStringLiteral("-outfile"), QProcess::nullDevice(), path };
    for (int run = 0; run < runs; ++run) {
        kavlo = qMin(kavlo, decodeQuarter(path));
        const double seconds = BenchSupport::timeCommand(QStringLiteral("djpeg"), arguments);
        if (seconds > 0)
            tool = qMin(tool, seconds);
    }
    BenchSupport::printComparison(
        QStringLiteral("1/4 decode of a 24-megapixel JPEG (best of %1)").arg(runs), kavlo,
        QStringLiteral("djpeg -scale 1/4"), tool);
}

} // namespace

BENCHMARK(BM_JpegProperties)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterJpegDecode)->Iterations(10)->Unit(benchmark::kMillisecond);
