// The longest time the main thread is held while the filter tab and the advanced search's summary
// count 100,000 photos, driven through their widgets: a value ticked in the filter tab, the
// filter cleared with its button, and a rule's number typed key by key; beside the same counts
// made on the spot on the main thread, as they were before they moved off it.

#include "BenchSupport.h"

#include "model/AppState.h"
#include "model/FacetCounting.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "model/SearchQuery.h"
#include "platform/prefs/Preferences.h"
#include "search/FacetTabModel.h"
#include "search/SearchScope.h"
#include "search/SearchState.h"
#include "search/SearchSummary.h"
#include "search/ui/ConditionsSection.h"
#include "search/ui/FacetTab.h"
#include "search/ui/SearchRuleRow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs `action` in a turn of the event loop, then the loop until `done` and 100 ms more (the
// layouts and paints that follow what is shown), while a 1 ms timer on the main thread notes the
// longest gap between its ticks: the longest the thread was held.
double longestStall(const std::function<void()> &action, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    qint64 doneAt = -1;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (doneAt < 0 && done())
            doneAt = now;
        if ((doneAt >= 0 && now - doneAt > 100'000'000) || now > 120'000'000'000)
            loop.quit();
    });
    QTimer::singleShot(0, [&] {
        last = clock.nsecsElapsed();
        tick.start();
        action();
    });
    loop.exec();
    return double(longest) / 1e9;
}

QWidget *facetRow(QWidget &tab, const QString &label)
{
    for (QWidget *row : tab.findChildren<QWidget *>(QStringLiteral("facetRow"))) {
        if (row->property("label").toString() == label && row->isVisibleTo(&tab))
            return row;
    }
    return nullptr;
}

void click(QWidget *widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

void type(QWidget *field, QChar character)
{
    const int key = Qt::Key_0 + character.digitValue();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(field, &press);
    QCoreApplication::sendEvent(field, &release);
}

void BM_CountStall(benchmark::State &state)
{
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.json")));
    AppState app(preferences);
    app.setFolder(QStringLiteral("/fotos/Boda"));
    app.setBrowseMode(BrowseMode::folder);
    app.search().setAdvancedScope(SearchScope::folder);
    SearchRule camera = SearchRule::forField(SearchField::camera);
    camera.op = SearchOp::contains;
    camera.text = QStringLiteral("canon");
    SearchRule iso = SearchRule::forField(SearchField::iso);
    iso.op = SearchOp::gte;
    SearchQuery draft;
    draft.rules = { camera, iso };
    app.search().setAdvancedDraft(draft);
    app.setPhotos(BenchSupport::shootPhotos(100'000));
    app.applyFilter(PhotoFilter());

    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *tab = new FacetTab(app, &window);
    auto *conditions = new ConditionsSection(app, &window);
    layout->addWidget(tab);
    layout->addWidget(conditions, 1);
    window.resize(1400, 900);
    window.show();
    FacetTabModel &model = tab->model();
    const auto counted
        = [&] { return !model.isMatching() && model.isCounted() && !conditions->isCounting(); };
    // The first counts of the loaded photos.
    longestStall([] {}, counted);

    const QString canon = QStringLiteral("Canon EOS R5");
    double choice = 0;
    double cleared = 0;
    double typed = 0;
    // From the click until the grid's photos change (worked out on a worker at this size).
    double shownAfter = 0;
    for (auto _ : state) {
        QElapsedTimer clicked;
        choice = longestStall(
            [&] {
                clicked.start();
                click(facetRow(*tab, canon));
            },
            [&] {
                if (shownAfter == 0 && !model.isMatching())
                    shownAfter = double(clicked.nsecsElapsed()) / 1e9;
                return counted();
            });
        cleared = longestStall(
            [&] { tab->findChild<QPushButton *>(QStringLiteral("facetClearAll"))->click(); },
            counted);
        QLineEdit *number = conditions->rows().at(1)->numberField();
        number->clear();
        typed = 0;
        for (const QChar digit : QStringLiteral("3200"))
            typed = std::max(typed, longestStall([&] { type(number, digit); }, counted));
    }
    state.counters["choiceStallMs"] = choice * 1e3;
    state.counters["clearStallMs"] = cleared * 1e3;
    state.counters["typedStallMs"] = typed * 1e3;

    // Before: each change counted on the spot, the facets of every group and the summary.
    app.toggleFacetValue(Facet::camera, canon);
    const double facetsBefore
        = BenchSupport::secondsOf([&] { benchmark::DoNotOptimize(FacetTabModel::compute(app)); });
    app.applyFilter(PhotoFilter());
    const double clearedBefore
        = BenchSupport::secondsOf([&] { benchmark::DoNotOptimize(FacetTabModel::compute(app)); });
    const double summaryBefore
        = BenchSupport::secondsOf([&] { benchmark::DoNotOptimize(SearchSummary::of(app)); });

    // Where a stall would go: the filter installed on the main thread (the grid's photos worked
    // out again, as any filter but a facet choice is), and the values taken for the background
    // count.
    const double applied
        = BenchSupport::secondsOf([&] { app.toggleFacetValue(Facet::camera, canon); });
    const double taken
        = BenchSupport::secondsOf([&] { benchmark::DoNotOptimize(FacetCounting::Input::of(app)); });
    app.applyFilter(PhotoFilter());
    longestStall([] {}, counted);
    const double shown = BenchSupport::secondsOf([&] { tab->refresh(); });
    std::printf("100000 photos: a value ticked shown in the grid after %.1f ms; filter installed "
                "on the main thread %.1f ms, values taken for counting %.1f ms, counts shown "
                "%.1f ms\n",
        shownAfter * 1e3, applied * 1e3, taken * 1e3, shown * 1e3);

    BenchSupport::printComparison(
        QStringLiteral(
            "100000 photos, facet value ticked in the filter tab: longest main-thread stall"),
        choice, QStringLiteral("the facets counted on the main thread (before)"), facetsBefore);
    BenchSupport::printComparison(
        QStringLiteral("100000 photos, filter cleared by its button: longest main-thread stall"),
        cleared, QStringLiteral("the facets counted on the main thread (before)"), clearedBefore);
    BenchSupport::printComparison(
        QStringLiteral("100000 photos, rule typed key by key: longest main-thread stall"), typed,
        QStringLiteral("the summary counted on the main thread (before)"), summaryBefore);
    BenchSupport::printComparison(QStringLiteral("100000 photos, longest stall of the three"),
        std::max({ choice, cleared, typed }), QStringLiteral("one frame"), 0.016);
}

} // namespace

BENCHMARK(BM_CountStall)->Iterations(1)->Unit(benchmark::kMillisecond);
