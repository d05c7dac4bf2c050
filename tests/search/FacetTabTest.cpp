// The filter tab: which facets and groups show, the sections' open rule and row limit, clearing
// the choices, Alt+click selection, and counts worked out once per turn of the event loop.

#include "search/FacetTabModel.h"
#include "search/ui/FacetSectionView.h"
#include "search/ui/FacetTab.h"

#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "settings/Palette.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include "SearchTestSupport.h"
#include "support/InkBounds.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

// A state holding photos with one camera each and ISO 100, 200, ... by position.
class FacetTabTest : public ::testing::Test
{
protected:
    FacetTabTest()
        : preferences(dir.filePath(QStringLiteral("preferences.json")))
        , state(preferences)
    { }

    void load(int count, int isoValues = 3)
    {
        PhotoList photos;
        for (int i = 0; i < count; ++i) {
            PhotoMeta meta;
            meta.make = QStringLiteral("Canon");
            meta.model = i % 2 ? QStringLiteral("EOS R5") : QStringLiteral("EOS R6");
            meta.iso = 100 * (1 + i % isoValues);
            meta.width = 600;
            meta.height = 400;
            photos.append(
                SearchTest::photo({ dir.filePath(QStringLiteral("%1.jpg").arg(i)) }, meta));
        }
        state.setPhotos(photos);
        state.applyFilter(PhotoFilter());
    }

