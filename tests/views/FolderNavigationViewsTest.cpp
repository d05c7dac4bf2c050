// The views of moving through folders: the subfolder grid on a real folder (tiles, counts,
// header, clicks), the folder menus, the path bar, the history arrows and the look buttons.

#include "ViewsTestSupport.h"

#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/SheetKind.h"
#include "model/Toast.h"
#include "navigation/FolderCoverCache.h"
#include "navigation/FolderHistory.h"
#include "navigation/Navigator.h"
#include "navigation/StandardFolders.h"
#include "navigation/ui/HistoryArrows.h"
#include "search/SearchState.h"
#include "views/bars/GridLookButtons.h"
#include "views/bars/PathBar.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/HoverIconButton.h"
#include "views/common/SmallControl.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderContextMenu.h"
#include "views/folders/FolderGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// Makes a one-byte file whose folder must already exist, since QFile creates no folders. A failed
// ASSERT leaves just this function: the calling test is marked as failed but runs on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// Flattens a menu into one list, with "-" for each separator, so that a single comparison checks
// the wording, the order and where the separators fall, a trailing one included.
QStringList titles(const QList<FolderContextMenu::Item> &items)
{
    QStringList list;
    for (const FolderContextMenu::Item &item : items)
        list.append(item.isSeparator() ? QStringLiteral("-") : item.title);
    return list;
}

// Gives the tests two ways to fill the state. Those that need real counts or a real move between
// folders call makeShoot and then open; several others put invented paths straight into the state,
// where nothing has to exist on disk.
class FolderViewsTest : public ViewsTest
{
protected:
    // A folder holding only two subfolders: "Bodas" (a RAW and JPEG pair, a JPEG, a hidden
    // JPEG and one subfolder) and "Retratos" (empty).
    QString makeShoot()
    {
        const QString root = m_dir.filePath(QStringLiteral("Fiesta"));
        // EXPECT and not ASSERT, as gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one. mkpath makes the folders in between, so "Bodas"
        // comes into being along with "Ensayo".
        EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/Bodas/Ensayo")));
        EXPECT_TRUE(QDir().mkpath(root + QStringLiteral("/Retratos")));
        for (const char *name : { "A.CR2", "A.JPG", "B.jpg", ".C.jpg" })
            touch(root + QStringLiteral("/Bodas/") + QString::fromLatin1(name));
        return root;
    }
    // Loading ends after goToFolder has returned, so this waits for it; without the wait a test
    // could read the subfolders before they are known.
    void open(const QString &folder)
    {
        m_state->goToFolder(folder, false, false);
        ASSERT_TRUE(waitUntil([this] { return !m_state->isLoading(); }));
    }
};

