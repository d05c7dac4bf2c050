// The folder column as drawn: its sections and rows, the "+" button, what a row shows and does,
// its context menu, and the dialogs of the folder operations.

#include "NavigationTestSupport.h"

#include "navigation/FolderActions.h"
#include "support/TempDir.h"

#include "fileops/DragState.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "navigation/FolderDialogs.h"
#include "navigation/Navigator.h"
#include "navigation/ui/FolderPrompts.h"
#include "navigation/ui/FolderRow.h"
#include "navigation/ui/SidebarModel.h"
#include "navigation/ui/SidebarView.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/VolumeMonitor.h"
#include "settings/Palette.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/FolderColors.h"
#include "views/folders/FolderContextMenu.h"
#include "views/folders/FolderDropTarget.h"
#include "views/folders/FolderTileMotion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using NavigationTest::makeFolder;
using NavigationTest::waitUntil;

// Drives the folder column through a real, shown view on a temporary folder, and checks both what
// it draws and what it does to the application state. The fixture builds preferences, state and
// view in that order, each on top of the one before, and takes the view and the state down before
// the shared services. Tests that go through the view find a model row by path, fetch its row
// description, click in viewport coordinates and wait for the tree, whose listings arrive later.
// Others build a row by hand in a fixed rectangle, so that geometry and colours can be compared
// with exact numbers. The menu and dialog tests call the builders directly and trigger the
// resulting items or buttons.
class Sidebar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preferences file lies in the temporary folder, so a test neither reads nor changes
        // the user's own. The state is built from the preferences and the view from the state,
        // which fixes the order of these lines.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_view = std::make_unique<SidebarView>(*m_state);
        m_view->resize(330, 700);
        // The view has a size and is on screen before a test starts: row rectangles and synthetic
        // mouse events depend on a laid out viewport.
        m_view->show();
    }
    void TearDown() override
    {
        // Reverse order of the construction: the view was built on the state and must go first.
        // The pending mark writes are flushed once the state is gone and can add no more, and the
        // shared pipeline is emptied before it is shut down.
        m_view.reset();
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        // The dialog handlers are set through a static call and so outlive the fixture. Empty ones
        // are put back here so that a scripted answer of one test does not reach the next.
        FolderDialogs::install({}, {});
    }

    // Gives each row as "depth role name", for example "1 folder 2024". The section headers are
    // not among these rows, so an index here is smaller than the model row: Imágenes is index 3
    // here and model row 4, because the favourites header is model row 0.
    QStringList shown() const
    {
        QStringList rows;
        for (const FolderRow &row : m_view->rows()) {
            // A role other than disk or favorite is written as "folder".
            const char *role = row.role() == SidebarRole::disk ? "disk"
                : row.role() == SidebarRole::favorite          ? "favorite"
                                                               : "folder";
            rows.append(QStringLiteral("%1 %2 %3")
                            .arg(row.depth())
                            .arg(QLatin1String(role), row.node()->name()));
        }
        return rows;
    }
    // The model row of a folder's first row; -1 when none is shown.
    int modelRowOf(const QString &path) const
    {
        // Entries include the section headers, which have no node, hence the null test before the
        // path is read. Paths are compared as plain strings, so the caller must pass the same
        // clean form the node holds. A folder shown both as a favourite and inside an expanded
        // tree gives its upper row.
        const QList<SidebarModel::Entry> &entries = m_view->model().entries();
        for (int row = 0; row < entries.size(); ++row) {
            if (entries.at(row).node && entries.at(row).node->url() == path)
                return row;
        }
        return -1;
    }
    // Rows are handed out by value. Tests therefore ask for the row again after a change, and keep
    // the node pointer instead when they need to follow one folder.
    FolderRow row(int modelRow) const { return m_view->rowOf(modelRow); }
    // The point is in the viewport's coordinates, the same ones the row, chevron and eject
    // rectangles use.
    void click(const QPoint &point) const
    {
        QTest::mouseClick(m_view->list()->viewport(), Qt::LeftButton, {}, point);
    }
    // Opens a folder and spins the event loop until it is loaded, or gives false after 20 seconds.
    // The wait ends on a signal that arrives during it; one emitted inside goToFolder itself would
    // be recorded by the spy but would not count.
    bool open(const QString &folder)
    {
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(folder, false, false);
        return loaded.wait(20000);
    }

    // Members are destroyed in reverse order, so the user folders and the temporary folder are set
    // up before the preferences, state and view and outlast them.
    const NavigationTest::UserFolders m_userFolders;
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<SidebarView> m_view;
};

