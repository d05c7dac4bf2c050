// What the items do: the palette, the sheets they open or leave alone, the marks, the IPTC
// paste, the text-editing items, the quick filters, going to photos, the display options, and
// the keys bound in a real window.

#include "MenuDump.h"
#include "MenuTestSupport.h"

#include "app/KavloCommands.h"
#include "app/MenuBuilder.h"
#include "iptc/IPTCState.h"
#include "iptc/IPTCTab.h"
#include "marks/IPTCData.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "navigation/FolderHistory.h"
#include "search/SearchState.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives menu items by their slash-separated Spanish path and reads the effect back from the
// application state, the stored preferences, the photos' marks or a real window. Tests about
// photos first load a folder of small files. After that, state set directly in m_state or m_prefs
// prepares the case, and m_commands->update() comes before a check mark or an enabled state is
// read. An absent toast reads here as an empty string, so tests that expect the same message twice
// clear the toast in between.
QString toastText(const AppState &state)
{
    return state.toast() ? state.toast()->message : QString();
}

} // namespace

// The recents start open so that the first choice has two effects to show: they close and the
// palette opens. The second choice of the same item must close the palette again.
TEST_F(MenuTest, ThePaletteItemClosesTheRecentsAndTogglesThePalette)
{
    m_state->setShowRecents(true);
    choose(QStringLiteral("Archivo/Panel de funciones"));
    EXPECT_FALSE(m_state->showRecents());
    EXPECT_TRUE(m_state->showLauncher());
    choose(QStringLiteral("Archivo/Panel de funciones"));
    EXPECT_FALSE(m_state->showLauncher());
}

// Goes through the two conditions on opening a sheet: no other sheet may be open, and some sheets
// also need photos. The test closes each sheet itself, since one left open would block the choice
// that follows.
TEST_F(MenuTest, SheetItemsOpenTheirSheetOnlyWhenTheyMay)
{
    // The camera sheet: not over another sheet.
    m_state->setActiveSheet(SheetKind::export_);
    // The export sheet stands in as the one already open. It was set directly in the state,
    // because its own item would open nothing yet without photos.
    choose(QStringLiteral("Archivo/Cámara conectada (cable o wifi)…"));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::export_);
    m_state->setActiveSheet(std::nullopt);
    choose(QStringLiteral("Archivo/Cámara conectada (cable o wifi)…"));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::camera);
    m_state->setActiveSheet(std::nullopt);

    // Without photos: the catalogue and the IPTC templates open, export and editing do not.
    choose(QStringLiteral("Imágenes/Exportar…"));
    choose(QStringLiteral("Imágenes/Renombrar…"));
    choose(QStringLiteral("Imágenes/Datos IPTC/Editar datos IPTC…"));
    // One check covers the three choices above: a sheet opened by any of them would still be
    // active here.
    EXPECT_FALSE(m_state->activeSheet());
    choose(QStringLiteral("Imágenes/Datos IPTC/Plantillas IPTC…"));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::iptc);
    // Editing the data and managing the templates share SheetKind::iptc, so the sheet alone does
    // not tell which item ran; the tab does.
    EXPECT_EQ(m_state->iptc().iptcTab(), IPTCTab::templates);
    m_state->setActiveSheet(std::nullopt);
    choose(QStringLiteral("Archivo/Catálogo de discos…"));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::catalog);
    m_state->setActiveSheet(std::nullopt);

    // A single photo is enough to make the photo-dependent items of the table work.
    ASSERT_TRUE(load(folder(QStringLiteral("f"), { QStringLiteral("a.jpg") })));
    struct Case
    {
        const char *path;
        SheetKind sheet;
    };
    // The paths are UTF-8 narrow strings, hence fromUtf8 in the loop. Sending by FTP and
    // configuring the servers both lead to the upload sheet, so the sheets in the table are not
    // unique.
    const Case cases[] = {
        { "Imágenes/Exportar…", SheetKind::export_ },
        { "Imágenes/Renombrar…", SheetKind::rename },
        { "Imágenes/Selección del cliente…", SheetKind::clientSelection },
        { "Imágenes/Sincronizar la hora de las cámaras…", SheetKind::cameraSync },
        { "Imágenes/Enviar por FTP…", SheetKind::upload },
        { "Imágenes/Enviar a/Configurar servidores…", SheetKind::upload },
        { "Imágenes/Datos IPTC/Editar datos IPTC…", SheetKind::iptc },
        { "Imágenes/Preselección automática…", SheetKind::preselect },
        { "Imágenes/Personas…", SheetKind::people },
        { "Imágenes/Mi gusto…", SheetKind::taste },
        { "Imágenes/Mapa y ubicación GPS…", SheetKind::map },
        { "Archivo/Hoja de contactos en PDF…", SheetKind::contactSheet },
        { "Archivo/Importar imágenes de una tarjeta…", SheetKind::ingest },
        { "Edición/Búsqueda avanzada…", SheetKind::advancedSearch },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        choose(QString::fromUtf8(c.path));
        EXPECT_EQ(m_state->activeSheet(), c.sheet);
        // A second sheet never replaces the open one.
        choose(QStringLiteral("Imágenes/Exportar…"));
        // In the first row both choices are the export item, so there this only shows that the
        // sheet stays open. The other thirteen rows show that export does not take its place.
        EXPECT_EQ(m_state->activeSheet(), c.sheet);
        // Without this the next row's item would find a sheet open and leave it alone, and its
        // check would fail.
        m_state->setActiveSheet(std::nullopt);
    }
}

