// The photo context menu: its entries in order (written from the menu's table), whose photos
// they act on, when they are shown or enabled, and what choosing them does to the state.

#include "GridTestSupport.h"
#include "MenuTestSupport.h"

#include "fileops/FileOpsState.h"
#include "iptc/IPTCLibrary.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "upload/UploadStore.h"
#include "views/menus/PhotoContextMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <functional>

namespace {

using Menu = std::unique_ptr<QMenu>;

// Builds the photo context menu against a live state and checks both its text and the effect of
// its entries. The fixture loads six photos, a.jpg to f.jpg, so an index in a test is also the
// photo's place in the visible order. Tests arrange the selection, marks or files first, then
// build a menu for one clicked photo, read its lines or trigger an entry, and look at the state,
// the photos or the clipboard. Upload servers, IPTC templates and label names live in process-wide
// objects, so what one test puts there has to be taken out again.
class PhotoContextMenuTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first: the lines below already use the state it provides.
        ViewsTest::SetUp();
        // No upload server, whatever the suites run before this one in the process left.
        UploadStore::shared().setServers({});
        // Six photos leave room for a selection with gaps, such as 1, 3 and 4, and for clicked
        // photos outside it.
        m_shown = { photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")),
            photo(QStringLiteral("c.jpg")), photo(QStringLiteral("d.jpg")),
            photo(QStringLiteral("e.jpg")), photo(QStringLiteral("f.jpg")) };
        // The state gets the same photo objects that m_shown holds, so a change made through
        // m_shown.at(i) is a change to the photo the menu acts on.
        load(m_shown);
        // No application opens these (the desktop's own list would vary between machines).
        m_state->fileOps().setOpenWithCache({ { QStringLiteral("jpg"), {} } });
    }

    void TearDown() override
    {
        // The shared stores outlive the fixture; a server or template left in them would add lines
        // to the menus of later tests.
        UploadStore::shared().setServers({});
        IPTCLibrary::shared().setTemplates({});
    }

    // Makes a new menu on each call, so it reflects the state at that moment. The index counts in
    // m_shown, which a filter does not shorten. The caller owns the result; a temporary one lasts
    // until the end of the full expression, long enough for choose() or for reading a text.
    Menu menuFor(int index) { return Menu(PhotoContextMenu::make(*m_state, m_shown.at(index))); }

    // Chooses an entry (by its path of titles) and lets the call run.
    static void choose(QMenu &menu, const QStringList &path)
    {
        // Descends one submenu per title except the last, which names the entry itself. With {
        // "Color", "4 · Azul" } the loop runs once, to enter "Color", and the entry is then looked
        // up there. The path must hold at least one title.
        QMenu *level = &menu;
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            level = submenu(*level, path.at(i));
            // A failed ASSERT returns from this helper only; the calling test carries on with its
            // next line.
            ASSERT_NE(level, nullptr) << path.at(i).toStdString();
        }
        QAction *entry = menuEntry(*level, path.last());
        ASSERT_NE(entry, nullptr) << path.last().toStdString();
        // Triggering a disabled action does nothing, so without this check a disabled entry would
        // show up only as a puzzling failure later.
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        // Lets calls that the entry posted to the event loop run before the test looks at the
        // result.
        QCoreApplication::processEvents();
    }

    AppState::PhotoList m_shown;
};

} // namespace