// Reads the freshly built column with nothing expanded: the four standard favourites, then the
// volumes.
TEST_F(Sidebar, TwoSectionsOfRootsWithTheirRoles)
{
    const QStringList rows = shown();
    ASSERT_GE(rows.size(), 5);
    EXPECT_EQ(rows.mid(0, 4),
        (QStringList {
            QStringLiteral("0 favorite ") + m_state->navigator().favorites().at(0)->name(),
            QStringLiteral("0 favorite Escritorio"), QStringLiteral("0 favorite Descargas"),
            QStringLiteral("0 favorite Imágenes") }));
    // The volumes follow, the root first.
    EXPECT_EQ(rows.at(4), QStringLiteral("0 disk /"));
    // The sum leaves no room for another row: at the start only the roots are shown.
    EXPECT_EQ(m_view->rows().size(),
        m_state->navigator().favorites().size() + m_state->navigator().volumes().size());
    // The headers head their sections.
    const QList<SidebarModel::Entry> &entries = m_view->model().entries();
    // The favourites header is entry 0, its four folders are entries 1 to 4, and so the second
    // header is entry 5.
    EXPECT_EQ(entries.at(0).kind, SidebarModel::Entry::Kind::favoritesHeader);
    EXPECT_EQ(entries.at(5).kind, SidebarModel::Entry::Kind::volumesHeader);
    const QList<SidebarHeader *> headers = m_view->findChildren<SidebarHeader *>();
    QStringList titles;
    for (const SidebarHeader *header : headers)
        titles.append(header->text());
    // Sorted because the order in which the header widgets are found is not what is being tested;
    // their places were checked through the model entries.
    titles.sort();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("DISCOS"), QStringLiteral("FAVORITOS") }));
    // Tracked by 0.8 pt, in the pixels of points the rest of the text is set in.
    for (const SidebarHeader *header : headers) {
        // Absolute spacing is in pixels, so the 0.8 points are converted first. If 72 points were
        // 96 pixels, the expected value would be 0.8 × 96 / 72, about 1.07. The tolerance of 1/64
        // is the step in which QFont stores the spacing.
        EXPECT_EQ(header->font().letterSpacingType(), QFont::AbsoluteSpacing);
        EXPECT_NEAR(
            header->font().letterSpacing(), 0.8 * SymbolDrawing::pixels(72) / 72.0, 1.0 / 64);
    }
}

// Expands Imágenes with a click on its chevron and the folders below through their nodes, so both
// the pointer path and the node's own toggle are seen to reach the model.
TEST_F(Sidebar, ExpandingAFavouriteInsertsItsSubfoldersBelowIt)
{
    const QString pictures
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // These folders are made in the pictures location itself, not in the temporary folder, hence
    // the guard that removes them when the test ends. They exist before the row is expanded,
    // because the first listing is what has to find them.
    const NavigationTest::RemovedAtEnd made { { makeFolder(pictures + QStringLiteral("/2024")),
        makeFolder(pictures + QStringLiteral("/2025")) } };
    makeFolder(pictures + QStringLiteral("/2024/Boda"));
    const int picturesRow = modelRowOf(pictures);
    // Header, home, Escritorio and Descargas come before it, which makes it model row 4. The
    // insertion range checked further down is counted from this number.
    ASSERT_EQ(picturesRow, 4);
    const FolderNode::Ptr node = row(picturesRow).node();
    // Never listed: the chevron is there.
    EXPECT_TRUE(row(picturesRow).chevronActive());
    QSignalSpy inserted(&m_view->model(), &QAbstractItemModel::rowsInserted);
    click(row(picturesRow).chevronRect().center());
    ASSERT_TRUE(waitUntil([this] { return shown().size() >= 7; }));
    EXPECT_EQ(shown().mid(3, 3),
        (QStringList { QStringLiteral("0 favorite Imágenes"), QStringLiteral("1 folder 2024"),
            QStringLiteral("1 folder 2025") }));
    // The chevron does not open the folder; the rows below were inserted, nothing else changed.
    EXPECT_EQ(m_state->folder(), std::nullopt);
    // One insertion covers both subfolders: arguments 1 and 2 of the signal are the first and last
    // new rows, here 5 and 6. A model reset or one signal per row would fail here, and a reset
    // would also cost the list its scroll position and selection.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), picturesRow + 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), picturesRow + 2);

    const FolderNode::Ptr year = row(picturesRow + 1).node();
    year->toggle();
    ASSERT_TRUE(waitUntil([this] { return shown().contains(QStringLiteral("2 folder Boda")); }));
    // A folder listed empty has no active chevron; its slot stays.
    const int emptyRow = modelRowOf(pictures + QStringLiteral("/2025"));
    // Looked up only after Boda appeared, since that row pushes 2025 from model row 6 to 7.
    const FolderNode::Ptr empty = row(emptyRow).node();
    empty->toggle();
    // The children are an optional: no value means not listed yet, an empty list means listed and
    // without subfolders. The chevron goes inactive only in the second case, so the test waits for
    // the value before it looks.
    ASSERT_TRUE(waitUntil([&empty] { return empty->children().has_value(); }));
    EXPECT_FALSE(row(modelRowOf(pictures + QStringLiteral("/2025"))).chevronActive());

    // Collapsing hides everything below.
    node->toggle();
    // Only the parent was toggled. Its subfolder 2024 is still expanded at this moment, and its
    // row has to go all the same.
    ASSERT_TRUE(waitUntil([this] { return !shown().contains(QStringLiteral("1 folder 2024")); }));
}