    // The tab on screen in a panel's width, its facets counted and their rows laid out.
    static bool showCounted(FacetTab &tab)
    {
        tab.resize(320, 1200);
        tab.show();
        if (!QTest::qWaitForWindowExposed(&tab)
            || !QTest::qWaitFor([&tab] { return tab.model().isCounted(); }, 30000))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    // The facets listed once the model has counted the state as it is now.
    QStringList shownFacets(FacetTabModel &model)
    {
        model.groups();
        EXPECT_TRUE(QTest::qWaitFor([&model] { return model.isCounted(); }, 30000));
        QStringList facets;
        for (const FacetTabGroup &group : model.groups()) {
            for (const FacetItem &item : group.items)
                facets.append(Facets::rawValue(item.facet));
        }
        return facets;
    }

    QWidget *row(QWidget &tab, const QString &label)
    {
        for (QWidget *widget : tab.findChildren<QWidget *>(QStringLiteral("facetRow"))) {
            if (widget->property("label").toString() == label && widget->isVisibleTo(&tab))
                return widget;
        }
        return nullptr;
    }

    TempDir dir;
    Preferences preferences;
    AppState state;
};

TEST_F(FacetTabTest, OpenRule)
{
    struct Case
    {
        Facet facet;
        std::optional<bool> expanded;
        bool chosen;
        bool open;
    };
    const QList<Case> cases = {
        { Facet::type, std::nullopt, false, true },
        { Facet::iso, std::nullopt, false, true },
        { Facet::day, std::nullopt, false, true },
        { Facet::gps, std::nullopt, false, false },
        { Facet::city, std::nullopt, true, true },
        { Facet::camera, false, true, false },
        { Facet::city, true, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(Facets::rawValue(c.facet).toStdString());
        EXPECT_EQ(FacetRules::isOpen(c.facet, c.expanded, c.chosen), c.open);
    }
}

TEST_F(FacetTabTest, EightRowsThenTheLink)
{
    EXPECT_EQ(FacetRules::listedCount(8, false), 8);
    EXPECT_EQ(FacetRules::moreTitle(8, false), std::nullopt);
    EXPECT_EQ(FacetRules::listedCount(9, false), 8);
    EXPECT_EQ(FacetRules::moreTitle(9, false), QStringLiteral("Mostrar todos (9)"));
    EXPECT_EQ(FacetRules::listedCount(9, true), 9);
    EXPECT_EQ(FacetRules::moreTitle(9, true), QStringLiteral("Mostrar menos"));

    load(9, 9);
    FacetTab tab(state);
    ASSERT_TRUE(QTest::qWaitFor([&tab] { return tab.model().isCounted(); }, 30000));
    FacetSectionView *iso = nullptr;
    for (FacetSectionView *section : tab.findChildren<FacetSectionView *>()) {
        if (section->facet() == Facet::iso)
            iso = section;
    }
    ASSERT_TRUE(iso);
    EXPECT_EQ(iso->findChildren<QWidget *>(QStringLiteral("facetRow")).size(), 8);
    auto *more = iso->findChild<QPushButton *>(QStringLiteral("facetMore"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("Mostrar todos (9)"));
    more->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(iso->findChildren<QWidget *>(QStringLiteral("facetRow")).size(), 9);
    EXPECT_EQ(iso->findChild<QPushButton *>(QStringLiteral("facetMore"))->text(),
        QStringLiteral("Mostrar menos"));
    // And back to eight, the link under them.
    iso->findChild<QPushButton *>(QStringLiteral("facetMore"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(iso->findChildren<QWidget *>(QStringLiteral("facetRow")).size(), 8);
    EXPECT_EQ(iso->findChildren<QPushButton *>(QStringLiteral("facetMore")).size(), 1);
    EXPECT_EQ(iso->findChild<QPushButton *>(QStringLiteral("facetMore"))->text(),
        QStringLiteral("Mostrar todos (9)"));
}

TEST_F(FacetTabTest, HiddenFacetsAndGroups)
{
    load(4);
    FacetTabModel model(state);
    const QStringList facets = shownFacets(model);
    EXPECT_TRUE(facets.contains(QStringLiteral("camera")));
    EXPECT_TRUE(facets.contains(QStringLiteral("iso")));
    // No photo has a city, an artist or a copyright.
    EXPECT_FALSE(facets.contains(QStringLiteral("city")));
    QStringList groups;
    for (const FacetTabGroup &group : model.groups())
        groups.append(group.group.id);
    EXPECT_FALSE(groups.contains(QString::fromUtf8("Autoría")));

    // A chosen "(sin dato)" keeps its facet listed.
    state.toggleFacetValue(Facet::city, FacetValue::noData().label);
    EXPECT_EQ(state.visible().size(), 4);
    EXPECT_TRUE(shownFacets(model).contains(QStringLiteral("city")));

    FacetTab tab(state);
    ASSERT_TRUE(QTest::qWaitFor([&tab] { return tab.model().isCounted(); }, 30000));
    for (QWidget *group : tab.findChildren<QWidget *>(QStringLiteral("facetGroup"))) {
        SCOPED_TRACE(group->property("groupId").toString().toStdString());
        EXPECT_EQ(group->isVisibleTo(&tab),
            group->property("groupId").toString() != QString::fromUtf8("Autoría"));
    }

    EXPECT_TRUE(FacetTabModel::isListed({ { FacetValue::noData(), 3 } }, { QStringLiteral("x") }));
    EXPECT_FALSE(FacetTabModel::isListed({ { FacetValue::noData(), 3 } }, {}));
    EXPECT_FALSE(FacetTabModel::isListed({}, { QStringLiteral("x") }));
}

TEST_F(FacetTabTest, EmptyFolder)
{
    FacetTab tab(state);
    EXPECT_EQ(tab.findChild<QLabel *>(QStringLiteral("facetCount"))->text(),
        QStringLiteral("0 de 0 imágenes"));
    EXPECT_FALSE(tab.findChild<QPushButton *>(QStringLiteral("facetSelect"))->isEnabled());
    EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("facetReading"))->isVisibleTo(&tab));
    for (QWidget *group : tab.findChildren<QWidget *>(QStringLiteral("facetGroup")))
        EXPECT_FALSE(group->isVisibleTo(&tab));
}

// The count line agrees with the folder's total: one photo is "imagen".
TEST_F(FacetTabTest, TheCountLineSaysImagenForOnePhoto)
{
    const struct
    {
        int photos;
        const char *text;
    } cases[] = { { 1, "1 de 1 imagen" }, { 2, "2 de 2 imágenes" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.photos);
        load(c.photos);
        FacetTab tab(state);
        EXPECT_EQ(tab.findChild<QLabel *>(QStringLiteral("facetCount"))->text(),
            QString::fromUtf8(c.text));
    }
}

TEST_F(FacetTabTest, QuitarFiltrosKeepsTheRestOfTheFilter)
{
    load(4);
    FacetTab tab(state);
    auto *clear = tab.findChild<QPushButton *>(QStringLiteral("facetClearAll"));
    PhotoFilter colours;
    colours.colors = { ColorClass::c2 };
    colours.minRating = 2;
    state.applyFilter(colours);
    tab.refresh();
    EXPECT_FALSE(clear->isVisibleTo(&tab));

    state.toggleFacetValue(Facet::camera, QStringLiteral("Canon EOS R5"));
    tab.refresh();
    EXPECT_TRUE(clear->isVisibleTo(&tab));
    clear->click();
    EXPECT_TRUE(state.filter().meta.isEmpty());
    EXPECT_EQ(state.filter().colors, colours.colors);
    EXPECT_EQ(state.filter().minRating, 2);
}

TEST_F(FacetTabTest, ClickFiltersAndAltClickSelects)
{
    load(6);
    FacetTab tab(state);
    ASSERT_TRUE(QTest::qWaitFor([&tab] { return tab.model().isCounted(); }, 30000));
    QWidget *r5 = row(tab, QStringLiteral("Canon EOS R5"));
    ASSERT_TRUE(r5);

    QTest::mouseClick(r5, Qt::LeftButton, Qt::AltModifier);
    QSet<QUuid> r5Photos;
    for (const std::shared_ptr<Photo> &photo : state.visible()) {
        if (photo->meta()->model == QStringLiteral("EOS R5"))
            r5Photos.insert(photo->id());
    }
    EXPECT_EQ(state.selection(), r5Photos);
    EXPECT_TRUE(state.filter().meta.isEmpty());

    const QUuid first = state.visible().first()->id(); // an R6
    state.setSelection({ first });
    QWidget *iso100 = row(tab, QStringLiteral("ISO 100"));
    ASSERT_TRUE(iso100);
    QTest::mouseClick(iso100, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(state.selection().contains(first));
    EXPECT_EQ(state.selection().size(), 2); // photos 0 and 3 have ISO 100

    // Control is ignored: a plain toggle.
    QTest::mouseClick(r5, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(state.filter().meta.value(Facet::camera),
        QSet<QString>({ QStringLiteral("Canon EOS R5") }));
    EXPECT_EQ(state.visible().size(), 3);
}

TEST_F(FacetTabTest, SelectButtonSelectsEveryVisiblePhotoUnlessAnOperationRuns)
{
    load(5);
    state.toggleFacetValue(Facet::camera, QStringLiteral("Canon EOS R5"));
    state.setCurrentIndex(1);
    FacetTab tab(state);
    auto *select = tab.findChild<QPushButton *>(QStringLiteral("facetSelect"));
    EXPECT_EQ(select->text(), QStringLiteral("Seleccionar las 2"));

    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 3 });
    select->click();
    EXPECT_TRUE(state.selection().isEmpty());

    state.setProgress(std::nullopt);
    select->click();
    QSet<QUuid> visible;
    for (const std::shared_ptr<Photo> &photo : state.visible())
        visible.insert(photo->id());
    EXPECT_EQ(state.selection(), visible);
    EXPECT_EQ(state.currentIndex(), 1);
}

TEST_F(FacetTabTest, RowMenuActions)
{
    load(4);
    state.toggleFacetValue(Facet::iso, QStringLiteral("ISO 100"));
    state.toggleFacetValue(Facet::iso, QStringLiteral("ISO 200"));
    state.toggleFacetValue(Facet::camera, QStringLiteral("Canon EOS R6"));
    FacetTabModel model(state);
    const QList<FacetRules::MenuItem> on = FacetRules::menu(true);
    EXPECT_EQ(on.at(1).title, QStringLiteral("Quitar del filtro"));
    EXPECT_EQ(FacetRules::menu(false).at(1).title, QString::fromUtf8("Añadir al filtro"));
    FacetRules::perform(
        model, Facet::iso, QStringLiteral("ISO 300"), FacetRules::MenuItem::Action::showOnly);
    EXPECT_EQ(state.filter().meta.value(Facet::iso), QSet<QString>({ QStringLiteral("ISO 300") }));
    EXPECT_EQ(state.filter().meta.value(Facet::camera),
        QSet<QString>({ QStringLiteral("Canon EOS R6") }));

    // No visible photo has the value: nothing selected, the toast says so.
    state.setSelection({});
    FacetRules::perform(
        model, Facet::camera, QStringLiteral("Canon EOS R5"), FacetRules::MenuItem::Action::select);
    EXPECT_TRUE(state.selection().isEmpty());
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message, QStringLiteral("Ninguna imagen visible con ese valor"));
}

TEST_F(FacetTabTest, CountsOncePerTurnAndCachedWhileNothingChanges)
{
    load(10);
    FacetTabModel model(state);
    model.groups();
    const int before = model.computations();
    model.groups();
    EXPECT_EQ(model.computations(), before);

    QSignalSpy changed(&model, &FacetTabModel::changed);
    for (int i = 0; i < 20; ++i) {
        state.toggleFacetValue(Facet::camera, QStringLiteral("Canon EOS R5"));
        state.setMetaDone(i);
    }
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(changed.size(), 1);
    model.groups();
    model.groups();
    EXPECT_EQ(model.computations(), before + 1);

    // Metadata arriving for a photo counts it again.
    PhotoMeta meta;
    meta.city = QStringLiteral("Lugo");
    state.photos().first()->applyMeta(meta, 0);
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_TRUE(shownFacets(model).contains(QStringLiteral("city")));
}

TEST_F(FacetTabTest, ReadingLine)
{
    state.setMetaTotal(200);
    state.setMetaDone(37);
    EXPECT_EQ(FacetRules::readingLine(state), QString::fromUtf8("Leyendo metadatos… 37 / 200"));
    state.setMetaTotal(0);
    EXPECT_EQ(FacetRules::readingLine(state), std::nullopt);
    EXPECT_EQ(FacetRules::hint(), QString::fromUtf8("Clic: filtrar · Alt+clic: seleccionar"));
}

// The progress of the metadata pass on the tab: its label above the bar, the bar gone at the end.
TEST_F(FacetTabTest, ReadingBarUnderItsLabel)
{
    load(4);
    state.setMetaTotal(200);
    state.setMetaDone(37);
    FacetTab tab(state);
    ASSERT_TRUE(showCounted(tab));
    auto *reading = tab.findChild<QWidget *>(QStringLiteral("facetReading"));
    auto *bar = reading->findChild<QProgressBar *>();
    auto *text = reading->findChild<QLabel *>(QStringLiteral("facetReadingText"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(reading->isVisible());
    EXPECT_EQ(text->text(), QString::fromUtf8("Leyendo metadatos… 37 / 200"));
    EXPECT_EQ(text->font().pointSizeF(), 11);
    EXPECT_EQ(bar->maximum(), 200);
    EXPECT_EQ(bar->value(), 37);
    EXPECT_LE(text->geometry().bottom(), bar->geometry().top());

    state.setMetaDone(200);
    state.setMetaTotal(0);
    EXPECT_FALSE(reading->isVisible());
}

// The counts of one facet in the model's last counted groups, by label.
QHash<QString, int> countsOf(FacetTabModel &model, Facet facet)
{
    QHash<QString, int> counts;
    for (const FacetTabGroup &group : model.groups()) {
        for (const FacetItem &item : group.items) {
            if (item.facet != facet)
                continue;
            for (const FacetCount &count : item.counts)
                counts.insert(count.value.label, count.count);
        }
    }
    return counts;
}

TEST_F(FacetTabTest, TheCountsOfAFilterChangeArriveWithCounted)
{
    // Ten photos: EOS R6 at even positions, EOS R5 at odd ones; ISO 100, 200, 300 in turn.
    load(10);
    FacetTab tab(state);
    tab.show();
    FacetTabModel &model = tab.model();
    ASSERT_TRUE(QTest::qWaitFor([&model] { return model.isCounted(); }, 30000));

    struct Case
    {
        const char *name;
        std::function<void()> change;
        QHash<QString, int> iso;
        QHash<QString, int> camera;
    };
    const QString r5 = QStringLiteral("Canon EOS R5");
    const QString r6 = QStringLiteral("Canon EOS R6");
    const QList<Case> cases = {
        { "R5 chosen", [&] { state.toggleFacetValue(Facet::camera, r5); },
            { { "ISO 100", 2 }, { "ISO 200", 2 }, { "ISO 300", 1 } }, { { r5, 5 }, { r6, 5 } } },
        { "ISO 300 chosen too", [&] { state.toggleFacetValue(Facet::iso, "ISO 300"); },
            { { "ISO 100", 2 }, { "ISO 200", 2 }, { "ISO 300", 1 } }, { { r5, 1 }, { r6, 2 } } },
        { "R5 dropped", [&] { state.toggleFacetValue(Facet::camera, r5); },
            { { "ISO 100", 4 }, { "ISO 200", 3 }, { "ISO 300", 3 } }, { { r5, 1 }, { r6, 2 } } },
        { "everything shown", [&] { FacetRules::clearAll(model); },
            { { "ISO 100", 4 }, { "ISO 200", 3 }, { "ISO 300", 3 } }, { { r5, 5 }, { r6, 5 } } },
        // The photos' values are kept between counts of filter changes; a photo read again
        // and a new list of photos are counted anew.
        { "the first photo read again as an R5 at ISO 300",
            [&] {
                PhotoMeta meta;
                meta.make = QStringLiteral("Canon");
                meta.model = QStringLiteral("EOS R5");
                meta.iso = 300;
                meta.width = 600;
                meta.height = 400;
                state.photos().first()->applyMeta(meta, 0);
            },
            { { "ISO 100", 3 }, { "ISO 200", 3 }, { "ISO 300", 4 } }, { { r5, 6 }, { r6, 4 } } },
        { "four other photos", [&] { load(4); },
            { { "ISO 100", 2 }, { "ISO 200", 1 }, { "ISO 300", 1 } }, { { r5, 2 }, { r6, 2 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy counted(&model, &FacetTabModel::counted);
        c.change();
        ASSERT_TRUE(counted.wait(30000));
        EXPECT_EQ(countsOf(model, Facet::iso), c.iso);
        EXPECT_EQ(countsOf(model, Facet::camera), c.camera);
        // The tab shows the counted numbers, ticked as the filter is (new rows of a shown tab
        // show in the next turn).
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto it = c.iso.cbegin(); it != c.iso.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            QWidget *shown = row(tab, it.key());
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->property("count").toInt(), it.value());
            EXPECT_EQ(shown->property("isOn").toBool(),
                state.filter().meta.value(Facet::iso).contains(it.key()));
        }
    }
}

TEST_F(FacetTabTest, AskingWhileStaleAnswersTheFormerCountsAtOnce)
{
    load(10);
    FacetTabModel model(state);
    shownFacets(model);
    const QList<FacetTabGroup> before = model.groups();
    const int computations = model.computations();

    state.toggleFacetValue(Facet::camera, QStringLiteral("Canon EOS R5"));
    // Not counted on the spot: the former counts until the new ones arrive.
    EXPECT_EQ(model.groups(), before);
    EXPECT_FALSE(model.isCounted());
    EXPECT_EQ(model.computations(), computations + 1);
    ASSERT_TRUE(QTest::qWaitFor([&model] { return model.isCounted(); }, 30000));
    EXPECT_EQ(model.groups(), FacetTabModel::compute(state));
    EXPECT_NE(model.groups(), before);
}

TEST_F(FacetTabTest, ACountOfAnOlderFilterNeverShows)
{
    load(12);
    FacetTabModel model(state);
    shownFacets(model);

    // Each step changes the filter and asks for the counts while the former count is still out.
    const QList<QList<std::pair<Facet, const char *>>> sequences = {
        { { Facet::camera, "Canon EOS R5" }, { Facet::iso, "ISO 100" } },
        { { Facet::iso, "ISO 200" }, { Facet::camera, "Canon EOS R6" },
            { Facet::camera, "Canon EOS R6" } },
        { { Facet::camera, "Canon EOS R6" }, { Facet::camera, "Canon EOS R5" },
            { Facet::iso, "ISO 100" }, { Facet::iso, "ISO 200" } },
    };
    for (const auto &steps : sequences) {
        SCOPED_TRACE(steps.size());
        FacetRules::clearAll(model);
        shownFacets(model);
        QSignalSpy counted(&model, &FacetTabModel::counted);
        for (const auto &[facet, label] : steps) {
            model.groups();
            state.toggleFacetValue(facet, QString::fromUtf8(label));
        }
        model.groups();
        ASSERT_TRUE(QTest::qWaitFor([&model] { return model.isCounted(); }, 30000));
        // Every count started has landed by now; only the last one was shown.
        BackgroundTask::userInitiated().waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(counted.size(), 1);
        EXPECT_EQ(model.groups(), FacetTabModel::compute(state));
    }
}

// From kMatchInBackground photos on, a choice of facet values is matched on a worker: the state
// changes as a whole when it is done, as the same filter applied at once would have changed it,
// and a state changed meanwhile gets the chosen values on its filter as it is then.
TEST_F(FacetTabTest, AtALargeShootAFacetChoiceLandsWhenMatched)
{
    // Photos 0, 2, 4... are EOS R6, 1, 3, 5... EOS R5; ISO 100, 200, 300 in turn.
    const QString r5 = QStringLiteral("Canon EOS R5");
    // What the state would show for its filter as it is now, worked out photo by photo.
    const auto matching = [this] {
        PhotoList shown;
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            if (state.filter().matches(*photo))
                shown.append(photo);
        }
        return shown;
    };

    struct Case
    {
        const char *name;
        // Done right after the click, before the worker's answer can land.
        std::function<void(FacetTabModel &)> meanwhile;
        QHash<Facet, QSet<QString>> chosen;
        int minRating = 0;
    };
    const QList<Case> cases = {
        { "nothing", [](FacetTabModel &) {}, { { Facet::camera, { r5 } } } },
        { "a second value ticked starts from the first",
            [](FacetTabModel &model) {
                FacetRules::click(model, Facet::iso, QStringLiteral("ISO 300"), Qt::NoModifier);
            },
            { { Facet::camera, { r5 } }, { Facet::iso, { QStringLiteral("ISO 300") } } } },
        { "the first photo read again as an R5",
            [this](FacetTabModel &) {
                PhotoMeta meta;
                meta.make = QStringLiteral("Canon");
                meta.model = QStringLiteral("EOS R5");
                meta.width = 600;
                meta.height = 400;
                state.photos().first()->applyMeta(meta, 0);
            },
            { { Facet::camera, { r5 } } } },
        { "a star filter installed",
            [this](FacetTabModel &) {
                state.photos().at(3)->setRating(2);
                PhotoFilter stars = state.filter();
                stars.minRating = 1;
                state.applyFilter(stars);
            },
            { { Facet::camera, { r5 } } }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(int(FacetTabModel::kMatchInBackground));
        FacetTabModel model(state);
        shownFacets(model);
        // Photos 1, 2 and 3 selected, photo 3 current.
        const PhotoList all = state.photos();
        state.setSelection({ all.at(1)->id(), all.at(2)->id(), all.at(3)->id() });
        state.setCurrentIndex(3);

        QSignalSpy filterChanged(&state, &AppState::filterChanged);
        FacetRules::click(model, Facet::camera, r5, Qt::NoModifier);
        EXPECT_TRUE(model.isMatching());
        EXPECT_EQ(model.filter().meta.value(Facet::camera), QSet<QString>({ r5 }));
        c.meanwhile(model);
        if (c.minRating == 0) {
            // Nothing has changed yet.
            EXPECT_TRUE(state.filter().meta.isEmpty());
            EXPECT_EQ(state.visible().size(), all.size());
        }
        ASSERT_TRUE(QTest::qWaitFor([&model] { return !model.isMatching(); }, 30000));

        EXPECT_EQ(state.filter().meta, c.chosen);
        EXPECT_EQ(state.filter().minRating, c.minRating);
        const PhotoList shown = matching();
        EXPECT_EQ(state.visible().size(), shown.size());
        EXPECT_TRUE(state.visible() == shown) << "other photos shown, or in another order";
        QSet<QUuid> selected;
        for (const int i : { 1, 2, 3 }) {
            if (shown.contains(all.at(i)))
                selected.insert(all.at(i)->id());
        }
        EXPECT_EQ(state.selection(), selected);
        // The current photo stays current where it is still shown.
        EXPECT_EQ(state.current(), shown.contains(all.at(3)) ? all.at(3) : shown.first());
        // One change of the state per choice, however many clicks led to it.
        if (c.minRating == 0) {
            EXPECT_EQ(filterChanged.size(), 1);
        }
    }
}

// A row's count is drawn in the row's own 12-point size, in the fixed-width family so that the
// digits line up: what the row paints at its trailing edge is that text, padded 5 and 3.
TEST_F(FacetTabTest, TheCountIsDrawnAtTheRowsSizeInDigitsOfOneWidth)
{
    // Ten photos: ISO 100 four times, ISO 200 and ISO 300 three times each.
    load(10);
    FacetTab tab(state);
    ASSERT_TRUE(showCounted(tab));

    const QList<std::pair<QString, QString>> cases = {
        { QStringLiteral("ISO 100"), QStringLiteral("4") },
        { QStringLiteral("ISO 200"), QStringLiteral("3") },
    };
    for (const auto &[label, count] : cases) {
        SCOPED_TRACE(label.toStdString());
        QWidget *shown = row(tab, label);
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->property("count").toString(), count);
        EXPECT_EQ(shown->font().pointSizeF(), 12);
        ASSERT_GT(shown->width(), 200);

        QImage drawn(shown->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        shown->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

        // The count is drawn in the row's own UI font, whose digits are of one width.
        const QFont digits = shown->font();
        EXPECT_EQ(QFontInfo(digits).family(), QFontInfo(QApplication::font()).family());
        EXPECT_TRUE(EqualDigits::holds(digits));
        QImage expected(shown->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setFont(digits);
            painter.setPen(secondaryTextColor());
            painter.drawText(QRect(QPoint(), shown->size()).adjusted(5, 3, -5, -3),
                Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, count);
        }
        // The trailing half, clear of the tick box and the value.
        const QRect trailing(
            shown->width() / 2, 0, shown->width() - shown->width() / 2, shown->height());
        ASSERT_FALSE(inkBounds(expected.copy(trailing)).isEmpty());
        EXPECT_EQ(drawn.copy(trailing), expected.copy(trailing));
    }
}

// The tick box is a symbol of the row's 12 points: a chosen value shows the ticked box in the
// accent colour, the others the empty box in grey.
TEST_F(FacetTabTest, TheTickBoxIsDrawnAtTheRowsSize)
{
    load(10);
    state.toggleFacetValue(Facet::iso, QStringLiteral("ISO 100"));
    FacetTab tab(state);
    ASSERT_TRUE(showCounted(tab));

    struct Case
    {
        const char *label;
        const char *symbol;
        QColor color;
    };
    const Case cases[] = {
        { "ISO 100", "checkmark.square.fill", Palette::accent() },
        { "ISO 200", "square", secondaryTextColor() },
    };
    const int px = SymbolDrawing::pixels(12);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget *shown = row(tab, QString::fromLatin1(c.label));
        ASSERT_TRUE(shown);
        QImage drawn(shown->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        shown->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // The leading edge up to the room before the value, inside the round corners of a
        // chosen row's wash: the tick box alone.
        const QRect lead(4, 4, 1 + px + 3, shown->height() - 8);
        const QRect ink = inkBounds(drawn.copy(lead)).translated(lead.topLeft());
        const QRect symbolInk
            = inkBounds(Symbol::pixmap(QString::fromLatin1(c.symbol), c.color, px, 1).toImage());
        ASSERT_FALSE(symbolInk.isEmpty());
        EXPECT_EQ(ink.size(), symbolInk.size());
        EXPECT_EQ(ink.left(), 5 + symbolInk.left());
    }
}

// The header of a section with a chosen value: the badge stands six points after the title's
// text and is a capsule at the number's own height (text and 1 point above and below), centred
// on the header's line, not stretched to it.
TEST_F(FacetTabTest, TheBadgeIsACapsuleSixPointsAfterTheTitle)
{
    load(10);
    state.toggleFacetValue(Facet::iso, QStringLiteral("ISO 100"));
    FacetTab tab(state);
    ASSERT_TRUE(showCounted(tab));

    FacetSectionView *iso = nullptr;
    for (FacetSectionView *section : tab.findChildren<FacetSectionView *>()) {
        if (section->facet() == Facet::iso)
            iso = section;
    }
    ASSERT_TRUE(iso);
    auto *title = iso->findChild<QWidget *>(QStringLiteral("facetDisclosure"));
    auto *badge = iso->findChild<QLabel *>(QStringLiteral("facetBadge"));
    ASSERT_TRUE(title && badge);
    ASSERT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), QStringLiteral("1"));
    QWidget *header = title->parentWidget();
    ASSERT_EQ(badge->parentWidget(), header);

    // On a ground that neither the text nor the accent colour is.
    QImage drawn(header->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::magenta);
    header->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect titleInk = inkBounds(drawn.copy(title->geometry()));
    ASSERT_FALSE(titleInk.isEmpty());
    const int titleEnd = title->x() + titleInk.right() + 1;
    const auto inked = [&drawn](int x) {
        for (int y = 0; y < drawn.height(); ++y) {
            if (drawn.pixelColor(x, y) != QColor(Qt::magenta))
                return true;
        }
        return false;
    };
    int badgeStart = titleEnd;
    while (badgeStart < drawn.width() && !inked(badgeStart))
        ++badgeStart;
    ASSERT_LT(badgeStart, badge->geometry().right());
    // The last letter's own side bearing may add a pixel.
    EXPECT_GE(badgeStart - titleEnd, 6);
    EXPECT_LE(badgeStart - titleEnd, 7);

    EXPECT_EQ(badge->height(), QFontMetrics(badge->font()).height() + 2);
    EXPECT_LE(std::abs(badge->y() - (header->height() - badge->height()) / 2), 1);
    // Round ends: the corners of the badge's box show the ground.
    const QRect box = badge->geometry();
    for (const QPoint corner : { box.topLeft() + QPoint(1, 1), box.topRight() + QPoint(-1, 1),
             box.bottomLeft() + QPoint(1, -1), box.bottomRight() + QPoint(-1, -1) }) {
        EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::magenta));
    }

    // The title is the disclosure control: a click closes the section, and the choice holds.
    ASSERT_TRUE(iso->isOpen());
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_FALSE(iso->isOpen());
    tab.refresh();
    EXPECT_FALSE(iso->isOpen());
}

} // namespace
