// The folder scan and the tree walk, beside find doing the same listing in the same run:
// - one folder of 10,000 files (RAW+JPEG pairs, sidecars, videos) against
//   `find DIR -maxdepth 1 -printf '%s %T@\n'`;
// - a tree of 100,000 entries against `find ROOT -printf '%s\n'`.
// Both sides run once to warm the caches, then the best of several runs is printed.

#include "BenchSupport.h"

#include "model/CoreState.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/ScanResult.h"
#include "model/TreeScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int kRuns = 7;

void touch(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("0123456789", 10);
}

// `files` entries in `folder`, by groups of ten: two RAW+JPEG pairs with their sidecars, one
// pair without a sidecar and two videos.
void fillFolder(const QString &folder, int files, int firstNumber)
{
    static const QList<QStringList> pattern = {
        { QStringLiteral(".CR3"), QStringLiteral(".JPG"), QStringLiteral(".xmp") },
        { QStringLiteral(".CR3"), QStringLiteral(".JPG"), QStringLiteral(".xmp") },
        { QStringLiteral(".NEF"), QStringLiteral(".JPG") },
        { QStringLiteral(".MOV") },
        { QStringLiteral(".MP4") },
    };
    QDir().mkpath(folder);
    int written = 0;
    for (int n = firstNumber; written < files; ++n) {
        const QString stem = folder + QStringLiteral("/IMG_%1").arg(n);
        for (const QString &extension : pattern.at(n % pattern.size())) {
            if (written == files)
                break;
            touch(stem + extension);
            ++written;
        }
    }
}

double bestOf(const std::function<void()> &work)
{
    work();
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

double bestCommand(const QString &program, const QStringList &arguments)
{
    BenchSupport::timeCommand(program, arguments);
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i)
        best = std::min(best, BenchSupport::timeCommand(program, arguments));
    return best;
}

void BM_FolderScan(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Sesion"));
    fillFolder(folder, 10000, 1);
    qsizetype items = 0;
    for (auto _ : state) {
        const ScanResult result = scanFolderWithSubfolderList(folder);
        items = result.items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);

    const double kavlo = bestOf(
        [&] { benchmark::DoNotOptimize(scanFolderWithSubfolderList(folder).items.size()); });
    const double find = bestCommand(QStringLiteral("find"),
        { folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-printf"),
            QStringLiteral("%s %T@\n") });
    BenchSupport::printComparison(QStringLiteral("scan of one folder of 10000 files"), kavlo,
        QStringLiteral("find -maxdepth 1"), find);
}

void BM_TreeScan(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("Archivo"));
    // 10 folders of 10 subfolders each: 110 folders and 99,890 files, 100,000 entries.
    int number = 1;
    int entries = 0;
    for (int i = 0; i < 10; ++i) {
        const QString top = root + QStringLiteral("/Año %1").arg(2010 + i);
        ++entries;
        for (int j = 0; j < 10; ++j) {
            const QString folder = top + QStringLiteral("/Sesión %1").arg(j + 1);
            const int files = (i == 9 && j == 9) ? 99890 - 99 * 999 : 999;
            fillFolder(folder, files, number);
            number += files;
            entries += 1 + files;
        }
    }
    const auto token = LoadToken::make();
    qsizetype items = 0;
    for (auto _ : state) {
        const ScanResult result = scanTree(root, *token, {}, 100000);
        items = result.items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
    state.counters["entries"] = double(entries);

    const double kavlo = bestOf(
        [&] { benchmark::DoNotOptimize(scanTree(root, *token, {}, 100000).items.size()); });
    const double find = bestCommand(
        QStringLiteral("find"), { root, QStringLiteral("-printf"), QStringLiteral("%s\n") });
    BenchSupport::printComparison(
        QStringLiteral("tree walk of 100000 entries"), kavlo, QStringLiteral("find"), find);
}

} // namespace

BENCHMARK(BM_FolderScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeScan)->Unit(benchmark::kMillisecond)->Iterations(2);