TEST_F(MenuTest, TheSearchItemMovesTheFocusCounter)
{
    // The counter is compared with its own earlier value, so the test does not depend on where it
    // starts. It must go up by exactly one for each choice.
    const int before = m_state->search().searchFocusTick();
    choose(QStringLiteral("Edición/Buscar"));
    EXPECT_EQ(m_state->search().searchFocusTick(), before + 1);
}

TEST_F(MenuTest, TheApplicationItemsReachTheirWindows)
{
    // A different tab is stored first, so that finding "atajos" afterwards proves the shortcuts
    // item wrote it before the settings were used.
    m_prefs->setValue(QStringLiteral("settingsTab"), QStringLiteral("general"));
    choose(QStringLiteral("Ayuda/Atajos de teclado"));
    EXPECT_EQ(m_prefs->string(QStringLiteral("settingsTab")), QStringLiteral("atajos"));
    EXPECT_EQ(m_settingsOpened, 1);
    choose(QStringLiteral("Edición/Ajustes…"));
    // The counter runs on: the shortcuts item and the settings item open the same window, so the
    // second opening makes two.
    EXPECT_EQ(m_settingsOpened, 2);
    choose(QStringLiteral("Ayuda/Acerca de Kavlo"));
    EXPECT_EQ(m_abouts, 1);
    // Checked before the quit item is chosen, so the count of one below can only come from that
    // item.
    EXPECT_EQ(m_quits, 0);
    choose(QStringLiteral("Archivo/Salir"));
    EXPECT_EQ(m_quits, 1);
}