TEST_F(Sidebar, AFolderOfTwoThousandSubfoldersIsAListOfItems)
{
    const QString big = makeFolder(m_dir.filePath(QStringLiteral("grande")));
    // Made before the folder becomes a favourite, so that a single listing finds them all.
    for (int i = 0; i < 2000; ++i)
        QDir(big).mkdir(QStringLiteral("carpeta %1").arg(i));
    m_state->navigator().addFavorite(big);
    ASSERT_TRUE(waitUntil([this, &big] { return modelRowOf(big) >= 0; }));
    row(modelRowOf(big)).node()->toggle();
    ASSERT_TRUE(waitUntil([this] { return m_view->model().rowCount() > 2000; }));
    // The rows are items of one list, not widgets of their own.
    EXPECT_LT(m_view->findChildren<QWidget *>().size(), 100);
    // In name order, numbers by value.
    const int first = modelRowOf(big) + 1;
    // In plain text order "carpeta 10" would come right after "carpeta 1", at offset 2. Compared
    // by value, numbers 0 to 9 take offsets 0 to 9, and "carpeta 10" lands at offset 10.
    EXPECT_EQ(row(first + 9).node()->name(), QStringLiteral("carpeta 9"));
    EXPECT_EQ(row(first + 10).node()->name(), QStringLiteral("carpeta 10"));
}

// Follows the button through its states: no folder open, a standard folder open, an ordinary
// folder open, and that same folder once added.
TEST_F(Sidebar, ThePlusButtonAddsTheOpenFolder)
{
    QAbstractButton *add = m_view->addButton();
    EXPECT_EQ(add->toolTip(), QStringLiteral("Añadir la carpeta actual a Favoritos"));
    EXPECT_FALSE(add->isEnabled());

    // A standard folder counts as a favourite.
    const QString desktop
        = makeFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const NavigationTest::RemovedAtEnd made { { desktop } };
    ASSERT_TRUE(open(desktop));
    EXPECT_FALSE(add->isEnabled());

    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    ASSERT_TRUE(open(fotos));
    EXPECT_TRUE(add->isEnabled());
    add->click();
    // Checked without a wait: adding the folder updates the button within the click, so a second
    // click cannot add it again. The new row in the column may come later, hence the wait below.
    EXPECT_FALSE(add->isEnabled());
    // Only folders added by the user are stored; the four standard ones are not in this list.
    EXPECT_EQ(m_state->navigator().storedFavorites(), QStringList { fotos });
    ASSERT_TRUE(waitUntil([this] { return shown().contains(QStringLiteral("0 favorite Fotos")); }));
    // The added favourite follows the standard ones, at indexes 0 to 3, and comes before the first
    // disk.
    EXPECT_EQ(shown().at(4), QStringLiteral("0 favorite Fotos"));
    EXPECT_EQ(row(modelRowOf(fotos)).symbolName(), QStringLiteral("star.fill"));
}

// Takes one favourite through its looks in turn: idle, open, under the pointer, refused, and
// refused while open. Its row number can be kept throughout, because nothing is inserted above it.
TEST_F(Sidebar, TheOpenFolderRowAndTheDeniedRow)
{
    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    m_state->navigator().addFavorite(fotos);
    ASSERT_TRUE(waitUntil([this, &fotos] { return modelRowOf(fotos) >= 0; }));
    const int at = modelRowOf(fotos);
    EXPECT_FALSE(row(at).isCurrent());
    // A fill with alpha 0 leaves the row without a background of its own.
    EXPECT_EQ(row(at).fillColor().alpha(), 0);
    EXPECT_EQ(row(at).symbolColor(), accentLightColor());

    // A click opens the folder; its row takes the deep accent with white symbol and name.
    click(m_view->rowRect(at).center());
    // The folder is set within the click, before its contents are loaded, so the row's look can be
    // checked at once.
    EXPECT_EQ(m_state->folder(), fotos);
    EXPECT_TRUE(row(at).isCurrent());
    EXPECT_EQ(row(at).fillColor(), accentDeepColor());
    EXPECT_EQ(row(at).symbolColor(), QColor(Qt::white));
    EXPECT_EQ(row(at).nameColor(m_view->palette()), QColor(Qt::white));
    EXPECT_TRUE(row(at).node()->isExpanded());

    // Under the pointer a row lights up, the open folder's does not.
    ASSERT_TRUE(open(m_dir.path()));
    // Another folder was opened first because the open folder's row does not react to the pointer.
    // The highlight fades in, so the colour is waited for. Comparing rgba values looks at 8 bits
    // per channel, where a direct QColor comparison would also tell apart colours that differ only
    // in format or rounding.
    QTest::mouseMove(m_view->list()->viewport(), m_view->rowRect(at).center());
    ASSERT_TRUE(waitUntil(
        [this, at] { return row(at).symbolColor().rgba() == QColor(Qt::white).rgba(); }, 3000));
    EXPECT_EQ(row(at).fillColor().rgba(), accentSoftColor().rgba());

    // Refused: the lock, orange, with its tooltip; white on the open folder's row.
    row(at).node()->setAccessDenied(true);
    EXPECT_EQ(row(at).symbolName(), QStringLiteral("lock.fill"));
    FolderActions::closeFolder(*m_state);
    // Moves the pointer to the bottom edge of the list, away from the row, and waits for the
    // highlight to fade out. Otherwise the symbol would still be white from the pointer and the
    // orange could not be seen.
    QTest::mouseMove(
        m_view->list()->viewport(), QPoint(5, m_view->list()->viewport()->height() - 5));
    ASSERT_TRUE(waitUntil([this, at] { return row(at).fillColor().alpha() == 0; }, 3000));
    EXPECT_EQ(row(at).symbolColor(), QColor(255, 149, 0));
    EXPECT_EQ(row(at).toolTipAt(row(at).symbolRect().center()),
        QStringLiteral("El sistema no da permiso a Kavlo para leer esta carpeta"));
    ASSERT_TRUE(open(fotos));
    EXPECT_EQ(row(at).symbolColor(), QColor(Qt::white));
}

