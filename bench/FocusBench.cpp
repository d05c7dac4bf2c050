// The folder's sharpness pass over 300 face-free 24-megapixel JPEGs with 1 to 4 workers (the
// analysis image of at most 4200 pixels, the tile measure and the face search of each), beside
// vipsthumbnail --size 4200 over the same files through xargs -P of the same count; goal at
// least 0.8 times its images per second. Then a second pass over the same files, every one a
// cache hit, beside `stat` of them. The first pass's memory is printed as the growth of the
// process's peak resident memory (VmHWM, reset just before) over what it held before the pass.
// BM_FocusPassMemory/500 runs the same over 500 files on 4 workers, the count the memory goal is
// set for.

#include "BenchSupport.h"

#include "focus/FocusState.h"
#include "focus/SharpnessCache.h"
#include "focus/SharpnessPass.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

constexpr int kDefaultFiles = 300;

// A 6000x4000 JPEG with detail and no face.
bool makeJpeg(const QString &path)
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 6000, 4000);
    gradient.setColorAt(0, QColor(40, 90, 150));
    gradient.setColorAt(1, QColor(210, 170, 70));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 3000; ++i)
        painter.fillRect((i * 197) % 6000, (i * 113) % 4000, 7 + i % 40, 5 + i % 30,
            QColor((i * 7) % 255, (i * 13) % 255, (i * 29) % 255));
    painter.end();
    return image.save(path, "JPEG", 90);
}

// Waits until the state's pass has ended; the seconds since `timer` started.
double waitForPass(CoreState &state, const QElapsedTimer &timer)
{
    QEventLoop loop;
    QObject::connect(&state.focus(), &FocusState::sharpTotalChanged, &loop, [&state, &loop] {
        if (state.focus().sharpTotal() == 0)
            loop.quit();
    });
    QTimer::singleShot(1800000, &loop, &QEventLoop::quit);
    if (state.focus().sharpTotal() != 0)
        loop.exec();
    return double(timer.nsecsElapsed()) / 1e9;
}

void runFocusPass(benchmark::State &state, int workers, int count)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.jpg"));
    const QString folder = dir.filePath(QStringLiteral("fotos"));
    QDir().mkpath(folder);
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    if (!makeJpeg(seed)) {
        state.SkipWithError("cannot write the JPEG");
        return;
    }
    QStringList files;
    PhotoList photos;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        // Hard links: one file's data, many names (and as many cache keys).
        if (::link(seed.toLocal8Bit().constData(), path.toLocal8Bit().constData()) != 0) {
            state.SkipWithError("cannot link the files");
            return;
        }
        files.append(path);
        ScannedItem item;
        item.url = path;
        item.previewURL = path;
        item.files = { path };
        photos.append(Photo::make(item));
    }

    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    SharpnessCache cache(dir.filePath(QStringLiteral("nitidez.json")));
    SharpnessPass::Environment &environment = SharpnessPass::environment();
    environment.cache = &cache;
    // The processor count that gives the wanted workers (a spinning disk for one).
    environment.diskKind = workers == 1 ? DiskKind::rotational : DiskKind::ssd;
    environment.cores = workers == 4 ? 12 : workers == 3 ? 9 : 4;

    for (auto _ : state) {
        const std::unique_ptr<CoreState> held = CoreState::make(preferences);
        CoreState &app = *held;
        app.setFolder(folder);
        app.setPhotos(photos);
        app.setVisible(photos);
        BenchSupport::resetPeakMemory();
        const double residentBefore = BenchSupport::processMemoryMB("VmRSS");
        QElapsedTimer timer;
        timer.start();
        app.focus().analyzeSharpness(true);
        const double passSeconds = waitForPass(app, timer);
        const double passGrowth = BenchSupport::processMemoryMB("VmHWM") - residentBefore;

        const QString script
            = QStringLiteral("ls '%1'/*.jpg | xargs -P %2 -n 10 vipsthumbnail --size 4200 "
                             "-o '%3/%%s.jpg'")
                  .arg(folder, QString::number(workers), dir.filePath(QStringLiteral("out")));
        const double vipsSeconds
            = BenchSupport::timeCommand(QStringLiteral("sh"), { QStringLiteral("-c"), script });

        // The second pass: every file is a cache hit.
        timer.restart();
        app.focus().remeasureSharpness();
        const double hitSeconds = waitForPass(app, timer);
        QStringList statArguments { QStringLiteral("-c"), QStringLiteral("%s %Y") };
        statArguments.append(files);
        const double statSeconds = BenchSupport::timeCommand(QStringLiteral("stat"), statArguments);

        state.counters["pass_per_s"] = count / passSeconds;
        state.counters["vips_per_s"] = vipsSeconds > 0 ? count / vipsSeconds : 0;
        state.counters["pass_peak_MB"] = passGrowth;
        BenchSupport::printComparison(
            QStringLiteral("sharpness pass, %1 JPEGs (24 MP), %2 workers").arg(count).arg(workers),
            passSeconds, QStringLiteral("vipsthumbnail --size 4200"), vipsSeconds);
        BenchSupport::printComparison(QStringLiteral("second pass, %1 cache hits").arg(count),
            hitSeconds, QStringLiteral("stat"), statSeconds);
        QTextStream(stdout) << "  images per second: kavlo " << count / passSeconds
                            << ", vipsthumbnail " << (vipsSeconds > 0 ? count / vipsSeconds : 0)
                            << " (goal: kavlo at least 0.8 times)\n";
        QTextStream(stdout) << "  pass memory: peak " << QString::number(passGrowth, 'f', 1)
                            << " MB above the " << QString::number(residentBefore, 'f', 1)
                            << " MB held before (goal for 500 photos: under 400 MB); load average "
                            << BenchSupport::loadAverage() << '\n';
    }
    environment = {};
}

void BM_FocusPass(benchmark::State &state)
{
    runFocusPass(state, int(state.range(0)), kDefaultFiles);
}

void BM_FocusPassMemory(benchmark::State &state)
{
    runFocusPass(state, 4, int(state.range(0)));
}

} // namespace

BENCHMARK(BM_FocusPass)->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FocusPassMemory)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);
