// Filtering a folder by quick text and by an advanced search, and the quick finder's walk of a
// home folder, each beside the plain tool that does the same work.

#include "BenchSupport.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "model/SearchQuery.h"
#include "model/SearchWords.h"
#include "model/ShownPhotos.h"
#include "search/QuickFinder.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "search/SearchSummary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// weddingPhotos picks from these three lists by the remainder of the photo's index, so their order
// and length decide which photos each search below finds. Adding or moving an entry changes the
// counts the benchmarks report.
const QStringList cameras = { QStringLiteral("NIKON Z 8"), QStringLiteral("Canon EOS R5"),
    QStringLiteral("SONY ILCE-7M4"), QStringLiteral("FUJIFILM X-T5") };
const QStringList places = { QStringLiteral("Sevilla"), QStringLiteral("Córdoba"),
    QStringLiteral("Málaga"), QStringLiteral("Granada"), QStringLiteral("Cádiz") };
const QStringList words = { QStringLiteral("boda"), QStringLiteral("novia"),
    QStringLiteral("iglesia"), QStringLiteral("banquete"), QStringLiteral("baile"),
    QStringLiteral("anillos"), QStringLiteral("familia"), QStringLiteral("tarta") };

// A wedding's photos with the metadata a camera and a tagging pass leave.
std::vector<std::shared_ptr<Photo>> weddingPhotos(int count)
{
    // Every value follows from the index alone, with no randomness, so each run searches the same
    // photos and its times and counts can be compared with those of another run.
    std::vector<std::shared_ptr<Photo>> photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        ScannedItem item;
        item.url
            = QStringLiteral("/fotos/Boda Ana y Luis/DSC_%1.NEF").arg(i, 5, 10, QLatin1Char('0'));
        item.previewURL = item.url;
        item.files = { item.url,
            QStringLiteral("/fotos/Boda Ana y Luis/DSC_%1.JPG").arg(i, 5, 10, QLatin1Char('0')) };
        item.size = 25'000'000 + i;
        PhotoMeta meta;
        meta.date = QDateTime(QDate(2024, 6, 15), QTime(12, 0)).addSecs(i * 3);
        meta.width = 6048;
        meta.height = 4024;
        const QString camera = cameras.at(i % cameras.size());
        meta.make = camera.section(QLatin1Char(' '), 0, 0);
        meta.model = camera;
        meta.lens
            = i % 3 ? QStringLiteral("NIKKOR Z 24-70mm f/2.8 S") : QStringLiteral("85mm f/1.4");
        // The same i % 3 test chooses the lens above, so the two agree: the 85mm lens gets 85, the
        // zoom gets 24 to 69, inside its 24-70 range.
        meta.focal = i % 3 ? 24.0 + i % 46 : 85.0;
        meta.aperture = 1.4 + (i % 8) * 0.5;
        meta.exposure = 1.0 / (60 + i % 4000);
        // The ISO doubles over a cycle of seven photos: index 0 gives 100, 3 gives 800, 5 gives
        // 3200, 6 gives 6400, and 7 starts again at 100.
        meta.iso = 100 << (i % 7);
        meta.city = places.at(i % places.size());
        meta.country = QStringLiteral("España");
        // The first keyword changes with each photo, the second every seven photos, so the pairs
        // vary. Photo 8 gets boda and novia; photo 9 gets novia twice, as both indexes come to 1.
        meta.keywords = { words.at(i % words.size()), words.at((i / 7) % words.size()) };
        meta.persons = { i % 11 ? QStringLiteral("Ana García") : QStringLiteral("Luis Pérez") };
        meta.artist = QStringLiteral("Fotografía Núñez");
        photos.push_back(Photo::make(item));
        photos.back()->applyMeta(meta, 0);
    }
    return photos;
}

SearchRule rule(SearchField field, SearchOp op, const QString &text, const QString &text2 = {})
{
    // Starts from the rule that forField makes for the field, then replaces the operator and both
    // texts. Only the between rule passes a second text; for the others it is empty.
    SearchRule made = SearchRule::forField(field);
    made.op = op;
    made.text = text;
    made.text2 = text2;
    return made;
}