// Builds rows without the view, in a rectangle 300 wide that starts at 0, so each expected
// position is a plain sum.
TEST_F(Sidebar, RowSymbols)
{
    const QRect place(0, 0, 300, FolderRow::height());
    const QList<std::pair<QString, QString>> volumes {
        { QStringLiteral("internaldrive"), QStringLiteral("internaldrive.fill") },
        { QStringLiteral("externaldrive"), QStringLiteral("externaldrive.fill") },
        { QStringLiteral("sdcard"), QStringLiteral("sdcard.fill") },
        { QStringLiteral("network"), QStringLiteral("server.rack") },
        { QStringLiteral("folder"), QStringLiteral("folder") },
    };
    for (const auto &[icon, symbol] : volumes) {
        SCOPED_TRACE(icon.toStdString());
        EXPECT_EQ(volumeRowSymbol(icon), symbol);
        const FolderRow disk(*m_state,
            std::make_shared<FolderNode>(QStringLiteral("/media/x"), QStringLiteral("x"), icon), 0,
            SidebarRole::disk, place);
        EXPECT_EQ(disk.symbolName(), symbol);
    }
    // Every symbol the rows draw is in the symbol table.
    for (const char *symbol : { "house", "menubar.dock.rectangle", "arrow.down.circle", "photo",
             "star.fill", "folder", "lock.fill", "chevron.right", "chevron.down", "eject.fill",
             "internaldrive.fill", "externaldrive.fill", "sdcard.fill", "server.rack", "plus" }) {
        SCOPED_TRACE(symbol);
        // Symbols are named by strings, which the compiler cannot check; a misspelt or missing one
        // would show up as an empty glyph.
        EXPECT_FALSE(Symbol::glyph(QString::fromLatin1(symbol)).isEmpty());
    }
    // A depth-3 row is indented by 42 points before its chevron; inside the row's 4-point inset,
    // the indent and the chevron are spaced 4 points apart like the row's other elements, and
    // the symbol and the name follow the chevron the same way.
    const FolderRow deep(
        *m_state, FolderNode::subfolder(QStringLiteral("/a/b/c/d")), 3, SidebarRole::folder, place);
    // That puts the chevron at 50 and, after its 12 points and another gap of 4, the symbol at 66.
    // At depth 0 the indent vanishes but the inset and the gap stay, so the chevron starts at 8.
    EXPECT_EQ(deep.chevronRect().left(), 4 + 42 + 4);
    EXPECT_EQ(deep.chevronRect().width(), 12);
    EXPECT_EQ(deep.symbolRect().left(), 4 + 42 + 4 + 12 + 4);
    EXPECT_EQ(deep.symbolRect().width(), 20);
    const FolderRow top(
        *m_state, FolderNode::subfolder(QStringLiteral("/a")), 0, SidebarRole::folder, place);
    EXPECT_EQ(top.chevronRect().left(), 4 + 4);
    EXPECT_TRUE(deep.ejectRect().isNull());
    // An ejectable volume has its eject button at the end, with its tooltip.
    const FolderRow volume(*m_state,
        std::make_shared<FolderNode>(
            QStringLiteral("/media/x"), QStringLiteral("x"), QStringLiteral("sdcard"), false, true),
        0, SidebarRole::disk, place);
    ASSERT_FALSE(volume.ejectRect().isNull());
    // QRect::right() is the last column inside the rectangle, one less than left plus width. The
    // row ends at 300, its inset at 296, and the button's last column is therefore 295.
    EXPECT_EQ(volume.ejectRect().right(), 300 - 4 - 1);
    EXPECT_EQ(volume.toolTipAt(volume.ejectRect().center()), QStringLiteral("Expulsar"));
    // A favourite that is a standard folder draws its own symbol in the badge.
    const FolderRow home(
        *m_state, m_state->navigator().favorites().at(0), 0, SidebarRole::favorite, place);
    EXPECT_EQ(home.symbolName(), QStringLiteral("house"));
}

