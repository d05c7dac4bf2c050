// The culling state: a folder's load (stale loads, the pending selection, marks read in both
// storage modes, a mark set while they are read), marking with the toggle rule and
// auto-advance, the keys, compare stepping, the export to sidecars, and start-up.

#include "navigation/LiveFolder.h"
#include "support/TempDir.h"
#include "support/FixtureMaker.h"
#include "support/Tools.h"

#include "model/OpProgress.h"
#include "model/FocusTarget.h"
#include "model/LoadToken.h"
#include "model/Toast.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/FolderScan.h"
#include "model/ScanResult.h"
#include "model/KeyMonitor.h"
#include "model/Photo.h"
#include "model/ZoomSyncGroup.h"
#include "navigation/FolderHistory.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/VolumeMonitor.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// Sets "marksStorage" (read by the stores from the application's settings) for one test.
class Storage final
{
public:
    // Writes to the shared preferences, not to the prefs.json the fixture creates, so the value is
    // visible to the whole process and lasts until the destructor takes it out.
    explicit Storage(const QString &value)
    {
        Preferences::shared().setValue(QStringLiteral("marksStorage"), value);
    }
    // Removes the key instead of putting an earlier value back. An object created inside the scope
    // of another would therefore leave the setting unset for the rest of the outer one.
    ~Storage() { Preferences::shared().remove(QStringLiteral("marksStorage")); }
};

// Acts on the one pipeline shared by the process, so work started for one test's photos is dealt
// with before the next test starts. TearDown calls it after the mark writes are flushed and while
// the temporary folder still exists.
void settleImageWork()
{
    ImagePipeline::shared().purge();
    ImagePipeline::shared().shutDown();
}

// Gives each test a temporary folder and a preferences file inside it. The tests create their
// AppState as a local variable, so it is destroyed before TearDown runs and before the Preferences
// object it was given goes away.
class Culling : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test writes into
        // a folder that could not be created.
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
    }
    void TearDown() override
    {
        // The mark writes have to finish while the folder is still there: m_dir is a member and is
        // destroyed after TearDown returns.
        flushMarkWrites();
        settleImageWork();
    }

    // The name may hold a subfolder, as in "first/x1.jpg", which must exist already. The write is
    // checked with EXPECT because ASSERT needs a function returning void; after a failed write the
    // path is still returned and the test goes on with the failure recorded.
    QString jpeg(const QString &name) const
    {
        const QString path = m_dir.filePath(name);
        FixtureMaker::JpegOptions options;
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
        return path;
    }
    // Creates the folder first, since jpeg() writes into it by relative name, and returns the
    // folder's path for goToFolder(). An empty list of photos leaves an empty folder.
    QString folder(const QString &name, const QStringList &photos) const
    {
        const QString path = m_dir.mkdir(name);
        for (const QString &photo : photos)
            jpeg(name + QLatin1Char('/') + photo);
        return path;
    }
    // Starts a load and runs the event loop until it ends. The result is false if folderLoaded
    // does not arrive within 30 seconds, which the callers turn into a fatal failure because their
    // next lines read the photos.
    static bool load(AppState &state, const QString &folder)
    {
        // The spy is connected before the load starts, but wait() counts just the emissions that
        // come after it is called. The helper thus relies on the load finishing through the event
        // loop and not inside goToFolder().
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        state.goToFolder(folder, false, false);
        return loaded.wait(30000);
    }
    // Searches all the photos of the folder, not the visible ones, so a filter does not hide the
    // one asked for. It returns null when no photo has that name; several tests use the result
    // without a check, so they must pass a name they created.
    static std::shared_ptr<Photo> named(const AppState &state, const QString &name)
    {
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }
    // Keeps the order of the list, so a comparison of names also checks how the photos are sorted.
    static QStringList names(const AppState::PhotoList &photos)
    {
        QStringList list;
        for (const std::shared_ptr<Photo> &photo : photos)
            list.append(photo->name());
        return list;
    }
    // Sends one key press by name straight to the state, without a window. The result is that of
    // handleKey(): true when the state took the key, false when it passes on. A name that cannot
    // be turned into an event records a failure and gives false, so the null pointer is not
    // followed.
    static bool key(AppState &state, const QString &name, bool repeat = false)
    {
        const std::unique_ptr<QKeyEvent> event = CullingKeys::eventFromName(name, repeat);
        EXPECT_TRUE(event) << name.toStdString();
        return event && state.handleKey(*event);
    }

    // Declared before m_prefs because members are destroyed in reverse order: the Preferences
    // object goes first, while the folder holding its file still exists.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
};

// Sets the colour alone and leaves the other marks at their defaults. Comparing a stored record
// with colour(5) therefore also fails if a rating was stored beside the colour.
Marks colour(int c)
{
    Marks marks;
    marks.c = c;
    return marks;
}

// The assertion returns from this helper, not from the test that called it: after a failed write
// the test continues and usually fails again where the mark is expected.
void writeSidecar(const QString &path, int colorClass)
{
    XMPMarkValues values;
    values.colorClass = colorClass;
    ASSERT_EQ(
        XMPStore::shared().writeMarks(values, path).status, XMPStore::WriteResult::Status::written);
}

// Writes the folder's marks file in the encoding that MarksFile itself produces. The keys are
// photo names without their extension: a record under "a" belongs to a.jpg.
void writeDocument(const QString &folder, const FolderMarks &marks)
{
    MarksFile file;
    file.marks = marks;
    const std::optional<QByteArray> bytes = file.encode();
    ASSERT_TRUE(bytes);
    // The file is closed when this object goes out of scope at the end of the helper, so the bytes
    // are on disk before the caller starts a load.
    QFile out(folder + QStringLiteral("/.kavlo.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*bytes);
}

// ---- Loading ----------------------------------------------------------------------------------

TEST_F(Culling, StaleLoadIsDropped)
{
    // The two folders share no file name, so a single x1.jpg in what is published is enough to
    // show that the first load got through.
    const QString first = folder(QStringLiteral("first"), { QStringLiteral("x1.jpg") });
    const QString second
        = folder(QStringLiteral("second"), { QStringLiteral("y1.jpg"), QStringLiteral("y2.jpg") });
    AppState state(*m_prefs);
    // Collects the names at every photosChanged. A photo of the first folder that appeared briefly
    // and was then replaced would be missed by looking at the final list alone.
    QStringList published;
    QObject::connect(
        &state, &AppState::photosChanged, &state, [&] { published += names(state.photos()); });
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(first, false, false);
    // Taken between the two calls, because the second goToFolder() cancels this load. No event
    // loop runs in between, so the first load has had no chance to publish anything.
    const std::shared_ptr<LoadToken> firstToken = state.loadToken();
    state.goToFolder(second, false, false);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(firstToken->cancelled());
    EXPECT_EQ(names(state.photos()),
        (QStringList { QStringLiteral("y1.jpg"), QStringLiteral("y2.jpg") }));
    EXPECT_FALSE(published.contains(QStringLiteral("x1.jpg")));
    EXPECT_FALSE(state.isLoading());
    // Nothing of the first load arrives later either.
    QCoreApplication::processEvents();
    // One emission for two requests: the cancelled load does not report an end of its own.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(m_prefs->string(QStringLiteral("lastFolder")), second);
    EXPECT_EQ(state.recentFolders().value(0), second);
}

TEST_F(Culling, OpenFolderIgnoredWhileAnOperationRuns)
{
    const QString one = folder(QStringLiteral("one"), { QStringLiteral("a.jpg") });
    AppState state(*m_prefs);
    // Progress being set is what counts as a running operation. Nothing has to be waited for
    // afterwards: the request is refused inside goToFolder(), so no folder is set and no load is
    // pending.
    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 1 });
    state.goToFolder(one, false, false);
    EXPECT_FALSE(state.folder());
    EXPECT_FALSE(state.isLoading());
}

TEST_F(Culling, AnOperationRunningLeavesTheOpenFolderAndTheHistoryAlone)
{
    const QString one = folder(QStringLiteral("one"), { QStringLiteral("a.jpg") });
    const QString two = folder(QStringLiteral("two"), { QStringLiteral("b.jpg") });
    // The history is shared by the process and not part of the fixture, so it is emptied before
    // and after the test to keep entries of other tests out of the comparison and these entries
    // out of theirs.
    FolderHistory::shared().clear();
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, one));
    const AppState::PhotoList photos = state.photos();
    const QStringList back = FolderHistory::shared().back();
    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 1 });

    // Both ways in are tried, the plain one and the one that takes a scan of its own, since each
    // has to refuse while the operation runs.
    state.goToFolder(two, false, false);
    state.openFolder(two, BrowseMode::folder, QString(),
        [two](const LoadToken &, const std::function<void(int)> &) {
            return scanFolderWithSubfolderList(two);
        });
    EXPECT_EQ(state.folder(), one);
    // Compares the shared pointers, not the names: a reload of the same folder would make new
    // Photo objects and fail here.
    EXPECT_EQ(state.photos(), photos);
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(FolderHistory::shared().back(), back);
    EXPECT_EQ(m_prefs->string(QStringLiteral("lastFolder")), one);
    FolderHistory::shared().clear();
}

