// Card import beside its references, in the same run:
// - BM_CardScan: a card of 2,000 files (1,000 shots, each a camera JPEG of the shared exiftool
//   samples and a copy of one of their RAW files, in five card folders) scanned with its
//   metadata, beside `exiftool -fast2 -n -j -r -DateTimeOriginal -Model` over the card; goal 3
//   times faster.
// - BM_IngestPlan: the plan of 10,000 items (RAW+JPEG pairs shot over three days, a tenth of
//   them already imported) with date folders and the default pattern, as the import sheet
//   recomputes it on every redraw; goal under 8 ms, beside a frame's 16 ms.
// Both sides run once to warm the caches; the best of several runs is printed.

#include "BenchSupport.h"

#include "ingest/IngestPlan.h"
#include "ingest/IngestScan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

QString samplesFolder()
{
    return QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/exiftool");
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double bestOf(int runs, const std::function<void()> &work)
{
    work();
    double best = 1e9;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, secondsOf(work));
    return best;
}

// 1,000 shots of a JPEG and a RAW file each, IMG_0000.JPG and IMG_0000.<raw> and on, 200 to a
// card folder. False when the samples are not beside the tree.
bool fillCard(const QString &card)
{
    const QDir samples(samplesFolder());
    const QStringList jpegs = samples.entryList({ QStringLiteral("*.jpg") }, QDir::Files);
    const QStringList raws = samples.entryList(
        { QStringLiteral("*.cr2"), QStringLiteral("*.nef"), QStringLiteral("*.raf"),
            QStringLiteral("*.rw2"), QStringLiteral("*.dng"), QStringLiteral("*.mrw") },
        QDir::Files);
    if (jpegs.isEmpty() || raws.isEmpty())
        return false;
    for (int shot = 0; shot < 1000; ++shot) {
        const QString folder = card + QStringLiteral("/DCIM/%1CANON").arg(100 + shot / 200);
        QDir().mkpath(folder);
        const QString stem = folder + QStringLiteral("/IMG_%1.").arg(shot, 4, 10, QLatin1Char('0'));
        const QString raw = raws.at(shot % raws.size());
        if (!QFile::copy(
                samples.filePath(jpegs.at(shot % jpegs.size())), stem + QStringLiteral("JPG"))
            || !QFile::copy(samples.filePath(raw), stem + QFileInfo(raw).suffix().toUpper()))
            return false;
    }
    return true;
}

void BM_CardScan(benchmark::State &state)
{
    QTemporaryDir card;
    if (!fillCard(card.path())) {
        state.SkipWithError("the shared exiftool samples are not beside the tree");
        return;
    }
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<IngestItem> items = scanIngestItems(card.path(), IngestVideo::include);
        found = items.size();
        benchmark::DoNotOptimize(items.constData());
    }
    const double kavlo = bestOf(3, [&card] {
        benchmark::DoNotOptimize(scanIngestItems(card.path(), IngestVideo::include).size());
    });
    const QStringList arguments { QStringLiteral("-fast2"), QStringLiteral("-n"),
        QStringLiteral("-j"), QStringLiteral("-r"), QStringLiteral("-DateTimeOriginal"),
        QStringLiteral("-Model"), card.path() };
    // exiftool may exit non-zero for a file it cannot read; its time counts the same.
    const double exiftool = bestOf(
        3, [&arguments] { BenchSupport::timeCommand(QStringLiteral("exiftool"), arguments); });
    const QString what = QStringLiteral("card scan of %1 files on %2 threads")
                             .arg(found)
                             .arg(QThread::idealThreadCount());
    BenchSupport::printComparison(
        what, kavlo, QStringLiteral("exiftool -fast2 -n -j -r -DateTimeOriginal -Model"), exiftool);
}

void BM_IngestPlan(benchmark::State &state)
{
    // 5,000 pairs, one shot every 50 s over three days, with their cameras.
    QList<IngestItem> items;
    QSet<QString> history;
    const QDateTime first(QDate(2024, 5, 1), QTime(9, 0));
    for (int shot = 0; shot < 5000; ++shot) {
        const QString stem = QStringLiteral("/media/ana/EOS_DIGITAL/DCIM/%1CANON/IMG_%2.")
                                 .arg(100 + shot / 1000)
                                 .arg(shot % 10000, 4, 10, QLatin1Char('0'));
        // In UTC, as the scan gives them.
        const QDateTime date
            = first.addSecs(qint64(shot / 1700) * 86400 + (shot % 1700) * 50).toUTC();
        for (const char *extension : { "CR3", "JPG" }) {
            IngestItem item;
            item.url = stem + QLatin1String(extension);
            item.size = 25'000'000;
            item.date = date;
            item.camera = QStringLiteral("Canon EOS R5");
            item.groupKey = stem.chopped(1).toLower();
            items.append(item);
        }
        if (shot % 10 == 0)
            history.insert(items.last().historyKey());
    }
    IngestOptions options;
    options.structure = IngestStructure::yearMonthDate;
    options.session = QStringLiteral("Boda en la playa");
    options.skipImported = true;
    qsizetype planned = 0;
    for (auto _ : state) {
        const QList<PlannedFile> plan = planIngest(items, options, history);
        planned = plan.size();
        benchmark::DoNotOptimize(plan.constData());
    }
    const double kavlo
        = bestOf(20, [&] { benchmark::DoNotOptimize(planIngest(items, options, history).size()); });
    BenchSupport::printComparison(
        QStringLiteral("plan of %1 items (%2 copies)").arg(items.size()).arg(planned), kavlo,
        QStringLiteral("one frame"), 0.016);
}

} // namespace

BENCHMARK(BM_CardScan)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IngestPlan)->Iterations(10)->Unit(benchmark::kMillisecond);
