// One export copy beside the reference tools, on the same file in the same run: a 6000 x 4000
// camera-like JPEG made into a 2048-pixel JPEG at quality 85 (sRGB, low sharpening) on one
// thread, beside `vipsthumbnail --size 2048`; then the WebP and HEIC encodings of that copy
// beside `cwebp -q 80 -m 4 -sharp_yuv` and `heif-enc -q 85`.

#include "BenchSupport.h"

#include "export/ExportRunner.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageType.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int runs = 5;
constexpr int vipsFiles = 8;

// Gradients, blocks and sensor-like grain, so that the file is as dense as a camera's.
QImage cameraLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 noise = 2026;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            const int r = x * 255 / width + grain;
            const int g = y * 255 / height + grain;
            const int b = (((x / 97) + (y / 71)) % 3) * 80 + 20 + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}

QByteArray exportCopy(const ExportItem &item, const ExportSettings &settings, QImage *copy)
{
    const QList<ExportSize> sizes = settings.enabledSizes();
    const QSize source = ExportRunner::sourcePixelSize(item);
    const qint64 decode = ExportRunner::decodeSize(source, sizes, settings.noUpscale, item.crop);
    const QImage image = ExportRunner::itemImage(item, decode, settings);
    const QSize size
        = ExportRunner::copySize(sizes.first(), source, image.size(), settings.noUpscale);
    const QImage rendered
        = ExportRunner::renderOutput(image, size.width(), size.height(), settings, {});
    if (copy)
        *copy = rendered;
    return ExportRunner::encodeWithinLimit(rendered, settings, {}).value_or(QByteArray());
}

double bestOf(const std::function<void()> &work)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

double bestCommand(const QString &program, const QStringList &arguments, double share = 1.0)
{
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const double seconds = BenchSupport::timeCommand(program, arguments);
        if (seconds < 0)
            return -1;
        best = std::min(best, seconds * share);
    }
    return best;
}

void BM_ExportCopy(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("camera.jpg"));
    {
        const std::unique_ptr<ImageDestination> writer
            = ImageDestination::createWithFile(path, QString(ImageType::jpeg));
        writer->addImage(cameraLike(6000, 4000),
            { { ImageDestinationProperty::LossyCompressionQuality, 0.92 } });
        if (!writer->finalize()) {
            state.SkipWithError("the source could not be written");
            return;
        }
    }
    ExportItem item;
    item.source = path;
    ExportSettings settings; // long side 2048, JPEG 85, sRGB, low sharpening
    QImage copy;
    QByteArray bytes;
    for (auto _ : state) {
        bytes = exportCopy(item, settings, &copy);
        benchmark::DoNotOptimize(bytes);
    }
    const double kavlo = bestOf([&] { bytes = exportCopy(item, settings, nullptr); });

    qputenv("VIPS_CONCURRENCY", "1");
    QStringList vipsArguments { QStringLiteral("--size"), QStringLiteral("2048"),
        QStringLiteral("-o"), dir.filePath(QStringLiteral("%s-vips.jpg[Q=85]")) };
    for (int index = 0; index < vipsFiles; ++index) {
        const QString copyPath = dir.filePath(QStringLiteral("camera%1.jpg").arg(index));
        QFile::copy(path, copyPath);
        vipsArguments.append(copyPath);
    }
    const double vips
        = bestCommand(QStringLiteral("vipsthumbnail"), vipsArguments, 1.0 / vipsFiles);
    BenchSupport::printComparison(
        QStringLiteral("6000x4000 JPEG to a 2048-pixel JPEG q85 (%1 bytes)").arg(bytes.size()),
        kavlo, QStringLiteral("vipsthumbnail --size 2048 (per file of 8)"), vips);

    // The encoders alone, on the rendered copy.
    const QString png = dir.filePath(QStringLiteral("copy.png"));
    copy.save(png, "PNG");
    ExportSettings webp = settings;
    webp.format = ExportFormat::webp;
    const double kavloWebp
        = bestOf([&] { benchmark::DoNotOptimize(ExportRunner::encode(webp, copy, {}, 0.80)); });
    const double cwebp = bestCommand(QStringLiteral("cwebp"),
        { QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("80"),
            QStringLiteral("-m"), QStringLiteral("4"), QStringLiteral("-sharp_yuv"), png,
            QStringLiteral("-o"), dir.filePath(QStringLiteral("copy.webp")) });
    BenchSupport::printComparison(QStringLiteral("WebP of the 2048-pixel copy"), kavloWebp,
        QStringLiteral("cwebp -q 80 -m 4 -sharp_yuv"), cwebp);

    ExportSettings heic = settings;
    heic.format = ExportFormat::heic;
    const double kavloHeic
        = bestOf([&] { benchmark::DoNotOptimize(ExportRunner::encode(heic, copy, {}, 0.85)); });
    const double heifEnc = bestCommand(QStringLiteral("heif-enc"),
        { QStringLiteral("-q"), QStringLiteral("85"), png, QStringLiteral("-o"),
            dir.filePath(QStringLiteral("copy.heic")) });
    BenchSupport::printComparison(QStringLiteral("HEIC of the 2048-pixel copy"), kavloHeic,
        QStringLiteral("heif-enc -q 85"), heifEnc);
}

} // namespace

BENCHMARK(BM_ExportCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