// Colour, stars and tag are three separate marks on the photo. The test sets all three, then shows
// which items touch which, and that choosing a mark from the menu does not move to the next photo.
TEST_F(MenuTest, MarkItemsSetAndClearTheTargetsMarks)
{
    ASSERT_TRUE(
        load(folder(QStringLiteral("m"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") })));
    const std::shared_ptr<Photo> photo = m_state->current();
    ASSERT_TRUE(photo);
    choose(QStringLiteral("Imágenes/Marcar/Color/Azul  (4)"));
    choose(QStringLiteral("Imágenes/Marcar/Estrellas/★★★"));
    // The tag is set directly on the photo and serves as a witness: it must still be there after
    // the item that removes the marks.
    photo->setTagged(true);
    EXPECT_EQ(photo->colorClass(), ColorClass::c4);
    EXPECT_EQ(photo->rating(), 3);

    // The items set the mark as chosen: the same value again keeps it, whatever the stored
    // "toggleSameKey" says (the keys' rule), and ⌘0's item clears the rating.
    for (const bool toggleSameKey : { true, false }) {
        // Choosing blue on a photo that is already blue would give ColorClass::none if the item
        // toggled. Both stored values are tried, since a toggle would be expected under only one
        // of them.
        m_prefs->setValue(QStringLiteral("toggleSameKey"), toggleSameKey);
        choose(QStringLiteral("Imágenes/Marcar/Color/Azul  (4)"));
        EXPECT_EQ(photo->colorClass(), ColorClass::c4) << toggleSameKey;
        choose(QStringLiteral("Imágenes/Marcar/Estrellas/★★★"));
        EXPECT_EQ(photo->rating(), 3) << toggleSameKey;
    }
    choose(QStringLiteral("Imágenes/Marcar/Estrellas/Sin estrellas"));
    EXPECT_EQ(photo->rating(), 0);

    // The stars were just cleared, so they are set again to give the next item both a colour and a
    // rating to remove.
    choose(QStringLiteral("Imágenes/Marcar/Estrellas/★★"));
    choose(QStringLiteral("Imágenes/Marcar/Quitar todas las marcas"));
    EXPECT_EQ(photo->colorClass(), ColorClass::none);
    EXPECT_EQ(photo->rating(), 0);
    // Despite its title, the item clears the colour and the stars but leaves the tag in place.
    EXPECT_TRUE(photo->tagged());

    // The check item shows and switches auto-advance, stored.
    QAction *advance = action(QStringLiteral("Imágenes/Marcar/Pasar a la siguiente al marcar"));
    ASSERT_TRUE(advance);
    EXPECT_FALSE(advance->isChecked());
    advance->trigger();
    // The action is triggered directly, so update() is called to bring its check mark in line with
    // the new state before it is read.
    m_commands->update();
    EXPECT_TRUE(m_state->autoAdvance());
    EXPECT_TRUE(advance->isChecked());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("autoAdvance")), true);
    // Moving on after a mark is the keys' part of it: the menu's items leave the current photo.
    choose(QStringLiteral("Imágenes/Marcar/Estrellas/★★★★★"));
    EXPECT_EQ(photo->rating(), 5);
    choose(QStringLiteral("Imágenes/Marcar/Color/Azul  (4)"));
    // The folder has two photos, so with auto-advance on a move would show as index 1.
    EXPECT_EQ(m_state->currentIndex(), 0);
}

// Covers the refusal to paste: it must show the message and must not write to the photo's file,
// which is compared byte for byte.
TEST_F(MenuTest, PastingIPTCWithNothingCopiedOnlySaysSo)
{
    ASSERT_TRUE(load(folder(QStringLiteral("p"), { QStringLiteral("a.jpg") })));
    const QByteArray before = m_dir.read(QStringLiteral("p/a.jpg"));
    // An empty optional means nothing was copied, and a default IPTCData means the copied data
    // held no values. Both get the same answer, so an empty copy cannot wipe a photo's data.
    for (const std::optional<IPTCData> &copied :
        { std::optional<IPTCData>(), std::optional<IPTCData>(IPTCData()) }) {
        m_state->iptc().setIptcClipboard(copied);
        // Both rounds expect the same message, so one left from the first would hide a missing
        // message in the second.
        m_state->setToast(std::nullopt);
        choose(QStringLiteral("Imágenes/Datos IPTC/Pegar datos IPTC"));
        EXPECT_EQ(
            toastText(*m_state), QStringLiteral("Primero copia los datos IPTC de una imagen"));
    }
    // Comes before the file is read again, so that a write finishing late would also be noticed.
    settleWork();
    EXPECT_EQ(m_dir.read(QStringLiteral("p/a.jpg")), before);
}

TEST_F(MenuTest, TextItemsActOnTheFocusedFieldOnly)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    window.show();
    // A widget gets the keyboard focus only in an active window, and the edit items work on the
    // focused field, so the test waits for activation before it types.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("boda"));

    // Other text is put on the clipboard first, so that finding "boda" there afterwards proves the
    // copy.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    field->selectAll();
    choose(QStringLiteral("Edición/Copiar"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("boda"));
    choose(QStringLiteral("Edición/Cortar"));
    EXPECT_TRUE(field->text().isEmpty());
    // The cut left "boda" on the clipboard and the field empty, so pasting twice gives "bodaboda".
    choose(QStringLiteral("Edición/Pegar"));
    choose(QStringLiteral("Edición/Pegar"));
    EXPECT_EQ(field->text(), QStringLiteral("bodaboda"));
    choose(QStringLiteral("Edición/Deshacer"));
    // Only asks that the text changed. How much one undo step takes back is up to QLineEdit.
    EXPECT_NE(field->text(), QStringLiteral("bodaboda"));

    // With nothing that takes text in focus they do nothing.
    field->setText(QStringLiteral("queda"));
    field->clearFocus();
    // The focus goes to the plain window, which takes no text.
    window.setFocus();
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    // Each item would leave a trace if it still reached the field: a cut, paste or undo in the
    // field's text, a cut or copy in the clipboard, which holds "antes".
    for (const char *path :
        { "Edición/Cortar", "Edición/Copiar", "Edición/Pegar", "Edición/Deshacer" }) {
        choose(QString::fromUtf8(path));
    }
    EXPECT_EQ(field->text(), QStringLiteral("queda"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("antes"));
}

// The filter is built up item by item and never reset before the end, so each check also shows
// that the fields set earlier were kept.
TEST_F(MenuTest, QuickFiltersEditOneFieldOfTheFilter)
{
    ASSERT_TRUE(
        load(folder(QStringLiteral("q"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") })));
    const QString colours = QStringLiteral("Visualización/Mostrar solo/De un color/");
    choose(QStringLiteral("Visualización/Mostrar solo/Con estrellas/★★ o más"));
    choose(colours + QStringLiteral("Rojo"));
    EXPECT_EQ(m_state->filter().colors, QSet<ColorClass> { ColorClass::c1 });
    EXPECT_EQ(m_state->filter().minRating, 2);
    // The colour items switch their colour in and out of a set. Red gives {c1}, no colour makes it
    // {c1, none}, and red again leaves {none}.
    choose(colours + QStringLiteral("Sin color"));
    EXPECT_EQ(m_state->filter().colors, (QSet<ColorClass> { ColorClass::c1, ColorClass::none }));
    choose(colours + QStringLiteral("Rojo"));
    EXPECT_EQ(m_state->filter().colors, QSet<ColorClass> { ColorClass::none });

    choose(QStringLiteral("Visualización/Mostrar solo/Las que tienen color"));
    const QList<ColorClass> &all = ColorClasses::allColors();
    EXPECT_EQ(m_state->filter().colors, QSet<ColorClass>(all.cbegin(), all.cend()));

    choose(QStringLiteral("Visualización/Mostrar solo/Las desenfocadas o movidas"));
    choose(QStringLiteral("Visualización/Mostrar solo/Las de ojos cerrados"));
    // The sharpness filter holds one value, so the closed-eyes item replaces the blurred one
    // chosen just before.
    EXPECT_EQ(m_state->filter().sharp, SharpFilter::eyesClosed);
    choose(QStringLiteral("Visualización/Mostrar solo/La mejor de cada ráfaga"));
    choose(
        QStringLiteral("Visualización/Mostrar solo/Las nuevas (llegadas con la carpeta abierta)"));
    EXPECT_TRUE(m_state->filter().burstBestOnly);
    EXPECT_TRUE(m_state->filter().newOnly);
    const PhotoFilter before = m_state->filter();
    choose(QStringLiteral("Visualización/Mostrar solo/Volver a aplicar el filtro"));
    // Applying the filter again may refresh the list but must not alter a field. The minimum of
    // two stars from the first choice has also come through every later one.
    EXPECT_EQ(m_state->filter(), before);
    EXPECT_EQ(m_state->filter().minRating, 2);

    // Everything hidden: the view items are off, "Mostrar solo" still undoes it.
    m_commands->update();
    EXPECT_TRUE(m_state->visible().isEmpty());
    EXPECT_FALSE(action(QStringLiteral("Visualización/Miniaturas  (Esc)"))->isEnabled());
    EXPECT_FALSE(action(QStringLiteral("Visualización/Ir a"))->isEnabled());
    choose(QStringLiteral("Visualización/Mostrar solo/Todas"));
    // One item puts every field back to its default, which brings both photos back.
    EXPECT_EQ(m_state->filter(), PhotoFilter());
    EXPECT_EQ(m_state->visible().size(), 2);
}

// The sort key and the direction are chosen by separate items. Changing one must leave the other
// as it was, and the key is also stored.
TEST_F(MenuTest, SortPickersKeepTheOtherHalf)
{
    choose(QStringLiteral("Visualización/Ordenar por/Descendente"));
    EXPECT_EQ(m_state->sortKey(), SortKey::name);
    EXPECT_FALSE(m_state->sortAscending());
    choose(QStringLiteral("Visualización/Ordenar por/Tamaño de archivo"));
    EXPECT_EQ(m_state->sortKey(), SortKey::size);
    // Still descending, although the key went from name to size.
    EXPECT_FALSE(m_state->sortAscending());
    EXPECT_EQ(m_prefs->string(QStringLiteral("sortKey")), QStringLiteral("size"));
    m_commands->update();
    // Two marks are expected at once, one for the key and one for the direction, with the former
    // key's mark gone.
    EXPECT_TRUE(action(QStringLiteral("Visualización/Ordenar por/Tamaño de archivo"))->isChecked());
    EXPECT_FALSE(
        action(QStringLiteral("Visualización/Ordenar por/Nombre de archivo"))->isChecked());
    EXPECT_TRUE(action(QStringLiteral("Visualización/Ordenar por/Descendente"))->isChecked());
}

TEST_F(MenuTest, GoToStepsToTheNextMatchWithoutWrapping)
{
    const QStringList names { QStringLiteral("1.jpg"), QStringLiteral("2.jpg"),
        QStringLiteral("3.jpg"), QStringLiteral("4.jpg"), QStringLiteral("5.jpg") };
    ASSERT_TRUE(load(folder(QStringLiteral("g"), names)));
    ASSERT_EQ(m_state->visible().size(), 5);
    const AppState::PhotoList photos = m_state->visible();
    // The marks by index: 0 has a colour, 1 one star, 2 only a tag, 3 and 4 a colour. Photo 2 is
    // thus the only one that counts as unmarked, since a tag is not looked at for that.
    photos.at(0)->setColorClass(ColorClass::c2);
    photos.at(1)->setRating(1);
    photos.at(2)->setTagged(true);
    photos.at(3)->setColorClass(ColorClass::c5);
    photos.at(4)->setColorClass(ColorClass::c1);
    const QString goTo = QStringLiteral("Visualización/Ir a/");

    // Two photos are selected so that the step can be seen to replace the selection with the one
    // it finds. From index 0 the search passes 1, which has a star, and stops at 2.
    m_state->setSelection({ photos.at(0)->id(), photos.at(1)->id() });
    choose(goTo + QStringLiteral("Siguiente sin marcar"));
    EXPECT_EQ(m_state->currentIndex(), 2);
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { photos.at(2)->id() });

    choose(goTo + QStringLiteral("Siguiente con color"));
    EXPECT_EQ(m_state->currentIndex(), 3);
    // Going back from 3 passes 2 and 1, which have no colour, and stops at 0.
    choose(goTo + QStringLiteral("Anterior con color"));
    EXPECT_EQ(m_state->currentIndex(), 0);

    // At the ends: a message, nothing moves.
    choose(goTo + QStringLiteral("Anterior con color"));
    EXPECT_EQ(m_state->currentIndex(), 0);
    EXPECT_EQ(toastText(*m_state), QStringLiteral("No hay más imágenes así en esa dirección"));
    choose(goTo + QStringLiteral("Última imagen  (Fin)"));
    EXPECT_EQ(m_state->currentIndex(), 4);
    // The same message is expected again below, so the earlier one has to go first.
    m_state->setToast(std::nullopt);
    // Photo 0 has a colour, so a search that wrapped round would land there instead of staying at
    // 4.
    choose(goTo + QStringLiteral("Siguiente con color"));
    EXPECT_EQ(m_state->currentIndex(), 4);
    EXPECT_EQ(toastText(*m_state), QStringLiteral("No hay más imágenes así en esa dirección"));
    m_state->setToast(std::nullopt);
    // Photo 2 is unmarked but lies behind, so here too only wrapping could find something.
    choose(goTo + QStringLiteral("Siguiente sin marcar"));
    EXPECT_EQ(m_state->currentIndex(), 4);
    EXPECT_FALSE(toastText(*m_state).isEmpty());
    choose(goTo + QStringLiteral("Primera imagen  (Inicio)"));
    EXPECT_EQ(m_state->currentIndex(), 0);
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { photos.at(0)->id() });

    // In the compare view a found photo is not moved to; a failed search still says so.
    m_state->compare(AppState::PhotoList { photos.at(0), photos.at(1) });
    ASSERT_EQ(m_state->mode(), ViewMode::compare);
    choose(goTo + QStringLiteral("Siguiente con color"));
    // Photo 3 is the next one with a colour after 0, so outside the compare view the index would
    // now be 3.
    EXPECT_EQ(m_state->currentIndex(), 0);
}

TEST_F(MenuTest, DisplayOptionsInvertTheirStoredSettings)
{
    const QString display = QStringLiteral("Visualización/Mostrar en pantalla/");
    choose(display + QStringLiteral("Recuadros en las miniaturas"));
    // Nothing was stored beforehand, so the first choice also reveals the defaults: boxes start on
    // and go off, other files start off and go on.
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("thumbBoxes")), false);
    choose(display + QStringLiteral("Otros archivos (PDF, documentos…)"));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("gridOtherFiles")), true);
    // The J key of the window and the item change the same setting.
    m_prefs->setValue(QStringLiteral("showClipping"), true);
    m_commands->update();
    // The setting was changed behind the menu's back, as the key does it. The item reads it on
    // update and so shows the mark, and choosing it then turns the setting off.
    EXPECT_TRUE(action(display + QStringLiteral("Luces y sombras recortadas  (J)"))->isChecked());
    choose(display + QStringLiteral("Luces y sombras recortadas  (J)"));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showClipping")), false);
    m_commands->update();
    EXPECT_FALSE(action(display + QStringLiteral("Recuadros en las miniaturas"))->isChecked());
    EXPECT_FALSE(action(display + QStringLiteral("Luces y sombras recortadas  (J)"))->isChecked());
}

TEST_F(MenuTest, KeysOfAWindowReachTheirItemsAndADisabledItemsKeyDoesNothing)
{
    ASSERT_TRUE(
        load(folder(QStringLiteral("k"), { QStringLiteral("a.jpg"), QStringLiteral("b.jpg") })));
    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setCentralWidget(new QWidget(&window));
    // A second set of commands is built on this window's own menu bar, so that the keys pressed
    // below are delivered to actions that belong to the active window.
    auto *commands = new KavloCommands(*m_state, window.menuBar(), {});
    commands->update();
    window.show();
    window.activateWindow();
    // Qt fires a window's shortcuts only while that window is active, so the key presses would be
    // lost without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const std::shared_ptr<Photo> photo = m_state->current();
    ASSERT_TRUE(photo);

    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(photo->rating(), 3);
    // "Atrás" is disabled (no history): its key neither steps back nor turns the photo.
    m_state->setToast(std::nullopt);
    QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(photo->rotation(), 0);
    EXPECT_FALSE(m_state->toast());
    // The turns have keys of their own: Ctrl+Alt+] and Ctrl+Alt+[.
    QTest::keyClick(&window, Qt::Key_BracketRight, Qt::ControlModifier | Qt::AltModifier);
    // The rotation counts quarter turns to the right.
    EXPECT_EQ(photo->rotation(), 1);
    QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier);
    // Two left turns from 1 go through 0 to 3: the count wraps round and does not become negative.
    EXPECT_EQ(photo->rotation(), 3);
    // ⌃2 as moved off the desktop: Ctrl+Shift+2 adds the yellow photos (none).
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    // No photo is yellow, so the message is the visible proof that the key reached its item.
    EXPECT_EQ(toastText(*m_state), QStringLiteral("No hay imágenes que coincidan"));
}

