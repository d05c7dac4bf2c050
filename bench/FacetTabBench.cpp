// The filter tab's counts of all 32 facets over a folder of photos with metadata, worked out
// afresh and kept while nothing changes, beside `sort | uniq -c` over the same labels.

#include "BenchSupport.h"

#include "model/AppState.h"
#include "model/FacetGroup.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "search/FacetTabModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Compares two paths to the same counts: the static compute(), which gets only the app state and
// counts at each call, and groups() on a model that lives through the benchmark and can keep its
// result.
void BM_FacetTab(benchmark::State &state)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState app(preferences);
    const QList<std::shared_ptr<Photo>> photos = BenchSupport::shootPhotos(10'000);
    app.setPhotos(photos);
    app.applyFilter(PhotoFilter());
    FacetTabModel model(app);

    qsizetype values = 0;
    for (auto _ : state) {
        values = FacetTabModel::compute(app).size();
        benchmark::DoNotOptimize(values);
    }
    state.counters["groups"] = double(values);

    const double cold
        = BenchSupport::secondsOf([&] { benchmark::DoNotOptimize(FacetTabModel::compute(app)); });
    // This untimed call makes the model work out its groups, so the timed call after it measures
    // only the kept counts.
    model.groups();
    const double warm
        = BenchSupport::secondsOf([&] { benchmark::DoNotOptimize(model.groups().size()); });

    // One line per photo and value, as the tab counts them.
    const QString labels = dir.filePath(QStringLiteral("etiquetas.txt"));
    QFile file(labels);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The facet's raw value stands before the tab so that equal labels in two facets are counted
    // apart. A photo with two values in one facet gives two lines.
    for (const std::shared_ptr<Photo> &photo : photos) {
        for (auto it = photo->facets().cbegin(); it != photo->facets().cend(); ++it) {
            for (const FacetValue &value : it.value())
                file.write((Facets::rawValue(it.key()) + u'\t' + value.label).toUtf8() + '\n');
        }
    }
    // Closing writes out what is still buffered, so sort reads the complete list.
    file.close();
    // The extra "sh" fills $0 and the path arrives as $1, so it needs no quoting inside the
    // script.
    const double sortUniq = BenchSupport::timeCommand(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("sort \"$1\" | uniq -c"), QStringLiteral("sh"),
            labels });
    BenchSupport::printComparison(QStringLiteral("Facet tab, 32 facets over 10000 photos, counted"),
        cold, QStringLiteral("sort | uniq -c"), sortUniq);
    // The reference here is a fixed 16 ms, about one frame at 60 Hz, not a measured time.
    BenchSupport::printComparison(QStringLiteral("Facet tab, nothing changed (kept counts)"), warm,
        QStringLiteral("one frame"), 0.016);
}

} // namespace

BENCHMARK(BM_FacetTab)->Iterations(5)->Unit(benchmark::kMillisecond);
