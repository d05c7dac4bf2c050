// The state commands of the menus: the recent folders, the parent folder, reloading, the zoom
// step at its ends, and select-all with and without a text field in focus.

#include "MenuTestSupport.h"

#include "model/AppState.h"
#include "model/Photo.h"
#include "search/SearchState.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// Runs the state's commands, some called on m_state and some picked by their menu path with
// choose(), then reads back the state and, where a value is kept, the stored preferences. A folder
// load ends later, so a QSignalSpy on folderLoaded is set up before the command that starts it and
// waited on afterwards. An open sheet makes some commands do nothing, so the tests set one to see
// the refusal. The zoom and cell size cases are tables walked one row at a time on the same state.
TEST_F(MenuTest, RecentFoldersKeepTwelveNewestFirstWithoutDuplicates)
{
    QStringList opened;
    // Thirteen folders are one more than the list holds: f12 ends up first, and f0, the oldest, is
    // the one that mid(0, 12) drops.
    for (int i = 0; i < 13; ++i) {
        opened.prepend(m_dir.filePath(QStringLiteral("f%1").arg(i)));
        m_state->addRecentFolder(opened.first());
    }
    QStringList expected = opened.mid(0, 12);
    EXPECT_EQ(m_state->recentFolders(), expected);
    EXPECT_EQ(m_prefs->stringList(QStringLiteral("recentFolders")), expected);

    // Again, and through "..": one entry, moved to the front, under its clean path.
    const QString again = m_dir.filePath(QStringLiteral("f5"));
    m_state->addRecentFolder(m_dir.filePath(QStringLiteral("f5/../f5/./")));
    // f5 stood eighth in f12 to f1. Moving it gives f5, f12 to f6, f4 to f1, still twelve, so
    // nothing falls off the end.
    expected.removeAll(again);
    expected.prepend(again);
    EXPECT_EQ(m_state->recentFolders(), expected);
    EXPECT_EQ(m_state->recentFolders().count(again), 1);
    EXPECT_EQ(m_state->recentFolders().size(), 12);

    // The stored list is what the next state starts from.
    const AppState next(*m_prefs);
    EXPECT_EQ(next.loadRecentFolders(), expected);
    EXPECT_EQ(next.recentFolders(), expected);
}

TEST_F(MenuTest, AMalformedRecentListReadsAsEmpty)
{
    // A plain string stands where a list is expected; it must not come back as a list of one.
    m_prefs->setValue(QStringLiteral("recentFolders"), QStringLiteral("/not/a/list"));
    EXPECT_TRUE(m_state->loadRecentFolders().isEmpty());
    // The next added folder replaces the malformed value with a proper list.
    m_state->addRecentFolder(m_dir.path());
    EXPECT_EQ(m_prefs->stringList(QStringLiteral("recentFolders")), QStringList { m_dir.path() });
}

TEST_F(MenuTest, GoUpOpensTheParentButNothingAtTheRoot)
{
    const QString inner = folder(QStringLiteral("outer/inner"), { QStringLiteral("a.jpg") });
    ASSERT_TRUE(load(inner));
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    choose(QStringLiteral("Archivo/Carpeta superior"));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(m_state->folder(), m_dir.filePath(QStringLiteral("outer")));
    EXPECT_EQ(m_state->browseMode(), BrowseMode::folder);

    // Refused while a sheet is open.
    m_state->setActiveSheet(SheetKind::catalog);
    m_state->goUp();
    EXPECT_FALSE(m_state->isLoading());
    // Without closing the sheet, the root case below would be refused because of the sheet and
    // prove nothing about the missing parent.
    m_state->setActiveSheet(std::nullopt);

    // The root has no parent: nothing starts.
    m_state->setFolder(QStringLiteral("/"));
    m_state->goUp();
    EXPECT_EQ(m_state->folder(), QStringLiteral("/"));
    EXPECT_FALSE(m_state->isLoading());
}