TEST_F(PhotoContextMenuTest, EntriesInTheOrderOfTheTable)
{
    // The table lists no template: the library's default one is left out.
    IPTCLibrary::shared().setTemplates({});
    // Photo 2 has no stars, no colour and a single file, hence "Limpiar" is off and there is no
    // submenu for trashing one kind of file.
    const Menu menu = menuFor(2);
    const QStringList expected = {
        QStringLiteral("c.jpg (off)"),
        QStringLiteral("---"),
        QStringLiteral("Copiar a >"),
        QStringLiteral("  Elegir carpeta…"),
        QStringLiteral("  Nueva subcarpeta aquí…"),
        QStringLiteral("Mover a >"),
        QStringLiteral("  Elegir carpeta…"),
        QStringLiteral("  Nueva subcarpeta aquí…"),
        QStringLiteral("Abrir con >"),
        QStringLiteral("  No hay apps disponibles (off)"),
        QStringLiteral("Enviar a >"),
        QStringLiteral("  No hay editores entre las aplicaciones instaladas (off)"),
        QStringLiteral("  ---"),
        QStringLiteral("  Volver a buscar editores"),
        QStringLiteral("Mostrar en el gestor de archivos"),
        QStringLiteral("Exportar…"),
        QStringLiteral("Hoja de contactos en PDF…"),
        QStringLiteral("Renombrar…"),
        QStringLiteral("Datos IPTC…  (Ctrl+E)"),
        QStringLiteral("Enviar por FTP >"),
        QStringLiteral("  Configurar servidores…"),
        QStringLiteral("Aplicar plantilla IPTC >"),
        QStringLiteral("  ---"),
        QStringLiteral("  Gestionar plantillas…"),
        QStringLiteral("Copiar nombres de archivo"),
        QStringLiteral("---"),
        QStringLiteral("Estrellas >"),
        QStringLiteral("  Sin estrellas"),
        QStringLiteral("  ★"),
        QStringLiteral("  ★★"),
        QStringLiteral("  ★★★"),
        QStringLiteral("  ★★★★"),
        QStringLiteral("  ★★★★★"),
        QStringLiteral("Color >"),
        QStringLiteral("  0 · Quitar color"),
        QStringLiteral("  1 · Rojo"),
        QStringLiteral("  2 · Amarillo"),
        QStringLiteral("  3 · Verde"),
        QStringLiteral("  4 · Azul"),
        QStringLiteral("  5 · Morado"),
        QStringLiteral("  6 · Naranja"),
        QStringLiteral("  7 · Rosa"),
        QStringLiteral("  8 · Gris"),
        QStringLiteral("Girar >"),
        QStringLiteral("  A la izquierda  (Ctrl+Alt+[)"),
        QStringLiteral("  A la derecha  (Ctrl+Alt+])"),
        QStringLiteral("  Media vuelta"),
        QStringLiteral("Recortar y enderezar…  (R)"),
        QStringLiteral("Limpiar (off)"),
        QStringLiteral("---"),
        QStringLiteral("Mover a la Papelera…"),
    };
    // Compares the whole list at once, so an entry that is missing, extra, moved or wrongly
    // enabled fails here.
    EXPECT_EQ(menuLines(*menu), expected);
}