TEST_F(Sidebar, RowSymbolSizes)
{
    const QRect place(0, 0, 300, FolderRow::height());
    // The role sets the symbol's size until access is refused; then the lock and its 13 points
    // replace it. The favourite shows this best, going from 9.5 to 13.
    const struct
    {
        const char *what;
        SidebarRole role;
        QString icon;
        bool denied;
        double points;
    } cases[] = {
        { "volume", SidebarRole::disk, QStringLiteral("externaldrive"), false, 13 },
        { "favourite badge", SidebarRole::favorite, QStringLiteral("star"), false, 9.5 },
        { "subfolder", SidebarRole::folder, QStringLiteral("folder"), false, 12.5 },
        // The lock of a folder that may not be read is as large as the row's name.
        { "refused subfolder", SidebarRole::folder, QStringLiteral("folder"), true, 13 },
        { "refused favourite", SidebarRole::favorite, QStringLiteral("star"), true, 13 },
        { "refused volume", SidebarRole::disk, QStringLiteral("externaldrive"), true, 13 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto node = std::make_shared<FolderNode>(
            m_dir.filePath(QStringLiteral("x")), QStringLiteral("x"), c.icon);
        node->setAccessDenied(c.denied);
        const FolderRow row(*m_state, node, 0, c.role, place);
        // Compares two truths, so it fails both when a refused row lacks the lock and when a
        // readable one has it.
        EXPECT_EQ(row.symbolName() == QStringLiteral("lock.fill"), c.denied);
        // Exact comparison is fine for these doubles: 9.5, 12.5 and 13 have exact binary forms.
        EXPECT_EQ(row.symbolPoints(), c.points);
    }
}

TEST_F(Sidebar, ADragOverARowTakesTheDropLook)
{
    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    const QString otra = makeFolder(m_dir.filePath(QStringLiteral("Otra")));
    // Makes Fotos the open folder, so that the same drop look can be compared on a current row and
    // on an ordinary one.
    ASSERT_TRUE(open(fotos));
    const QRect place(0, 0, 300, FolderRow::height());
    QColor dropFill = Palette::accent();
    dropFill.setAlphaF(0.42f);
    const QColor white(Qt::white);
    const struct
    {
        const char *what;
        FolderNode::Ptr node;
        SidebarRole role;
        // The width of the drop badge; no value means that no drag is over the row.
        std::optional<int> badge;
        QColor fill;
        QColor symbol;
        QColor name;
    } cases[] = {
        { "folder under a drag", FolderNode::subfolder(otra), SidebarRole::folder, 60, dropFill,
            accentLightColor(), white },
        { "open folder under a drag", FolderNode::subfolder(fotos), SidebarRole::folder, 60,
            dropFill, white, white },
        { "open folder", FolderNode::subfolder(fotos), SidebarRole::folder, std::nullopt,
            accentDeepColor(), white, white },
        { "favourite under a drag",
            std::make_shared<FolderNode>(otra, QStringLiteral("Otra"), QStringLiteral("star")),
            SidebarRole::favorite, 60, dropFill, white, white },
        { "volume under a drag",
            std::make_shared<FolderNode>(QStringLiteral("/media/x"), QStringLiteral("x"),
                QStringLiteral("sdcard"), false, true),
            SidebarRole::disk, 72, dropFill, white, white },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The drop fill wins over the deep accent of the open folder. The symbol depends on the
        // role: an ordinary folder keeps its light accent under a drag, while the open folder, a
        // favourite and a volume have it white.
        const FolderRow row(*m_state, c.node, 0, c.role, place, false, 0, c.badge);
        EXPECT_EQ(row.isDropOn(), c.badge.has_value());
        EXPECT_EQ(row.fillColor().rgba(), c.fill.rgba());
        EXPECT_EQ(row.symbolColor().rgba(), c.symbol.rgba());
        EXPECT_EQ(row.nameColor(m_view->palette()).rgba(), c.name.rgba());
        if (c.badge) {
            // The badge takes the eject button's place at the row's end, inside its 4-point
            // inset.
            EXPECT_TRUE(row.ejectRect().isNull());
            // A badge of 60 starts at 300 - 4 - 60 = 236, one of 72 at 224.
            EXPECT_EQ(row.dropBadgeLeft(), 300 - 4 - *c.badge);
        }
    }
    // Without a drag the folder row is quiet and the volume keeps its eject button.
    const FolderRow quiet(*m_state, FolderNode::subfolder(otra), 0, SidebarRole::folder, place);
    EXPECT_EQ(quiet.fillColor().alpha(), 0);
    EXPECT_EQ(quiet.nameColor(m_view->palette()).rgba(), SymbolDrawing::white(0.78).rgba());
    const FolderRow volume(*m_state,
        std::make_shared<FolderNode>(
            QStringLiteral("/media/x"), QStringLiteral("x"), QStringLiteral("sdcard"), false, true),
        0, SidebarRole::disk, place);
    EXPECT_FALSE(volume.ejectRect().isNull());
}

// Replaces the motion's clock with a number the test sets, so each moment of the fade is read
// exactly, with no sleeping and no dependence on the machine's speed.
TEST_F(Sidebar, TheDropLookComesAndGoesAlongAnEaseOutOfOneHundredAndTwentyMilliseconds)
{
    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    m_state->navigator().addFavorite(fotos);
    ASSERT_TRUE(waitUntil([this, &fotos] { return modelRowOf(fotos) >= 0; }));
    const int at = modelRowOf(fotos);
    // The view may outlive this body: the clock keeps its own time.
    const auto clock = std::make_shared<qint64>(0);
    // The lambda holds its own share of the counter, which keeps the number alive for as long as
    // the view can ask for the time.
    m_view->dropMotion()->setClock([clock] { return *clock; });
    QColor dropFill = Palette::accent();
    dropFill.setAlphaF(0.42f);
    // 60 of the 120 milliseconds is half the time, but not half the look: the curve decides how
    // far it has come.
    const double half = FolderTileMotion::eased(0.5);

    // A file of the grid is dragged over the row: the badge is there at once, the look comes in.
    m_state->drag().setDraggingFile(m_dir.filePath(QStringLiteral("informe.pdf")));
    // Calls the drop target directly in place of a real drag. The dragged file is set first, since
    // the row's look depends on there being a drag at that moment.
    m_view->dropTarget()->dragOver(fotos);
    ASSERT_TRUE(row(at).isDropOn());
    const struct
    {
        qint64 ms;
        double amount;
    } coming[] = { { 0, 0 }, { 60, half }, { 120, 1 }, { 400, 1 } };
    // The amount is worked out from the clock whenever a row is asked for, not advanced step by
    // step. That is why the test can jump to 400 and then back to 0.
    for (const auto &c : coming) {
        SCOPED_TRACE(c.ms);
        *clock = c.ms;
        EXPECT_NEAR(row(at).dropAmount(), c.amount, 1e-9);
    }
    *clock = 0;
    EXPECT_EQ(row(at).fillColor().alpha(), 0);
    EXPECT_EQ(row(at).symbolColor().rgba(), accentLightColor().rgba());
    *clock = 60;
    // The full alpha is 0.42. An ease-out is past the middle at half time, so the alpha is above
    // 0.21 but has not arrived yet.
    EXPECT_GT(row(at).fillColor().alphaF(), 0.2);
    EXPECT_LT(row(at).fillColor().alphaF(), 0.4);
    *clock = 120;
    EXPECT_EQ(row(at).fillColor().rgba(), dropFill.rgba());
    EXPECT_EQ(row(at).symbolColor().rgba(), QColor(Qt::white).rgba());

    // The drag leaves: the badge goes at once, the look goes the same way back.
    *clock = 1000;
    // The way back starts at 1000 with the full look and runs along the same curve, so at 1060
    // what remains is 1 minus the eased half. At 1120 it is exactly 0, with no faint fill left
    // behind.
    m_view->dropTarget()->dragLeft();
    EXPECT_FALSE(row(at).isDropOn());
    EXPECT_EQ(row(at).fillColor().rgba(), dropFill.rgba());
    *clock = 1060;
    EXPECT_NEAR(row(at).dropAmount(), 1 - half, 1e-9);
    *clock = 1120;
    EXPECT_EQ(row(at).dropAmount(), 0);
    EXPECT_EQ(row(at).fillColor().alpha(), 0);
    EXPECT_EQ(row(at).symbolColor().rgba(), accentLightColor().rgba());
    // Ends the drag in the state as well; leaving the row only told the drop target.
    m_state->drag().setDraggingFile(std::nullopt);
}

TEST_F(Sidebar, ClicksOnTheEjectButtonEject)
{
    const QString card = makeFolder(m_dir.filePath(QStringLiteral("Tarjeta")));
    QList<Volume> ejected;
    // The ejector is replaced by one that only notes the volume, so clicking the button on the
    // root's row unmounts nothing.
    m_state->navigator().volumeMonitor().setEjector([&ejected](const Volume &volume) {
        ejected.append(volume);
        return QString();
    });
    // The root volume's row, made ejectable for the test, stands for a card.
    const int rootRow = modelRowOf(QStringLiteral("/"));
    ASSERT_GE(rootRow, 0);
    // The eject rectangle is null for a volume that cannot be ejected, so the flag must be set
    // before its centre is clicked.
    row(rootRow).node()->setEjectable(true);
    click(row(rootRow).ejectRect().center());
    ASSERT_TRUE(waitUntil([&ejected] { return !ejected.isEmpty(); }));
    EXPECT_EQ(ejected.at(0).mountPoint, QStringLiteral("/"));
    // The eject button does not open the volume.
    EXPECT_EQ(m_state->folder(), std::nullopt);
    row(rootRow).node()->setEjectable(false);
    Q_UNUSED(card);
}

// Turns a menu into its titles with "—" for each separator, so that one comparison checks the
// items, their order and their grouping.
QStringList titles(const QList<FolderContextMenu::Item> &items)
{
    QStringList list;
    for (const FolderContextMenu::Item &item : items)
        list.append(item.isSeparator() ? QStringLiteral("—") : item.title);
    return list;
}

// Asks for the menu of one kind of node after another and compares the whole list: a common
// beginning, the editing items where the folder is not protected, then the favourite and eject
// items that apply.
TEST_F(Sidebar, TheContextMenuFollowsTheNode)
{
    const QStringList always { QStringLiteral("Abrir"),
        QStringLiteral("Mostrar elementos de subcarpetas"),
        QStringLiteral("Mostrar en el gestor de archivos"), QStringLiteral("Actualizar"),
        QStringLiteral("—"), QStringLiteral("Nueva carpeta dentro…") };
    const QStringList editable { QStringLiteral("Renombrar…"),
        QStringLiteral("Mover a la Papelera…") };

    // The home folder: protected, a standard favourite.
    const FolderNode::Ptr home = m_state->navigator().favorites().at(0);
    // Being protected, the home folder gets neither rename nor trash, and as a standard favourite
    // it can be neither added nor removed.
    EXPECT_EQ(titles(FolderContextMenu::items(*m_state, home)),
        (always + QStringList { QStringLiteral("—") }));

    // A folder added by the user.
    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    m_state->navigator().addFavorite(fotos);
    // A new favourite goes to the end of the list at once, so the last one is the folder just
    // added.
    const FolderNode::Ptr favourite = m_state->navigator().favorites().constLast();
    EXPECT_EQ(titles(FolderContextMenu::items(*m_state, favourite)),
        (always + editable
            + QStringList { QStringLiteral("—"), QStringLiteral("Quitar de Favoritos") }));

    // Any other folder.
    const FolderNode::Ptr other
        = FolderNode::subfolder(makeFolder(m_dir.filePath(QStringLiteral("Otra"))));
    EXPECT_EQ(titles(FolderContextMenu::items(*m_state, other)),
        (always + editable
            + QStringList { QStringLiteral("—"), QStringLiteral("Añadir a Favoritos") }));
    // A subfolder row of a folder that is a favourite offers no favourite item.
    const FolderNode::Ptr same = FolderNode::subfolder(fotos);
    // This node is a different object from the favourite's, with the same path. Adding is ruled
    // out by the path, while removing is offered on the favourite's own row.
    EXPECT_FALSE(titles(FolderContextMenu::items(*m_state, same))
                     .contains(QStringLiteral("Añadir a Favoritos")));

    // An ejectable volume root: protected, ending with the eject item.
    const FolderNode::Ptr root = m_state->navigator().volumes().at(0);
    root->setEjectable(true);
    EXPECT_EQ(titles(FolderContextMenu::items(*m_state, root)),
        (always
            + QStringList { QStringLiteral("—"), QStringLiteral("Añadir a Favoritos"),
                QStringLiteral("—"), QStringLiteral("Expulsar") }));
    root->setEjectable(false);

    // The items act: "Añadir a Favoritos", then "Quitar de Favoritos".
    for (const FolderContextMenu::Item &item : FolderContextMenu::items(*m_state, other)) {
        // Items are found by title, because their position changes with the node. The loop keeps
        // its own list of items alive while the action changes the favourites.
        if (item.title == QStringLiteral("Añadir a Favoritos"))
            item.action();
    }
    EXPECT_TRUE(m_state->navigator().isFavorite(other->url()));
    const FolderNode::Ptr added = m_state->navigator().favorites().constLast();
    for (const FolderContextMenu::Item &item : FolderContextMenu::items(*m_state, added)) {
        if (item.title == QStringLiteral("Quitar de Favoritos"))
            item.action();
    }
    EXPECT_FALSE(m_state->navigator().isFavorite(other->url()));

    // "Mostrar elementos de subcarpetas" opens the folder with its subfolders' images.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    // Index 1 is this item in the common beginning of the menus. The spy is created before the
    // action so that the load it starts is seen.
    FolderContextMenu::items(*m_state, other).at(1).action();
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(m_state->browseMode(), BrowseMode::tree);
    EXPECT_EQ(m_state->folder(), other->url());

    // The built menu shows the items, "&" shown as such.
    const FolderNode::Ptr ampersand
        = FolderNode::subfolder(makeFolder(m_dir.filePath(QStringLiteral("A & B"))));
    // Built without a parent, so the menu belongs to the test and the smart pointer deletes it.
    std::unique_ptr<QMenu> menu(FolderContextMenu::build(*m_state, ampersand, nullptr));
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Abrir"));
}

TEST_F(Sidebar, NewFolderInsideListsAndOpensTheRow)
{
    const QString parent = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    m_state->navigator().addFavorite(parent);
    const FolderNode::Ptr node = m_state->navigator().favorites().constLast();
    // Starting collapsed matters: the expansion seen later must come from the action.
    ASSERT_FALSE(node->isExpanded());
    NavigationTest::ScriptedDialogs dialogs;
    // The scripted dialogs answer the name question with this text, so the action runs to its end
    // without a window.
    dialogs.typed = QStringLiteral("Selección");
    for (const FolderContextMenu::Item &item : FolderContextMenu::items(*m_state, node)) {
        if (item.title == QStringLiteral("Nueva carpeta dentro…"))
            item.action();
    }
    // Expanding and listing are separate steps: the node can be expanded while its children still
    // have no value. Both are awaited before the children are read.
    ASSERT_TRUE(waitUntil([&node] { return node->isExpanded() && node->children(); }));
    ASSERT_EQ(node->children()->size(), 1);
    EXPECT_EQ(node->children()->at(0)->name(), QStringLiteral("Selección"));
    ASSERT_TRUE(
        waitUntil([this] { return shown().contains(QStringLiteral("1 folder Selección")); }));
}

// The prompt returns its dialog without blocking and answers through a callback, which lets the
// test press the buttons itself.
TEST_F(Sidebar, TheNameDialogAnswersWithTheTypedText)
{
    QWidget window;
    window.show();
    // Starts with a text no answer gives, so that "not called yet" differs from a cancelled
    // dialog, which answers with no value.
    std::optional<QString> typed = QStringLiteral("unset");
    int answers = 0;
    QDialog *dialog = FolderPrompts::askName(
        FolderDialogs::NameQuestion { QStringLiteral("Nueva carpeta"),
            QStringLiteral("Dentro de «Fotos»."), QStringLiteral("Carpeta nueva"),
            QStringLiteral("Crear") },
        [&](const std::optional<QString> &text) {
            typed = text;
            ++answers;
        },
        &window);
    auto *field = dialog->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Carpeta nueva"));
    EXPECT_EQ(field->size(), QSize(320, 24));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    field->setText(QStringLiteral("Boda"));
    QPushButton *create = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Crear"))
            create = button;
    }
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->isDefault());
    create->click();
    EXPECT_EQ(typed, QStringLiteral("Boda"));
    // Accepting answers once; closing the dialog afterwards must not send a second, empty answer.
    EXPECT_EQ(answers, 1);

    dialog = FolderPrompts::askName(
        FolderDialogs::NameQuestion { QStringLiteral("Renombrar la carpeta"), QString(),
            QStringLiteral("Fotos"), QStringLiteral("Renombrar") },
        [&](const std::optional<QString> &text) {
            typed = text;
            ++answers;
        },
        &window);
    // Rejecting is also what the Escape key does to a dialog. It still answers, with no value, so
    // the caller learns that the question is over; the count of 2 is one answer for each dialog.
    dialog->reject();
    EXPECT_EQ(typed, std::nullopt);
    EXPECT_EQ(answers, 2);
}

