// The advanced search's count of matching photos: recounting a large folder's photos for a
// two-rule draft, as the sheet does after each edit, beside the frame budget and one plain pass
// over the same two fields.

#include "BenchSupport.h"

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "search/SearchQuery.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kPhotos = 100'000;

std::vector<std::shared_ptr<Photo>> cameraPhotos()
{
    const QStringList models = { QStringLiteral("Canon EOS R5"), QStringLiteral("NIKON Z 8"),
        QStringLiteral("Canon EOS R6"), QStringLiteral("SONY ILCE-7M4") };
    std::vector<std::shared_ptr<Photo>> photos;
    photos.reserve(kPhotos);
    for (int i = 0; i < kPhotos; ++i) {
        ScannedItem item;
        item.url = QStringLiteral("/fotos/Boda/IMG_%1.CR3").arg(i, 6, 10, QLatin1Char('0'));
        item.previewURL = item.url;
        item.files = { item.url };
        PhotoMeta meta;
        meta.model = models.at(i % models.size());
        meta.make = meta.model->section(QLatin1Char(' '), 0, 0);
        meta.iso = 100 << (i % 7);
        photos.push_back(Photo::make(item));
        photos.back()->applyMeta(meta, 0);
    }
    return photos;
}

SearchQuery draft()
{
    SearchRule camera = SearchRule::forField(SearchField::camera);
    camera.op = SearchOp::contains;
    camera.text = QStringLiteral("canon");
    SearchRule iso = SearchRule::forField(SearchField::iso);
    iso.op = SearchOp::gte;
    iso.text = QStringLiteral("3200");
    return SearchQuery { true, { camera, iso } };
}

int recount(const std::vector<std::shared_ptr<Photo>> &photos, const SearchQuery &query)
{
    int count = 0;
    for (const auto &photo : photos)
        count += query.matches(*photo);
    return count;
}

// The same two tests written out over the same fields, with nothing prepared.
int plainPass(const std::vector<std::shared_ptr<Photo>> &photos)
{
    int count = 0;
    for (const auto &photo : photos) {
        const std::optional<PhotoMeta> &meta = photo->meta();
        if (!meta || !meta->model || !meta->iso)
            continue;
        count += meta->model->contains(QLatin1String("canon"), Qt::CaseInsensitive)
            && *meta->iso >= 3200;
    }
    return count;
}

double secondsOf(const std::function<int()> &work, int &result)
{
    QElapsedTimer timer;
    timer.start();
    result = work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_AdvancedSearchCount(benchmark::State &state)
{
    const auto photos = cameraPhotos();
    int count = 0;
    for (auto _ : state) {
        // A new draft value each time, as after an edit: the rules are prepared again.
        count = recount(photos, draft());
        benchmark::DoNotOptimize(count);
    }
    state.counters["matching"] = count;

    int recounted = 0;
    int plain = 0;
    const double kavlo = secondsOf([&] { return recount(photos, draft()); }, recounted);
    const double reference = secondsOf([&] { return plainPass(photos); }, plain);
    state.counters["plainMatching"] = plain;
    BenchSupport::printComparison(QStringLiteral("Recount of 100000 photos, camera and ISO"), kavlo,
        QStringLiteral("the 16 ms frame budget"), 0.016);
    BenchSupport::printComparison(QStringLiteral("Recount of 100000 photos, camera and ISO"), kavlo,
        QStringLiteral("one plain pass over the same fields"), reference);
}

} // namespace

BENCHMARK(BM_AdvancedSearchCount)->Iterations(3)->Unit(benchmark::kMillisecond);