TEST_F(FolderViewsTest, TheSubfolderGridShowsEachTileWithItsCounts)
{
    const QString root = makeShoot();
    open(root);
    ASSERT_EQ(m_state->subfolders().size(), 2);
    FolderGridView grid(*m_state);
    // The width decides the number of columns checked below, so the two numbers must change
    // together.
    grid.resize(1000, 700);
    grid.show();
    EXPECT_EQ(grid.tiles(),
        (QStringList { root + QStringLiteral("/Bodas"), root + QStringLiteral("/Retratos") }));
    EXPECT_EQ(grid.summaryText(), QStringLiteral("2 carpetas"));
    EXPECT_EQ(grid.noteText(), QStringLiteral("· no hay imágenes sueltas en «Fiesta»"));
    EXPECT_TRUE(grid.subfolderButton()->isVisibleTo(&grid));
    // (1000 - 28 + 14) / 192
    EXPECT_EQ(grid.columns(), 5);
    // The step from one tile to the next is the 192 that divides the width above: 986 / 192 is
    // 5.13, and the whole part gives the five columns.
    EXPECT_DOUBLE_EQ(grid.tileRect(1).left() - grid.tileRect(0).left(), 178 + 14);

    // The counts may arrive after the tiles do, and each tile has its own, so both are awaited
    // before their texts are read.
    ASSERT_TRUE(waitUntil([&] {
        return grid.folderCounts()->counts(grid.tiles().at(0))
            && grid.folderCounts()->counts(grid.tiles().at(1));
    }));
    // A.CR2 and A.JPG count as one image and B.jpg as the second; the hidden .C.jpg is left out.
    // "Ensayo" is the one folder.
    EXPECT_EQ(FolderCell::countText(grid.folderCounts()->counts(grid.tiles().at(0))),
        QStringLiteral("2 imágenes · 1 carpeta"));
    // With no images and no folders the text is a single word, not two zeros.
    EXPECT_EQ(FolderCell::countText(grid.folderCounts()->counts(grid.tiles().at(1))),
        QStringLiteral("Vacía"));

    // A click selects the tile and no photo; a double click opens the folder alone.
    const QPoint first = grid.tileRect(0).center().toPoint();
    // tileRect gives places in the scrolled content while the click takes viewport coordinates.
    // The two agree here because the grid has not been scrolled.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(m_state->selectedFolderCell(), grid.tiles().at(0));
    EXPECT_TRUE(m_state->selection().isEmpty());
    // Copied before the double click, because opening the folder changes what the grid has to show
    // and the first tile may then be another.
    const QString bodas = grid.tiles().at(0);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(m_state->folder(), bodas);
    EXPECT_EQ(m_state->selectedFolderCell(), std::nullopt);
    // Opening the tile started a new load; the test waits for it so that the load does not run on
    // into the teardown.
    ASSERT_TRUE(waitUntil([this] { return !m_state->isLoading(); }));
}

TEST_F(FolderViewsTest, TheHeaderFollowsTheOtherFilesSettingAndTheBrowseMode)
{
    // Folder, subfolders and other files are set by hand, so each part of the header can be
    // changed alone without files on disk.
    m_state->setFolder(QStringLiteral("/fotos/Viaje"));
    m_state->setSubfolders({ QStringLiteral("/fotos/Viaje/Dia1") });
    m_state->setOtherFiles({ QStringLiteral("/fotos/Viaje/a.txt"),
        QStringLiteral("/fotos/Viaje/b.pdf"), QStringLiteral("/fotos/Viaje/c.zip") });
    FolderGridView grid(*m_state);
    EXPECT_EQ(grid.summaryText(), QStringLiteral("1 carpeta"));
    EXPECT_EQ(grid.tiles().size(), 1);
    // The same grid follows the setting without being built again. The three files join the one
    // folder for four tiles, while folderTileCount still counts the folder alone.
    m_prefs->setValue(QStringLiteral("gridOtherFiles"), true);
    EXPECT_EQ(grid.summaryText(), QStringLiteral("1 carpeta · 3 archivos"));
    EXPECT_EQ(grid.tiles().size(), 4);
    EXPECT_EQ(grid.folderTileCount(), 1);
    // The grid is not shown in this test, so isVisible would be false whatever the header decided;
    // isVisibleTo tells whether the button would appear if the grid did.
    EXPECT_TRUE(grid.subfolderButton()->isVisibleTo(&grid));
    // The subfolder is still there, so it is the tree mode alone that hides the button.
    m_state->setBrowseMode(BrowseMode::tree);
    EXPECT_FALSE(grid.subfolderButton()->isVisibleTo(&grid));
    // Back to the folder mode first, so that the next check hides the button for want of
    // subfolders and not because of the mode.
    m_state->setBrowseMode(BrowseMode::folder);
    m_state->setSubfolders({});
    EXPECT_FALSE(grid.subfolderButton()->isVisibleTo(&grid));
    // With no folders their part of the summary is dropped, along with the dot between the parts,
    // instead of reading as zero.
    EXPECT_EQ(grid.summaryText(), QStringLiteral("3 archivos"));
}