TEST_F(PhotoContextMenuTest, TargetsAndTitle)
{
    // The ids are given as 4, 1, 3 and a QSet has no order anyway, so the order 1, 3, 4 expected
    // below can only come from the visible list.
    const QSet<QUuid> three { m_shown.at(4)->id(), m_shown.at(1)->id(), m_shown.at(3)->id() };
    m_state->setSelection(three);
    {
        SCOPED_TRACE("a photo outside the selection: itself alone, the selection untouched");
        EXPECT_EQ(PhotoContextMenu::targets(*m_state, m_shown.at(0)),
            AppState::PhotoList { m_shown.at(0) });
        const Menu menu = menuFor(0);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("a.jpg"));
        // Building a menu for a photo outside the selection must not select it.
        EXPECT_EQ(m_state->selection(), three);
    }
    {
        SCOPED_TRACE("a selected photo: the selected photos in visible order");
        EXPECT_EQ(PhotoContextMenu::targets(*m_state, m_shown.at(3)),
            (AppState::PhotoList { m_shown.at(1), m_shown.at(3), m_shown.at(4) }));
        EXPECT_EQ(
            menuFor(3)->actions().first()->text(), QStringLiteral("3 imágenes seleccionadas"));
    }
    {
        SCOPED_TRACE("selected photos hidden by the filter are not counted");
        // Photos 1 and 3 get the colour the filter lets through; photo 4 stays without one and is
        // hidden.
        m_shown.at(1)->setColorClass(ColorClass::c2);
        m_shown.at(3)->setColorClass(ColorClass::c2);
        PhotoFilter red;
        red.colors = { ColorClass::c2 };
        m_state->setSelection(three);
        m_state->applyFilter(red);
        // Selects the three again after filtering, so that the hidden photo 4 is asked for
        // whatever applyFilter did to the selection. The targets must still be 1 and 3 only.
        m_state->setSelection(three);
        EXPECT_EQ(PhotoContextMenu::targets(*m_state, m_shown.at(3)),
            (AppState::PhotoList { m_shown.at(1), m_shown.at(3) }));
        EXPECT_EQ(PhotoContextMenu::title(
                      PhotoContextMenu::targets(*m_state, m_shown.at(3)), *m_shown.at(3)),
            QStringLiteral("2 imágenes seleccionadas"));
        // Lifts the filter, since the blocks below use photo 5, which it hides.
        m_state->applyFilter({});
    }
    {
        SCOPED_TRACE("the clicked photo alone selected: its name");
        m_state->setSelection({ m_shown.at(5)->id() });
        EXPECT_EQ(menuFor(5)->actions().first()->text(), QStringLiteral("f.jpg"));
    }
    {
        SCOPED_TRACE("a name with an ampersand keeps it");
        m_shown.at(5)->setName(QStringLiteral("Ana & Luis.jpg"));
        // In an action's text a single & marks the mnemonic letter and is not drawn; && is shown
        // as one &.
        EXPECT_EQ(menuFor(5)->actions().first()->text(), QStringLiteral("Ana && Luis.jpg"));
    }
}

TEST_F(PhotoContextMenuTest, ClearAndTheTrashOfOneKindDependOnTheTargets)
{
    // Builds a fresh menu for each question, so every answer reads the marks as they are at that
    // moment.
    const auto clearEnabled = [&](int index) {
        return menuEntry(*menuFor(index), QStringLiteral("Limpiar"))->isEnabled();
    };
    EXPECT_FALSE(clearEnabled(0));
    m_shown.at(0)->setRating(-1); // below 1 counts as no rating
    EXPECT_FALSE(clearEnabled(0));
    m_shown.at(0)->setRating(2);
    EXPECT_TRUE(clearEnabled(0));
    // Takes the stars away again, so that the colour alone has to enable the entry.
    m_shown.at(0)->setRating(0);
    m_shown.at(0)->setColorClass(ColorClass::c8);
    EXPECT_TRUE(clearEnabled(0));

    EXPECT_EQ(submenu(*menuFor(1), QStringLiteral("Mover a la Papelera solo…")), nullptr);
    // One photo with a RAW and a JPG file is what brings the submenu in.
    m_shown.at(1)->setFiles({ QStringLiteral("/fotos/b.CR3"), QStringLiteral("/fotos/b.jpg") });
    m_state->setSelection({ m_shown.at(0)->id(), m_shown.at(1)->id() });
    // The menu is opened on photo 0, which has no such pair. The submenu must appear because photo
    // 1 is among the targets: one pair in the selection is enough.
    const Menu menu = menuFor(0);
    QMenu *only = submenu(*menu, QStringLiteral("Mover a la Papelera solo…"));
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(menuLines(*only),
        (QStringList { QStringLiteral("Los JPG (se quedan los RAW)"),
            QStringLiteral("Los RAW (se quedan los JPG)") }));
    // The submenu comes at the very end, after the plain trash entry.
    EXPECT_EQ(menu->actions().last()->menu(), only);
}

