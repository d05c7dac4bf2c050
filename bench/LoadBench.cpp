// The whole load of a folder of 5,000, 20,000 and 50,000 small JPEG files, as `kavlo-probe load`
// waits for it (the scan, the marks read, mirrored and folded back, the first metadata pass),
// beside `find DIR -maxdepth 1 -printf '%s %T@\n'` over the same folder in the same run. Prints the
// time per file of each size, and how that time grows from the smallest folder to the largest.
//
// The folders are copies of one small JPEG, made once under the temporary folder
// (kavlo-bench-load/N) and kept for later runs.

#include "BenchSupport.h"

#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

namespace {

constexpr int kRuns = 3;

// Written last: a folder that has it is complete.
QString readyMark(const QString &folder)
{
    return folder + QStringLiteral("/.bench-ready");
}

// `count` copies of one 160 x 120 JPEG, IMG_00001.jpg and on; made once, then reused.
QString photoFolder(int count)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/kavlo-bench-load/%1").arg(count);
    if (QFile::exists(readyMark(folder)))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString first = folder + QStringLiteral("/IMG_00001.jpg");
    if (!BenchSupport::photoLike(QSize(160, 120)).save(first, "JPEG", 85))
        return {};
    for (int i = 2; i <= count; ++i) {
        if (!QFile::copy(
                first, folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'))))
            return {};
    }
    QFile mark(readyMark(folder));
    if (!mark.open(QIODevice::WriteOnly))
        return {};
    return folder;
}

// The processor time of the whole process so far, all threads, user and system.
double processorSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds
        = [](const timeval &time) { return double(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct LoadTimes
{
    // Photos shown (the scan done and the list published), the marks read (the metadata pass
    // starting), the whole load.
    double shown = 0;
    double marked = 0;
    double loaded = 0;
    // Processor time of all threads meanwhile.
    double processor = 0;
    qsizetype photos = 0;
};

// One load in a fresh state, until the load says it is over.
LoadTimes timeLoad(const QString &folder)
{
    QTemporaryDir settings;
    Preferences preferences(settings.filePath(QStringLiteral("settings.json")));
    AppState state(preferences);
    LoadTimes times;
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&state, &AppState::loadingChanged, &loop, [&] {
        if (!state.isLoading() && times.shown == 0)
            times.shown = double(timer.nsecsElapsed()) / 1e9;
    });
    QObject::connect(&state, &AppState::metaTotalChanged, &loop, [&] {
        if (state.metaTotal() > 0 && times.marked == 0)
            times.marked = double(timer.nsecsElapsed()) / 1e9;
    });
    QObject::connect(&state, &AppState::folderLoaded, &loop, [&] {
        times.loaded = double(timer.nsecsElapsed()) / 1e9;
        loop.quit();
    });
    QTimer::singleShot(1200000, &loop, &QEventLoop::quit);
    const double processorBefore = processorSeconds();
    timer.start();
    state.goToFolder(folder, false, false);
    loop.exec();
    times.processor = processorSeconds() - processorBefore;
    times.photos = state.photos().size();
    return times;
}

void BM_FolderLoad(benchmark::State &state)
{
    const int sizes[] = { 5000, 20000, 50000 };
    QList<double> perFile;
    for (auto _ : state) {
        perFile.clear();
        for (const int count : sizes) {
            const QString folder = photoFolder(count);
            if (folder.isEmpty()) {
                state.SkipWithError("the photo folder could not be made");
                return;
            }
            timeLoad(folder); // warms the page cache for both
            LoadTimes best;
            best.loaded = 1e9;
            double find = 1e9;
            for (int run = 0; run < kRuns; ++run) {
                const LoadTimes times = timeLoad(folder);
                if (times.loaded < best.loaded)
                    best = times;
                find = std::min(find,
                    BenchSupport::timeCommand(QStringLiteral("find"),
                        { folder, QStringLiteral("-maxdepth"), QStringLiteral("1"),
                            QStringLiteral("-printf"), QStringLiteral("%s %T@\n") }));
            }
            if (best.photos != count) {
                state.SkipWithError("the load did not show every photo");
                return;
            }
            BenchSupport::printComparison(
                QStringLiteral("load of a folder of %1 JPEG files").arg(count), best.loaded,
                QStringLiteral("find -maxdepth 1"), find);
            QTextStream(stdout) << "  shown " << QString::number(best.shown, 'f', 3)
                                << " s, marks read " << QString::number(best.marked, 'f', 3)
                                << " s, loaded " << QString::number(best.loaded, 'f', 3)
                                << " s; per file: kavlo "
                                << QString::number(best.loaded / count * 1e6, 'f', 1)
                                << " us, find " << QString::number(find / count * 1e6, 'f', 2)
                                << " us; processor time " << QString::number(best.processor, 'f', 2)
                                << " s (" << QString::number(best.processor / count * 1e6, 'f', 1)
                                << " us per file)" << Qt::endl;
            perFile.append(best.loaded / count);
            state.counters[QStringLiteral("us/file %1").arg(count).toStdString()]
                = best.loaded / count * 1e6;
        }
    }
    if (perFile.size() == 3) {
        QTextStream(stdout) << "time per file at " << sizes[2] << " files against " << sizes[0]
                            << " files: "
                            << QString::number(perFile.last() / perFile.first(), 'f', 2) << " times"
                            << Qt::endl;
    }
}

} // namespace

BENCHMARK(BM_FolderLoad)->Unit(benchmark::kSecond)->Iterations(1);