// The button beside the header is a small control: the small size's text and height, its words
// whole beside its symbol in a grid of the default width.
TEST_F(FolderViewsTest, TheSubfolderButtonIsASmallControl)
{
    m_state->setFolder(QStringLiteral("/fotos/Viaje"));
    m_state->setSubfolders({ QStringLiteral("/fotos/Viaje/Dia1") });
    FolderGridView grid(*m_state);
    grid.resize(1000, 700);
    grid.show();
    // The button's real height and width are read below, so the window has to be up and laid out
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QAbstractButton *button = grid.subfolderButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Mostrar elementos de subcarpetas"));
    EXPECT_DOUBLE_EQ(button->font().pointSizeF(), SmallControl::fontPoints());
    EXPECT_EQ(button->minimumHeight(), SmallControl::height);
    // Equal minimum and maximum heights fix the height whatever the layout offers; the next check
    // confirms that the layout gave it.
    EXPECT_EQ(button->maximumHeight(), SmallControl::height);
    EXPECT_EQ(button->height(), SmallControl::height);
    // A lower bound: the width of the words alone, without the room the symbol takes.
    EXPECT_GE(button->width(), QFontMetrics(button->font()).horizontalAdvance(button->text()));
}

TEST_F(FolderViewsTest, ADoubleClickWhileASheetIsOpenOnlySelects)
{
    const QString root = makeShoot();
    open(root);
    FolderGridView grid(*m_state);
    grid.resize(800, 600);
    grid.show();
    // Set after the folder has loaded, since an open sheet keeps the state from moving to another
    // folder. Selecting a tile is still allowed.
    m_state->setActiveSheet(SheetKind::rename);
    // A double click: its first click selects, its second opens nothing.
    const QPoint tile = grid.tileRect(1).center().toPoint();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, tile);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, tile);
    EXPECT_EQ(m_state->folder(), root);
    EXPECT_EQ(m_state->selectedFolderCell(), grid.tiles().at(1));
    m_state->setActiveSheet(std::nullopt);
}