TEST_F(Culling, ReopeningTheOpenFolderKeepsNothingOfTheVisitBefore)
{
    // Everything a visit can change is first moved away from its default: current photo,
    // selection, mode, filter and zoom. A value that the second load forgot to reset then shows up
    // in the checks below.
    const QString dir
        = folder(QStringLiteral("again"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    m_dir.mkdir(QStringLiteral("again/sub"));
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    ASSERT_EQ(state.photos().size(), 2);
    ASSERT_EQ(state.subfolders().size(), 1);
    state.setCurrentIndex(1);
    state.setSelection({ state.photos().at(1)->id() });
    state.setMode(ViewMode::preview);
    PhotoFilter filter;
    filter.minRating = 1;
    state.setFilter(filter);
    state.setZoom(200.0);

    QSignalSpy loaded(&state, &AppState::folderLoaded);
    // The path is the one already open, and it still has to count as a new visit. The checks that
    // follow run before the event loop does, so they see the state between the request and the
    // answer of the scan.
    state.goToFolder(dir, false, false);
    // Until the scan answers, the folder shows nothing and is loading.
    EXPECT_TRUE(state.isLoading());
    EXPECT_TRUE(state.photos().isEmpty());
    EXPECT_TRUE(state.visible().isEmpty());
    EXPECT_TRUE(state.subfolders().isEmpty());
    EXPECT_TRUE(state.selection().isEmpty());
    EXPECT_EQ(state.currentIndex(), 0);
    EXPECT_EQ(state.mode(), ViewMode::grid);
    EXPECT_EQ(state.filter(), PhotoFilter());
    EXPECT_FALSE(state.zoom());

    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(
        names(state.photos()), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") }));
    // The lists are equal only if no filter is applied any more; the one set above asked for a
    // rating of at least 1.
    EXPECT_EQ(state.visible(), state.photos());
    EXPECT_EQ(state.subfolders().size(), 1);
    EXPECT_TRUE(state.selection().isEmpty());
}

TEST_F(Culling, SearchResultsLeaveTheLastAndRecentFoldersAndThePlaceAlone)
{
    const QString dir = folder(QStringLiteral("home"), { QStringLiteral("a.jpg") });
    const QString found
        = folder(QStringLiteral("found"), { QStringLiteral("x.jpg"), QStringLiteral("y.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    // Kept for comparison after the search: the results live in another folder, "found", which
    // must not enter the list.
    const QStringList recent = state.recentFolders();
    ASSERT_EQ(recent.value(0), dir);
    state.setResultsPlace(QStringLiteral("el catálogo de discos"));

    // Given in reverse, y before x. The photos are expected as x, y, so the order of the results
    // comes from the sorting and not from the list handed to the scan.
    const QStringList files { found + QStringLiteral("/y.jpg"), found + QStringLiteral("/x.jpg") };
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    // The callback captures the list by value because it is called by the load, not by this
    // statement.
    state.openFolder(found, BrowseMode::results, QStringLiteral("Resultados"),
        [files](const LoadToken &, const std::function<void(int)> &) { return scanFolder(files); });
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(state.browseMode(), BrowseMode::results);
    EXPECT_EQ(state.resultsTitle(), QStringLiteral("Resultados"));
    EXPECT_EQ(
        names(state.photos()), (QStringList { QStringLiteral("x.jpg"), QStringLiteral("y.jpg") }));
    EXPECT_EQ(m_prefs->string(QStringLiteral("lastFolder")), dir);
    // The stored list and the one in memory are checked separately, since either could change
    // without the other.
    EXPECT_EQ(m_prefs->stringList(QStringLiteral("recentFolders")), recent);
    EXPECT_EQ(state.recentFolders(), recent);
    EXPECT_EQ(state.resultsPlace(), QStringLiteral("el catálogo de discos"));
    // Results are never watched.
    EXPECT_FALSE(state.liveFolder().watcher());
}

TEST_F(Culling, APendingFilterHidesPhotosAndTheSelectionIsRestoredAmongThemOnly)
{
    const QString dir = folder(QStringLiteral("fiesta"),
        { QStringLiteral("boda_1.jpg"), QStringLiteral("boda_2.jpg"),
            QStringLiteral("campo.jpg") });
    // One file to select and the place it should get. An empty place means that the load must end
    // with no selection and in the grid.
    struct Case
    {
        const char *pending;
        std::optional<int> current;
    };
    const Case cases[] = {
        { "boda_2.jpg", 1 },
        // Hidden by the filter: nothing is selected.
        { "campo.jpg", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pending);
        AppState state(*m_prefs);
        PhotoFilter filter;
        filter.text = QStringLiteral("boda");
        filter.words = { QStringLiteral("boda") };
        // The filter and the selection are both handed over before the load and are taken up by
        // it. The filter has to be applied first, or campo.jpg would be selected although it is
        // not shown.
        state.setPendingFilter(filter);
        state.setPendingSelect(dir + QLatin1Char('/') + QLatin1String(c.pending));
        // What is shown when the load has published the photos and restored the selection,
        // before the marks and the metadata are read.
        std::optional<QStringList> shownWhenSelected;
        // The mode changes to preview when the pending photo is found, so the list is captured at
        // that moment. If no photo is selected the grid stays, the signal does not come and the
        // variable remains empty, which the second case checks.
        QObject::connect(&state, &AppState::modeChanged, &state,
            [&] { shownWhenSelected = names(state.visible()); });
        ASSERT_TRUE(load(state, dir));
        EXPECT_FALSE(state.pendingSelect());
        EXPECT_EQ(state.filter(), filter);
        EXPECT_EQ(state.photos().size(), 3);
        const QStringList matching { QStringLiteral("boda_1.jpg"), QStringLiteral("boda_2.jpg") };
        EXPECT_EQ(names(state.visible()), matching);
        // The pending filter is taken once: the next load shows every photo.
        if (c.current) {
            // Uses a state of its own, because the first one is still examined below. Its first
            // load uses up the filter; the second has none, so all three photos are visible.
            AppState again(*m_prefs);
            again.setPendingFilter(filter);
            ASSERT_TRUE(load(again, dir));
            ASSERT_TRUE(load(again, dir));
            EXPECT_EQ(again.filter(), PhotoFilter());
            EXPECT_EQ(again.visible().size(), 3);
        }
        if (!c.current) {
            EXPECT_TRUE(state.selection().isEmpty());
            EXPECT_EQ(state.mode(), ViewMode::grid);
            EXPECT_FALSE(shownWhenSelected);
            continue;
        }
        EXPECT_EQ(state.currentIndex(), *c.current);
        ASSERT_TRUE(state.current());
        EXPECT_EQ(state.current()->name(), QLatin1String(c.pending));
        EXPECT_EQ(state.selection(), QSet<QUuid> { state.current()->id() });
        EXPECT_EQ(state.mode(), ViewMode::preview);
        // An empty value would also fail here. Finding the two matching names proves that the
        // filter was in force before the selection was restored, not applied afterwards.
        EXPECT_EQ(shownWhenSelected, matching);
    }
}

TEST_F(Culling, CatalogueResultsCarryTheirDataAndOnlyColoursOneToEightLabelThem)
{
    const QString dir = folder(QStringLiteral("disco"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
            QStringLiteral("d.jpg") });
    // The colour number and rating as the catalogue stores them, with the label the photo should
    // get.
    struct Case
    {
        int color;
        int rating;
        ColorClass expected;
    };
    // The numbers stand on both sides of each limit: 0 and 9 give no label, 1 and 8 give the first
    // and the last. The ratings pass through unchanged, including -1.
    const Case cases[] = {
        { 9, 2, ColorClass::none },
        { 0, 5, ColorClass::none },
        { 1, 3, ColorClass::c1 },
        { 8, -1, ColorClass::c8 },
    };
    // The files are listed in name order, so item i of the scan is the photo that cases[i]
    // describes.
    ScanResult result = scanFolder({ dir + QStringLiteral("/a.jpg"), dir + QStringLiteral("/b.jpg"),
        dir + QStringLiteral("/c.jpg"), dir + QStringLiteral("/d.jpg") });
    // The extras are attached by index, so a different number of items would give data to photos
    // that do not exist.
    ASSERT_EQ(result.items.size(), 4);
    // Nearly every value depends on i, for example width 4002 and "Tarjeta 2" for the third photo.
    // Data attached to the wrong photo is therefore noticed.
    for (qsizetype i = 0; i < 4; ++i) {
        CatalogExtra extra;
        extra.meta.width = 4000 + i;
        extra.meta.height = 3000;
        extra.color = cases[i].color;
        extra.rating = cases[i].rating;
        extra.offline = i % 2 == 1;
        extra.thumb = QByteArray("jpeg ") + QByteArray::number(i);
        extra.volume = QStringLiteral("Tarjeta %1").arg(i);
        result.extras.insert(i, extra);
    }

    AppState state(*m_prefs);
    // The photos as the load publishes them, before their stored marks are read.
    struct Published
    {
        ColorClass color;
        int rating;
        bool offline;
        std::optional<QByteArray> thumb;
        std::optional<QString> volume;
        std::optional<qint64> width;
    };
    QList<Published> published;
    // Copies the values at the moment of the signal. Reading the photos after the load would show
    // them with whatever the reading of the stored marks had changed.
    QObject::connect(&state, &AppState::photosChanged, &state, [&] {
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            published.append({ photo->colorClass(), photo->rating(), photo->offline(),
                photo->catalogThumb(), photo->volumeName(),
                photo->meta() ? std::optional<qint64>(photo->meta()->width) : std::nullopt });
        }
    });
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.openFolder(dir, BrowseMode::results, QStringLiteral("Catálogo"),
        [result](const LoadToken &, const std::function<void(int)> &) { return result; });
    ASSERT_TRUE(loaded.wait(30000));
    // Four entries mean that the photos were published once. An emission with an empty list adds
    // nothing, while a second one with photos would make eight.
    ASSERT_EQ(published.size(), 4);
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(published[i].color, cases[i].expected);
        EXPECT_EQ(published[i].rating, cases[i].rating);
        EXPECT_EQ(published[i].offline, i % 2 == 1);
        EXPECT_EQ(published[i].thumb, QByteArray("jpeg ") + QByteArray::number(i));
        EXPECT_EQ(published[i].volume, QStringLiteral("Tarjeta %1").arg(i));
        EXPECT_EQ(published[i].width, 4000 + i);
    }
}

TEST_F(Culling, PendingSelectionFindsEitherFileOfAPair)
{
    const QString dir
        = folder(QStringLiteral("pair"), { QStringLiteral("a.jpg"), QStringLiteral("IMG_2.JPG") });
    // A RAW file beside the JPEG: the pair's photo has the RAW file as its url.
    QFile::copy(dir + QStringLiteral("/IMG_2.JPG"), dir + QStringLiteral("/IMG_2.CR2"));
    // Either file of the pair has to lead to the same photo, and a file that does not exist to
    // none. In all three cases the pending selection is used up, so it cannot take effect on a
    // later load.
    for (const QString &pending : { QStringLiteral("/IMG_2.JPG"), QStringLiteral("/IMG_2.CR2"),
             QStringLiteral("/missing.jpg") }) {
        SCOPED_TRACE(pending.toStdString());
        AppState state(*m_prefs);
        state.setPendingSelect(dir + pending);
        ASSERT_TRUE(load(state, dir));
        EXPECT_FALSE(state.pendingSelect());
        if (pending == QLatin1String("/missing.jpg")) {
            EXPECT_TRUE(state.selection().isEmpty());
            EXPECT_EQ(state.mode(), ViewMode::grid);
            continue;
        }
        ASSERT_TRUE(state.current());
        EXPECT_TRUE(state.current()->url().endsWith(QStringLiteral("IMG_2.CR2")));
        EXPECT_EQ(state.selection(), QSet<QUuid> { state.current()->id() });
        EXPECT_EQ(state.mode(), ViewMode::preview);
    }
}

// The places marks are read from, in both storage modes: the folder's file, the attribute and
// the sidecar, with what each photo ends up with.
TEST_F(Culling, MarksAtLoadFollowTheStorageOrder)
{
    // What is stored for one photo in each of the three places, and the colour expected in each
    // mode; an empty value means that nothing is stored there.
    struct Case
    {
        QString photo;
        std::optional<int> document, attribute, sidecar;
        int folderFileMode, xmpMode;
    };
    // Each place has a number of its own (1 in the folder's file, 2 on the attribute, 3 in the
    // sidecar), so the result tells which place won. With "folderFile" the order is 1, 2, 3 and
    // with "xmp" it is 3, 2, 1: p5, with 1 and 2 stored, ends with 1 in the first mode and 2 in
    // the second.
    const QList<Case> cases {
        { QStringLiteral("p1"), 1, 2, 3, 1, 3 },
        { QStringLiteral("p2"), {}, 2, 3, 2, 3 },
        { QStringLiteral("p3"), {}, {}, 3, 3, 3 },
        { QStringLiteral("p4"), 1, {}, {}, 1, 1 },
        { QStringLiteral("p5"), 1, 2, {}, 1, 2 },
        { QStringLiteral("p6"), {}, {}, {}, 0, 0 },
    };
    for (const QString &mode : { QStringLiteral("folderFile"), QStringLiteral("xmp") }) {
        SCOPED_TRACE(mode.toStdString());
        // Set before any mark is written or read in this round. It is declared before the state,
        // so it is also destroyed after it and the mode holds for the state's whole life.
        const Storage storage(mode);
        const QString dir = m_dir.mkdir(QStringLiteral("marks-") + mode);
        FolderMarks document;
        for (const Case &c : cases) {
            const QString file = jpeg(QStringLiteral("marks-%1/%2.jpg").arg(mode, c.photo));
            if (c.document)
                document.insert(c.photo, colour(*c.document));
            if (c.attribute)
                MarksStore::writeXattrs(colour(*c.attribute), { file });
            if (c.sidecar)
                writeSidecar(dir + QLatin1Char('/') + c.photo + QStringLiteral(".xmp"), *c.sidecar);
        }
        // Written in both modes, because in "xmp" mode the file is still the last place looked at;
        // p4 has its mark nowhere else.
        writeDocument(dir, document);
        QFile original(dir + QStringLiteral("/.kavlo.json"));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // Taken after the file is written and before the load, as the reference for the comparison
        // at the end of the round.
        const QByteArray originalBytes = original.readAll();

        AppState state(*m_prefs);
        ASSERT_TRUE(load(state, dir));
        // Marks found elsewhere are written to the folder's file after being read, so the file is
        // opened only once the pending writes are done.
        flushMarkWrites();
        const std::optional<MarksFile> saved = MarksFile::load(dir);
        ASSERT_TRUE(saved);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.photo.toStdString());
            const std::shared_ptr<Photo> photo = named(state, c.photo + QStringLiteral(".jpg"));
            ASSERT_TRUE(photo);
            const int expected = mode == QLatin1String("xmp") ? c.xmpMode : c.folderFileMode;
            EXPECT_EQ(int(photo->colorClass()), expected);
            // p6 has no mark anywhere and is left out. p2 and p3 are the ones that show the
            // copying, since they had no record in the file before the load.
            if (mode == QLatin1String("folderFile") && expected != 0) {
                // Found anywhere, the mark is in the folder's file now, and the folder file's
                // records are on the attributes.
                EXPECT_EQ(saved->marks.value(c.photo).c, expected);
                // For p4 the attribute did not exist and is created; for p1 and p5 it held 2 and
                // is replaced by the 1 of the folder's file.
                if (c.document) {
                    EXPECT_EQ(MarksStore::readXattr(photo->url(), MarksStore::attributeName()),
                        colour(*c.document));
                }
            }
        }
        // In this mode the folder's file is a source to read from: the bytes must be the same
        // after the load, even though other places held newer or different marks.
        if (mode == QLatin1String("xmp")) {
            QFile after(dir + QStringLiteral("/.kavlo.json"));
            ASSERT_TRUE(after.open(QIODevice::ReadOnly));
            EXPECT_EQ(after.readAll(), originalBytes);
        }
    }
}

TEST_F(Culling, FormerAttributeIsFoldedIntoTheFolderFile)
{
    const QString dir
        = folder(QStringLiteral("former"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    // The file knows a and not b, so b's mark can come from the older attribute alone, and a's
    // record shows whether the file is extended or replaced.
    writeDocument(dir, { { QStringLiteral("a"), colour(4) } });
    ASSERT_EQ(ExtendedAttributes::set(
                  dir + QStringLiteral("/b.jpg"), MarksStore::formerAttributeName(), "{\"r\":2}"),
        ExtendedAttributes::Status::Ok);
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    flushMarkWrites();
    EXPECT_EQ(named(state, QStringLiteral("b.jpg"))->rating(), 2);
    const std::optional<MarksFile> saved = MarksFile::load(dir);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->marks.value(QStringLiteral("b")).r, 2);
    // The record that was already there survives when b's is added.
    EXPECT_EQ(saved->marks.value(QStringLiteral("a")).c, 4);
}

// A mark the user sets after the photos are shown and before their stored marks are applied
// is the one that stays: on screen, in the folder's file and on the attribute.
TEST_F(Culling, MarkSetDuringTheMarksReadSurvives)
{
    const QString dir
        = folder(QStringLiteral("race"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    // The two photos have their stored marks in different places, a in the folder's file and b on
    // the attribute, so both ways of reading are tested against the user's mark.
    writeDocument(dir, { { QStringLiteral("a"), colour(1) } });
    MarksStore::writeXattrs(colour(2), { dir + QStringLiteral("/b.jpg") });
    AppState state(*m_prefs);
    bool marked = false;
    // visibleChanged is the earliest point at which the user could see and mark the photos. The
    // list is also emptied when a load starts, and that emission is passed over.
    QObject::connect(&state, &AppState::visibleChanged, &state, [&] {
        if (marked || state.visible().isEmpty())
            return;
        // Set before the marks are, so that a visibleChanged caused by setColor() does not enter
        // this block again.
        marked = true;
        // A list is passed explicitly, so the marks do not depend on the current photo and neither
        // the toggle rule nor auto-advance plays a part.
        state.setColor(
            ColorClass::c5, AppState::PhotoList { named(state, QStringLiteral("a.jpg")) });
        state.setColor(
            ColorClass::c6, AppState::PhotoList { named(state, QStringLiteral("b.jpg")) });
    });
    ASSERT_TRUE(load(state, dir));
    // Without this check the test would say nothing about the race if the handler had not run.
    ASSERT_TRUE(marked);
    flushMarkWrites();
    EXPECT_EQ(named(state, QStringLiteral("a.jpg"))->colorClass(), ColorClass::c5);
    EXPECT_EQ(named(state, QStringLiteral("b.jpg"))->colorClass(), ColorClass::c6);
    const std::optional<MarksFile> saved = MarksFile::load(dir);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->marks.value(QStringLiteral("a")).c, 5);
    EXPECT_EQ(saved->marks.value(QStringLiteral("b")).c, 6);
    EXPECT_EQ(MarksStore::readXattr(dir + QStringLiteral("/a.jpg"), MarksStore::attributeName()),
        colour(5));
    EXPECT_EQ(MarksStore::readXattr(dir + QStringLiteral("/b.jpg"), MarksStore::attributeName()),
        colour(6));
}

// ---- Marking ------------------------------------------------------------------------------

TEST_F(Culling, ToggleRuleAndAutoAdvance)
{
    // The two settings, the key and the first photo's colour before it, then the colour, rating
    // and current index expected after it.
    struct Case
    {
        bool toggle;
        bool autoAdvance;
        QString keyName;
        ColorClass before;
        ColorClass colourAfter;
        int ratingAfter;
        int currentAfter;
    };
    // A key that removes a mark does not advance: with c3 set and the toggle on, "3" clears the
    // colour and the index stays at 0. With the toggle off the same key keeps c3 and moves to 1.
    // "0" and "Alt+0" clear as well, so they also stay in place.
    const QList<Case> cases {
        { true, true, QStringLiteral("3"), ColorClass::c3, ColorClass::none, 0, 0 },
        { false, true, QStringLiteral("3"), ColorClass::c3, ColorClass::c3, 0, 1 },
        { true, true, QStringLiteral("2"), ColorClass::c3, ColorClass::c2, 0, 1 },
        { true, false, QStringLiteral("2"), ColorClass::none, ColorClass::c2, 0, 0 },
        { true, true, QStringLiteral("0"), ColorClass::c3, ColorClass::none, 0, 0 },
        { true, true, QStringLiteral("Alt+4"), ColorClass::none, ColorClass::none, 4, 1 },
        { true, true, QStringLiteral("Alt+0"), ColorClass::none, ColorClass::none, 0, 0 },
    };
    const QString dir
        = folder(QStringLiteral("toggle"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyName.toStdString() + (c.toggle ? " toggle" : "")
            + (c.autoAdvance ? " advance" : ""));
        m_prefs->setValue(QStringLiteral("toggleSameKey"), c.toggle);
        AppState state(*m_prefs);
        state.setAutoAdvance(c.autoAdvance);
        ASSERT_TRUE(load(state, dir));
        const std::shared_ptr<Photo> first = state.visible().at(0);
        // All cases use the same folder, so the load has just read what the case before stored.
        // The starting marks are set directly on the photo to make each case independent of that.
        first->setColorClass(c.before);
        first->setRating(0);
        EXPECT_TRUE(key(state, c.keyName));
        EXPECT_EQ(first->colorClass(), c.colourAfter);
        EXPECT_EQ(first->rating(), c.ratingAfter);
        EXPECT_EQ(state.currentIndex(), c.currentAfter);
        flushMarkWrites();
        // Holds for the cleared cases too: value() gives default marks when there is no record for
        // the photo, and those equal the marks of a photo without colour or rating.
        EXPECT_EQ(MarksFile::load(dir)->marks.value(QStringLiteral("a")), first->marks());
    }
}

TEST_F(Culling, ExplicitListNeverToggles)
{
    const QString dir
        = folder(QStringLiteral("menu"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    AppState state(*m_prefs);
    state.setAutoAdvance(true);
    ASSERT_TRUE(load(state, dir));
    // Both photos already have the colour about to be set. Pressed as a key, it could remove the
    // colour; given with a list, it must leave it.
    for (const std::shared_ptr<Photo> &photo : state.photos())
        photo->setColorClass(ColorClass::c2);
    state.setColor(ColorClass::c2, state.photos());
    for (const std::shared_ptr<Photo> &photo : state.photos())
        EXPECT_EQ(photo->colorClass(), ColorClass::c2);
    // Auto-advance is on, and yet the current photo stays: marking a given list is not a step
    // through the photos.
    EXPECT_EQ(state.currentIndex(), 0);
    flushMarkWrites();
    EXPECT_EQ(MarksFile::load(dir)->marks.value(QStringLiteral("b")).c, 2);
}

TEST_F(Culling, ExportCountsOnlyTheSidecarsWritten)
{
    const QString dir
        = folder(QStringLiteral("export"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    // A folder where b's sidecar should be: that write fails.
    m_dir.mkdir(QStringLiteral("export/b.xmp"));
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    // The writes run in the background; the toast comes when they are done.
    state.exportMarksToXMP(state.photos());
    // Nothing can have been reported yet, because the event loop has not run since the export was
    // started.
    EXPECT_FALSE(state.toast());
    ASSERT_TRUE(QTest::qWaitFor([&state] { return state.toast().has_value(); }));
    // The count covers a.jpg alone, and the sidecar that failed is named after it.
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("1 imagen: marcas exportadas a .xmp; no se pudieron escribir: b.xmp"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/a.xmp")).isFile());

    state.exportMarksToXMP(AppState::PhotoList { named(state, QStringLiteral("a.jpg")) });
    const QString done = QStringLiteral("1 imagen: marcas exportadas a .xmp");
    // The toast of the first export may still be shown, so the wait is for the new text and not
    // just for any toast.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.toast() && state.toast()->message == done; }));
}

TEST_F(Culling, ExportLeavesTheTurnOfASharedSidecarToTheStill)
{
    const QString dir = m_dir.mkdir(QStringLiteral("export-shared"));
    // The files hold plain text and are never decoded. The names are what matters: IMG_1.HEIC and
    // IMG_1.MOV would both use IMG_1.xmp.
    const ScanResult scan
        = scanFolder({ m_dir.write(QStringLiteral("export-shared/IMG_1.HEIC"), "heic"),
            m_dir.write(QStringLiteral("export-shared/IMG_1.MOV"), "mov") });
    ASSERT_EQ(scan.items.size(), 2);
    const std::shared_ptr<Photo> still = Photo::make(scan.items.at(0));
    const std::shared_ptr<Photo> video = Photo::make(scan.items.at(1));
    ASSERT_TRUE(still->sidecarShared());
    ASSERT_TRUE(video->url().endsWith(QLatin1String(".MOV")));
    PhotoMeta meta;
    // Orientation 1 is upright, so the orientation written to the sidecar comes from the turn
    // alone.
    meta.orientation = 1;
    still->setMeta(meta);
    video->setMeta(meta);
    // The turns differ, one quarter for the still and two for the video, so the value in the
    // sidecar tells whose was written.
    still->setRotation(1);
    video->setRotation(2);
    video->setColorClass(ColorClass::c4);

    AppState state(*m_prefs);
    // The video is written last: its colour reaches the sidecar, its turn does not.
    state.exportMarksToXMP(AppState::PhotoList { still, video });
    const QString done = QStringLiteral("2 imágenes: marcas exportadas a .xmp");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return state.toast() && state.toast()->message == done; }, 30000));
    const QString sidecar = dir + QStringLiteral("/IMG_1.xmp");
    const std::optional<XMPMarkValues> stored = XMPStore::shared().readMarks(sidecar);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rotation, 1);
    EXPECT_EQ(stored->colorClass, 4);
    // An upright image turned by one quarter has the standard orientation 6; the video's two
    // quarters would have given 3.
    EXPECT_TRUE(
        m_dir.read(QStringLiteral("export-shared/IMG_1.xmp")).contains("tiff:Orientation=\"6\""));
}

// ---- Keys ---------------------------------------------------------------------------------

TEST_F(Culling, KeyTable)
{
    const QString dir = folder(QStringLiteral("keys"),
        { QStringLiteral("p01.jpg"), QStringLiteral("p02.jpg"), QStringLiteral("p03.jpg"),
            QStringLiteral("p04.jpg"), QStringLiteral("p05.jpg"), QStringLiteral("p06.jpg"),
            QStringLiteral("p07.jpg"), QStringLiteral("p08.jpg"), QStringLiteral("p09.jpg"),
            QStringLiteral("p10.jpg"), QStringLiteral("p11.jpg"), QStringLiteral("p12.jpg"),
            QStringLiteral("p13.jpg"), QStringLiteral("p14.jpg"), QStringLiteral("p15.jpg") });
    // Needed for the held digit further down: the second press of "4" removes the colour only
    // while this setting is on.
    m_prefs->setValue(QStringLiteral("toggleSameKey"), true);
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    // Five columns make three full rows of the fifteen photos: 0 to 4, 5 to 9 and 10 to 14. The
    // state needs the number to know how far Up and Down go.
    state.setGridColumns(5);

    EXPECT_TRUE(key(state, QStringLiteral("Right")));
    EXPECT_EQ(state.currentIndex(), 1);
    EXPECT_TRUE(key(state, QStringLiteral("End")));
    EXPECT_EQ(state.currentIndex(), 14);
    EXPECT_TRUE(key(state, QStringLiteral("Home")));
    EXPECT_EQ(state.currentIndex(), 0);
    // Down from 12 would lead to 17 and stops at the last photo, 14. Up then goes one full row
    // back, to 9, and not to the place it came from.
    state.setCurrentIndex(12);
    EXPECT_TRUE(key(state, QStringLiteral("Down")));
    EXPECT_EQ(state.currentIndex(), 14);
    EXPECT_TRUE(key(state, QStringLiteral("Up")));
    EXPECT_EQ(state.currentIndex(), 9);
    // Extends from 9 to 8, so both ends of the range are selected and 8 becomes the current photo
    // for the marks that follow.
    EXPECT_TRUE(key(state, QStringLiteral("Shift+Left")));
    EXPECT_EQ(state.selection().size(), 2);
    EXPECT_TRUE(key(state, QStringLiteral("Escape")));
    EXPECT_TRUE(state.selection().isEmpty());

    // Held digits repeat the mark (toggling it); held Space does not flip the view back.
    const std::shared_ptr<Photo> photo = state.current();
    EXPECT_TRUE(key(state, QStringLiteral("4")));
    EXPECT_EQ(photo->colorClass(), ColorClass::c4);
    EXPECT_TRUE(key(state, QStringLiteral("4"), true));
    EXPECT_EQ(photo->colorClass(), ColorClass::none);
    EXPECT_TRUE(key(state, QStringLiteral("Space")));
    EXPECT_EQ(state.mode(), ViewMode::preview);
    EXPECT_TRUE(key(state, QStringLiteral("Space"), true));
    EXPECT_EQ(state.mode(), ViewMode::preview);
    EXPECT_TRUE(key(state, QStringLiteral("Escape")));
    EXPECT_EQ(state.mode(), ViewMode::grid);

    // Keys that pass on.
    for (const QString &name :
        { QStringLiteral("9"), QStringLiteral("Alt+6"), QStringLiteral("Ctrl+S"),
            QStringLiteral("Meta+3"), QStringLiteral("Tab"), QStringLiteral("x") }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(key(state, name));
    }
    // Command-A selects every visible photo.
    EXPECT_TRUE(key(state, QStringLiteral("Ctrl+A")));
    EXPECT_EQ(state.selection().size(), 15);
    // Toggles of stored settings.
    EXPECT_TRUE(key(state, QStringLiteral("j")));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showClipping")), true);
    // A repeat of "j" is still taken, so it goes nowhere else, but it does not flip the setting
    // back.
    EXPECT_TRUE(key(state, QStringLiteral("j"), true));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showClipping")), true);
    EXPECT_TRUE(key(state, QStringLiteral("l")));
    EXPECT_EQ(state.gridTool(), GridTool::loupe);

    // A sheet or the launcher takes precedence.
    state.setActiveSheet(SheetKind::rename);
    EXPECT_FALSE(key(state, QStringLiteral("3")));
    state.setActiveSheet(std::nullopt);
    state.setShowLauncher(true);
    state.setShowRecents(true);
    // The launcher is different from a sheet: the digit is taken without marking anything, while
    // Ctrl+O passes on to whoever handles it.
    EXPECT_TRUE(key(state, QStringLiteral("3")));
    EXPECT_FALSE(key(state, QStringLiteral("Ctrl+O")));
    // Keys typed into another window (a text field of the settings) are left to it.
    for (const QString &name : { QStringLiteral("3"), QStringLiteral("Escape") }) {
        KeyPress typed = CullingKeys::fromEvent(*CullingKeys::eventFromName(name));
        // The flag decides before the launcher does. Escape typed elsewhere must not close it,
        // which the next check confirms.
        typed.otherWindow = true;
        EXPECT_FALSE(state.handleKey(typed)) << name.toStdString();
    }
    EXPECT_TRUE(state.showLauncher());
    // One Escape closes the launcher and the list of recent folders together.
    EXPECT_TRUE(key(state, QStringLiteral("Escape")));
    EXPECT_FALSE(state.showLauncher());
    EXPECT_FALSE(state.showRecents());
}

// Return on a selected subfolder tile opens that folder, whatever bytes its name holds.
TEST_F(Culling, ReturnOnAFolderTileOpensItWhateverItsName)
{
    const QString dir = folder(QStringLiteral("tiles"), { QStringLiteral("p1.jpg") });
    // The path is handled as bytes, because the second name cannot be written as ordinary text.
    // Decoding the bytes must give a string that leads back to the same folder.
    const QByteArray root = FileNames::encode(dir);
    struct Case
    {
        const char *name;
        QByteArray folder;
    };
    const Case cases[] = {
        { "a name in UTF-8", "Boda" },
        { "a byte that is not UTF-8", "Boda\xff" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = root + '/' + c.folder;
        // Calls the system directly so that the byte 0xff reaches the file system unchanged. The
        // folder of the first case is still there during the second.
        ASSERT_EQ(::mkdir(bytes.constData(), 0700), 0);
        const QString sub = FileNames::decode(bytes);
        AppState state(*m_prefs);
        ASSERT_TRUE(load(state, dir));
        state.setSelectedFolderCell(sub);
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        EXPECT_TRUE(key(state, QStringLiteral("Return")));
        ASSERT_TRUE(loaded.wait(30000));
        // The load has to arrive at exactly the string the tile held, and opening the folder lets
        // go of the tile.
        EXPECT_EQ(state.folder(), std::optional<QString>(sub));
        EXPECT_FALSE(state.selectedFolderCell().has_value());
    }
}

TEST_F(Culling, EmptyFolderPassesKeysOn)
{
    const QString dir = m_dir.mkdir(QStringLiteral("empty"));
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    EXPECT_TRUE(state.photos().isEmpty());
    EXPECT_FALSE(state.isLoading());
    // With no photo to move to or to mark, the key is not taken. Ctrl+A is taken all the same,
    // although there is nothing to select.
    EXPECT_FALSE(key(state, QStringLiteral("Right")));
    EXPECT_FALSE(key(state, QStringLiteral("3")));
    EXPECT_TRUE(key(state, QStringLiteral("Ctrl+A")));
}

// The keys reach the handler through the application-wide filter start() installs, only for
// the main window.
TEST_F(Culling, StartInstallsOneKeyMonitorAndOpensTheLastFolderOnce)
{
    const QString dir
        = folder(QStringLiteral("last"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    // Stored before the state is created, as if an earlier session had ended in this folder.
    m_prefs->setValue(QStringLiteral("lastFolder"), dir);
    AppState state(*m_prefs);
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    QSignalSpy folderSet(&state, &AppState::folderChanged);
    state.start();
    // The second call must have no effect. A second monitor would handle every key twice, so one
    // Right would move two photos.
    state.start();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(folderSet.count(), 1);
    EXPECT_EQ(state.findChildren<KeyMonitor *>().size(), 1);
    EXPECT_EQ(state.findChildren<VolumeMonitor *>().size(), 1);
    EXPECT_TRUE(state.started());

    // The two windows differ just in their titles, so the title is what the key monitor can tell
    // them apart by here.
    QWindow main;
    main.setTitle(QStringLiteral("Kavlo"));
    QWindow other;
    other.setTitle(QStringLiteral("Ajustes"));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // An event sent through the application passes its event filters before it reaches the window,
    // which is how the monitor sees it without the window having the focus.
    QCoreApplication::sendEvent(&other, &right);
    EXPECT_EQ(state.currentIndex(), 0);
    QCoreApplication::sendEvent(&main, &right);
    EXPECT_EQ(state.currentIndex(), 1);
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QCoreApplication::sendEvent(&main, &three);
    // The digit marks the photo that Right moved to, so both keys went through the same state.
    EXPECT_EQ(state.current()->colorClass(), ColorClass::c3);
}

TEST_F(Culling, StartWithoutReopeningOpensNothing)
{
    const QString dir = folder(QStringLiteral("kept"), { QStringLiteral("a.jpg") });
    m_prefs->setValue(QStringLiteral("lastFolder"), dir);
    m_prefs->setValue(QStringLiteral("reopenLastFolder"), false);
    AppState state(*m_prefs);
    state.start();
    // Gives a load that was put off to the event loop the chance to start, so the check does not
    // pass merely by being early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.folder());
}

// What the system hands over opens over a text field that had the keyboard: the field gives
// it up, so that the culling keys reach the photos. A file opens its folder with the file to
// select; while an operation runs the item is refused by name and the field keeps the keyboard.
TEST_F(Culling, HandedOverItemsTakeTheKeyboardFromATextField)
{
    const QString dir = folder(QStringLiteral("dado"), { QStringLiteral("a.jpg") });
    // The item handed over, whether an operation is running, and what must be open, pending and
    // focused right after the call.
    struct Case
    {
        const char *name;
        QString item;
        bool running;
        std::optional<QString> opened;
        std::optional<QString> pending;
        bool fieldKeepsFocus;
    };
    const QList<Case> cases {
        { "folder", dir, false, dir, std::nullopt, false },
        { "file", dir + QStringLiteral("/a.jpg"), false, dir, dir + QStringLiteral("/a.jpg"),
            false },
        { "operation running", dir, true, std::nullopt, std::nullopt, true },
        { "missing", dir + QStringLiteral("/nada"), false, std::nullopt, std::nullopt, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState state(*m_prefs);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        // A field has the keyboard focus only in an active window, so the activation has to be
        // complete before the focus is requested and checked.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        // The starting point of each case: while the text field has the keyboard, the state does
        // not act on keys.
        ASSERT_FALSE(state.canAct());
        if (c.running)
            state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 1 });

        // A second item that does not exist on disk goes along. The expected folder, selection and
        // message follow from the first item alone.
        state.openURLs({ c.item, m_dir.filePath(QStringLiteral("otra")) });

        EXPECT_EQ(field->hasFocus(), c.fieldKeepsFocus);
        EXPECT_EQ(state.folder(), c.opened);
        // Checked before the event loop runs: the load has been started but has not yet used up
        // the pending selection.
        EXPECT_EQ(state.pendingSelect(), c.pending);
        if (c.running) {
            ASSERT_TRUE(state.toast());
            EXPECT_EQ(state.toast()->message,
                QStringLiteral("Termina la operación en curso y vuelve a soltar «dado»"));
            state.setProgress(std::nullopt);
        }
        // Lets the load finish before the state and the window are destroyed at the end of the
        // round. The result is not checked, since the case has already been decided.
        if (c.opened)
            QSignalSpy(&state, &AppState::folderLoaded).wait(30000);
    }
}

// ---- Compare --------------------------------------------------------------------------

TEST_F(Culling, CompareStepping)
{
    // Named c0.jpg to c7.jpg, so the number in the name is also the photo's index in the list.
    QStringList files;
    for (int i = 0; i < 8; ++i)
        files.append(QStringLiteral("c%1.jpg").arg(i));
    const QString dir = folder(QStringLiteral("compare"), files);
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    // A copy of the shared pointers, which keeps the photos alive and their indices fixed when the
    // state's own list is shortened below.
    const AppState::PhotoList all = state.visible();

    // Panes 0 and 1 on indices 4 and 5, pane 0 active: +1 skips 5 and shows 6 in pane 0.
    state.compare(AppState::PhotoList { all.at(4), all.at(5) });
    ASSERT_EQ(state.mode(), ViewMode::compare);
    EXPECT_TRUE(key(state, QStringLiteral("Right")));
    EXPECT_EQ(state.compareIDs(), (QList<QUuid> { all.at(6)->id(), all.at(5)->id() }));
    EXPECT_EQ(state.currentIndex(), 6);
    // The first press goes from 6 to 7. The second has nowhere to go and leaves 7 in the pane, but
    // the key is still taken.
    EXPECT_TRUE(key(state, QStringLiteral("Right")));
    EXPECT_TRUE(key(state, QStringLiteral("Right")));
    EXPECT_EQ(state.compareIDs().at(0), all.at(7)->id());
    // Up is taken in this view without moving anything, so it cannot step by a grid row.
    EXPECT_TRUE(key(state, QStringLiteral("Up")));
    EXPECT_EQ(state.currentIndex(), 7);

    // Three panes; Shift+Tab from pane 0 goes to pane 2.
    state.compare(AppState::PhotoList { all.at(0), all.at(1), all.at(2) });
    EXPECT_TRUE(key(state, QStringLiteral("Shift+Tab")));
    EXPECT_EQ(state.compareActive(), 2);
    // With three panes the indices end at 2, so this request is ignored and the active pane stays.
    state.activateCompare(3);
    EXPECT_EQ(state.compareActive(), 2);

    // The first compared photo leaves the folder; pane 1 now shows c2. Stepping it replaces c2
    // and keeps three entries.
    state.activateCompare(1);
    AppState::PhotoList remaining = all;
    // The state keeps three compared ids after this, but only two of them have a photo. From here
    // a pane number and a position in compareIDs() are no longer the same.
    remaining.removeAt(0);
    state.setPhotos(remaining);
    state.setVisible(remaining);
    ASSERT_EQ(state.activeComparePhoto(), all.at(2));
    // Pane 1 stands for position 2 of the ids, because the photo at position 0 has no pane. Using
    // the pane number as the position would replace c1 and leave c2 in place.
    state.stepComparePane(1);
    EXPECT_EQ(
        state.compareIDs(), (QList<QUuid> { all.at(0)->id(), all.at(1)->id(), all.at(3)->id() }));
    // The selection follows the exchange: the new photo goes in and the replaced one comes out.
    EXPECT_TRUE(state.selection().contains(all.at(3)->id()));
    EXPECT_FALSE(state.selection().contains(all.at(2)->id()));

    // Back to the grid with the compared photos selected.
    EXPECT_TRUE(key(state, QStringLiteral("Escape")));
    EXPECT_EQ(state.mode(), ViewMode::grid);
    EXPECT_EQ(state.selection().size(), 3);

    // Too few photos: a toast, no compare view.
    state.setSelection({});
    // Called without a list, it takes the selection, which has just been emptied.
    state.compare();
    EXPECT_EQ(state.mode(), ViewMode::grid);
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("Selecciona de 2 a 4 imágenes para comparar (Ctrl+clic)"));
}

// A compared photo that left the folder has no pane: Tab and Shift+Tab go round the panes that
// remain, and no click or key makes the missing one active.
TEST_F(Culling, ComparePanesCountTheComparedPhotosStillThere)
{
    const QString dir = folder(QStringLiteral("gone"),
        { QStringLiteral("g0.jpg"), QStringLiteral("g1.jpg"), QStringLiteral("g2.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    const AppState::PhotoList all = state.visible();
    state.compare(all);
    AppState::PhotoList remaining = all;
    // The middle photo goes, so the pane after it changes its number: g2 moves from pane 2 to pane
    // 1.
    remaining.removeAt(1);
    state.setPhotos(remaining);
    state.setVisible(remaining);
    // The ids still number three while the panes number two. Going round by the ids would stop at
    // a pane that is not there.
    ASSERT_EQ(state.compareIDs().size(), 3);
    ASSERT_EQ(state.comparePhotos(), remaining);

    // An action with the pane, the photo in it and the current photo expected afterwards; the last
    // two must be the same photo.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        int active;
        std::shared_ptr<Photo> photo;
    };
    // The steps build on each other, so their order matters. The active pane goes 0, 1, 0, then
    // backwards to 1, and the request for pane 2 leaves it at 1.
    const Step steps[] = {
        { "Tab to the second pane", [&] { key(state, QStringLiteral("Tab")); }, 1, all.at(2) },
        { "Tab round to the first", [&] { key(state, QStringLiteral("Tab")); }, 0, all.at(0) },
        { "Shift+Tab round to the last", [&] { key(state, QStringLiteral("Shift+Tab")); }, 1,
            all.at(2) },
        { "no third pane to activate", [&] { state.activateCompare(2); }, 1, all.at(2) },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(state.compareActive(), step.active);
        EXPECT_EQ(state.activeComparePhoto(), step.photo);
        EXPECT_EQ(state.current(), step.photo);
    }
}

// The link key of the compare view is the key in the place of S, whatever letter the layout
// gives it; the letter s elsewhere on the keyboard is no command.
TEST_F(Culling, CompareLinkKeyIsTheKeyInThePlaceOfS)
{
    const QString dir
        = folder(QStringLiteral("link"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    state.compare(state.visible());
    ASSERT_EQ(state.mode(), ViewMode::compare);

    // The key code, the text and the scan code are set separately, because a layout changes the
    // first two and leaves the third to the place of the key.
    struct Case
    {
        const char *name;
        int key;
        QString text;
        quint32 scanCode;
        bool toggles;
    };
    // The scan code decides when there is one: 39 switches the link with the letters s, o and ы,
    // while 47 does not even with s. With scan code 0 the place is unknown and the letter decides.
    const Case cases[] = {
        { "standard layout", Qt::Key_S, QStringLiteral("s"), 39, true },
        { "Dvorak, the key in the place of S", Qt::Key_O, QStringLiteral("o"), 39, true },
        { "Russian layout", 0x44b, QStringLiteral("ы"), 39, true },
        { "Dvorak, the letter s in the place of ;", Qt::Key_S, QStringLiteral("s"), 47, false },
        { "made by the program", Qt::Key_S, QStringLiteral("s"), 0, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The state is kept from case to case, so each result is compared with the value just
        // before the key and not with a fixed one.
        const bool before = state.compareSync().linked();
        // Built by hand because key() takes a name and has no way to give a scan code.
        const QKeyEvent event(QEvent::KeyPress, c.key, Qt::NoModifier, c.scanCode, 0, 0, c.text);
        EXPECT_EQ(state.handleKey(event), c.toggles);
        EXPECT_EQ(state.compareSync().linked(), c.toggles ? !before : before);
        // The preference counts as true while it has not been stored. A key that is not the link
        // key must leave both the view and the preference as they were.
        EXPECT_EQ(m_prefs->boolValue(QStringLiteral("compareLinked")).value_or(true),
            state.compareSync().linked());
        EXPECT_EQ(state.mode(), ViewMode::compare);
    }
}

TEST_F(Culling, ZoomRequestsAndTheZoomKey)
{
    const QString dir = folder(QStringLiteral("zoom"), { QStringLiteral("a.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    // The second number is the zoom at which the image fits. A zoom of 100.3 is close enough to
    // 100 to count as fitted, so no zoom is stored; 150 is a real zoom and is kept.
    state.reportZoom(100.3, 100);
    EXPECT_FALSE(state.zoom());
    state.reportZoom(150, 100);
    EXPECT_EQ(state.zoom(), 150.0);
    state.setZoom(std::nullopt);
    // With the fit at 25, going to 100 is a visible change, so the zoom key has somewhere to go.
    state.setZoomFit(25);
    state.switchMode(ViewMode::preview);
    state.current()->setRotation(1);
    // The point is given for the unturned image. After one quarter turn (x, y) becomes (1 - y, x),
    // so (0.2, 0.3) is expected at (0.7, 0.2) in the image as shown.
    state.current()->setFocusPoint(QPointF(0.2, 0.3));
    EXPECT_TRUE(key(state, QStringLiteral("z")));
    EXPECT_EQ(state.zoom(), 100.0);
    ASSERT_TRUE(state.faceTarget());
    EXPECT_NEAR(state.faceTarget()->point.x(), 0.7, 1e-9);
    EXPECT_NEAR(state.faceTarget()->point.y(), 0.2, 1e-9);
    // The second press returns to fit, which is stored as the absence of a zoom.
    EXPECT_TRUE(key(state, QStringLiteral("z")));
    EXPECT_FALSE(state.zoom());
}

// ---- Selection ------------------------------------------------------------------------

TEST_F(Culling, ClicksAndSelectionCommands)
{
    const QString dir = folder(QStringLiteral("clicks"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    const AppState::PhotoList all = state.visible();
    // Command-click on the implicitly selected current photo empties the selection.
    state.clickThumbnail(all.at(0), Qt::ControlModifier);
    EXPECT_TRUE(state.selection().isEmpty());
    EXPECT_EQ(state.currentIndex(), 0);
    state.clickThumbnail(all.at(0), Qt::NoModifier);
    // The plain click before it sets the start of the range, so this one selects from 0 to 2.
    state.clickThumbnail(all.at(2), Qt::ShiftModifier);
    EXPECT_EQ(state.selection().size(), 3);
    state.clickThumbnail(all.at(1), Qt::NoModifier);
    // With b alone selected, the inverse is a and c.
    state.invertSelection();
    EXPECT_EQ(state.selection(), (QSet<QUuid> { all.at(0)->id(), all.at(2)->id() }));
    all.at(2)->setRating(3);
    // A single selected photo that does not match is replaced by the matches and not kept beside
    // them, so the result is c alone.
    state.setSelection({ all.at(1)->id() });
    state.selectWithRating(3);
    EXPECT_EQ(state.selection(), QSet<QUuid> { all.at(2)->id() });
    EXPECT_EQ(state.toast()->message, QStringLiteral("1 seleccionada"));
    // No photo has this colour, so the message says so instead of giving a count of zero.
    state.selectWithColor(ColorClass::c8);
    EXPECT_EQ(state.toast()->message, QStringLiteral("No hay imágenes que coincidan"));
}

TEST_F(Culling, ALoneSelectedPhotoThatDoesNotMatchGivesWayWhetherOrNotItIsCurrent)
{
    const QString dir = folder(QStringLiteral("lone"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    const AppState::PhotoList all = state.visible();
    all.at(2)->setRating(4);
    // The photo selected and the photo that is current, as indices into the list.
    struct Case
    {
        const char *name;
        int selected;
        int current;
    };
    // b is selected both times and does not have the rating. Whether b or a is current must make
    // no difference to the result.
    const Case cases[] = {
        { "the current photo", 1, 1 },
        { "another photo", 1, 0 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        state.setCurrentIndex(test.current);
        state.setSelection({ all.at(test.selected)->id() });
        state.selectWithRating(4);
        EXPECT_EQ(state.selection(), QSet<QUuid> { all.at(2)->id() });
        EXPECT_EQ(state.toast()->message, QStringLiteral("1 seleccionada"));
    }
    // Two selected photos are kept, and the matches join them.
    state.setSelection({ all.at(0)->id(), all.at(1)->id() });
    state.selectWithRating(4);
    EXPECT_EQ(state.selection().size(), 3);
    EXPECT_EQ(state.toast()->message, QStringLiteral("3 seleccionadas"));
}

TEST_F(Culling, StepsStayInsideTheListAndSelectWhereTheyLand)
{
    const QString dir = folder(QStringLiteral("steps"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
    AppState state(*m_prefs);
    ASSERT_TRUE(load(state, dir));
    const AppState::PhotoList all = state.visible();
    ASSERT_EQ(all.size(), 3);
    // Where a step starts (mode, current photo, anchor), the step itself, and then where it lands
    // with the selection, anchor and direction it leaves.
    struct Case
    {
        const char *name;
        ViewMode mode;
        int current;
        std::optional<int> anchor;
        int step;
        bool extend;
        int landsOn;
        QList<int> selected;
        std::optional<int> anchorAfter;
        int direction;
    };
    // A target outside the list is moved to its nearest end: from 1, a step of -3 gives -2 and
    // lands on 0. Extending selects from the anchor to the landing place: from 2 with the anchor
    // at 1, a step of -2 selects 0 and 1 and leaves 2 out. Without an anchor the starting place
    // becomes one. In the large view extending selects the landing photo alone.
    const Case cases[] = {
        { "forward on the last photo", ViewMode::grid, 2, 2, 1, false, 2, { 2 }, 2, 1 },
        { "back by the whole list", ViewMode::grid, 1, 1, -3, false, 0, { 0 }, 0, -1 },
        { "forward by the whole list", ViewMode::grid, 0, 0, 3, false, 2, { 2 }, 2, 1 },
        { "extending without an anchor", ViewMode::grid, 0, std::nullopt, 2, true, 2, { 0, 1, 2 },
            0, 1 },
        { "extending from the anchor", ViewMode::grid, 2, 1, -2, true, 0, { 0, 1 }, 1, -1 },
        { "extending in the large view", ViewMode::preview, 0, 0, 1, true, 1, { 1 }, 1, 1 },
        { "no step keeps the direction", ViewMode::grid, 1, 0, 0, false, 1, { 1 }, 1, -1 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        state.setMode(test.mode);
        state.setCurrentIndex(test.current);
        state.setAnchorIndex(test.anchor);
        state.setSelection({});
        // Starting from -1, a forward step has to change the direction to 1, and the case with
        // step 0 has to leave it as it is.
        state.setStepDirection(-1);
        // Set before every step, because landing on a photo must let go of a selected folder tile.
        // The tile is just a path here; no such folder exists.
        state.setSelectedFolderCell(dir + QStringLiteral("/sub"));
        state.moveCurrent(test.step, test.extend);
        EXPECT_EQ(state.currentIndex(), test.landsOn);
        QSet<QUuid> selected;
        for (const int index : test.selected)
            selected.insert(all.at(index)->id());
        EXPECT_EQ(state.selection(), selected);
        EXPECT_EQ(state.anchorIndex(), test.anchorAfter);
        EXPECT_EQ(state.stepDirection(), test.direction);
        EXPECT_FALSE(state.selectedFolderCell().has_value());
    }

    // Compare mode has steps of its own, and an empty list has nowhere to go: only the
    // selected tile is let go.
    const auto staysPut = [&](const char *name) {
        SCOPED_TRACE(name);
        state.setCurrentIndex(1);
        // The selected photo is not the current one, so a step that did select its landing place
        // would be noticed even if the index stayed the same.
        state.setSelection({ all.at(0)->id() });
        state.setSelectedFolderCell(dir + QStringLiteral("/sub"));
        state.moveCurrent(1, false);
        EXPECT_EQ(state.currentIndex(), 1);
        EXPECT_EQ(state.selection(), QSet<QUuid> { all.at(0)->id() });
        EXPECT_FALSE(state.selectedFolderCell().has_value());
    };
    state.setMode(ViewMode::compare);
    staysPut("compare");
    state.setMode(ViewMode::grid);
    // The current index stays at 1 while the list is empty, so the step must not look up a photo
    // by it.
    state.setVisible({});
    staysPut("empty list");
    // Restored because the zoom cases below step through the list again.
    state.setVisible(all);

    // In the large view a step returns to fit unless "keepZoom" is on, also at the end of the
    // list where the photo does not change.
    struct ZoomCase
    {
        const char *name;
        bool keepZoom;
        int current;
        std::optional<double> zoomAfter;
    };
    // From 0 the step reaches another photo; from 2 it stays on the last one, and the zoom is
    // given up there too.
    const ZoomCase zoomCases[] = {
        { "kept", true, 0, 200.0 },
        { "back to fit", false, 0, std::nullopt },
        { "back to fit at the end", false, 2, std::nullopt },
    };
    state.setMode(ViewMode::preview);
    for (const ZoomCase &test : zoomCases) {
        SCOPED_TRACE(test.name);
        // Changed while the state exists, so the setting has to be looked up at each step and not
        // remembered from the start.
        m_prefs->setValue(QStringLiteral("keepZoom"), test.keepZoom);
        state.setCurrentIndex(test.current);
        state.setZoom(200.0);
        state.moveCurrent(1, false);
        EXPECT_EQ(state.zoom(), test.zoomAfter);
    }
}

// ---- The probe ------------------------------------------------------------------------

TEST_F(Culling, ProbeKeysStoreTheMarksEverywhere)
{
    for (const QString &mode : { QStringLiteral("folderFile"), QStringLiteral("xmp") }) {
        SCOPED_TRACE(mode.toStdString());
        const QString dir = folder(QStringLiteral("probe-") + mode,
            { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
        // The marks are set in another process, so what is read below has to come from disk. Right
        // moves to b.jpg, "3" gives it the colour and "Alt+4" the rating.
        const ToolResult result = runProbe({ QStringLiteral("keys"), QStringLiteral("--storage"),
            mode, dir, QStringLiteral("Right"), QStringLiteral("3"), QStringLiteral("Alt+4") });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.contains("\"b.jpg\":{\"c\":3,\"r\":4}")) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains("\"current\":\"b.jpg\""));
        Marks expected;
        expected.c = 3;
        expected.r = 4;
        // Checked in both modes: the attribute is written whichever storage is chosen.
        EXPECT_EQ(
            MarksStore::readXattr(dir + QStringLiteral("/b.jpg"), MarksStore::attributeName()),
            expected);
        // Reads the attribute with a program that shares no code with the application, which also
        // fixes its exact text. Without the tool this part is skipped.
        if (hasTool(QStringLiteral("getfattr"))) {
            const ToolResult attr = runTool(QStringLiteral("getfattr"),
                { QStringLiteral("--only-values"), QStringLiteral("-n"),
                    QStringLiteral("user.com.morvek.kavlo.marks"),
                    dir + QStringLiteral("/b.jpg") });
            EXPECT_EQ(attr.out, QByteArray("{\"c\":3,\"r\":4}"));
        }
        // The place that depends on the mode: the folder's file in one, the sidecar b.xmp in the
        // other. The sidecar is read with an outside tool and goes unchecked where that is not
        // installed.
        if (mode == QLatin1String("folderFile")) {
            EXPECT_EQ(MarksFile::load(dir)->marks.value(QStringLiteral("b")), expected);
        } else if (hasTool(QStringLiteral("exiftool"))) {
            const ToolResult rating = runTool(QStringLiteral("exiftool"),
                { QStringLiteral("-s3"), QStringLiteral("-XMP:Rating"),
                    dir + QStringLiteral("/b.xmp") });
            EXPECT_EQ(rating.out.trimmed(), QByteArray("4"));
        }
    }
}

TEST_F(Culling, ProbeLoadFoldsTheFormerAttributeIn)
{
    const QString dir = folder(
        QStringLiteral("probe-load"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") });
    writeDocument(dir, { { QStringLiteral("a"), colour(1) } });
    // The older attribute on b is the single source of its colour, as the folder's file has a
    // record for a alone.
    ASSERT_EQ(ExtendedAttributes::set(
                  dir + QStringLiteral("/b.jpg"), MarksStore::formerAttributeName(), "{\"c\":7}"),
        ExtendedAttributes::Status::Ok);
    // Sorting by name in descending order puts b first. The photo to select is given by path, so
    // a.jpg has to be found at its place in the sorted list, which is the second.
    const ToolResult result
        = runProbe({ QStringLiteral("load"), dir, QStringLiteral("--sort"), QStringLiteral("name"),
            QStringLiteral("--desc"), QStringLiteral("--select"), dir + QStringLiteral("/a.jpg") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("\"visible\":[\"b.jpg\",\"a.jpg\"]"))
        << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("\"selection\":[\"a.jpg\"]"));
    // The probe has ended by now, so the colour found here was written to the folder's file before
    // it exited.
    EXPECT_EQ(MarksFile::load(dir)->marks.value(QStringLiteral("b")).c, 7);
}

} // namespace