TEST_F(PhotoContextMenuTest, AnOpenMenuFollowsTheSelectionTheNameAndTheMarksOfItsPhotos)
{
    const Menu menu = menuFor(1);
    // popup() returns at once, unlike exec(), so the test can change the state while the menu is
    // open.
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));
    // These helpers look the entries up anew on each call. A kept QAction or QMenu pointer might
    // no longer be valid once the open menu has been brought up to date.
    const auto title = [&menu] { return menu->actions().first()->text(); };
    const auto clearEnabled = [&menu] {
        const QAction *clear = menuEntry(*menu, QStringLiteral("Limpiar"));
        return clear && clear->isEnabled();
    };
    const auto pairsOffered = [&menu] {
        return submenu(*menu, QStringLiteral("Mover a la Papelera solo…")) != nullptr;
    };
    // Runs the event loop until the condition holds, for at most 5 seconds, so the menu need not
    // have changed by the time a setter returns.
    const auto soon
        = [](const std::function<bool()> &holds) { return QTest::qWaitFor(holds, 5000); };
    ASSERT_EQ(title(), QStringLiteral("b.jpg"));
    ASSERT_FALSE(clearEnabled());

    // The photo is selected with two others: the menu now acts on the three.
    m_state->setSelection({ m_shown.at(1)->id(), m_shown.at(3)->id(), m_shown.at(4)->id() });
    EXPECT_TRUE(soon([&] { return title() == QStringLiteral("3 imágenes seleccionadas"); }))
        << title().toStdString();
    // The mark goes on photo 4, not on the clicked photo 1: the open menu has to follow all three
    // of its targets.
    m_shown.at(4)->setRating(2);
    EXPECT_TRUE(soon(clearEnabled));
    m_shown.at(3)->setFiles({ QStringLiteral("/fotos/d.CR3"), QStringLiteral("/fotos/d.jpg") });
    EXPECT_TRUE(soon(pairsOffered));
    // Its entries act on what they show: "Limpiar" clears the mark it was enabled by.
    ASSERT_TRUE(clearEnabled());
    // When the menu was built its only target was photo 1. That photo 4 loses its stars shows that
    // the entry acts on the present targets, not on those of the start.
    menuEntry(*menu, QStringLiteral("Limpiar"))->trigger();
    EXPECT_TRUE(soon([&] { return m_shown.at(4)->rating() == 0; }));
    EXPECT_TRUE(soon([&] { return !clearEnabled(); }));

    // Out of the selection again, the photo alone, under its new name.
    m_state->setSelection({ m_shown.at(3)->id() });
    // Photo 3 is now the only one selected, so the menu falls back to photo 1, the one it was
    // opened on. Photo 3's file pair no longer counts, and the pair submenu has to go.
    m_shown.at(1)->setName(QStringLiteral("b2.jpg"));
    EXPECT_TRUE(soon([&] { return title() == QStringLiteral("b2.jpg"); })) << title().toStdString();
    EXPECT_TRUE(soon([&] { return !pairsOffered(); }));
    // All of these changes happen in place, without closing the menu.
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(PhotoContextMenuTest, ServersTemplatesAndLabelNames)
{
    UploadStore::shared().setServers(
        { UploadServer { QUuid::createUuid(), QStringLiteral("Agencia & Co") },
            UploadServer { QUuid::createUuid(), QStringLiteral("Web") } });
    IPTCTemplate boda;
    boda.id = QUuid::createUuid();
    boda.name = QStringLiteral("Boda");
    IPTCLibrary::shared().setTemplates({ boda });
    Appearance &appearance = Appearance::shared();
    // Keeps the label names to put them back at the end: they are shared by the process and
    // TearDown does not reset them.
    const QStringList names = appearance.names();
    QStringList renamed = names;
    // Position 3 in the names is the label of colour 3. The blanks around the name test that the
    // menu trims it.
    renamed[3] = QStringLiteral("  Elegidas  ");
    appearance.setNames(renamed);

    const Menu menu = menuFor(0);
    EXPECT_EQ(menuLines(*submenu(*menu, QStringLiteral("Enviar por FTP"))),
        (QStringList { QStringLiteral("Agencia && Co"), QStringLiteral("Web"),
            QStringLiteral("---"), QStringLiteral("Configurar servidores…") }));
    EXPECT_EQ(menuLines(*submenu(*menu, QStringLiteral("Aplicar plantilla IPTC"))),
        (QStringList { QStringLiteral("Boda"), QStringLiteral("---"),
            QStringLiteral("Gestionar plantillas…") }));
    EXPECT_EQ(
        menuLines(*submenu(*menu, QStringLiteral("Color"))).at(3), QStringLiteral("3 · Elegidas"));
    appearance.setNames(names);
}

