// A crop applied to a 24-megapixel image (6000 x 4000) on one thread, as export applies it:
// straightened by 10° over the whole frame (turn, cover scale, bilinear resampling, the frame
// kept), and unturned (the rectangle 600, 400, 3000 x 2000 copied out). Best of 5 each.
// References in the same run, one thread (VIPS_CONCURRENCY=1), reading and writing vips' own
// uncompressed format: `vips similarity` with the same angle and scale, and `vips crop` of the
// same rectangle. Goal: each within 2 times.

#include "BenchSupport.h"

#include "marks/CropSpec.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

double bestOf(int runs, const std::function<double()> &run)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double seconds = run();
        if (seconds >= 0 && (best < 0 || seconds < best))
            best = seconds;
    }
    return best;
}

double timeApply(const QImage &image, const CropSpec &crop)
{
    QElapsedTimer clock;
    clock.start();
    const QImage result = CropSpec::apply(image, crop);
    benchmark::DoNotOptimize(result.constBits());
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_CropApply(benchmark::State &state)
{
    qputenv("VIPS_CONCURRENCY", "1");
    QTemporaryDir dir;
    const QImage image
        = BenchSupport::photoLike(QSize(6000, 4000)).convertToFormat(QImage::Format_RGBA8888);
    const QString png = dir.filePath(QStringLiteral("source.png"));
    const QString source = dir.filePath(QStringLiteral("source.v"));
    const QString out = dir.filePath(QStringLiteral("out.v"));
    image.save(png);
    BenchSupport::timeCommand(QStringLiteral("vips"), { QStringLiteral("copy"), png, source });
    const CropSpec turned { 0, 0, 1, 1, 10 };
    const CropSpec unturned { 0.1, 0.1, 0.5, 0.5, 0 };
    const QString scale = QString::number(CropSpec::coverScale(6000, 4000, 10), 'f', 6);
    for (auto _ : state) {
        const double kavloTurned = bestOf(5, [&] { return timeApply(image, turned); });
        const double vipsTurned = bestOf(5, [&] {
            return BenchSupport::timeCommand(QStringLiteral("vips"),
                { QStringLiteral("similarity"), source, out, QStringLiteral("--angle"),
                    QStringLiteral("10"), QStringLiteral("--scale"), scale });
        });
        const double kavloCut = bestOf(5, [&] { return timeApply(image, unturned); });
        const double vipsCut = bestOf(5, [&] {
            return BenchSupport::timeCommand(QStringLiteral("vips"),
                { QStringLiteral("crop"), source, out, QStringLiteral("600"), QStringLiteral("400"),
                    QStringLiteral("3000"), QStringLiteral("2000") });
        });
        BenchSupport::printComparison(QStringLiteral("crop at 10° (24 MP)"), kavloTurned,
            QStringLiteral("vips similarity"), vipsTurned);
        BenchSupport::printComparison(QStringLiteral("crop unturned (24 MP)"), kavloCut,
            QStringLiteral("vips crop"), vipsCut);
    }
}

} // namespace

BENCHMARK(BM_CropApply)->Iterations(1)->Unit(benchmark::kMillisecond);