// Compares the items that tileItems builds for a path, before they become a QMenu. The lists share
// their beginning, and differ in whether the folder may be changed and in what is offered about
// favourites.
TEST_F(FolderViewsTest, TheTileMenu)
{
    const QString home = StandardFolders::current().home;
    const QString plain = m_dir.filePath(QStringLiteral("Boda"));
    QDir().mkpath(plain);
    const QString favourite = m_dir.filePath(QStringLiteral("Favorita"));
    QDir().mkpath(favourite);
    // Has to come before the cases are compared: the wording of the last item depends on whether
    // the folder is among the favourites at the time of the call.
    m_state->navigator().addFavorite(favourite);
    const QStringList head { QStringLiteral("Abrir"),
        QStringLiteral("Mostrar elementos de subcarpetas"),
        QStringLiteral("Mostrar en el gestor de archivos"), QStringLiteral("Copiar la ruta"),
        QStringLiteral("-"), QStringLiteral("Nueva carpeta dentro…") };
    const QStringList changes { QStringLiteral("Renombrar…"),
        QStringLiteral("Mover a la Papelera…") };
    // Each case holds the whole expected list, so an item too many fails as surely as a missing
    // one. The list of the home folder ends in its separator, which titles keeps as "-".
    const struct
    {
        const char *name;
        QString url;
        QStringList items;
    } cases[] = {
        { "a plain folder", plain,
            head + changes
                + QStringList { QStringLiteral("-"), QStringLiteral("Añadir a Favoritos") } },
        { "a favourite of the user", favourite,
            head + changes
                + QStringList { QStringLiteral("-"), QStringLiteral("Quitar de Favoritos") } },
        // The home folder is protected and a built-in favourite: neither change nor favourite.
        { "the home folder", home, head + QStringList { QStringLiteral("-") } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(titles(FolderContextMenu::tileItems(*m_state, test.url)), test.items);
    }
}

TEST_F(FolderViewsTest, TheBackgroundMenu)
{
    // No folder is open yet, so there is nothing to offer. For an empty list build returns null
    // and not an empty menu, which a caller has to check before showing it.
    EXPECT_TRUE(FolderContextMenu::backgroundItems(*m_state).isEmpty());
    EXPECT_EQ(
        FolderContextMenu::build(FolderContextMenu::backgroundItems(*m_state), nullptr), nullptr);
    const QString folder = m_dir.filePath(QStringLiteral("Boda"));
    QDir().mkpath(folder);
    m_state->setFolder(folder);
    const QStringList tail { QStringLiteral("Mostrar en el gestor de archivos"),
        QStringLiteral("Copiar la ruta") };
    // The folder has no photos loaded, and so the list has no item for selecting them all.
    EXPECT_EQ(titles(FolderContextMenu::backgroundItems(*m_state)),
        QStringList({ QStringLiteral("Nueva carpeta…"), QStringLiteral("-"),
            QStringLiteral("Actualizar"), QStringLiteral("-") })
            + tail + QStringList { QStringLiteral("Añadir a Favoritos") });
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")) });
    const QList<FolderContextMenu::Item> items = FolderContextMenu::backgroundItems(*m_state);
    // With photos loaded, the item for selecting them comes in right after the first separator,
    // ahead of "Actualizar". ASSERT stops the test here if the order changes, because the next
    // line would otherwise run some other action.
    ASSERT_EQ(items.at(2).title, QStringLiteral("Seleccionar todas"));
    items.at(2).action();
    EXPECT_EQ(m_state->selection().size(), 2);
    // Made a favourite before the change to the tree mode, so that the last check also shows that
    // no item for removing it is offered there.
    m_state->navigator().addFavorite(folder);
    m_state->setBrowseMode(BrowseMode::tree);
    EXPECT_EQ(titles(FolderContextMenu::backgroundItems(*m_state)), tail);
}

TEST_F(FolderViewsTest, CopyingThePathReplacesTheClipboard)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // A known text beforehand, so that the check cannot pass on something already in the
    // clipboard.
    clipboard->setText(QStringLiteral("antes"));
    // The ampersand and the angle brackets mean something in menu texts and in rich text; the
    // clipboard must receive them unchanged.
    const QString url = QStringLiteral("/fotos/Boda & <Banquete>");
    const QList<FolderContextMenu::Item> items = FolderContextMenu::tileItems(*m_state, url);
    // Position 3 is "Copiar la ruta", counting from zero, as in the list that the tile menu test
    // expects.
    items.at(3).action();
    EXPECT_EQ(clipboard->text(), url);
    // The action also leaves a notice in the state. ASSERT, because the notice is dereferenced on
    // the next line.
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("Ruta copiada"));
    // The menu shows the folder's name with its ampersand, not as a mnemonic.
    std::unique_ptr<QMenu> menu(FolderContextMenu::build(items, nullptr));
    // The menu was built without a parent, so the unique_ptr is what deletes it.
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("Copiar la ruta"));
}