TEST_F(PhotoContextMenuTest, ATabInANameFromOutsideStaysInTheTitleAndLeavesTheKeyColumnEmpty)
{
    // A menu shows what follows a tab in its key column; a name holding one is shown whole, with
    // a space in its place.
    UploadStore::shared().setServers(
        { UploadServer { QUuid::createUuid(), QStringLiteral("FTP\tWeb") } });
    IPTCTemplate press;
    press.id = QUuid::createUuid();
    press.name = QStringLiteral("Prensa\tTV");
    IPTCLibrary::shared().setTemplates({ press });
    Appearance &appearance = Appearance::shared();
    const QStringList names = appearance.names();
    QStringList renamed = names;
    renamed[3] = QStringLiteral("Cliente\tCo");
    appearance.setNames(renamed);
    // Has both a tab and an ampersand: the tab becomes a space and the & is doubled, giving "Ana
    // Luis && co.jpg".
    m_shown.at(0)->setName(QStringLiteral("Ana\tLuis & co.jpg"));

    const Menu menu = menuFor(0);
    struct Case
    {
        QString where;
        QString line;
        QString expected;
    };
    // The lines are read while the changed names and the menu are in place; the table then holds
    // plain strings, one for each source of outside names.
    const Case cases[] = {
        { QStringLiteral("the photo's name"), menu->actions().first()->text(),
            QStringLiteral("Ana Luis && co.jpg") },
        { QStringLiteral("a server"),
            menuLines(*submenu(*menu, QStringLiteral("Enviar por FTP"))).first(),
            QStringLiteral("FTP Web") },
        { QStringLiteral("a template"),
            menuLines(*submenu(*menu, QStringLiteral("Aplicar plantilla IPTC"))).first(),
            QStringLiteral("Prensa TV") },
        { QStringLiteral("a label name"), menuLines(*submenu(*menu, QStringLiteral("Color"))).at(3),
            QStringLiteral("3 · Cliente Co") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.line, c.expected) << c.where.toStdString();
    appearance.setNames(names);
}

TEST_F(PhotoContextMenuTest, StarsAndColourAreSetAsChosenWithoutToggleOrAdvance)
{
    // Turns on both habits that could interfere: moving on after a mark, and removing a mark when
    // the same one is given again.
    m_state->setAutoAdvance(true);
    m_prefs->setValue(QStringLiteral("toggleSameKey"), true);
    m_state->setCurrentIndex(1);
    m_state->setSelection({ m_shown.at(1)->id(), m_shown.at(2)->id() });
    // The targets start out uneven, 3 stars and none. The first choice must bring both to 3
    // instead of clearing the one that already has them.
    m_shown.at(1)->setRating(3);
    // In the second round both photos already have 3 stars and colour 4; choosing the same again
    // must leave them so, where a toggle would remove them.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Menu menu = menuFor(2);
        choose(*menu, { QStringLiteral("Estrellas"), QStringLiteral("★★★") });
        EXPECT_EQ(m_shown.at(1)->rating(), 3);
        EXPECT_EQ(m_shown.at(2)->rating(), 3);
        choose(*menuFor(2), { QStringLiteral("Color"), QStringLiteral("4 · Azul") });
        EXPECT_EQ(m_shown.at(1)->colorClass(), ColorClass::c4);
        EXPECT_EQ(m_shown.at(2)->colorClass(), ColorClass::c4);
        // The current photo stays where it was, so nothing has advanced.
        EXPECT_EQ(m_state->currentIndex(), 1);
        // Photo 0 is outside the selection and must be left alone.
        EXPECT_EQ(m_shown.at(0)->rating(), 0);
    }
    // One entry clears stars and colour together, on both selected photos.
    choose(*menuFor(2), { QStringLiteral("Limpiar") });
    EXPECT_EQ(m_shown.at(1)->rating(), 0);
    EXPECT_EQ(m_shown.at(2)->colorClass(), ColorClass::none);

    choose(*menuFor(2), { QStringLiteral("Girar"), QStringLiteral("Media vuelta") });
    // Rotation counts quarter turns clockwise, so a half turn is 2.
    EXPECT_EQ(m_shown.at(1)->rotation(), 2);
    EXPECT_EQ(m_shown.at(2)->rotation(), 2);
    choose(
        *menuFor(0), { QStringLiteral("Girar"), QStringLiteral("A la izquierda  (Ctrl+Alt+[)") });
    // One turn left from 0 wraps round to 3 rather than giving -1. Photo 0 is not selected, so it
    // is turned by itself.
    EXPECT_EQ(m_shown.at(0)->rotation(), 3);
}

