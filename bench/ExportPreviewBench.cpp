// The export sheet's preview job: a 2560-pixel preview of a 6000 x 4000 photo rendered at the
// preview's 1100 pixels for a 2048 long side, then encoded for the size estimate, in JPEG q85,
// JPEG under a 300 KB cap and WebP; beside `convert -resize 1100x1100 -quality 85` of the same
// image (saved as PPM, so that its decode costs little).

#include "BenchSupport.h"

#include "export/ExportSheetModel.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int runs = 7;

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

void BM_ExportPreview(benchmark::State &state)
{
    const QImage source
        = BenchSupport::photoLike(QSize(2560, 1707)).convertToFormat(QImage::Format_RGB32);
    const std::optional<ExportSize> size = ExportSettings::defaultSize();
    struct Variant
    {
        QString name;
        ExportSettings settings;
    };
    QList<Variant> variants;
    variants.append({ QStringLiteral("JPEG q85"), ExportSettings() });
    ExportSettings capped;
    capped.limitKB = true;
    capped.maxKB = 300;
    variants.append({ QStringLiteral("JPEG q85, at most 300 KB"), capped });
    ExportSettings webp;
    webp.format = ExportFormat::webp;
    variants.append({ QStringLiteral("WebP q85"), webp });

    ExportSheetModel::PreviewResult result;
    for (auto _ : state) {
        result
            = ExportSheetModel::renderPreview(source, 6000, 4000, size, variants.first().settings);
        benchmark::DoNotOptimize(result);
    }

    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("preview.ppm"));
    source.save(input);
    double reference = -1;
    for (int run = 0; run < runs; ++run) {
        const double seconds = BenchSupport::timeCommand(QStringLiteral("convert"),
            { input, QStringLiteral("-resize"), QStringLiteral("1100x1100"),
                QStringLiteral("-quality"), QStringLiteral("85"),
                dir.filePath(QStringLiteral("out.jpg")) });
        if (seconds >= 0 && (reference < 0 || seconds < reference))
            reference = seconds;
    }
    for (const Variant &variant : std::as_const(variants)) {
        const double kavlo = bestOf([&] {
            result = ExportSheetModel::renderPreview(source, 6000, 4000, size, variant.settings);
        });
        BenchSupport::printComparison(
            QStringLiteral("preview of a 2560-pixel image at 1100, %1 (%2)")
                .arg(variant.name, result.info),
            kavlo, QStringLiteral("convert -resize 1100x1100 -quality 85"), reference);
    }
}

} // namespace

BENCHMARK(BM_ExportPreview)->Unit(benchmark::kMillisecond)->Iterations(1);