// Counts the photos the filter keeps, through the grid's own filter pass; with `cold`, every
// search text is dropped first, outside the time.
int filtered(const PhotoList &photos, const PhotoFilter &filter)
{
    return int(filteredPhotos(filter, photos, {}).photos.size());
}

void dropSearchTexts(const PhotoList &photos)
{
    // The list is const but holds shared pointers, so this changes the photos themselves, for
    // every other list that holds them too. The next text search then has to make each text again.
    for (const auto &photo : photos)
        photo->setSearchCache(std::nullopt);
}

// The former measure: matches() called for each photo on one thread, the search text dropped
// just before, inside the time.
int filteredOneByOne(const PhotoList &photos, const PhotoFilter &filter)
{
    int kept = 0;
    for (const auto &photo : photos) {
        photo->setSearchCache(std::nullopt);
        kept += filter.matches(*photo);
    }
    return kept;
}

// Times a single run with no warm-up, so the caller decides what state the caches are in. Work
// that should not count must be done before the call.
double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The shortest of five runs of `work`, each after `before` (not timed).
double bestOfFive(const std::function<void()> &work, const std::function<void()> &before = {})
{
    // A start value far longer than any run, so the first measured time replaces it.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        // The default `before` is an empty std::function, which tests false here; calling it would
        // throw.
        if (before)
            before();
        best = std::min(best, secondsOf(work));
    }
    return best;
}

