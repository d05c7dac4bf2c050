// Thumbnails on all cores: RAW files whose embedded preview is a 6000x4000 JPEG, and plain
// 24-megapixel JPEGs, both with a camera photo's content (fine noise over shapes, as slow to
// decode as a camera's files), beside vipsthumbnail --size 420 over the same previews run
// through xargs -P on all cores.

#include "BenchSupport.h"

#include "imaging/ImagePipeline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kFiles = 500;

QString sharedFixture(const QString &relative)
{
    return QDir::cleanPath(QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/") + relative);
}

bool run(const QString &program, const QStringList &arguments)
{
    return BenchSupport::timeCommand(program, arguments) >= 0;
}

double kavloThumbnails(const QStringList &files, bool raw)
{
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(files, [raw](const QString &path) {
        const QImage image = ImagePipeline::decodeImage(path, raw, ImagePipeline::thumbPixels);
        benchmark::DoNotOptimize(image.width());
    });
    return double(timer.nsecsElapsed()) / 1e9;
}

double vipsThumbnails(const QString &dir, const QString &pattern, const QString &outDir)
{
    // find DIR -name PATTERN | xargs -P cores -n 20 vipsthumbnail --size 420 -o OUT/%s.jpg
    const QString cores = QString::number(QThread::idealThreadCount());
    const QString script
        = QStringLiteral("find '%1' -name '%2' -print0 | xargs -0 -P %3 -n 20 vipsthumbnail "
                         "--size 420 -o '%4/%%s.jpg'")
              .arg(dir, pattern, cores, outDir);
    return BenchSupport::timeCommand(QStringLiteral("sh"), { QStringLiteral("-c"), script });
}

void BM_Thumbnails(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    const QString rawSeed = dir.filePath(QStringLiteral("seed.cr2"));
    QDir().mkpath(dir.filePath(QStringLiteral("raw")));
    QDir().mkpath(dir.filePath(QStringLiteral("jpeg")));
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    if (!BenchSupport::makePhotoJpeg(big)
        || !QFile::copy(sharedFixture(QStringLiteral("raw-with-preview/preview1600.cr2")), rawSeed)
        || !run(QStringLiteral("exiftool"),
            { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-PreviewImage<=") + big, rawSeed })) {
        state.SkipWithError(
            "cannot make the files (exiftool and the sample files of tests/fixtures are needed)");
        return;
    }
    QStringList raws;
    QStringList jpegs;
    for (int i = 0; i < kFiles; ++i) {
        raws.append(dir.filePath(QStringLiteral("raw/IMG_%1.CR2").arg(i, 4, 10, QLatin1Char('0'))));
        jpegs.append(
            dir.filePath(QStringLiteral("jpeg/IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))));
        // Hard links: 1,000 copies of camera-sized files would fill a small disk.
        if (::link(
                QFile::encodeName(rawSeed).constData(), QFile::encodeName(raws.last()).constData())
                != 0
            || ::link(
                   QFile::encodeName(big).constData(), QFile::encodeName(jpegs.last()).constData())
                != 0) {
            state.SkipWithError("cannot link the files");
            return;
        }
    }

    for (auto _ : state) {
        const double rawSeconds = kavloThumbnails(raws, true);
        const double jpegSeconds = kavloThumbnails(jpegs, false);
        // The reference works on the same previews as plain JPEG files.
        const double vipsSeconds = vipsThumbnails(dir.filePath(QStringLiteral("jpeg")),
            QStringLiteral("*.JPG"), dir.filePath(QStringLiteral("out")));
        state.counters["raw_per_s"] = kFiles / rawSeconds;
        state.counters["jpeg_per_s"] = kFiles / jpegSeconds;
        state.counters["vips_per_s"] = vipsSeconds > 0 ? kFiles / vipsSeconds : 0;
        BenchSupport::printComparison(
            QStringLiteral("%1 RAW thumbnails (6000x4000 previews)").arg(kFiles), rawSeconds,
            QStringLiteral("vipsthumbnail"), vipsSeconds);
        BenchSupport::printComparison(QStringLiteral("%1 JPEG thumbnails (24 MP)").arg(kFiles),
            jpegSeconds, QStringLiteral("vipsthumbnail"), vipsSeconds);

        // The shared DNG, whose preview lies in a sub-IFD past the structure walk's budget, beside
        // the shared CR2 (both with a 1600-pixel preview), one thread: the time of one thumbnail
        // and the route that gave it.
        QTextStream out(stdout);
        for (const char *name : { "preview1600.cr2", "preview1600.dng" }) {
            const QString path
                = sharedFixture(QStringLiteral("raw-with-preview/") + QLatin1String(name));
            const DecodedImage first
                = ImagePipeline::decodeImageLabelled(path, true, ImagePipeline::thumbPixels);
            QElapsedTimer timer;
            timer.start();
            constexpr int rounds = 200;
            for (int i = 0; i < rounds; ++i)
                benchmark::DoNotOptimize(
                    ImagePipeline::decodeImage(path, true, ImagePipeline::thumbPixels).width());
            out << name << " thumbnail: "
                << QString::number(double(timer.nsecsElapsed()) / 1e6 / rounds, 'f', 2)
                << " ms on one thread, " << first.image.width() << "x" << first.image.height()
                << " from \"" << first.label << "\"" << Qt::endl;
        }
    }
}

} // namespace

BENCHMARK(BM_Thumbnails)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