TEST_F(MenuTest, RefreshReloadsWhatIsShownKeepingTheSearch)
{
    // Nothing has been loaded yet in this test, so there is nothing to read again.
    m_state->refresh();
    EXPECT_FALSE(m_state->isLoading());

    const QString root = folder(QStringLiteral("tree"), { QStringLiteral("a.jpg") });
    folder(QStringLiteral("tree/sub"), { QStringLiteral("b.jpg") });
    ASSERT_TRUE(load(root, true));
    m_state->search().setSearchText(QStringLiteral("boda"));
    // c.jpg is added after the load: finding three photos and not two shows that the disk was read
    // again, subfolder included.
    folder(QStringLiteral("tree/sub"), { QStringLiteral("c.jpg") });

    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    choose(QStringLiteral("Archivo/Volver a leer la carpeta"));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(m_state->browseMode(), BrowseMode::tree);
    EXPECT_EQ(m_state->photos().size(), 3);
    EXPECT_EQ(m_state->search().searchText(), QStringLiteral("boda"));

    // With a sheet open the item does nothing.
    m_state->setActiveSheet(SheetKind::export_);
    choose(QStringLiteral("Archivo/Volver a leer la carpeta"));
    EXPECT_FALSE(m_state->isLoading());
}

TEST_F(MenuTest, TheZoomStepStopsAtItsEnds)
{
    ASSERT_TRUE(load(folder(QStringLiteral("z"), { QStringLiteral("a.jpg") })));
    struct Case
    {
        // No value stands for the fitted view, whose size is then given by fit.
        std::optional<double> zoom;
        double fit;
        int step;
        std::optional<double> expected;
    };
    // The steps are uneven: 100 goes up to 125, but 700 to 800. 5 and 800 are the ends, where a
    // step changes nothing. From the fitted view the step starts at fit, so 40 goes up to 50 or
    // down to 32.
    const Case large[] = {
        { 700, 100, 1, 800 },
        { 800, 100, 1, 800 },
        { 5, 100, -1, 5 },
        { 6, 100, -1, 5 },
        { std::nullopt, 40, 1, 50 },
        { std::nullopt, 40, -1, 32 },
        { 100, 100, 1, 125 },
        // A step that lands on the fitted zoom is the fitted view.
        { 125, 100, -1, std::nullopt },
    };
    for (const Case &c : large) {
        SCOPED_TRACE(
            ::testing::Message() << c.zoom.value_or(-1) << " fit " << c.fit << " step " << c.step);
        m_state->switchMode(ViewMode::preview);
        m_state->setZoomFit(c.fit);
        m_state->setZoom(c.zoom);
        m_state->stepZoom(c.step);
        EXPECT_EQ(m_state->mode(), ViewMode::preview);
        // Stops here when only one of the two has a value, since the next check dereferences both.
        ASSERT_EQ(m_state->zoom().has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*m_state->zoom(), *c.expected);
        }
    }

    m_state->switchMode(ViewMode::grid);
    // In the grid the same command changes the cell size. 170 goes up by 20 to 190, while 120 down
    // and 310 up stop at the ends, 110 and 320; sizes outside the range, 60 and 400, finish at the
    // nearer end.
    const struct
    {
        double size;
        int step;
        double expected;
    } grid[] = { { 120, -1, 110 }, { 110, -1, 110 }, { 310, 1, 320 }, { 320, 1, 320 },
        { 170, 1, 190 }, { 60, -1, 110 }, { 400, 1, 320 } };
    for (const auto &c : grid) {
        SCOPED_TRACE(::testing::Message() << c.size << " step " << c.step);
        m_state->setCellSize(c.size);
        m_state->stepZoom(c.step);
        EXPECT_DOUBLE_EQ(m_state->cellSize(), c.expected);
        EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("cellSize")), c.expected);
    }
}

TEST_F(MenuTest, SelectAllSelectsTheTextOfAFocusedFieldElseEveryPhoto)
{
    ASSERT_TRUE(load(folder(QStringLiteral("s"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") })));
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(QStringLiteral("boda en Lugo"), &window);
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // hasFocus() is true only in the active window, so the focus checks below need this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->setFocus();
    // Clears any selection first, so that the text selected afterwards can only come from the
    // command.
    field->deselect();
    ASSERT_TRUE(field->hasFocus());
    choose(QStringLiteral("Edición/Seleccionar todo"));
    EXPECT_EQ(field->selectedText(), QStringLiteral("boda en Lugo"));
    EXPECT_TRUE(m_state->selection().isEmpty());

    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    choose(QStringLiteral("Edición/Seleccionar todo"));
    EXPECT_EQ(m_state->selection().size(), 3);

    // "Deseleccionar" empties it, but not while a sheet is open.
    m_state->setActiveSheet(SheetKind::rename);
    choose(QStringLiteral("Edición/Deseleccionar"));
    EXPECT_EQ(m_state->selection().size(), 3);
    m_state->setActiveSheet(std::nullopt);
    choose(QStringLiteral("Edición/Deseleccionar"));
    EXPECT_TRUE(m_state->selection().isEmpty());
}
