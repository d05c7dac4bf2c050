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

const QStringList cameras = { QStringLiteral("NIKON Z 8"), QStringLiteral("Canon EOS R5"),
    QStringLiteral("SONY ILCE-7M4"), QStringLiteral("FUJIFILM X-T5") };
const QStringList places = { QStringLiteral("Sevilla"), QStringLiteral("Córdoba"),
    QStringLiteral("Málaga"), QStringLiteral("Granada"), QStringLiteral("Cádiz") };
const QStringList words = { QStringLiteral("boda"), QStringLiteral("novia"),
    QStringLiteral("iglesia"), QStringLiteral("banquete"), QStringLiteral("baile"),
    QStringLiteral("anillos"), QStringLiteral("familia"), QStringLiteral("tarta") };

// Photos of a long shoot with the metadata a camera and a tagging pass leave.
QList<std::shared_ptr<Photo>> shootPhotos(int count)
{
    QList<std::shared_ptr<Photo>> photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        ScannedItem item;
        item.url = QStringLiteral("/fotos/Boda/DSC_%1.NEF").arg(i, 5, 10, QLatin1Char('0'));
        item.previewURL = item.url;
        item.files = { item.url };
        item.size = 25'000'000 + i;
        item.modified = QDateTime(QDate(2024, 6, 16), QTime(9, 0)).addSecs(i * 7);
        PhotoMeta meta;
        meta.date = QDateTime(QDate(2024, 6, 15), QTime(10, 0)).addSecs(i * 11);
        meta.width = i % 5 ? 6048 : 4024;
        meta.height = i % 5 ? 4024 : 6048;
        const QString camera = cameras.at(i % cameras.size());
        meta.make = camera.section(QLatin1Char(' '), 0, 0);
        meta.model = camera;
        meta.serial = QString::number(3'000'000 + i % 4);
        meta.lens = i % 3 ? QStringLiteral("24-70mm f/2.8") : QStringLiteral("85mm f/1.4");
        meta.focal = i % 3 ? 24.0 + i % 46 : 85.0;
        meta.focal35 = qint64(*meta.focal);
        meta.distance = 0.5 + i % 40;
        meta.aperture = 1.4 + (i % 8) * 0.5;
        meta.exposure = 1.0 / (60 + i % 4000);
        meta.iso = 100 << (i % 7);
        meta.bias = (i % 7 - 3) / 3.0;
        meta.program = 1 + i % 4;
        meta.metering = 1 + i % 6;
        meta.flashFired = i % 9 == 0;
        meta.whiteBalance = i % 2;
        meta.colorProfile = QStringLiteral("sRGB IEC61966-2.1");
        meta.software = QStringLiteral("Ver.1.10");
        meta.city = places.at(i % places.size());
        meta.country = QStringLiteral("España");
        meta.event = QStringLiteral("Boda Ana y Luis");
        meta.keywords = { words.at(i % words.size()), words.at((i / 7) % words.size()) };
        meta.persons = { i % 11 ? QStringLiteral("Ana García") : QStringLiteral("Luis Pérez") };
        if (i % 4 == 0) {
            meta.lat = 37.38 + i * 1e-5;
            meta.lon = -5.99;
        }
        meta.artist = QStringLiteral("Fotografía Núñez");
        meta.copyright = QStringLiteral("© 2024");
        photos.append(Photo::make(item));
        photos.last()->applyMeta(meta, 0);
    }
    return photos;
}

double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_FacetTab(benchmark::State &state)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState app(preferences);
    const QList<std::shared_ptr<Photo>> photos = shootPhotos(10'000);
    app.setPhotos(photos);
    app.applyFilter(PhotoFilter());
    FacetTabModel model(app);

    qsizetype values = 0;
    for (auto _ : state) {
        values = FacetTabModel::compute(app).size();
        benchmark::DoNotOptimize(values);
    }
    state.counters["groups"] = double(values);

    const double cold = secondsOf([&] { benchmark::DoNotOptimize(FacetTabModel::compute(app)); });
    model.groups();
    const double warm = secondsOf([&] { benchmark::DoNotOptimize(model.groups().size()); });

    // One line per photo and value, as the tab counts them.
    const QString labels = dir.filePath(QStringLiteral("etiquetas.txt"));
    QFile file(labels);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const std::shared_ptr<Photo> &photo : photos) {
        for (auto it = photo->facets().cbegin(); it != photo->facets().cend(); ++it) {
            for (const FacetValue &value : it.value())
                file.write((Facets::rawValue(it.key()) + u'\t' + value.label).toUtf8() + '\n');
        }
    }
    file.close();
    const double sortUniq = BenchSupport::timeCommand(QStringLiteral("sh"),
        { QStringLiteral("-c"), QStringLiteral("sort \"$1\" | uniq -c"), QStringLiteral("sh"),
            labels });
    BenchSupport::printComparison(QStringLiteral("Facet tab, 32 facets over 10000 photos, counted"),
        cold, QStringLiteral("sort | uniq -c"), sortUniq);
    BenchSupport::printComparison(QStringLiteral("Facet tab, nothing changed (kept counts)"), warm,
        QStringLiteral("one frame"), 0.016);
}

} // namespace

BENCHMARK(BM_FacetTab)->Iterations(5)->Unit(benchmark::kMillisecond);
