// One export copy beside the reference tools, on the same file in the same run: a 6000 x 4000
// camera-like JPEG made into a 2048-pixel JPEG at quality 85 (sRGB, low sharpening) on one
// thread, beside `vipsthumbnail --size 2048`; then the WebP and HEIC encodings of that copy
// beside `cwebp -q 80 -m 4 -sharp_yuv` and `heif-enc -q 85`.
//
// The whole run: 200 such files exported with the defaults on the run's own workers, beside
// vipsthumbnail over the same files through `xargs -P` of as many processes, in one and in two
// sizes, with `djpeg -scale 1/2` of the files as the floor.

#include "BenchSupport.h"

#include "export/ExportRunner.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageType.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

// bestOf and bestCommand both keep the fastest of this many repeats, so one slow repeat does not
// reach the printed figure. The 200-file runs do not use it.
constexpr int runs = 5;
// Files handed to a single vipsthumbnail process, which spreads its start-up over all of them. The
// printed label spells out "per file of 8", so it has to change along with this.
constexpr int vipsFiles = 8;

// Gradients, blocks and sensor-like grain, so that the file is as dense as a camera's.
QImage cameraLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed makes the same picture on each run, so the JPEG to be decoded does not vary
    // between runs.
    quint32 noise = 2026;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7. The same value goes
            // into all three channels, and qBound below is needed because a dark edge such as x =
            // 0 can reach -8.
            const int grain = int(noise >> 28) - 8;
            const int r = x * 255 / width + grain;
            const int g = y * 255 / height + grain;
            // Tiles of 97 x 71 pixels take the levels 20, 100 and 180 in turn: at x = 100, y = 0
            // the sum is 1, which gives 100 before the grain.
            const int b = (((x / 97) + (y / 71)) % 3) * 80 + 20 + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return image;
}

