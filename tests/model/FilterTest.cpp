#include "model/AppState.h"
#include "model/FacetCounting.h"
#include "model/BackgroundTask.h"

#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/SearchQuery.h"
#include "platform/prefs/Preferences.h"

#include "MetaTestSupport.h"
#include "search/SearchState.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using MetaTest::namesOf;
using MetaTest::photoWithMeta;

namespace {

PhotoMeta camera(const QString &model)
{
    PhotoMeta meta;
    meta.model = model;
    meta.width = 6000;
    meta.height = 4000;
    return meta;
}

// A state on a private preference file with the given photos shown unfiltered.
struct UnfilteredState
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };

    void show(const AppState::PhotoList &photos)
    {
        state.setPhotos(photos);
        state.setVisible(photos);
    }
};

} // namespace

TEST(PhotoFilter, WhatMakesAFilterActive)
{
    struct Case
    {
        const char *name;
        std::function<void(PhotoFilter &)> change;
        bool active;
    };
    const std::vector<Case> cases = {
        { "empty", [](PhotoFilter &) {}, false },
        { "colour", [](PhotoFilter &f) { f.colors = { ColorClass::c1 }; }, true },
        { "rating", [](PhotoFilter &f) { f.minRating = 1; }, true },
        { "facet value", [](PhotoFilter &f) { f.meta[Facet::lens] = { "50mm" }; }, true },
        { "empty facet set", [](PhotoFilter &f) { f.meta[Facet::lens] = {}; }, false },
        { "best of burst", [](PhotoFilter &f) { f.burstBestOnly = true; }, true },
        { "sharpness", [](PhotoFilter &f) { f.sharp = SharpFilter::eyesClosed; }, true },
        { "new", [](PhotoFilter &f) { f.newOnly = true; }, true },
        { "words", [](PhotoFilter &f) { f.words = { "boda" }; }, true },
        { "text only", [](PhotoFilter &f) { f.text = QStringLiteral("   "); }, false },
        { "tag", [](PhotoFilter &f) { f.tag = TagFilter::tagged; }, false },
        { "advanced", [](PhotoFilter &f) { f.advanced = SearchQuery(); }, true },
        { "person", [](PhotoFilter &f) { f.person = QUuid::createUuid(); }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter filter;
        c.change(filter);
        EXPECT_EQ(filter.isActive(), c.active);
    }
    PhotoFilter counted;
    counted.meta[Facet::lens] = { "a", "b" };
    counted.meta[Facet::iso] = { "ISO 100" };
    counted.meta[Facet::city] = {};
    EXPECT_EQ(counted.metaValueCount(), 3);
}

TEST(PhotoFilter, EachConditionOfThePhotoTest)
{
    PhotoMeta meta = camera("EOS R5");
    meta.keywords = { QStringLiteral("boda"), QStringLiteral("lugo") };
    const std::shared_ptr<Photo> photo = photoWithMeta("/f/IMG_1.JPG", meta);
    photo->setColorClass(ColorClass::c1);
    photo->setRating(3);
    photo->setSearchCache(QStringLiteral("img_1 | boda en lugo"));
    const QUuid ana = QUuid::createUuid();
    photo->setPersonIDs({ ana });
    UnfilteredState taken;
    taken.show({ photo });
    const FacetCounting::Values values = FacetCounting::facetsOf(taken.state);

    struct Case
    {
        const char *name;
        std::function<void(PhotoFilter &)> change;
        bool passes;
    };
    const std::vector<Case> cases = {
        { "empty", [](PhotoFilter &) {}, true },
        { "its colour",
            [](PhotoFilter &f) {
                f.colors = { ColorClass::c1, ColorClass::c5 };
            },
            true },
        { "another colour", [](PhotoFilter &f) { f.colors = { ColorClass::c5 }; }, false },
        { "rating reached", [](PhotoFilter &f) { f.minRating = 3; }, true },
        { "rating missed", [](PhotoFilter &f) { f.minRating = 4; }, false },
        { "new only", [](PhotoFilter &f) { f.newOnly = true; }, false },
        { "eyes closed", [](PhotoFilter &f) { f.sharp = SharpFilter::eyesClosed; }, false },
        { "unmeasured is not blurry", [](PhotoFilter &f) { f.sharp = SharpFilter::blurry; },
            false },
        { "unmeasured is not sharp", [](PhotoFilter &f) { f.sharp = SharpFilter::sharp; }, false },
        { "its camera",
            [](PhotoFilter &f) {
                f.meta[Facet::camera] = { "EOS R5", "Z 6" };
            },
            true },
        { "another camera", [](PhotoFilter &f) { f.meta[Facet::camera] = { "Z 6" }; }, false },
        // Many chosen values are looked up in a set rather than gone through one by one.
        { "its camera among many",
            [](PhotoFilter &f) {
                f.meta[Facet::camera]
                    = { "Z 5", "Z 6", "Z 7", "Z 8", "Z 9", "A1", "A7", "A9", "EOS R5" };
            },
            true },
        { "many other cameras",
            [](PhotoFilter &f) {
                f.meta[Facet::camera]
                    = { "Z 5", "Z 6", "Z 7", "Z 8", "Z 9", "A1", "A7", "A9", "EOS R6" };
            },
            false },
        { "camera and orientation",
            [](PhotoFilter &f) {
                f.meta[Facet::camera] = { "EOS R5" };
                f.meta[Facet::orientation] = { "Horizontal" };
            },
            true },
        { "camera but not orientation",
            [](PhotoFilter &f) {
                f.meta[Facet::camera] = { "EOS R5" };
                f.meta[Facet::orientation] = { "Vertical" };
            },
            false },
        { "a value no photo has ever had",
            [](PhotoFilter &f) { f.meta[Facet::camera] = { "EOS R5 Mark XIV ¿?" }; }, false },
        // Keywords are several values of one facet: one chosen among them is enough.
        { "one of its keywords", [](PhotoFilter &f) { f.meta[Facet::keywords] = { "lugo" }; },
            true },
        { "not its keyword", [](PhotoFilter &f) { f.meta[Facet::keywords] = { "playa" }; }, false },
        { "its keyword and camera",
            [](PhotoFilter &f) {
                f.meta[Facet::keywords] = { "playa", "boda" };
                f.meta[Facet::camera] = { "EOS R5" };
            },
            true },
        { "no data chosen", [](PhotoFilter &f) { f.meta[Facet::lens] = { "(sin dato)" }; }, true },
        { "empty set", [](PhotoFilter &f) { f.meta[Facet::lens] = {}; }, true },
        { "words all found",
            [](PhotoFilter &f) {
                f.words = { "boda", "lugo" };
            },
            true },
        { "a word missing",
            [](PhotoFilter &f) {
                f.words = { "boda", "ourense" };
            },
            false },
        { "words are not folded here", [](PhotoFilter &f) { f.words = { "BODA" }; }, false },
        { "advanced without rules", [](PhotoFilter &f) { f.advanced = SearchQuery(); }, true },
        { "its person", [ana](PhotoFilter &f) { f.person = ana; }, true },
        { "another person", [](PhotoFilter &f) { f.person = QUuid::createUuid(); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoFilter filter;
        c.change(filter);
        EXPECT_EQ(filter.matches(*photo), c.passes);
        // The photo and its values taken for counting give the same answer.
        const FacetChoice chosen(filter.meta);
        EXPECT_EQ(chosen.passes(*photo), chosen.passes(values, 0));
    }

    // A photo marked rejected elsewhere (rating -1) is hidden by a minimum, never by no
    // filter at all.
    const std::shared_ptr<Photo> rejected = photoWithMeta("/f/IMG_3.JPG", camera("EOS R5"));
    rejected->setRating(-1);
    EXPECT_TRUE(PhotoFilter().matches(*rejected));
    PhotoFilter oneStar;
    oneStar.minRating = 1;
    EXPECT_FALSE(oneStar.matches(*rejected));

    // The facet being counted is left out of the test.
    PhotoFilter other;
    other.meta[Facet::camera] = { "Z 6" };
    EXPECT_TRUE(other.matches(*photo, Facet::camera));
    EXPECT_FALSE(other.matches(*photo, Facet::lens));

    // A photo whose metadata has not been read fails every facet condition, even "(sin dato)".
    const std::shared_ptr<Photo> unread = MetaTest::makePhoto({ "/f/IMG_2.JPG" });
    PhotoFilter noData;
    noData.meta[Facet::lens] = { "(sin dato)" };
    EXPECT_FALSE(noData.matches(*unread));
    EXPECT_TRUE(PhotoFilter().matches(*unread));

    // New values replace the photo's keys.
    photo->applyMeta(camera("Z 6"), 0);
    PhotoFilter z6;
    z6.meta[Facet::camera] = { "Z 6" };
    EXPECT_TRUE(z6.matches(*photo));
    PhotoFilter r5;
    r5.meta[Facet::camera] = { "EOS R5" };
    EXPECT_FALSE(r5.matches(*photo));
    PhotoFilter lugo;
    lugo.meta[Facet::keywords] = { "lugo" };
    EXPECT_FALSE(lugo.matches(*photo));
}

TEST(PhotoFilter, BestOfBurstHidesOnlyTheOtherFrames)
{
    UnfilteredState f;
    const auto single = photoWithMeta("/f/a.jpg", camera("X"));
    const auto best = photoWithMeta("/f/b.jpg", camera("X"));
    const auto other = photoWithMeta("/f/c.jpg", camera("X"));
    best->setBurstCount(2);
    best->setBurstBest(true);
    other->setBurstCount(2);
    f.show({ single, best, other });
    PhotoFilter filter;
    filter.burstBestOnly = true;
    f.state.applyFilter(filter);
    EXPECT_EQ(namesOf(f.state.visible()), QStringList({ "a.jpg", "b.jpg" }));
}

TEST(PhotoFilter, ApplyingKeepsOrderCurrentPhotoAndVisibleSelection)
{
    UnfilteredState f;
    AppState::PhotoList photos;
    for (const char *model : { "A", "B", "A", "B", "A" })
        photos.append(photoWithMeta(QStringLiteral("/f/%1.jpg").arg(photos.size()), camera(model)));
    f.show(photos);
    f.state.setCurrentIndex(2);
    f.state.setSelection({ photos.at(1)->id(), photos.at(2)->id() });
    QSignalSpy filterChanged(&f.state, &AppState::filterChanged);
    QSignalSpy visibleChanged(&f.state, &AppState::visibleChanged);

    PhotoFilter onlyA;
    onlyA.meta[Facet::camera] = { "A" };
    f.state.applyFilter(onlyA);
    EXPECT_EQ(namesOf(f.state.visible()), QStringList({ "0.jpg", "2.jpg", "4.jpg" }));
    EXPECT_EQ(f.state.filter(), onlyA);
    EXPECT_EQ(filterChanged.count(), 1);
    EXPECT_EQ(visibleChanged.count(), 1);
    // The current photo keeps its place in the new list; hidden photos leave the selection.
    EXPECT_EQ(f.state.currentIndex(), 1);
    EXPECT_EQ(f.state.anchorIndex(), 1);
    EXPECT_EQ(f.state.selection(), QSet<QUuid> { photos.at(2)->id() });

    // The same filter again announces no filter change but rebuilds the list.
    f.state.applyFilter(onlyA);
    EXPECT_EQ(filterChanged.count(), 1);
    EXPECT_EQ(visibleChanged.count(), 2);

    // Hiding the current photo makes the first one current; cleared filters bring no selection
    // back.
    PhotoFilter onlyB;
    onlyB.meta[Facet::camera] = { "B" };
    f.state.applyFilter(onlyB);
    EXPECT_EQ(namesOf(f.state.visible()), QStringList({ "1.jpg", "3.jpg" }));
    EXPECT_EQ(f.state.currentIndex(), 0);
    EXPECT_TRUE(f.state.selection().isEmpty());
    f.state.applyFilter(PhotoFilter());
    EXPECT_EQ(f.state.visible().size(), 5);
    EXPECT_TRUE(f.state.selection().isEmpty());
    EXPECT_FALSE(f.state.filter().isActive());
}

// A shoot larger than one thread's share is matched in several parts at once: the shown photos
// keep the shoot's order across the parts' borders, and the selection keeps exactly its shown
// photos, whichever part they fall in. An advanced search, matched on one thread, shows the same.
TEST(PhotoFilter, ALargeShootIsFilteredWholeAndInOrder)
{
    UnfilteredState f;
    constexpr int count = 20001;
    AppState::PhotoList photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        photos.append(photoWithMeta(QStringLiteral("/f/%1.jpg").arg(i, 5, 10, QLatin1Char('0')),
            camera(i % 3 == 1 ? QStringLiteral("B") : QStringLiteral("A"))));
    }
    f.show(photos);
    QSet<QUuid> selection;
    for (const int i : { 0, 1, 8191, 8192, 8193, 16383, 16384, 20000 })
        selection.insert(photos.at(i)->id());
    f.state.setSelection(selection);
    f.state.setCurrentIndex(16384);

    QStringList shownA;
    QSet<QUuid> selectedA;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 1)
            continue;
        shownA.append(QStringLiteral("%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        if (selection.contains(photos.at(i)->id()))
            selectedA.insert(photos.at(i)->id());
    }
    ASSERT_EQ(selectedA.size(), 5); // 1, 8191 and 16384 are B's

    SearchRule rule = SearchRule::forField(SearchField::camera);
    rule.op = SearchOp::notContains;
    rule.text = QStringLiteral("B");
    SearchQuery notB;
    notB.rules = { rule };
    PhotoFilter facet;
    facet.meta[Facet::camera] = { "A" };
    PhotoFilter advanced;
    advanced.advanced = notB;
    for (const PhotoFilter &filter : { facet, advanced }) {
        SCOPED_TRACE(filter.advanced ? "advanced search" : "facet value");
        f.state.applyFilter(PhotoFilter());
        f.state.setSelection(selection);
        f.state.setCurrentIndex(16385);
        f.state.applyFilter(filter);
        EXPECT_EQ(namesOf(f.state.visible()), shownA);
        EXPECT_EQ(f.state.selection(), selectedA);
        // Photo 16385 keeps its place: the A's before it number 10923.
        EXPECT_EQ(f.state.currentIndex(), 10923);
        EXPECT_EQ(f.state.current(), photos.at(16385));
    }
}

// The list shown before a filter is dropped on a worker when the photos hold each of its photos;
// a photo whose last hold it was must still end on the main thread, where it lives.
TEST(PhotoFilter, FormerPhotosEndOnTheMainThread)
{
    // How many filters are installed on the first photos before others take their place.
    for (const int filters : { 1, 2 }) {
        SCOPED_TRACE(filters);
        UnfilteredState f;
        constexpr int count = 2000;
        AppState::PhotoList former;
        for (int i = 0; i < count; ++i)
            former.append(photoWithMeta(QStringLiteral("/f/%1.jpg").arg(i), camera("A")));
        int ended = 0;
        int endedElsewhere = 0;
        for (const std::shared_ptr<Photo> &photo : std::as_const(former)) {
            QObject::connect(
                photo.get(), &QObject::destroyed, photo.get(),
                [&] {
                    ++ended;
                    if (QThread::currentThread() != qApp->thread())
                        ++endedElsewhere;
                },
                Qt::DirectConnection);
        }
        // Every worker of the pool kept busy until the state has moved on, so that a list
        // handed to a worker is dropped there only after the state has let go of its photos.
        QThreadPool *pool = &BackgroundTask::utility();
        QSemaphore go;
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([&go] { go.acquire(); });

        f.state.setPhotos(former);
        PhotoFilter a;
        a.meta[Facet::camera] = { "A" };
        for (int i = 0; i < filters; ++i)
            f.state.applyFilter(i % 2 ? PhotoFilter() : a);
        former.clear();
        f.state.setPhotos({ photoWithMeta("/f/other.jpg", camera("A")) });
        f.state.applyFilter(a);
        go.release(pool->maxThreadCount());
        ASSERT_EQ(f.state.visible().size(), 1);
        EXPECT_TRUE(MetaTest::waitUntil([&] { return ended == count; }, 10000)) << ended;
        EXPECT_EQ(endedElsewhere, 0);
    }
}

TEST(PhotoFilter, AnEmptyListReturnsToTheGrid)
{
    for (const ViewMode mode : { ViewMode::preview, ViewMode::compare, ViewMode::grid }) {
        UnfilteredState f;
        f.show({ photoWithMeta("/f/a.jpg", camera("A")) });
        f.state.setMode(mode);
        PhotoFilter none;
        none.meta[Facet::camera] = { "Z" };
        f.state.applyFilter(none);
        EXPECT_TRUE(f.state.visible().isEmpty());
        EXPECT_EQ(f.state.mode(), ViewMode::grid);
        EXPECT_EQ(f.state.currentIndex(), 0);
    }
    // A list that is not empty keeps the view.
    UnfilteredState f;
    f.show({ photoWithMeta("/f/a.jpg", camera("A")) });
    f.state.setMode(ViewMode::preview);
    f.state.applyFilter(PhotoFilter());
    EXPECT_EQ(f.state.mode(), ViewMode::preview);
}

TEST(PhotoFilter, ShowAllEndsAQuickSearchOnlyOutsideResults)
{
    for (const BrowseMode mode : { BrowseMode::folder, BrowseMode::tree, BrowseMode::results }) {
        UnfilteredState f;
        f.show({ photoWithMeta("/f/a.jpg", camera("A")), photoWithMeta("/f/b.jpg", camera("B")) });
        f.state.setBrowseMode(mode);
        f.state.search().setSearchText(QStringLiteral("boda"));
        PhotoFilter filter;
        filter.meta[Facet::camera] = { "A" };
        f.state.applyFilter(filter);
        ASSERT_EQ(f.state.visible().size(), 1);
        f.state.showAll();
        EXPECT_EQ(f.state.visible().size(), 2);
        EXPECT_EQ(f.state.filter(), PhotoFilter());
        EXPECT_EQ(f.state.search().searchText().isEmpty(), mode != BrowseMode::results);
    }
}
