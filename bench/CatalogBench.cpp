// The disk catalogue over a card of 10,000 photos (hard links of a camera-like 3000x2000 JPEG
// with its EXIF and a 160x120 embedded thumbnail, and of the shared DNG with a 1600-pixel
// preview; three JPEGs to one DNG, 500 to a folder):
// - BM_CatalogRun: the first run (every image read, a 180-pixel thumbnail made of each) beside
//   `vipsthumbnail --size 180` over the same files through `xargs -P` on all cores; the second
//   run, which opens no image, beside `find -printf '%s %T@\n'` of the card plus `cp` of the pack
//   (goal within 1.5 times, median of nine);
// - BM_CatalogSearch: a search over those 10,000 entries, the card not connected (every hit
//   offline with its stored thumbnail), beside `jq '.entries|length'` of the volume file.

#include "BenchSupport.h"

#include "catalog/CatalogRecords.h"
#include "catalog/CatalogRun.h"
#include "catalog/CatalogSearch.h"
#include "model/LoadToken.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

constexpr int kPhotos = 10000;
constexpr int kPerFolder = 500;
constexpr int kRuns = 3;
const QString kUUID = QStringLiteral("BENCH-0001");

QString sharedFixture(const QString &relative)
{
    return QDir::cleanPath(QStringLiteral(KAVLO_SOURCE_DIR "/tests/fixtures/") + relative);
}

bool run(const QString &program, const QStringList &arguments)
{
    return BenchSupport::timeCommand(program, arguments) >= 0;
}

double bestOf(const std::function<double()> &timed)
{
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i)
        best = std::min(best, timed());
    return best;
}

// The card, made once per process, and the catalogue folder of the run.
struct Card
{
    QTemporaryDir dir;
    QString root;
    QString error;

    Card()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        root = dir.filePath(QStringLiteral("CARD"));
        const QString jpeg = dir.filePath(QStringLiteral("seed.jpg"));
        const QString thumb = dir.filePath(QStringLiteral("thumb.jpg"));
        const QString dng = dir.filePath(QStringLiteral("seed.dng"));
        const QImage picture = BenchSupport::photoLike(QSize(3000, 2000));
        if (!picture.save(jpeg, "JPEG", 90) || !picture.scaled(160, 120).save(thumb, "JPEG", 80)
            || !QFile::copy(sharedFixture(QStringLiteral("raw-with-preview/preview1600.dng")), dng)
            || !run(QStringLiteral("exiftool"),
                { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                    QStringLiteral("-TagsFromFile"),
                    sharedFixture(QStringLiteral("exiftool/Canon.jpg")),
                    QStringLiteral("-exif:all"), QStringLiteral("-ThumbnailImage<=") + thumb,
                    jpeg })) {
            error = QStringLiteral("cannot make the files (exiftool and the sample files of "
                                   "tests/fixtures are needed)");
            return;
        }
        for (int i = 0; i < kPhotos; ++i) {
            const QString folder = root + QStringLiteral("/DCIM/%1CANON").arg(100 + i / kPerFolder);
            if (i % kPerFolder == 0)
                QDir().mkpath(folder);
            const bool raw = i % 4 == 3;
            const QString path = folder
                + QStringLiteral("/IMG_%1.%2")
                      .arg(i, 5, 10, QLatin1Char('0'))
                      .arg(raw ? QStringLiteral("DNG") : QStringLiteral("JPG"));
            if (::link(QFile::encodeName(raw ? dng : jpeg).constData(),
                    QFile::encodeName(path).constData())
                != 0) {
                error = QStringLiteral("cannot make hard links in the temporary folder");
                return;
            }
        }
    }

    // One whole run; its time in seconds, negative when it did not write the catalogue.
    double catalogue() const
    {
        const auto token = LoadToken::make();
        QElapsedTimer timer;
        timer.start();
        const std::optional<int> count
            = CatalogRun::runCatalog(root, kUUID, QStringLiteral("CARD"), *token, {});
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        return count == kPhotos ? seconds : -1;
    }
};

Card &card()
{
    static Card made;
    return made;
}

void BM_CatalogRun(benchmark::State &state)
{
    Card &bench = card();
    if (!bench.error.isEmpty()) {
        state.SkipWithError(bench.error.toStdString().c_str());
        return;
    }
    const QString cores = QString::number(QThread::idealThreadCount());
    const QString out = bench.dir.filePath(QStringLiteral("vips"));
    QDir().mkpath(out);
    for (auto _ : state) {
        // The first run: no catalogue yet.
        Catalog::deleteCatalog(kUUID);
        const double first = bench.catalogue();
        const double vips = BenchSupport::timeCommand(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                QStringLiteral("find '%1' -type f -print0 | xargs -0 -P %2 -n 50 vipsthumbnail "
                               "--size 180 -o '%3/%%s.jpg'")
                    .arg(bench.root, cores, out) });
        BenchSupport::printComparison(
            QStringLiteral("first catalogue run of %1 photos").arg(kPhotos), first,
            QStringLiteral("vipsthumbnail --size 180 through xargs -P %1").arg(cores), vips);

        // The second run: nothing changed, nothing decoded.
        const double second = bestOf([&bench] { return bench.catalogue(); });
        const QString copy = bench.dir.filePath(QStringLiteral("pack-copy"));
        const double listing = bestOf([&] {
            const double find = BenchSupport::timeCommand(QStringLiteral("find"),
                { bench.root, QStringLiteral("-printf"), QStringLiteral("%s %T@\n") });
            const double cp = BenchSupport::timeCommand(
                QStringLiteral("cp"), { Catalog::packPath(kUUID), copy });
            return find < 0 || cp < 0 ? -1 : find + cp;
        });
        BenchSupport::printComparison(
            QStringLiteral("second catalogue run of %1 unchanged photos").arg(kPhotos), second,
            QStringLiteral("find -printf + cp of the pack"), listing);
        state.counters["first_s"] = first;
        state.counters["second_s"] = second;
        state.counters["pack_bytes"] = double(QFileInfo(Catalog::packPath(kUUID)).size());
    }
}

void BM_CatalogSearch(benchmark::State &state)
{
    Card &bench = card();
    if (!bench.error.isEmpty()) {
        state.SkipWithError(bench.error.toStdString().c_str());
        return;
    }
    if (!QFileInfo::exists(Catalog::volumeFilePath(kUUID)) && bench.catalogue() < 0) {
        state.SkipWithError("the catalogue run failed");
        return;
    }
    const auto token = LoadToken::make();
    qsizetype hits = 0;
    for (auto _ : state) {
        const double kavlo = bestOf([&] {
            QElapsedTimer timer;
            timer.start();
            hits = Catalog::searchCatalogEntries(true, {}, *token).items.size();
            return double(timer.nsecsElapsed()) / 1e9;
        });
        const double jq = bestOf([] {
            return BenchSupport::timeCommand(QStringLiteral("jq"),
                { QStringLiteral(".entries|length"), Catalog::volumeFilePath(kUUID) });
        });
        BenchSupport::printComparison(
            QStringLiteral("catalogue search over %1 entries").arg(kPhotos), kavlo,
            QStringLiteral("jq '.entries|length'"), jq);
    }
    state.counters["hits"] = double(hits);
}

} // namespace

BENCHMARK(BM_CatalogRun)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CatalogSearch)->Unit(benchmark::kMillisecond)->Iterations(1);