TEST_F(MenuTest, OpenFolderAsksForAFolderAndShowsIt)
{
    const QString chosen = folder(QStringLiteral("elegida"), { QStringLiteral("a.jpg") });
    // The command does not hand out its dialog, so it is looked for among the top-level widgets.
    // Hidden dialogs are skipped, and the result is null when none is open.
    const auto openDialog = [] {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible())
                return dialog;
        }
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires.
        return static_cast<QFileDialog *>(nullptr);
    };

    // Not over a sheet.
    m_state->setActiveSheet(SheetKind::catalog);
    choose(QStringLiteral("Archivo/Abrir carpeta…"));
    EXPECT_FALSE(openDialog());
    m_state->setActiveSheet(std::nullopt);

    choose(QStringLiteral("Archivo/Abrir carpeta…"));
    // The dialog does not block: choose() has already returned while it is open, which lets the
    // test operate it.
    QFileDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Abrir"));
    // The spy is in place before the dialog is accepted, so the signal cannot be missed. The
    // folder loads asynchronously, hence the wait further down.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    dialog->selectFile(chosen);
    // QFileDialog declares accept() as protected while QDialog has it public. Calling through the
    // base pointer still runs the file dialog's own version, since the method is virtual.
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(m_state->folder(), chosen);
    EXPECT_EQ(m_state->browseMode(), BrowseMode::folder);
}

TEST_F(MenuTest, BackFollowsTheHistoryWhenOnlyTheHistoryChanges)
{
    const QString gone = folder(QStringLiteral("borrada"), { QStringLiteral("a.jpg") });
    const QString open = folder(QStringLiteral("abierta"), { QStringLiteral("b.jpg") });
    // The order matters: the folder to be deleted is loaded first, so it is the one behind the
    // current folder.
    ASSERT_TRUE(load(gone));
    ASSERT_TRUE(load(open));
    QAction *back = action(QStringLiteral("Archivo/Atrás"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEnabled());

    // The only folder behind is gone: the step drops it, says so and opens nothing, so the
    // folder the menus watch does not change; the item follows the history all the same.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    back->trigger();
    EXPECT_EQ(m_state->folder(), open);
    EXPECT_EQ(toastText(*m_state), QStringLiteral("No hay carpetas anteriores"));
    // The test does not call m_commands->update() between the step and this check, so the item has
    // to be dimmed as a result of the step itself.
    EXPECT_FALSE(back->isEnabled());
    // The history is shared by the whole process, so it is emptied here to keep this test's
    // folders out of the ones that follow.
    FolderHistory::shared().clear();
}
