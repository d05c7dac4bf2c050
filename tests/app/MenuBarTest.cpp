// The whole menu bar against the golden texts written from the menus' tables, with no folder and
// with a folder open; titles that follow the state; the keys it binds; outside names in titles.

#include "MenuDump.h"
#include "MenuTestSupport.h"

#include "app/MenuBuilder.h"
#include "app/PhotoCommands.h"
#include "iptc/IPTCLibrary.h"
#include "model/Appearance.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "upload/EditorApp.h"
#include "upload/UploadStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// Compares the whole menu bar, dumped as text, with the expected texts kept beside the tests, then
// examines single actions for titles, keys, separators and tooltips. The tests change m_state or
// the shared stores for label names, servers and templates, and look up the actions again by their
// displayed path, mostly after m_commands->update(). Those stores outlive a test, so the ones that
// put names in them restore or empty them at the end. An expected text that cannot be opened is
// recorded as a failure and read as empty, and the comparison still runs.
QString golden(const QString &name)
{
    // From the source folder: __FILE__ may be relative to the build folder, not to where the
    // test runs.
    QFile file(QStringLiteral(KAVLO_TESTS_DIR "/app/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// Line by line, so that a difference names its line.
void expectSameLines(const QString &actual, const QString &expected)
{
    const QStringList got = actual.split(QLatin1Char('\n'));
    const QStringList want = expected.split(QLatin1Char('\n'));
    // Runs over the shorter of the two texts, so neither list is read past its end.
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got.at(i) != want.at(i)) {
            ADD_FAILURE() << "line " << i + 1 << ":\n  got:  " << got.at(i).toStdString()
                          << "\n  want: " << want.at(i).toStdString();
            // Stops at the first difference, because one inserted line would shift every line
            // after it and bury the cause in further failures.
            return;
        }
    }
    // Reached only when all the shared lines agree, so a failure here means that one text goes on
    // after the other has ended.
    EXPECT_EQ(got.size(), want.size());
}

// Walks the menus depth first and appends each action before the contents of its submenu.
// Separators and the submenus' own actions are included, so callers have to skip what they do not
// want.
void collectWithSeparators(const QList<QAction *> &actions, QList<QAction *> &all)
{
    for (QAction *action : actions) {
        all.append(action);
        if (action->menu())
            collectWithSeparators(action->menu()->actions(), all);
    }
}

} // namespace

TEST_F(MenuTest, WithNoFolderTheMenuBarIsTheGoldenOne)
{
    // The golden texts list no template: the library's default one is left out.
    IPTCLibrary::shared().setTemplates({});
    // The templates were changed after the menus were built, so the menus are brought up to date
    // before the dump.
    m_commands->update();
    expectSameLines(MenuDump::dump(*m_bar), golden(QStringLiteral("menus-no-folder.txt")));
}