TEST_F(PhotoContextMenuTest, SheetsOpenForTheTargets)
{
    // The selected photo 4 and the clicked photo 2 differ, which makes it visible whether an entry
    // moves the selection.
    m_state->setSelection({ m_shown.at(4)->id() });
    struct Case
    {
        QStringList path;
        SheetKind sheet;
        // The selection afterwards: the clicked photo, or unchanged.
        bool selectsTargets;
    };
    // Entries that work through the selection first select the clicked photo. The contact sheet
    // and the two management entries leave the selection as it is.
    const Case cases[] = {
        { { QStringLiteral("Exportar…") }, SheetKind::export_, true },
        { { QStringLiteral("Renombrar…") }, SheetKind::rename, true },
        { { QStringLiteral("Datos IPTC…  (Ctrl+E)") }, SheetKind::iptc, true },
        { { QStringLiteral("Hoja de contactos en PDF…") }, SheetKind::contactSheet, false },
        { { QStringLiteral("Aplicar plantilla IPTC"), QStringLiteral("Gestionar plantillas…") },
            SheetKind::iptc, false },
        { { QStringLiteral("Enviar por FTP"), QStringLiteral("Configurar servidores…") },
            SheetKind::upload, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.join(QLatin1Char('/')).toStdString());
        // Each case starts with no sheet and photo 4 selected; otherwise the sheet or selection
        // left by the case before could make this one pass.
        m_state->setActiveSheet(std::nullopt);
        m_state->setSelection({ m_shown.at(4)->id() });
        choose(*menuFor(2), c.path);
        EXPECT_EQ(m_state->activeSheet(), c.sheet);
        EXPECT_EQ(m_state->selection(),
            c.selectsTargets ? QSet<QUuid> { m_shown.at(2)->id() }
                             : QSet<QUuid> { m_shown.at(4)->id() });
    }
    m_state->setActiveSheet(std::nullopt);
    // Both entries open the same sheet, so only the tab tells them apart: the photos' data or the
    // templates.
    choose(*menuFor(2), { QStringLiteral("Datos IPTC…  (Ctrl+E)") });
    EXPECT_EQ(m_state->iptc().iptcTab(), IPTCTab::photos);
    m_state->setActiveSheet(std::nullopt);
    choose(*menuFor(2),
        { QStringLiteral("Aplicar plantilla IPTC"), QStringLiteral("Gestionar plantillas…") });
    EXPECT_EQ(m_state->iptc().iptcTab(), IPTCTab::templates);

    // While an operation runs, the sheets stay closed.
    m_state->setActiveSheet(std::nullopt);
    // choose() requires the entry to be enabled, so the menu still offers it during an operation;
    // it is the action behind it that declines.
    m_state->setProgress(OpProgress { QStringLiteral("Copiando"), 0, 3 });
    choose(*menuFor(2), { QStringLiteral("Exportar…") });
    EXPECT_EQ(m_state->activeSheet(), std::nullopt);
    m_state->setProgress(std::nullopt);
}