TEST_F(FolderViewsTest, ThePathBar)
{
    PathBar bar(*m_state);
    // Without a folder the bar shrinks to nothing and takes no room from the layout.
    EXPECT_EQ(bar.height(), 0);
    EXPECT_TRUE(bar.crumbButtons().isEmpty());

    const QString home = StandardFolders::current().home;
    // The cases lie on both sides of the limit for folding. Six crumbs are shown in full; with
    // seven, the first two and the last three stay and the two between them, "b" and "c", go into
    // the menu.
    const struct
    {
        const char *name;
        QString folder;
        QStringList shown;
        bool folded;
        QStringList hidden;
    } cases[] = {
        { "the home folder", home, { StandardFolders::userName() }, false, {} },
        { "six crumbs", home + QStringLiteral("/a/b/c/d/e"),
            { StandardFolders::userName(), QStringLiteral("a"), QStringLiteral("b"),
                QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e") },
            false, {} },
        { "seven crumbs", home + QStringLiteral("/a/b/c/d/e/f"),
            { StandardFolders::userName(), QStringLiteral("a"), QStringLiteral("d"),
                QStringLiteral("e"), QStringLiteral("f") },
            true, { QStringLiteral("b"), QStringLiteral("c") } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // One bar goes through all the cases, so its crumbs and its folding menu must also be
        // renewed correctly when the folder changes.
        m_state->setFolder(test.folder);
        EXPECT_EQ(bar.height(), 32);
        QStringList shown;
        for (const CrumbButton *crumb : bar.crumbButtons())
            shown.append(crumb->crumb().name);
        EXPECT_EQ(shown, test.shown);
        // Only the open folder's crumb is drawn as the last one, and it is no button to press.
        for (qsizetype i = 0; i < bar.crumbButtons().size(); ++i) {
            const CrumbButton *crumb = bar.crumbButtons().at(i);
            EXPECT_EQ(crumb->isLast(), i == bar.crumbButtons().size() - 1);
            // The tooltip is empty for the open folder's crumb and filled for the others, so this
            // one comparison checks both directions.
            EXPECT_EQ(crumb->toolTip().isEmpty(), crumb->isLast());
        }
        EXPECT_EQ(bar.hiddenMenuButton() != nullptr, test.folded);
        if (bar.hiddenMenuButton()) {
            EXPECT_EQ(bar.hiddenMenuButton()->toolTip(), QStringLiteral("Carpetas intermedias"));
            QStringList hidden;
            // The menu keeps the order of the path, from the outer folder to the inner one.
            for (const QAction *action : bar.hiddenMenuButton()->menu()->actions())
                hidden.append(action->text());
            EXPECT_EQ(hidden, test.hidden);
        }
    }
    EXPECT_EQ(bar.crumbButtons().constFirst()->crumb().icon, QStringLiteral("house"));
}

TEST_F(FolderViewsTest, ThePathBarCountsPhotosInTheFolderViewOnly)
{
    PathBar bar(*m_state);
    m_state->setFolder(QStringLiteral("/fotos"));
    // No photos means no text, rather than a count of zero.
    EXPECT_EQ(bar.countText(), QString());
    load({ photo(QStringLiteral("a.jpg")) });
    EXPECT_EQ(bar.countText(), QStringLiteral("1 imagen"));
    // In the tertiary grey, in the UI font at 11 points, whose digits are of one width.
    ASSERT_NE(bar.countLabel(), nullptr);
    EXPECT_EQ(bar.countLabel()->palette().color(QPalette::WindowText), tertiaryTextColor());
    const QFont countFont = bar.countLabel()->font();
    // Compared through QFontInfo, which gives the family really used; the family a QFont asks for
    // may be replaced by another on the system.
    EXPECT_EQ(QFontInfo(countFont).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(countFont.pointSizeF(), 11);
    EXPECT_EQ(countFont.weight(), QFont::Normal);
    EXPECT_TRUE(EqualDigits::holds(countFont));
    // Enough photos to need a thousands separator, which has to be the Spanish dot: 12345 reads as
    // "12.345". They exist only in memory.
    AppState::PhotoList many;
    for (int i = 0; i < 12345; ++i)
        many.append(photo(QStringLiteral("f%1.jpg").arg(i)));
    m_state->setPhotos(many);
    EXPECT_EQ(bar.countText(), QStringLiteral("12.345 imágenes"));
    // The photos are still loaded; it is the mode that empties the text.
    m_state->setBrowseMode(BrowseMode::tree);
    EXPECT_EQ(bar.countText(), QString());
}

// Clicks the same crumb twice, first with a sheet open, which must leave the folder as it is, and
// then without one. The second click must move to the folder, empty the search and record the
// folder left in the history.
TEST_F(FolderViewsTest, ACrumbOpensItsFolderUnlessTheStateCannotAct)
{
    const QString root = makeShoot();
    const QString inner = root + QStringLiteral("/Bodas/Ensayo");
    open(inner);
    // Gives the move something to clear; with an empty search the check after the click would
    // prove nothing.
    m_state->search().setSearchText(QStringLiteral("novia"));
    PathBar bar(*m_state);
    CrumbButton *parent = nullptr;
    // Looked up by path, as names can repeat along it. It is the second crumb from the end, and
    // folding keeps the last three, so it has a button even when the temporary folder lies deep.
    for (CrumbButton *crumb : bar.crumbButtons()) {
        if (crumb->crumb().url == root + QStringLiteral("/Bodas"))
            parent = crumb;
    }
    ASSERT_NE(parent, nullptr);
    m_state->setActiveSheet(SheetKind::rename);
    parent->click();
    EXPECT_EQ(m_state->folder(), inner);
    m_state->setActiveSheet(std::nullopt);
    // This history is shared by the whole process and may hold entries from the opening above or
    // from other tests. Emptied here, it can be compared with exactly one entry after the click.
    FolderHistory::shared().clear();
    parent->click();
    EXPECT_EQ(m_state->folder(), root + QStringLiteral("/Bodas"));
    EXPECT_TRUE(m_state->search().searchText().isEmpty());
    EXPECT_EQ(FolderHistory::shared().back(), QStringList { inner });
    ASSERT_TRUE(waitUntil([this] { return !m_state->isLoading(); }));
    // Emptied again, so that later tests do not find this folder in the shared history.
    FolderHistory::shared().clear();
}

TEST_F(FolderViewsTest, TheHistoryArrows)
{
    // A history of the test's own, not the shared one, so both arrows surely start with nowhere to
    // go.
    FolderHistory history;
    HistoryArrows arrows(*m_state, history);
    EXPECT_FALSE(arrows.backButton()->isEnabled());
    EXPECT_FALSE(arrows.forwardButton()->isEnabled());
    // The text is wrapped in HTML with white-space:pre because Qt breaks rich text tooltips into
    // lines where it sees fit; this keeps it on one.
    EXPECT_EQ(arrows.backButton()->toolTip(),
        QStringLiteral("<p style='white-space:pre'>Atrás (Ctrl+[)</p>"));
    EXPECT_DOUBLE_EQ(arrows.backButton()->symbolOpacity(), 0.22);

    // The first path is the folder being left, the one the back arrow then names. Its angle
    // brackets must come out escaped in the tooltip, or the rich text would take the name for a
    // tag and hide it.
    history.push(QStringLiteral("/fotos/<Retratos>"), QStringLiteral("/fotos/Boda"));
    EXPECT_TRUE(arrows.backButton()->isEnabled());
    EXPECT_DOUBLE_EQ(arrows.backButton()->symbolOpacity(), 0.7);
    EXPECT_EQ(arrows.backButton()->toolTip(),
        QStringLiteral("<p style='white-space:pre'>Atrás: «&lt;Retratos&gt;» (Ctrl+[)</p>"));
    // The static function returns plain text, without the HTML. The last entry of the list is the
    // next to be visited, so "Vuelta" is named and not "Ida".
    EXPECT_EQ(
        HistoryArrows::toolTip(QStringLiteral("Adelante"),
            { QStringLiteral("/a/Ida/"), QStringLiteral("/a/Vuelta") }, QStringLiteral("Ctrl+]")),
        QStringLiteral("Adelante: «Vuelta» (Ctrl+])"));
    // The name is the stored one, also for a folder that no longer exists.
    EXPECT_EQ(HistoryArrows::toolTip(QStringLiteral("Atrás"), { QStringLiteral("/no/existe/Ya/") },
                  QStringLiteral("Ctrl+[")),
        QStringLiteral("Atrás: «Ya» (Ctrl+[)"));
}

TEST_F(FolderViewsTest, TheLookButtonsFlipAndFollowTheirSettings)
{
    GridLookButtons buttons(*m_prefs);
    // With nothing stored, the boxes are on and the image-only look is off; the clicks below start
    // from there.
    EXPECT_TRUE(buttons.boxesButton()->isChecked());
    EXPECT_FALSE(buttons.onlyImageButton()->isChecked());
    EXPECT_EQ(buttons.boxesButton()->toolTip(), GridLookButtons::boxesHelp(true));
    buttons.boxesButton()->click();
    // The click goes through to the settings, and the button's mark and tooltip turn with the
    // stored value. The tooltip tells the present state and what the next press does.
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("thumbBoxes")), false);
    EXPECT_FALSE(buttons.boxesButton()->isChecked());
    EXPECT_EQ(buttons.boxesButton()->toolTip(),
        QStringLiteral("Sin recuadros. Pulsa para poner cada miniatura en su recuadro"));
    buttons.onlyImageButton()->click();
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("thumbOnlyImage")), true);
    EXPECT_EQ(buttons.onlyImageButton()->toolTip(),
        QStringLiteral("Solo imagen: sin nombre ni datos. Pulsa para volver a verlos"));
    // A change made elsewhere shows at once.
    m_prefs->setValue(QStringLiteral("thumbOnlyImage"), false);
    // Nobody clicked: the button listens to the settings, so its mark and its help must follow a
    // value written by other code.
    EXPECT_FALSE(buttons.onlyImageButton()->isChecked());
    EXPECT_EQ(buttons.onlyImageButton()->toolTip(),
        QStringLiteral(
            "Solo imagen: quita el nombre y los datos de debajo (se quedan las marcas)"));
}

