// BM_RenameRows: the rename sheet's rows of 2,000 photos of one folder (RAW+JPEG pairs with
// sidecars, 6,000 files), rebuilt as after one keystroke in the name field: every name rendered
// and cased, repeated names counted, each changed row's targets looked up in the folder's
// listing made when the sheet opened. Beside it, the same 2,000 names rendered alone with
// NamePattern::render. The best of several runs of each is printed.

#include "BenchSupport.h"

#include "fileops/RenameRows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

constexpr int kPhotos = 2000;

double bestSeconds(int runs, const std::function<void()> &work)
{
    work();
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void BM_RenameRows(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Boda");
    QDir().mkpath(folder);
    QList<RenameTarget> targets;
    const QDateTime first(QDate(2026, 6, 13), QTime(17, 0));
    for (int n = 1; n <= kPhotos; ++n) {
        RenameTarget target;
        target.id = QUuid::createUuid();
        const QString stem = folder + QStringLiteral("/DSC_%1").arg(n, 4, 10, QLatin1Char('0'));
        for (const char *extension : { ".NEF", ".JPG", ".xmp" }) {
            QFile file(stem + QLatin1String(extension));
            if (file.open(QIODevice::WriteOnly))
                file.write("x");
        }
        target.files = { stem + QStringLiteral(".NEF"), stem + QStringLiteral(".JPG") };
        target.url = target.files.constFirst();
        target.sidecar = stem + QStringLiteral(".xmp");
        target.date = first.addSecs(n * 7);
        target.camera = QStringLiteral("NIKON Z 6");
        target.folderName = QStringLiteral("Boda");
        targets.append(target);
    }
    RenameListing listing = RenameListing::of(targets);
    RenameRowOptions options;
    options.pattern
        = NamePattern { { NameToken::make(NameToken::Kind::date),
                            NameToken::make(NameToken::Kind::text, QStringLiteral("Boda")),
                            NameToken::make(NameToken::Kind::counter) },
              QStringLiteral("_") };
    options.extCase = NameCase::lower;
    const QDateTime now = QDateTime::currentDateTime();
    // One keystroke: the text block gains a letter.
    int keystroke = 0;
    const auto rebuild = [&] {
        options.pattern.tokens[1].text = QStringLiteral("Boda") + QChar(u'a' + keystroke++ % 26);
        const QList<RenameRow> rows = RenameRows::build(targets, options, &listing, now);
        benchmark::DoNotOptimize(rows.constData());
    };
    for (auto _ : state)
        rebuild();
    const double rows = bestSeconds(10, rebuild);
    const double render = bestSeconds(10, [&] {
        for (qsizetype i = 0; i < targets.size(); ++i) {
            const NameValues values = RenameRows::nameValues(targets.at(i), 1 + i, 3, now);
            benchmark::DoNotOptimize(options.pattern.render(values));
        }
    });
    BenchSupport::printComparison(
        QStringLiteral("rows of %1 photos after a keystroke").arg(kPhotos), rows,
        QStringLiteral("NamePattern::render of the same names"), render);
}

} // namespace

BENCHMARK(BM_RenameRows)->Iterations(5)->Unit(benchmark::kMillisecond);