TEST_F(MenuTest, WithAFolderOpenTheMenuBarIsTheGoldenOne)
{
    IPTCLibrary::shared().setTemplates({});
    // The ampersand in the folder's name is deliberate test data: Qt reads a single one in an
    // action's text as a mnemonic mark, so the name also tests how the menus treat it.
    const QString path = folder(QStringLiteral("Sesiones/Boda & Ana"),
        { QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg") });
    ASSERT_TRUE(load(path));
    ASSERT_EQ(m_state->visible().size(), 3);
    expectSameLines(MenuDump::dump(*m_bar), golden(QStringLiteral("menus-with-folder.txt")));
}

// These items change their title with the state and name what choosing them will do. Finding an
// item by its title therefore already checks the state it reflects.
TEST_F(MenuTest, TitlesFollowTheBrowseModeTheColumnsAndTheSecondScreen)
{
    const QString path = folder(QStringLiteral("tree"), { QStringLiteral("a.jpg") });
    folder(QStringLiteral("tree/sub"), { QStringLiteral("b.jpg") });
    // The second argument loads the subfolders too, so the photo in "tree/sub" joins the one in
    // "tree" and two are visible.
    ASSERT_TRUE(load(path, true));
    EXPECT_TRUE(action(QStringLiteral("Archivo/Mostrar solo esta carpeta")));
    EXPECT_EQ(m_state->visible().size(), 2);

    // Choosing it shows the folder alone again.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    choose(QStringLiteral("Archivo/Mostrar solo esta carpeta"));
    // Going back to the single folder is a new load that ends later, so the titles and the count
    // are read only after its signal.
    ASSERT_TRUE(loaded.wait(30000));
    m_commands->update();
    EXPECT_EQ(m_state->browseMode(), BrowseMode::folder);
    EXPECT_EQ(m_state->visible().size(), 1);
    EXPECT_TRUE(action(QStringLiteral("Archivo/Mostrar elementos de subcarpetas")));

    // ⌃⌘S twice: the column and its stored setting back where they were.
    for (const bool shown : { false, true }) {
        choose(shown ? QStringLiteral("Visualización/Mostrar la columna de carpetas")
                     : QStringLiteral("Visualización/Ocultar la columna de carpetas"));
        // The next round looks for the opposite title, which exists only once the menus have been
        // updated.
        m_commands->update();
        EXPECT_EQ(m_state->showSidebar(), shown);
        EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showSidebar")), shown);
    }
    choose(QStringLiteral("Visualización/Ocultar el panel de información"));
    m_commands->update();
    EXPECT_FALSE(m_state->showInfo());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showInfo")), false);
    EXPECT_TRUE(action(QStringLiteral("Visualización/Mostrar el panel de información")));

    m_state->setSecondScreenOn(true);
    m_commands->update();
    EXPECT_TRUE(
        action(QStringLiteral("Visualización/Cerrar la vista grande de la segunda pantalla")));
    m_state->setSecondScreenOn(false);
}

// Checks each key in the bar against the rules all of them share, and then the exact keys of the
// history and turn items.
TEST_F(MenuTest, EveryBoundKeyIsUniqueFreeOfTheDesktopAndShownAsBound)
{
    QList<QAction *> all;
    collectWithSeparators(m_bar->actions(), all);
    // Maps each key to the title that owns it, so that a clash names both items: the trace gives
    // the current one and the message the earlier one.
    QHash<QKeySequence, QString> owners;
    int bound = 0;
    for (const QAction *item : std::as_const(all)) {
        const QString title = MenuDump::displayed(MenuBuilder::titleOf(item));
        SCOPED_TRACE(title.toStdString());
        const QKeySequence key = item->shortcut();
        if (key.isEmpty())
            continue;
        ++bound;
        EXPECT_FALSE(owners.contains(key)) << "also " << owners.value(key).toStdString();
        owners.insert(key, title);
        // Only the first combination of a shortcut is examined, here and in the modifier check
        // below.
        EXPECT_FALSE(CullingKeys::isReservedByDesktop(key[0]));
        EXPECT_EQ(MenuBuilder::keyTextOf(item), CullingKeys::keyText(key));
        // No culling key: those go to the keyboard handler.
        EXPECT_TRUE(key[0].keyboardModifiers() & (Qt::ControlModifier | Qt::MetaModifier));
    }
    // Pins the number of bound keys, so that a shortcut lost or added by accident is noticed. It
    // has to be changed along with any intended change to the bindings.
    EXPECT_EQ(bound, 66);

    // The history keeps Ctrl+[ and Ctrl+]; the turns bind the same keys with Alt.
    const QAction *back = action(QStringLiteral("Archivo/Atrás"));
    const QAction *left = action(QStringLiteral("Imágenes/Girar a la izquierda"));
    const QAction *right = action(QStringLiteral("Imágenes/Girar a la derecha"));
    ASSERT_TRUE(back && left && right);
    EXPECT_EQ(back->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    EXPECT_EQ(left->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft));
    EXPECT_EQ(right->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight));
    EXPECT_EQ(MenuBuilder::keyTextOf(left), QStringLiteral("Ctrl+Alt+["));
    EXPECT_EQ(MenuBuilder::keyTextOf(right), QStringLiteral("Ctrl+Alt+]"));
}

TEST_F(MenuTest, NamesFromOutsideShowTheirAmpersandAndFollowChanges)
{
    // The names are kept so that they can be put back at the end.
    const QStringList names = Appearance::shared().names();
    QStringList renamed = names;
    // The spaces around the name are part of the test: the paths below expect "Cliente & Co"
    // without them.
    renamed[3] = QStringLiteral("  Cliente & Co ");
    Appearance::shared().setNames(renamed);
    UploadStore::shared().setServers(
        { UploadServer { QUuid::createUuid(), QStringLiteral("FTP & Web") } });
    IPTCLibrary::shared().setTemplates(
        { IPTCTemplate { QUuid::createUuid(), QStringLiteral("Prensa & TV"), {} } });
    m_commands->update();

    // The paths are written as the user sees them, with one ampersand. The renamed label has to
    // appear in all four menus that list colours, not just in one.
    const QStringList paths {
        QStringLiteral("Edición/Añadir a la selección/Las de color Cliente & Co"),
        QStringLiteral("Imágenes/Marcar/Color/Cliente & Co  (3)"),
        QStringLiteral("Imágenes/Ráfagas y nitidez/Poner color a las desenfocadas/Cliente & Co"),
        QStringLiteral("Visualización/Mostrar solo/De un color/Cliente & Co"),
        QStringLiteral("Imágenes/Enviar a/FTP & Web"),
        QStringLiteral("Imágenes/Datos IPTC/Aplicar plantilla/Prensa & TV"),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QAction *found = action(path);
        ASSERT_TRUE(found);
        // The action's own text holds the ampersand twice, which is how Qt is told to draw one
        // instead of underlining the next letter.
        EXPECT_TRUE(found->text().contains(QStringLiteral("&&")));
    }
    // Still ⌃3 after the rename; a divider now stands above "Configurar servidores…".
    EXPECT_EQ(MenuBuilder::keyTextOf(action(
                  QStringLiteral("Edición/Añadir a la selección/Las de color Cliente & Co"))),
        QStringLiteral("Ctrl+Mayús+3"));
    const QList<QAction *> servers = action(QStringLiteral("Imágenes/Enviar a"))->menu()->actions();
    // The three entries are the server, the divider and the item that configures the servers. With
    // no server only the last remains, which is the count of one checked at the end.
    ASSERT_EQ(servers.size(), 3);
    EXPECT_TRUE(servers.at(1)->isSeparator());

    Appearance::shared().setNames(names);
    UploadStore::shared().setServers({});
    IPTCLibrary::shared().setTemplates({});
    m_commands->update();
    EXPECT_TRUE(action(QStringLiteral("Imágenes/Marcar/Color/Verde  (3)")));
    EXPECT_EQ(action(QStringLiteral("Imágenes/Enviar a"))->menu()->actions().size(), 1);
}

TEST_F(MenuTest, ATabInANameFromOutsideStaysInTheTitleAndLeavesTheKeyAlone)
{
    // A menu item's text puts what follows a tab in the key column; a name holding one is shown
    // whole, with a space in its place.
    const QStringList names = Appearance::shared().names();
    QStringList renamed = names;
    renamed[3] = QStringLiteral("Cliente\tCo");
    Appearance::shared().setNames(renamed);
    UploadStore::shared().setServers(
        { UploadServer { QUuid::createUuid(), QStringLiteral("FTP\tWeb") } });
    IPTCLibrary::shared().setTemplates(
        { IPTCTemplate { QUuid::createUuid(), QStringLiteral("Prensa\tTV"), {} } });
    // A tab is allowed in a folder's name too, so the list of recent folders is tested along with
    // the label, the server and the template.
    ASSERT_TRUE(load(folder(QStringLiteral("uno/Bodas\tAna"), { QStringLiteral("a.jpg") })));
    // Titles made from a label name are brought up to date on every update.
    m_commands->update();
    // The second update works on titles that the first has already written, so a tab brought back
    // or a key lost on rewriting would show.
    m_commands->update();

    struct Case
    {
        QString path;
        QString keyText;
    };
    // Only the selection item has a key. For the others an empty key text shows that "Co", "Web",
    // "TV" or the rest of the folder's name did not slip into the key column.
    const Case cases[] = {
        { QStringLiteral("Edición/Añadir a la selección/Las de color Cliente Co"),
            QStringLiteral("Ctrl+Mayús+3") },
        { QStringLiteral("Imágenes/Marcar/Color/Cliente Co  (3)"), QString() },
        { QStringLiteral("Visualización/Mostrar solo/De un color/Cliente Co"), QString() },
        { QStringLiteral("Imágenes/Enviar a/FTP Web"), QString() },
        { QStringLiteral("Imágenes/Datos IPTC/Aplicar plantilla/Prensa TV"), QString() },
        { QStringLiteral("Archivo/Abrir reciente/Bodas Ana   —   uno"), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QAction *found = action(c.path);
        ASSERT_TRUE(found);
        EXPECT_EQ(MenuBuilder::keyTextOf(found), c.keyText);
    }
    EXPECT_EQ(PhotoCommands::editorTitle(EditorApp { QString(), QStringLiteral("Dark\ttable") }),
        QStringLiteral("Enviar a Dark table"));

    Appearance::shared().setNames(names);
    UploadStore::shared().setServers({});
    IPTCLibrary::shared().setTemplates({});
}

// Each entry shows the folder's name followed by its parent's, and the newest comes first.
// Emptying the list must clear both the state and the stored preference.
TEST_F(MenuTest, TheRecentListShowsNameAndParentAndEmpties)
{
    const QString a = folder(QStringLiteral("uno/Bodas"), { QStringLiteral("a.jpg") });
    const QString b = folder(QStringLiteral("dos/Retratos"), { QStringLiteral("b.jpg") });
    ASSERT_TRUE(load(a));
    ASSERT_TRUE(load(b));
    const QList<QAction *> items
        = action(QStringLiteral("Archivo/Abrir reciente"))->menu()->actions();
    // Two folders, a divider and the item that clears the list.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(MenuBuilder::titleOf(items.at(0)), QStringLiteral("Retratos   —   dos"));
    // This folder was loaded first, so it stands second.
    EXPECT_EQ(MenuBuilder::titleOf(items.at(1)), QStringLiteral("Bodas   —   uno"));

    // Choosing one opens it.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    items.at(1)->trigger();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(m_state->folder(), a);

    choose(QStringLiteral("Archivo/Abrir reciente/Borrar la lista"));
    m_commands->update();
    EXPECT_TRUE(m_state->recentFolders().isEmpty());
    EXPECT_EQ(m_prefs->stringList(QStringLiteral("recentFolders")), QStringList());
    const QList<QAction *> left
        = action(QStringLiteral("Archivo/Abrir reciente"))->menu()->actions();
    ASSERT_EQ(left.size(), 2);
    EXPECT_TRUE(left.at(0)->isSeparator());
    // With nothing left to clear, the item stays in the menu but is disabled.
    EXPECT_FALSE(left.at(1)->isEnabled());
    // The divider is drawn, not folded away for standing first.
    QMenu *recent = action(QStringLiteral("Archivo/Abrir reciente"))->menu();
    recent->popup(QPoint(0, 0));
    // A menu lays out its items when it is shown, so the divider's height is read only once the
    // popup is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(recent));
    EXPECT_GT(recent->actionGeometry(left.at(0)).height(), 0);
    recent->hide();
}

TEST_F(MenuTest, TheEditorItemTakesTheEditorsNameWithoutAdobe)
{
    struct Case
    {
        const char *name;
        const char *title;
    };
    // Each "Adobe " is removed together with the space after it, wherever it stands. "Photo Adobe
    // Tools Adobe " therefore loses two and becomes "Photo Tools ", which keeps its last space.
    // The final row shows an ampersand doubled for use in a menu title.
    const Case cases[] = {
        { "Adobe Lightroom Classic", "Enviar a Lightroom Classic" },
        { "Photo Adobe Tools Adobe ", "Enviar a Photo Tools " },
        { "Capture One", "Enviar a Capture One" },
        { "Darktable & Co", "Enviar a Darktable && Co" },
    };
    // With no editor chosen there is no name to show, so the title is a general one.
    EXPECT_EQ(PhotoCommands::editorTitle(std::nullopt), QStringLiteral("Enviar a un editor"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhotoCommands::editorTitle(EditorApp { QString(), QString::fromUtf8(c.name) }),
            QString::fromUtf8(c.title));
    }
}

// "Buscar actualizaciones…" is dimmed in a build that cannot check for updates: hovering it
// says why, and so does the status bar.
TEST_F(MenuTest, TheDimmedUpdateItemSaysWhy)
{
    QMenu *help = nullptr;
    const QList<QAction *> menus = m_bar->actions();
    for (QAction *menu : menus) {
        if (menu->menu() && menu->text() == QStringLiteral("Ayuda"))
            help = menu->menu();
    }
    ASSERT_NE(help, nullptr);
    QAction *updates = nullptr;
    const QList<QAction *> items = help->actions();
    for (QAction *item : items) {
        if (item->text() == QStringLiteral("Buscar actualizaciones…"))
            updates = item;
    }
    ASSERT_NE(updates, nullptr);
    // A precondition for the rest: the explanation belongs to the disabled item, so the test stops
    // here if the item is enabled.
    ASSERT_FALSE(updates->isEnabled());
    const QString why = QStringLiteral(
        "Esta versión de Kavlo se compiló sin la clave que firma las actualizaciones, así que no "
        "puede buscarlas. Actualízala como la instalaste (con el gestor de paquetes del sistema, "
        "por ejemplo).");
    EXPECT_EQ(updates->toolTip(), why);
    EXPECT_EQ(updates->statusTip(), why);

    // The tooltip a pause over the item shows.
    help->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    const QPoint over = help->actionGeometry(updates).center();
    // The event is built by hand instead of waiting for a real pause of the pointer. It carries
    // the position twice, in the menu's coordinates to find the item and in the screen's to place
    // the tooltip.
    QHelpEvent hover(QEvent::ToolTip, over, help->mapToGlobal(over));
    QApplication::sendEvent(help, &hover);
    // A QMenu does not show its actions' tooltips by default, so having the text set on the action
    // is not enough; this checks that it really appears.
    EXPECT_EQ(QToolTip::text(), why);
    help->hide();
}