TEST_F(FolderViewsTest, ALookButtonFadesAfterAClickAndFollowsOtherChangesAtOnce)
{
    const QString key = QStringLiteral("thumbOnlyImage");
    GridLookButtons buttons(*m_prefs);
    buttons.show();
    // The fill behind a toggle's symbol, left of the symbol.
    const auto fill = [&buttons](const QAbstractButton *button) {
        // The point is in the widget's coordinates, but the grabbed image is in device pixels, so
        // it is multiplied by the ratio: at a ratio of 2, three points in is pixel 6.
        const QPoint point = button->geometry().topLeft() + QPoint(3, button->height() / 2);
        const QImage image = buttons.grab().toImage();
        return image.pixelColor(point * image.devicePixelRatio());
    };
    const auto isAccent = [](const QColor &color) {
        const QColor accent = accentColor();
        // A difference of up to 3 in each channel is accepted, which leaves room for rounding when
        // the colour is painted.
        return std::abs(color.red() - accent.red()) <= 3
            && std::abs(color.green() - accent.green()) <= 3
            && std::abs(color.blue() - accent.blue()) <= 3;
    };
    QAbstractButton *onlyImage = buttons.onlyImageButton();
    // The colour at rest is measured rather than assumed, and serves below as the reference for a
    // button that is off.
    const QColor off = fill(onlyImage);
    EXPECT_FALSE(isAccent(off));
    // Changed elsewhere: at once.
    m_prefs->setValue(key, true);
    // Read with no wait in between: a fade here would still show the old colour and fail.
    EXPECT_TRUE(isAccent(fill(onlyImage)));
    m_prefs->setValue(key, false);
    EXPECT_EQ(fill(onlyImage), off);

    // A click stores the setting at once; the fill comes in from where it stood.
    onlyImage->click();
    EXPECT_EQ(m_prefs->boolValue(key), true);
    EXPECT_TRUE(onlyImage->isChecked());
    // The setting has already changed, but the fade has had no turn of the event loop yet, so the
    // colour is still exactly the one at rest. A button that jumped would fail here.
    EXPECT_EQ(fill(onlyImage), off);
    // waitUntil lets time pass for the fade, and each try grabs the button anew until the accent
    // is reached.
    EXPECT_TRUE(waitUntil([&] { return isAccent(fill(onlyImage)); }));
    // And goes out the same way.
    onlyImage->click();
    EXPECT_EQ(m_prefs->boolValue(key), false);
    EXPECT_TRUE(isAccent(fill(onlyImage)));
    // Compared with the measured colour exactly, without the tolerance, so the fade has to end
    // where it began and not just near it.
    EXPECT_TRUE(waitUntil([&] { return fill(onlyImage) == off; }));
    // The other toggle keeps its state all along.
    EXPECT_TRUE(isAccent(fill(buttons.boxesButton())));
}

} // namespace
