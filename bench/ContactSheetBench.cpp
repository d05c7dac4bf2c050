// A contact sheet of 300 24-megapixel JPEGs on A4 with the default options, written as the
// application writes it (cell images decoded in parallel within each page, through the thumbnail
// disk cache), with the cache cold and then warm, beside `vipsthumbnail --size 300` of the same
// files through `xargs -P` on all cores.

#include "BenchSupport.h"

#include "contactsheet/ContactItem.h"
#include "contactsheet/ContactLayout.h"
#include "contactsheet/ContactPdf.h"
#include "imaging/DiskImageCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kPhotos = 300;

// Forgets the sheet's own entries of the thumbnail disk cache, and no others.
void dropCacheEntries(const QStringList &files, int px)
{
    // The key is made from the file and the pixel size, so px must be the size the sheet asks for,
    // or its entries stay in place. A file that yields no key is passed over.
    for (const QString &file : files) {
        if (const std::optional<QString> key = DiskImageCache::key(file, px))
            QFile::remove(DiskImageCache::thumbs().entryPath(*key));
    }
}

// Both the cold and the warm run go through here with the same default options, so the state of
// the cache is what differs between them. `result` must not be null.
double timeSheet(const QList<ContactItem> &items, const QString &out, ContactPdfResult *result)
{
    QElapsedTimer timer;
    timer.start();
    *result = ContactPdf::write(items, ContactOptions(), out);
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_ContactSheet(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.jpg"));
    if (!BenchSupport::photoLike(QSize(6000, 4000)).save(seed, "JPEG", 90)) {
        state.SkipWithError("cannot write the seed JPEG");
        return;
    }
    // The tool's output goes to a folder of its own, so the *.JPG listing below finds the inputs
    // alone.
    QDir().mkpath(dir.filePath(QStringLiteral("photos")));
    QDir().mkpath(dir.filePath(QStringLiteral("vips")));
    QStringList files;
    QList<ContactItem> items;
    for (int i = 0; i < kPhotos; ++i) {
        // DSC_0001.JPG to DSC_0300.JPG. A copy is made only where linking fails, and the benchmark
        // gives up when both do.
        const QString file
            = dir.filePath(QStringLiteral("photos/DSC_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
        // Hard links: 300 names, one file's worth of disk.
        if (::link(QFile::encodeName(seed).constData(), QFile::encodeName(file).constData()) != 0
            && !QFile::copy(seed, file)) {
            state.SkipWithError("cannot make the photos");
            return;
        }
        files.append(file);
        ContactItem item;
        item.url = file;
        item.line1 = QString::number(i + 1);
        item.line2 = QFileInfo(file).fileName();
        items.append(item);
    }
    // Laid out with the same options and photo count as the sheet itself, because the cell size,
    // and with it the cache keys to drop, depends on them.
    const int px = ContactLayout::make(ContactOptions(), kPhotos).pixelSize(false);
    const QString out = dir.filePath(QStringLiteral("hoja.pdf"));

    for (auto _ : state) {
        dropCacheEntries(files, px);
        ContactPdfResult cold;
        const double coldSeconds = timeSheet(items, out, &cold);
        // Nothing is dropped between the two runs: the second is warm because of what the first
        // stored.
        ContactPdfResult warm;
        const double warmSeconds = timeSheet(items, out, &warm);
        const QString cores = QString::number(QThread::idealThreadCount());
        // The shell is here for the glob and the pipe, as timeCommand uses none itself. With -n
        // 10, the 300 files make 30 processes, at most one per core at a time.
        const QString script
            = QStringLiteral("ls '%1'/*.JPG | xargs -P %2 -n 10 vipsthumbnail --size 300 -o "
                             "'%3/%%s.jpg'")
                  .arg(dir.filePath(QStringLiteral("photos")), cores,
                      dir.filePath(QStringLiteral("vips")));
        const double vipsSeconds
            = BenchSupport::timeCommand(QStringLiteral("sh"), { QStringLiteral("-c"), script });
        // Comes before the check below, so the entries are removed even when a sheet was not
        // written.
        dropCacheEntries(files, px);
        if (!cold.ok || !warm.ok) {
            state.SkipWithError("the sheet was not written");
            return;
        }
        const QString what = QStringLiteral("contact sheet of %1 JPEGs (24 MP), %2 pages, px %3")
                                 .arg(kPhotos)
                                 .arg(cold.pages)
                                 .arg(px);
        // The decoded and cached counts in the labels let a reader check that the runs really were
        // cold and warm.
        BenchSupport::printComparison(
            what + QStringLiteral(", cold (decoded %1)").arg(cold.decoded), coldSeconds,
            QStringLiteral("vipsthumbnail --size 300 xargs -P"), vipsSeconds);
        BenchSupport::printComparison(what + QStringLiteral(", warm (cached %1)").arg(warm.cached),
            warmSeconds, QStringLiteral("vipsthumbnail --size 300 xargs -P"), vipsSeconds);
        // The time Google Benchmark reports covers both sheets, the tool and the cache clearing
        // together, so the separate times are given as counters.
        state.counters["cold_s"] = coldSeconds;
        state.counters["warm_s"] = warmSeconds;
        state.counters["vips_s"] = vipsSeconds;
    }
}

} // namespace

// One iteration is enough to run all three jobs, and each pass overwrites the counters of the one
// before.
BENCHMARK(BM_ContactSheet)->Iterations(1)->Unit(benchmark::kSecond);