// Runs the steps of one copy in order, for the first enabled size only, so the settings must have
// at least one. When encoding gives no value the result is an empty array, not an error.
QByteArray exportCopy(const ExportItem &item, const ExportSettings &settings, QImage *copy)
{
    const QList<ExportSize> sizes = settings.enabledSizes();
    const QSize source = ExportRunner::sourcePixelSize(item);
    // The decode size is worked out from the source's dimensions and the wanted sizes before the
    // pixels are loaded, and itemImage is then asked for that size.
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

// The time is multiplied by share, so 0.8 s for a batch of eight files with share 1/8 counts as
// 0.1 s. A single failed repeat ends the whole measurement with -1, even after good ones.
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
        // The inner block destroys the writer before the file is read back by the export or copied
        // for vipsthumbnail.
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
    // This pass also fills copy, which the encoder comparisons further down depend on. The repeats
    // that give the printed time pass nullptr and leave it as it is.
    for (auto _ : state) {
        bytes = exportCopy(item, settings, &copy);
        benchmark::DoNotOptimize(bytes);
    }
    const double kavlo = bestOf([&] { bytes = exportCopy(item, settings, nullptr); });

    qputenv("VIPS_CONCURRENCY", "1");
    // vipsthumbnail puts the input's base name in place of %s, so inputs with different names do
    // not overwrite each other's output.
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
    // PNG is lossless, so cwebp and heif-enc get the same pixels as ExportRunner::encode. Their
    // times also hold process start-up and reading the PNG, while encode works on the image in
    // memory.
    copy.save(png, "PNG");
    ExportSettings webp = settings;
    webp.format = ExportFormat::webp;
    // The quality is passed as a fraction, 0.80 here for the tool's -q 80.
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

constexpr int runFiles = 200;

// `program arguments...` run by `xargs -P processes -n perProcess` over the files; the wall time
// in seconds, negative when it failed.
double timeXargs(const QStringList &files, int processes, int perProcess, const QString &program,
    const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The order matters: xargs takes its own options first, then the program with its fixed
    // arguments, and appends the file names last.
    QStringList xargs { QStringLiteral("-P"), QString::number(processes), QStringLiteral("-n"),
        QString::number(perProcess), program };
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("xargs"), xargs + arguments);
    if (!process.waitForStarted())
        return -1;
    // xargs splits its input at blanks as well as newlines and treats quotes specially, so the
    // paths must contain neither.
    process.write(files.join(QLatin1Char('\n')).toUtf8() + '\n');
    // This marks the end of the list. Without it xargs would go on waiting for names and the
    // unlimited wait below would not return.
    process.closeWriteChannel();
    // xargs exits with a non-zero code when one of its commands fails, so a partly failed batch
    // gives -1 rather than a time that looks too good.
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// One export run of the items, timed to its completion on the main thread.
double timeRun(
    const QList<ExportItem> &items, const ExportSettings &settings, int *workers, qint64 *written)
{
    ExportRunner runner;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    // A quit() that comes before exec() has begun is lost, so the completion has to arrive through
    // the event loop and not from within start().
    runner.start(items, settings, [&loop](const QList<qint64> &) { loop.quit(); });
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *workers = runner.workers();
    *written = runner.written().size();
    return seconds;
}

// The rate counts source files, not copies written: 200 files in 4 s print as 50.00 files/s,
// whether each was made in one size or two.
void printRate(const QString &what, qint64 files, double seconds)
{
    QTextStream(stdout) << what << ": " << QString::number(double(files) / seconds, 'f', 2)
                        << " files/s (" << QString::number(seconds, 'f', 2) << " s)" << Qt::endl;
}

void BM_ExportRun(benchmark::State &state)
{
    QTemporaryDir dir;
    // This must be the name the loop below builds for index 0, because that index gets no link and
    // relies on the file written here.
    const QString first = dir.filePath(QStringLiteral("Fotos/IMG_0000.jpg"));
    QDir().mkpath(dir.filePath(QStringLiteral("Fotos")));
    QDir().mkpath(dir.filePath(QStringLiteral("vips")));
    {
        const std::unique_ptr<ImageDestination> writer
            = ImageDestination::createWithFile(first, QString(ImageType::jpeg));
        writer->addImage(cameraLike(6000, 4000),
            { { ImageDestinationProperty::LossyCompressionQuality, 0.92 },
                { ImageProperty::TIFFDictionary,
                    QVariantMap { { ImageProperty::TIFFMake, QStringLiteral("Canon") },
                        { ImageProperty::TIFFModel, QStringLiteral("Canon EOS R5") } } } });
        if (!writer->finalize()) {
            state.SkipWithError("the source could not be written");
            return;
        }
    }
    // Hard links: 200 names, one file's worth of disk.
    QStringList files { first };
    QList<ExportItem> items;
    for (int index = 0; index < runFiles; ++index) {
        const QString name = QStringLiteral("IMG_%1").arg(index, 4, 10, QLatin1Char('0'));
        const QString path = dir.filePath(QStringLiteral("Fotos/") + name + QStringLiteral(".jpg"));
        if (index > 0) {
            ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
            files.append(path);
        }
        ExportItem item;
        item.source = path;
        item.originalBase = name;
        item.folder = dir.filePath(QStringLiteral("Fotos"));
        item.values.original = name;
        items.append(item);
    }
    ExportSettings one; // JPEG q85, long side 2048, sharpen low, metadata all
    // Starts from the defaults and appends a 600-pixel size, so the second run makes both sizes
    // from each photo.
    ExportSettings two = one;
    ExportSize small;
    small.name = QStringLiteral("Mini");
    small.value = 600;
    two.sizes.append(small);
    const QString exported = dir.filePath(QStringLiteral("Fotos/Exportadas"));
    int workers = 0;
    qint64 written = 0;
    double kavloOne = 0;
    double kavloTwo = 0;
    for (auto _ : state) {
        // Each run starts without the copies of the one before, so none of them is in the way of
        // the new names.
        QDir(exported).removeRecursively();
        kavloOne = timeRun(items, one, &workers, &written);
        QDir(exported).removeRecursively();
        kavloTwo = timeRun(items, two, &workers, &written);
    }
    QDir(exported).removeRecursively();

    // The child processes inherit this. Each vipsthumbnail then works on one thread, and the
    // parallelism comes from the number of processes xargs starts.
    qputenv("VIPS_CONCURRENCY", "1");
    // The worker count is known only after the export runs above. With 8 workers each process gets
    // 25 files; with 12 it gets 16, leaving a thirteenth batch of 8. The lower bound keeps -n
    // valid if workers outnumber files.
    const int perProcess = std::max(1, runFiles / workers);
    // arg() fills in %1 with the size and leaves %s for vipsthumbnail, so the 2048 and 600 outputs
    // have different names.
    const auto vips = [&](int size) {
        return timeXargs(files, workers, perProcess, QStringLiteral("vipsthumbnail"),
            { QStringLiteral("--size"), QString::number(size), QStringLiteral("-o"),
                dir.filePath(QStringLiteral("vips/%s-%1.jpg[Q=85]").arg(size)) });
    };
    const double vipsOne = vips(2048);
    // Two separate passes are added up, so each source is opened and decoded twice here.
    const double vipsTwo = vipsOne + vips(600);
    // One file goes to each djpeg, which takes a single input. Half scale gives 3000 x 2000, still
    // above the 2048 wanted, and the output is thrown away, so this is decoding plus process
    // start-up.
    const double floor = timeXargs(files, workers, 1, QStringLiteral("djpeg"),
        { QStringLiteral("-scale"), QStringLiteral("1/2"), QStringLiteral("-outfile"),
            QStringLiteral("/dev/null") });

    QTextStream(stdout) << "workers: " << workers << ", processors: " << QThread::idealThreadCount()
                        << Qt::endl;
    printRate(QStringLiteral("kavlo, one size (2048)"), runFiles, kavloOne);
    printRate(QStringLiteral("vipsthumbnail --size 2048 through xargs -P"), runFiles, vipsOne);
    printRate(QStringLiteral("kavlo, two sizes (2048 and 600)"), runFiles, kavloTwo);
    printRate(QStringLiteral("vipsthumbnail twice (2048, then 600)"), runFiles, vipsTwo);
    printRate(QStringLiteral("djpeg -scale 1/2 through xargs -P (floor)"), runFiles, floor);
    BenchSupport::printComparison(
        QStringLiteral("200 files, one size"), kavloOne, QStringLiteral("vipsthumbnail"), vipsOne);
    BenchSupport::printComparison(QStringLiteral("200 files, two sizes"), kavloTwo,
        QStringLiteral("vipsthumbnail twice"), vipsTwo);
}

} // namespace

// The reference tools run after the state loop, so one iteration is enough here; the repeats for
// the printed figures are made inside the function.
BENCHMARK(BM_ExportCopy)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportRun)->Unit(benchmark::kMillisecond)->Iterations(1);