TEST_F(PhotoContextMenuTest, CropMakesTheClickedPhotoCurrentFirst)
{
    // Photo 3 is selected but not current. Cropping concerns one photo, so the clicked one has to
    // become current before the sheet opens.
    m_state->setSelection({ m_shown.at(1)->id(), m_shown.at(3)->id() });
    m_state->setCurrentIndex(1);
    choose(*menuFor(3), { QStringLiteral("Recortar y enderezar…  (R)") });
    EXPECT_EQ(m_state->currentIndex(), 3);
    EXPECT_EQ(m_state->activeSheet(), SheetKind::crop);

    // A video is not cropped: a toast says so.
    m_state->setActiveSheet(std::nullopt);
    // The extension is in capitals, so recognising a video must not depend on case.
    m_shown.at(4)->setUrl(QStringLiteral("/fotos/e.MOV"));
    choose(*menuFor(4), { QStringLiteral("Recortar y enderezar…  (R)") });
    // The clicked video still becomes current, although no sheet opens.
    EXPECT_EQ(m_state->currentIndex(), 4);
    EXPECT_EQ(m_state->activeSheet(), std::nullopt);
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("Los vídeos no se recortan"));
}

TEST_F(PhotoContextMenuTest, CopyingFileNames)
{
    // A RAW and JPG pair shown as one photo: it must give one name, not one per file.
    ScannedItem item;
    item.url = QStringLiteral("/fotos/IMG_7.CR3");
    item.previewURL = QStringLiteral("/fotos/IMG_7.JPG");
    item.files = { item.url, item.previewURL };
    item.badge = QStringLiteral("CR3+JPG");
    const std::shared_ptr<Photo> pair = Photo::make(item);
    const AppState::PhotoList shown
        = { pair, photo(QStringLiteral("IMG_8.JPG")), photo(QStringLiteral("a.b.jpg")) };
    // Replaces the fixture's photos in the state. m_shown still holds the old six, so menuFor() is
    // of no use here and the menus are made directly from this list.
    load(shown);
    QClipboard *clipboard = QGuiApplication::clipboard();

    m_state->setSelection({ shown.at(0)->id(), shown.at(1)->id() });
    choose(*Menu(PhotoContextMenu::make(*m_state, shown.at(1))),
        { QStringLiteral("Copiar nombres de archivo") });
    // One name per line in visible order, without extensions, though the menu was opened on the
    // second photo.
    EXPECT_EQ(clipboard->text(), QStringLiteral("IMG_7\nIMG_8"));
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("2 nombres copiados al portapapeles"));

    choose(*Menu(PhotoContextMenu::make(*m_state, shown.at(2))),
        { QStringLiteral("Copiar nombres de archivo") });
    // Only the last extension is cut, so "a.b.jpg" gives "a.b". This photo is outside the
    // selection, so its name alone replaces the two copied before.
    EXPECT_EQ(clipboard->text(), QStringLiteral("a.b"));
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("Nombre copiado"));

    // Not while an operation runs.
    clipboard->setText(QStringLiteral("antes"));
    m_state->setProgress(OpProgress { QStringLiteral("Copiando"), 0, 3 });
    choose(*Menu(PhotoContextMenu::make(*m_state, shown.at(2))),
        { QStringLiteral("Copiar nombres de archivo") });
    EXPECT_EQ(clipboard->text(), QStringLiteral("antes"));
    m_state->setProgress(std::nullopt);
}
