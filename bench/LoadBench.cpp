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
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// `count` hard links to one camera-like 24-megapixel JPEG (6000 x 4000, about 9 MB) that
// carries the Exif block, maker notes, IPTC and XMP of the shared Canon sample, or as many copies
// of it (`distinct`); made once, then reused.
QString largePhotoFolder(int count, bool distinct)
{
    const QString folder = QDir::tempPath()
        + QStringLiteral("/kavlo-bench-load/large-%1%2")
              .arg(count)
              .arg(distinct ? QStringLiteral("-copies") : QString());
    if (QFile::exists(readyMark(folder)))
        return folder;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString seed = folder + QStringLiteral("/.seed.jpg");
    if (!BenchSupport::makePhotoJpeg(seed))
        return {};
    if (BenchSupport::timeCommand(QStringLiteral("exiftool"),
            { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-TagsFromFile"),
                QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/exiftool/Canon.jpg"),
                QStringLiteral("-all:all"), QStringLiteral("-IPTC:City=Lugo"),
                QStringLiteral("-XMP-xmp:Rating=3"), seed })
        < 0)
        return {};
    for (int i = 1; i <= count; ++i) {
        const QString name = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (distinct
                ? !QFile::copy(seed, name)
                : ::link(QFile::encodeName(seed).constData(), QFile::encodeName(name).constData())
                    != 0)
            return {};
    }
    QFile mark(readyMark(folder));
    if (!mark.open(QIODevice::WriteOnly))
        return {};
    return folder;
}

// Drops the file's pages from the page cache (it is written and synced): the next read comes
// from the disk. Every link of the folder names the same file.
void dropFromPageCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The whole load of a folder of large JPEGs (links to one camera-like 24-megapixel file, or
// distinct copies of it), beside one `exiv2 -pa` process over the same files: the metadata of
// such photos lies in their first segments, and reading more of them is what makes the load
// slow. Best of three, page cache warm, and once with the files' pages dropped before each side.
void BM_LargeJpegFolderLoad(benchmark::State &state)
{
    const int count = int(state.range(0));
    const bool distinct = state.range(1) != 0;
    const QString folder = largePhotoFolder(count, distinct);
    if (folder.isEmpty()) {
        state.SkipWithError("the photo folder could not be made (exiftool is needed)");
        return;
    }
    const QString seed = folder + QStringLiteral("/.seed.jpg");
    QStringList files;
    for (int i = 1; i <= count; ++i)
        files.append(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
    const QStringList exiv2Arguments = QStringList { QStringLiteral("-pa") } + files;
    // exiv2 exits non-zero when a file lacks some metadata; its time counts the same.
    const auto exiv2Seconds = [&] {
        QElapsedTimer timer;
        timer.start();
        BenchSupport::timeCommand(QStringLiteral("exiv2"), exiv2Arguments);
        return double(timer.nsecsElapsed()) / 1e9;
    };
    const auto dropAll = [&] {
        dropFromPageCache(seed);
        if (distinct) {
            for (const QString &file : std::as_const(files))
                dropFromPageCache(file);
        }
    };
    for (auto _ : state) {
        dropAll();
        const LoadTimes coldLoad = timeLoad(folder);
        dropAll();
        const double coldExiv2 = exiv2Seconds();
        LoadTimes best;
        best.loaded = 1e9;
        double exiv2 = 1e9;
        for (int run = 0; run < kRuns; ++run) {
            const LoadTimes times = timeLoad(folder);
            if (times.loaded < best.loaded)
                best = times;
            exiv2 = std::min(exiv2, exiv2Seconds());
        }
        if (best.photos != count) {
            state.SkipWithError("the load did not show every photo");
            return;
        }
        const QString what = QStringLiteral("load of a folder of %1 JPEG files of 24 MP (%2 KiB "
                                            "each, %3)")
                                 .arg(count)
                                 .arg(QFileInfo(seed).size() / 1024)
                                 .arg(distinct ? QStringLiteral("distinct copies")
                                               : QStringLiteral("links to one file"));
        BenchSupport::printComparison(
            what + QStringLiteral(", page cache warm, best of %1").arg(kRuns), best.loaded,
            QStringLiteral("exiv2 -pa"), exiv2);
        BenchSupport::printComparison(what + QStringLiteral(", the files' pages dropped first"),
            coldLoad.loaded, QStringLiteral("exiv2 -pa"), coldExiv2);
        QTextStream(stdout) << "  warm: shown " << QString::number(best.shown, 'f', 3)
                            << " s, loaded " << QString::number(best.loaded, 'f', 3)
                            << " s, processor time " << QString::number(best.processor, 'f', 2)
                            << " s; goal at most 1.0 times exiv2 -pa; load average "
                            << BenchSupport::loadAverage() << Qt::endl;
        state.counters["warm_ratio"] = best.loaded / exiv2;
        state.counters["cold_ratio"] = coldLoad.loaded / coldExiv2;
    }
}

} // namespace

BENCHMARK(BM_FolderLoad)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LargeJpegFolderLoad)
    ->Args({ 2000, 0 })
    ->Args({ 400, 1 })
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