TEST_F(Sidebar, TheTrashDialogAsksWithTwoButtons)
{
    QWidget window;
    window.show();
    // Three states: no value until an answer comes, then true or false.
    std::optional<bool> confirmed;
    QDialog *dialog = FolderPrompts::askTrash(
        FolderDialogs::TrashQuestion { QStringLiteral("¿Mover «Boda» a la Papelera?"),
            QStringLiteral("Contiene 3 imágenes o vídeos y 1 subcarpeta. "
                           "Se puede recuperar desde la Papelera.") },
        [&confirmed](bool answer) { confirmed = answer; }, &window);
    auto *box = qobject_cast<QMessageBox *>(dialog);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("¿Mover «Boda» a la Papelera?"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Mover a la Papelera"));
    box->defaultButton()->click();
    EXPECT_EQ(confirmed, true);

    // Cleared so that the true of the first dialog cannot be taken for an answer of the second.
    confirmed.reset();
    box = qobject_cast<QMessageBox *>(FolderPrompts::askTrash(
        FolderDialogs::TrashQuestion { QStringLiteral("¿Mover «x» a la Papelera?"), QString() },
        [&confirmed](bool answer) { confirmed = answer; }, &window));
    ASSERT_TRUE(box);
    // The escape button is the one QMessageBox presses for the Escape key, so leaving the dialog
    // that way counts as a no and not as silence.
    box->escapeButton()->click();
    EXPECT_EQ(confirmed, false);
}

} // namespace