void BM_SearchFilter(benchmark::State &state)
{
    const auto made = weddingPhotos(10'000);
    // Copies the pointers, not the photos, so both containers refer to the same 10,000 objects.
    const PhotoList photos(made.begin(), made.end());
    PhotoFilter quick;
    quick.text = QStringLiteral("novia sevilla");
    // The words are taken from the text at this moment, so a later change to the text would need
    // this line again.
    quick.words = searchWords(quick.text);
    PhotoFilter advanced;
    SearchQuery query;
    // Photo 4 meets all five rules: a NIKON at ISO 1600 and aperture 3.4, with the keyword baile,
    // in Cádiz. Photo 12 meets the first four, but its city is Málaga, so the last rule drops it.
    query.rules = { rule(SearchField::camera, SearchOp::contains, QStringLiteral("nikon")),
        rule(SearchField::iso, SearchOp::gte, QStringLiteral("800")),
        rule(
            SearchField::aperture, SearchOp::between, QStringLiteral("f/1,4"), QStringLiteral("4")),
        rule(SearchField::keywords, SearchOp::contains, QStringLiteral("baile")),
        rule(SearchField::city, SearchOp::notContains, QStringLiteral("málaga")) };
    advanced.advanced = query;

    int kept = 0;
    for (auto _ : state) {
        // Dropping the texts lies inside the benchmark's own timing, so the figure the library
        // reports includes it. The `cold` figure below leaves it out.
        dropSearchTexts(photos);
        kept = filtered(photos, quick);
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = kept;

    const double cold
        = bestOfFive([&] { filtered(photos, quick); }, [&] { dropSearchTexts(photos); });
    // Must come after the cold runs: the last of them leaves the search texts made, and nothing
    // drops them before these runs.
    const double warm = bestOfFive([&] { filtered(photos, quick); });
    int rules = 0;
    const double ruled = bestOfFive([&] { rules = filtered(photos, advanced); });
    state.counters["keptByRules"] = rules;
    int oneByOne = 0;
    // No `before` is passed, because filteredOneByOne drops each text itself as part of the
    // measured work. Its count is reported beside `kept` so that the two ways of filtering can be
    // compared.
    const double coldOneByOne = bestOfFive([&] { oneByOne = filteredOneByOne(photos, quick); });
    state.counters["keptOneByOne"] = oneByOne;

    QTemporaryDir dir;
    const QString texts = dir.filePath(QStringLiteral("textos.txt"));
    QFile file(texts);
    file.open(QIODevice::WriteOnly);
    // A newline ends each photo's text, so that grep, which works line by line, looks for both
    // words within one photo.
    for (const auto &photo : photos)
        file.write(photo->searchText().toUtf8() + '\n');
    // Writes out what QFile still buffers; without it grep could read a file that lacks its last
    // photos.
    file.close();
    double grep = 1e9;
    for (int i = 0; i < 5; ++i) {
        // After -c and the script, the next argument becomes $0 and the one after it $1, so the
        // path reaches grep as an argument and is never parsed as shell code. The second grep sees
        // only the lines the first kept, which requires both words.
        grep = std::min(grep,
            BenchSupport::timeCommand(QStringLiteral("sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("grep -i -F novia \"$1\" | grep -i -F sevilla"),
                    QStringLiteral("sh"), texts }));
    }
    BenchSupport::printComparison(
        QStringLiteral("10000 photos, two-word quick text, cold search texts"), cold,
        QStringLiteral("grep -i -F | grep -i -F"), grep);
    BenchSupport::printComparison(
        QStringLiteral("10000 photos, two-word quick text, warm search texts"), warm,
        QStringLiteral("grep -i -F | grep -i -F"), grep);
    // The reference is still the two-word grep, which does not test these five rules, so the ratio
    // gives a sense of scale rather than a like-for-like comparison.
    BenchSupport::printComparison(QStringLiteral("10000 photos, five-rule search"), ruled,
        QStringLiteral("grep -i -F | grep -i -F"), grep);
    BenchSupport::printComparison(
        QStringLiteral("10000 photos, two-word quick text, cold, matches() one by one on one "
                       "thread"),
        coldOneByOne, QStringLiteral("grep -i -F | grep -i -F"), grep);
}

// A home folder: documents, a music library, source trees, hidden caches and configuration,
// and one folder of holiday photos among them.
int makeHome(const QString &root, int files)
{
    QDir dir(root);
    int made = 0;
    // Makes an empty file, and its folders when needed. Every name below carries its loop's index,
    // so no two calls share a path and `made` equals the number of files.
    auto touch = [&](const QString &folder, const QString &name) {
        dir.mkpath(folder);
        QFile file(root + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        ++made;
    };
    // These 40 come first and count towards `files`. Of them, IMG_1 and IMG_10 to IMG_19 contain
    // img_1, which makes 11 matches for the search below.
    for (int i = 0; i < 40; ++i)
        touch(QStringLiteral("Imágenes/Vacaciones Asturias"), QStringLiteral("IMG_%1.JPG").arg(i));
    int i = 0;
    while (made < files) {
        const int branch = i % 10;
        // The different divisors spread the files over many folders four levels deep. Index 23
        // gives a2/b10/c6/d3 and, being in branch 3, becomes .cache/thumbs/a2/b10/c6/d3/t23.png.
        // Six files in ten fall under the two hidden folders.
        const QString deep
            = QStringLiteral("a%1/b%2/c%3/d%4").arg(i % 7).arg(i % 13).arg(i % 17).arg(i % 5);
        if (branch < 4)
            touch(QStringLiteral(".cache/thumbs/") + deep, QStringLiteral("t%1.png").arg(i));
        else if (branch < 6)
            touch(QStringLiteral(".local/share/") + deep, QStringLiteral("data%1.jpg").arg(i));
        else if (branch < 8)
            touch(QStringLiteral("src/proyecto/") + deep, QStringLiteral("fichero%1.cpp").arg(i));
        else if (branch < 9)
            touch(QStringLiteral("Música/") + deep, QStringLiteral("pista%1.flac").arg(i));
        else
            touch(QStringLiteral("Documentos/") + deep, QStringLiteral("foto%1.jpg").arg(i));
        ++i;
    }
    return made;
}

void BM_QuickFinder(benchmark::State &state)
{
    QTemporaryDir dir;
    const int files = makeHome(dir.path(), 100'000);
    QuickFinder finder;
    const QString text = QStringLiteral("asturias img_1");
    // Turns the finder's callback into a plain call by running an event loop until the result
    // arrives. The callback must come from within exec(): a quit() before it has no effect, and
    // the wait would not end. It also writes to locals by reference, so it must not run after this
    // returns.
    auto search = [&] {
        QStringList found;
        QEventLoop loop;
        finder.start(text, dir.path(), [&](const QStringList &result) {
            found = result;
            loop.quit();
        });
        loop.exec();
        return found;
    };
    qsizetype found = 0;
    for (auto _ : state)
        found = search().size();
    state.counters["files"] = files;
    state.counters["found"] = double(found);

    // One run is enough of a warm measure here, since the iterations above have already walked the
    // same tree.
    const double kavlo = secondsOf([&] { search(); });
    // Hidden entries are pruned with all they contain, and the rest are matched by whole path,
    // ignoring case. The explicit -print belongs only to the right side of -o; without it find
    // would print the pruned entries as well.
    const double find = BenchSupport::timeCommand(QStringLiteral("find"),
        { dir.path(), QStringLiteral("-name"), QStringLiteral(".*"), QStringLiteral("-prune"),
            QStringLiteral("-o"), QStringLiteral("-ipath"), QStringLiteral("*asturias*img_1*"),
            QStringLiteral("-print") });
    BenchSupport::printComparison(QStringLiteral("Quick finder over %1 files").arg(files), kavlo,
        QStringLiteral("find -ipath with hidden folders pruned"), find);
}

// The summary under the advanced search's conditions counts the loaded photos again on every
// change of the draft: 100,000 photos, two rules, beside the frame it must fit in and beside one
// plain pass that reads the same two fields.
void BM_SearchSummaryCount(benchmark::State &state)
{
    const auto made = weddingPhotos(100'000);
    const PhotoList photos(made.begin(), made.end());
    SearchQuery draft;
    // By the generated data, two photos in every 28 are Canons at ISO 3200 or more, such as 5 and
    // 13. Over 100,000 photos that makes 7,143.
    draft.rules = { rule(SearchField::camera, SearchOp::contains, QStringLiteral("canon")),
        rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200")) };
    const std::optional<QString> folder = QStringLiteral("/fotos/Boda Ana y Luis");
    const auto recount = [&] {
        return SearchSummary::make(
            draft, SearchScope::folder, folder, std::nullopt, BrowseMode::folder, photos);
    };
    // Each edit of the draft is a new query: its rules are prepared again.
    const auto edited = [&] {
        // Switches between the text with and without a trailing space, so each call passes a rule
        // that differs from the last one while the ISO asked for stays 3200.
        draft.rules[1].text = draft.rules[1].text == QLatin1String("3200") ? QStringLiteral("3200 ")
                                                                           : QStringLiteral("3200");
        return recount();
    };

    qsizetype count = 0;
    for (auto _ : state) {
        // The count is optional and read directly, so the summary must hold one for this scope and
        // folder.
        count = *edited().count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["count"] = double(count);

    // `made` and `photos` share their objects, so this clears the texts that the recount reads.
    // The cold time is a single run because that run makes the texts again, which the warm runs
    // after it rely on.
    for (const auto &photo : made)
        photo->setSearchCache(std::nullopt);
    const double cold = secondsOf([&] { edited(); });
    double warm = 1e9;
    for (int i = 0; i < 5; ++i)
        warm = std::min(warm, secondsOf([&] { edited(); }));
    qsizetype plainCount = 0;
    double plain = 1e9;
    for (int i = 0; i < 5; ++i) {
        plain = std::min(plain, secondsOf([&] {
            // Each of the five runs starts from zero; otherwise the count would add up over them.
            plainCount = 0;
            for (const std::shared_ptr<Photo> &photo : photos) {
                const std::optional<PhotoMeta> &meta = photo->meta();
                if (!meta)
                    continue;
                const std::optional<QString> camera = meta->cameraName();
                // The whole condition adds 0 or 1. Its order matters: the camera name and the ISO
                // are each tested for presence before they are read.
                plainCount += camera
                    && camera->contains(QLatin1String("canon"), Qt::CaseInsensitive) && meta->iso
                    && *meta->iso >= 3200;
            }
        }));
    }
    state.counters["plainCount"] = double(plainCount);
    QTextStream(stdout)
        << "Summary recount of 100000 photos, two rules (camera contains, ISO at least): "
        << QString::number(cold * 1000, 'f', 2) << " ms with search texts made afresh, "
        << QString::number(warm * 1000, 'f', 2) << " ms with them kept; frame budget 16 ms; "
        << "plain pass over camera name and ISO " << QString::number(plain * 1000, 'f', 2)
        << " ms (" << plainCount << " found, " << count << " counted)" << Qt::endl;
}

} // namespace

// A fixed iteration count keeps the library from calling the function again with larger counts to
// fill its minimum time, which would repeat the setup and the printed comparisons.
BENCHMARK(BM_SearchFilter)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFinder)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSummaryCount)->Iterations(5)->Unit(benchmark::kMillisecond);
