// The function palette, the top-bar buttons and the recent-folders drawer.

#include "NavigationTestSupport.h"

#include "support/TempDir.h"

#include "app/CloseGlyph.h"
#include "app/FileEditCommands.h"
#include "app/LauncherButton.h"
#include "app/LauncherItems.h"
#include "app/LauncherOverlay.h"
#include "app/LauncherPanel.h"
#include "app/LauncherTile.h"
#include "app/RecentsDrawer.h"
#include "app/SettingsButton.h"
#include "model/OpProgress.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/MotionPreference.h"
#include "upload/EditorApp.h"
#include "views/bars/ChromeButton.h"
#include "views/bars/PanelToggleButton.h"
#include "views/bars/RecentsButton.h"
#include "views/common/Accent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

using NavigationTest::waitUntil;

// Photos numbered from 1 that exist in memory only: the paths lie in the folder, but no file is
// written there. All start without rating or burst, which the tests of the filter and of the tiles
// rely on.
AppState::PhotoList makePhotos(const QString &folder, int count)
{
    AppState::PhotoList photos;
    for (int i = 1; i <= count; ++i) {
        ScannedItem item;
        item.url = QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i);
        item.previewURL = item.url;
        item.files = { item.url };
        item.badge = QStringLiteral("JPG");
        photos.append(Photo::make(item));
    }
    return photos;
}

// Gives each test a fresh state over its own preferences file in a temporary folder. Widgets are
// made inside the test bodies, so they are gone before TearDown() deletes the state they refer to.
class Launcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state is built on a reference to the preferences, so they come first here and are
        // still there when TearDown() deletes the state.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
    }
    void TearDown() override
    {
        m_state.reset();
        // The pipeline is shared by the whole process and outlives the fixture, so it is emptied
        // for the next test.
        ImagePipeline::shared().purge();
    }

    // Escape as the keyboard handler gets it.
    void pressEscape()
    {
        // The event goes straight to the state, so no window needs the keyboard focus.
        const std::unique_ptr<QKeyEvent> event
            = CullingKeys::eventFromName(QStringLiteral("Escape"));
        m_state->handleKey(*event);
    }

    // A folder shown with photos, without reading the disk.
    void showPhotos(int count)
    {
        // The full list and the visible one are set separately, both with the same photos, and the
        // first becomes current. Callers pass a count of at least 1, so index 0 exists.
        m_state->setFolder(m_dir.path());
        const AppState::PhotoList photos = makePhotos(m_dir.path(), count);
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        m_state->setCurrentIndex(0);
    }
    // The items are built anew at each call, so the result follows the state of the moment.
    // Positions are those of the tiles, from 0: 9 is "Exportar", 10 the editor, 15 the bursts.
    QList<bool> enabled()
    {
        QList<bool> states;
        for (const LauncherItem &item : launcherItems(*m_state))
            states.append(item.enabled);
        return states;
    }
    // Taken from the full list, not the visible one; count may not exceed the photos loaded.
    QSet<QUuid> firstIds(int count) const
    {
        QSet<QUuid> ids;
        for (int i = 0; i < count; ++i)
            ids.insert(m_state->photos().at(i)->id());
        return ids;
    }

    // Members are destroyed in reverse order: the state before the preferences, and both before
    // the folder that holds the file.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

// The order matters beyond looks: other tests run or inspect tiles by position, such as run(1) for
// the camera or tiles().at(10) for the editor. The three lists below run in parallel, one entry
// per tile.
TEST_F(Launcher, SixteenTilesInTheirOrder)
{
    const QList<LauncherItem> items = launcherItems(*m_state);
    // Stops the test on a wrong count, since the loop below indexes up to 15.
    ASSERT_EQ(items.size(), 16);
    const QStringList titles {
        QStringLiteral("Importar tarjeta"),
        QStringLiteral("Cámara conectada"),
        QStringLiteral("Preselección"),
        QStringLiteral("Personas"),
        QStringLiteral("Mapa"),
        QStringLiteral("Mi gusto"),
        QStringLiteral("Hoja de contactos"),
        QStringLiteral("Selección del cliente"),
        QStringLiteral("Sincronizar cámaras"),
        QStringLiteral("Exportar"),
        QStringLiteral("Enviar a editor"),
        QStringLiteral("Renombrar"),
        QStringLiteral("Copiar a…"),
        QStringLiteral("Mover a…"),
        QStringLiteral("Enviar por FTP"),
        QStringLiteral("Revisar ráfagas"),
    };
    // An empty string is a tile without a shortcut: "Personas" and "Hoja de contactos".
    const QStringList hints {
        QStringLiteral("Ctrl+I"),
        QStringLiteral("Ctrl+Mayús+T"),
        QStringLiteral("Ctrl+Mayús+P"),
        QString(),
        QStringLiteral("Ctrl+Alt+Mayús+L"),
        QStringLiteral("Ctrl+Alt+G"),
        QString(),
        QStringLiteral("Ctrl+Mayús+K"),
        QStringLiteral("Ctrl+Alt+Mayús+T"),
        QStringLiteral("Ctrl+Mayús+E"),
        QStringLiteral("Ctrl+Alt+E"),
        QStringLiteral("Ctrl+Mayús+R"),
        QStringLiteral("Ctrl+Alt+C"),
        QStringLiteral("Ctrl+Alt+M"),
        QStringLiteral("Ctrl+Mayús+U"),
        QStringLiteral("B"),
    };
    const QStringList icons {
        QStringLiteral("sdcard"),
        QStringLiteral("camera"),
        QStringLiteral("wand.and.stars"),
        QStringLiteral("person.2.crop.square.stack"),
        QStringLiteral("map"),
        QStringLiteral("heart.text.square"),
        QStringLiteral("doc.richtext"),
        QStringLiteral("person.crop.circle.badge.checkmark"),
        QStringLiteral("clock.arrow.2.circlepath"),
        QStringLiteral("square.and.arrow.up"),
        QStringLiteral("arrow.up.forward.app"),
        QStringLiteral("pencil.line"),
        QStringLiteral("doc.on.doc"),
        QStringLiteral("folder"),
        QStringLiteral("paperplane"),
        QStringLiteral("square.stack.3d.down.right"),
    };
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(items.at(i).title, titles.at(i));
        EXPECT_EQ(items.at(i).hint, hints.at(i));
        EXPECT_EQ(items.at(i).icon, icons.at(i));
    }
    // Mac key signs are turned into the names of a Linux keyboard. ⌘ becomes Ctrl and ⌥ becomes
    // Alt; since Ctrl is then taken, ⌃ next to ⌘ becomes Super.
    EXPECT_EQ(linuxShortcutText(QStringLiteral("⌥⌘I")), QStringLiteral("Ctrl+Alt+I"));
    EXPECT_EQ(linuxShortcutText(QStringLiteral("⌃⌘S")), QStringLiteral("Ctrl+Super+S"));
    // What a desktop keeps for itself (Ctrl+Alt+L locks the screen) moves as the menus do.
    EXPECT_EQ(linuxShortcutText(QStringLiteral("⌥⌘L")),
        CullingKeys::keyText(CullingKeys::menuSequence(QStringLiteral("⌥⌘l"))));
    // A plain key without modifiers passes through unchanged.
    EXPECT_EQ(linuxShortcutText(QStringLiteral("B")), QStringLiteral("B"));
}

// Goes through the states from least to most: no folder, photos without a current one, a current
// photo, a current photo in a burst. Each expected list follows the order of the tiles.
TEST_F(Launcher, WhatEachTileNeedsToBeEnabled)
{
    using L = QList<bool>;
    // No folder: card import and the camera only.
    EXPECT_EQ(enabled(),
        (L { true, true, false, false, false, false, false, false, false, false, false, false,
            false, false, false, false }));

    // Photos, all hidden by the filter: no current photo, nothing selected.
    showPhotos(3);
    // The photos have no rating, so a minimum of 5 hides them all while the folder keeps its three
    // photos.
    PhotoFilter onlyFiveStars;
    onlyFiveStars.minRating = 5;
    m_state->applyFilter(onlyFiveStars);
    ASSERT_FALSE(m_state->current());
    // Tiles 0 to 8 are enabled once photos are loaded, even with none visible; 9 to 15 stay off
    // without a current photo.
    EXPECT_EQ(enabled(),
        (L { true, true, true, true, true, true, true, true, true, false, false, false, false,
            false, false, false }));

    // A current photo and no selection: the selection tiles, but not the editor (none known).
    m_state->applyFilter(PhotoFilter());
    ASSERT_TRUE(m_state->current());
    // Two tiles stay off: 10, since no editor is known, and 15, since the photo belongs to no
    // burst. This relies on a test environment in which no editor is found.
    EXPECT_EQ(enabled(),
        (L { true, true, true, true, true, true, true, true, true, true, false, true, true, true,
            true, false }));

    // The current photo in a burst.
    m_state->current()->setBurstID(4);
    // The burst number on the current photo is enough to enable the tile; no selection is made.
    EXPECT_TRUE(enabled().at(15));
}

// run() clears the palette's flag at once and opens the sheet later, from the event loop. The
// panel stands alone here, without the overlay that holds it in the window.
TEST_F(Launcher, ATileClosesThePaletteAndRunsItsFunctionAMomentLater)
{
    LauncherPanel panel(*m_state);
    m_state->setShowLauncher(true);
    panel.run(1);
    EXPECT_FALSE(m_state->showLauncher());
    // Read before the event loop has turned: a function run directly by the click would already
    // have set the sheet.
    EXPECT_EQ(m_state->activeSheet(), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return m_state->activeSheet().has_value(); }, 2000));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::camera);

    // With another sheet open, the camera's tile closes the palette and opens nothing.
    m_state->setActiveSheet(SheetKind::export_);
    m_state->setShowLauncher(true);
    panel.run(1);
    EXPECT_FALSE(m_state->showLauncher());
    // Nothing is expected to happen, so there is no condition to wait for. This pause has to
    // outlast the delay in run(); if that delay grows beyond 300 ms, the check below would pass
    // without proving anything.
    QTest::qWait(300);
    EXPECT_EQ(m_state->activeSheet(), SheetKind::export_);

    // "Exportar" and "Preselección" open their sheets when there is something to work on.
    m_state->setActiveSheet(std::nullopt);
    showPhotos(2);
    // Position 9 is "Exportar"; position 2, further down, is "Preselección".
    panel.run(9);
    ASSERT_TRUE(waitUntil([this] { return m_state->activeSheet().has_value(); }, 2000));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::export_);
    // Without this the next wait would end at once on the export sheet still set.
    m_state->setActiveSheet(std::nullopt);
    panel.run(2);
    ASSERT_TRUE(waitUntil([this] { return m_state->activeSheet().has_value(); }, 2000));
    EXPECT_EQ(m_state->activeSheet(), SheetKind::preselect);
}

// The sizes to try are worked out from the tiles' own size hints, not written as fixed numbers,
// since text widths depend on the fonts of the machine.
TEST_F(Launcher, ThePanelFitsItsTilesToTheWidth)
{
    // A child of a shown window: its resizes take effect at once.
    QWidget host;
    host.resize(200, 200);
    host.show();
    // The host owns the panel and deletes it at the end of the test.
    auto *shown = new LauncherPanel(*m_state, &host);
    LauncherPanel &panel = *shown;
    panel.show();
    // For 16 tiles the limit is 16 × 128 + 330 = 2378, and the width has to be above it: 2379
    // shows the header, 2378 does not.
    panel.resize(2379, 130);
    // The header only above 128 points per tile and 330 more.
    EXPECT_TRUE(panel.showsHeader());
    EXPECT_EQ(panel.headerTitle()->text(), QStringLiteral("Kavlo"));
    EXPECT_EQ(panel.headerSubtitle()->text(), QStringLiteral("Ctrl+K · Esc para cerrar"));
    panel.resize(2378, 130);
    EXPECT_FALSE(panel.showsHeader());

    // Starts with the 15 gaps of 6 points between 16 tiles, 90 in all; the loop adds each tile's
    // width and keeps the greatest height.
    QSize withHints(6 * 15, 0);
    QSize compact(6 * 15, 0);
    // Each tile is measured twice, with its shortcut and without, as sizeHint() depends on whether
    // the hint is shown.
    for (LauncherTile *tile : panel.tiles()) {
        tile->setShowHint(true);
        withHints.rwidth() += tile->sizeHint().width();
        withHints.setHeight(qMax(withHints.height(), tile->sizeHint().height()));
        tile->setShowHint(false);
        compact.rwidth() += tile->sizeHint().width();
        compact.setHeight(qMax(compact.height(), tile->sizeHint().height()));
    }
    // The sizes below tell the arrangements apart only if the row with shortcuts is taller, and no
    // narrower, than the compact one.
    ASSERT_GT(withHints.height(), compact.height());
    ASSERT_GE(withHints.width(), compact.width());
    // Padding, the two least spaces and the close button.
    const int chrome = 2 * 20 + 2 * 12 + 28;
    // Works out the arrangement on its own, to compare with the panel's choice: the row with
    // shortcuts if it fits, else the compact row, else scrolling.
    const auto expected = [&](const QSize &room) {
        // The header takes its 230 points beside the tiles on a window wide enough for it.
        const int header = room.width() > 2378 ? 230 : 0;
        // A row has to fit in both directions. In a room 1400 points wide the tiles have 1400 - 92
        // = 1308; in one of 2622, with the header, 2622 - 92 - 230 = 2300.
        const auto fits = [&room, chrome, header](const QSize &row) {
            return row.width() <= room.width() - chrome - header && row.height() <= room.height();
        };
        if (fits(withHints))
            return LauncherPanel::Arrangement::withHints;
        if (fits(compact))
            return LauncherPanel::Arrangement::compact;
        return LauncherPanel::Arrangement::scrolling;
    };
    // Just wide and tall enough for each arrangement, and a point less in each direction.
    const auto roomFor = [chrome](int rowWidth) {
        // The reverse of the width rule above. A row of 2000 needs 2092, which is under the limit,
        // so no header. A row of 2300 would need 2392, which brings the header in, so it takes
        // 2622.
        return chrome + rowWidth <= 2378 ? chrome + rowWidth : chrome + 230 + rowWidth;
    };
    // Each arrangement is tried at its exact limit and one point short of it, in width and in
    // height. The last size, 600 wide, is far too narrow for 16 tiles.
    const QList<QSize> sizes {
        { roomFor(withHints.width()), withHints.height() },
        { roomFor(withHints.width()), withHints.height() - 1 },
        { roomFor(withHints.width()) - 1, withHints.height() },
        { roomFor(compact.width()), compact.height() },
        { roomFor(compact.width()) - 1, compact.height() },
        { roomFor(compact.width()), compact.height() - 1 },
        { 600, 130 },
    };
    // Collects the arrangements met, so that the check after the loop can show that the sizes
    // really led to all three.
    QSet<LauncherPanel::Arrangement> seen;
    for (const QSize &size : sizes) {
        SCOPED_TRACE(size.width());
        SCOPED_TRACE(size.height());
        panel.resize(size);
        EXPECT_EQ(panel.arrangement(), expected(size));
        seen.insert(panel.arrangement());
        const bool hints = panel.arrangement() == LauncherPanel::Arrangement::withHints;
        EXPECT_EQ(panel.tiles().at(0)->showsHint(), hints);
        // The shortcut goes into the tooltip when it is not shown; a tile without one keeps its
        // title alone.
        EXPECT_EQ(panel.tiles().at(15)->toolTip(),
            hints ? QStringLiteral("Revisar ráfagas") : QStringLiteral("Revisar ráfagas (B)"));
        EXPECT_EQ(panel.tiles().at(3)->toolTip(), QStringLiteral("Personas"));
    }
    EXPECT_EQ(seen.size(), 3);

    showPhotos(120);
    // The photos were set after the panel was made; refresh() makes it read the state again. The
    // title is then the last part of the folder's path, as in "fotos" for "/tmp/fotos".
    panel.refresh();
    EXPECT_EQ(panel.headerTitle()->text(), m_dir.path().section(QLatin1Char('/'), -1));
    EXPECT_EQ(panel.headerSubtitle()->text(), QStringLiteral("120 imágenes · Ctrl+K"));
    // A single photo takes the singular, "1 imagen".
    showPhotos(1);
    panel.refresh();
    EXPECT_EQ(panel.headerSubtitle()->text(), QStringLiteral("1 imagen · Ctrl+K"));
    showPhotos(120);
    panel.refresh();
    EXPECT_TRUE(panel.tiles().at(2)->isEnabled());
    // Photos alone do not enable the editor's tile while no editor is known.
    EXPECT_FALSE(panel.tiles().at(10)->isEnabled());
}

// Drives the overlay through the state's flag alone: it shows itself, slides in and hides itself
// again once the closing movement has ended.
TEST_F(Launcher, TheOverlayShowsWhileAskedAndADimClickCloses)
{
    QWidget window;
    window.resize(1400, 900);
    auto *overlay = new LauncherOverlay(*m_state, &window);
    overlay->setGeometry(window.rect());
    window.show();
    // Showing the window does not show the overlay, which waits for the state's flag.
    EXPECT_FALSE(overlay->isVisible());
    m_state->setShowLauncher(true);
    EXPECT_TRUE(overlay->isVisible());
    // shown() goes from 0 to 1 with the movement, and 1.0 is its exact end value; the panel's
    // geometry is read once it is at rest.
    ASSERT_TRUE(waitUntil([overlay] { return overlay->shown() == 1.0; }, 3000));
    // The panel: the whole width, 15 % of the height but at least 118 points, at the top.
    EXPECT_EQ(overlay->panel()->geometry(), QRect(0, 0, 1400, 135));

    // The panel ends at y = 135, 15 % of 900, so a click at y = 600 lands on the dimmed part. In a
    // window 700 high, 15 % would be 105 and the least height of 118 would apply.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(700, 600));
    // The flag changes with the click; the overlay itself stays visible until it has moved out,
    // hence the wait that follows.
    EXPECT_FALSE(m_state->showLauncher());
    ASSERT_TRUE(waitUntil([overlay] { return !overlay->isVisible(); }, 3000));

    // The close button too.
    m_state->setShowLauncher(true);
    ASSERT_TRUE(waitUntil([overlay] { return overlay->shown() == 1.0; }, 3000));
    overlay->panel()->closeButton()->click();
    EXPECT_FALSE(m_state->showLauncher());
    EXPECT_EQ(overlay->panel()->closeButton()->toolTip(), QStringLiteral("Cerrar (Esc)"));
}

// The state has one flag for the palette, but the movement depends on who changed it. Each row
// opens and closes it one way and compares the time the overlay gives to each movement.
TEST_F(Launcher, EachWayOfOpeningAndClosingMovesThePaletteItsOwnWay)
{
    QWidget window;
    window.resize(1400, 900);
    auto *overlay = new LauncherOverlay(*m_state, &window);
    overlay->setGeometry(window.rect());
    window.show();
    LauncherButton button(*m_state);
    SettingsButton settings(*m_state);
    QMenu file;
    QMenu edit;
    QMenu help;
    // Builds the real menus so that the palette's command can be triggered as a user would. It is
    // found by the start of its text, so whatever follows those words may change.
    FileEditCommands commands(*m_state, {});
    commands.build(&file, &edit, &help);
    QAction *command = nullptr;
    for (QAction *action : file.actions()) {
        if (action->text().startsWith(QStringLiteral("Panel de funciones")))
            command = action;
    }
    ASSERT_TRUE(command);

    const auto escape = [this] { pressEscape(); };
    // The times are in milliseconds; 0 means that the palette goes at once, without a movement.
    struct Way
    {
        const char *name;
        std::function<void()> open;
        std::function<void()> close;
        int openMs;
        int closeMs;
    };
    // Opening takes 320 in every row. Closing takes as long with the command or the top-bar
    // button, 200 from the palette itself by the dimmed part or the close button, 180 with Esc and
    // 0 with the settings button.
    const Way ways[] = {
        { "the command, both ways", [command] { command->trigger(); },
            [command] { command->trigger(); }, 320, 320 },
        { "the top-bar button, both ways", [&button] { button.click(); },
            [&button] { button.click(); }, 320, 320 },
        { "the dimmed window", [this] { m_state->setShowLauncher(true); },
            [overlay] { QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(700, 600)); }, 320,
            200 },
        { "the close button", [this] { m_state->setShowLauncher(true); },
            [overlay] { overlay->panel()->closeButton()->click(); }, 320, 200 },
        { "Esc", [this] { m_state->setShowLauncher(true); }, escape, 320, 180 },
        { "the settings button", [this] { m_state->setShowLauncher(true); },
            [&settings] { settings.click(); }, 320, 0 },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        way.open();
        ASSERT_TRUE(m_state->showLauncher());
        // Read right after the change, with no turn of the event loop: the overlay has to pick its
        // time as the flag changes.
        EXPECT_EQ(overlay->motionMs(), way.openMs);
        // Closes while the opening movement has hardly begun, so the closing time may not depend
        // on the palette having fully arrived.
        way.close();
        ASSERT_FALSE(m_state->showLauncher());
        EXPECT_EQ(overlay->motionMs(), way.closeMs);
        // The next row has to start from a hidden overlay.
        ASSERT_TRUE(waitUntil([overlay] { return !overlay->isVisible(); }, 3000));
    }
}

// The same for the drawer, which is opened by its top-bar button in each row, so only the closing
// times differ.
TEST_F(Launcher, EachWayOfOpeningAndClosingMovesTheDrawerItsOwnWay)
{
    QWidget window;
    window.resize(1400, 900);
    auto *drawer = new RecentsDrawer(*m_state, &window);
    drawer->setGeometry(window.rect());
    window.show();
    RecentsButton recents(*m_state);
    LauncherButton launcher(*m_state);
    SettingsButton settings(*m_state);
    const auto escape = [this] { pressEscape(); };
    const auto open = [&recents] { recents.click(); };
    struct Way
    {
        const char *name;
        std::function<void()> close;
        int closeMs;
    };
    // The backdrop click at x = 900 falls to the right of the drawer's panel, which is 340 points
    // wide at the left edge.
    const Way ways[] = {
        { "the recents button again", [&recents] { recents.click(); }, 320 },
        { "the palette's button", [&launcher] { launcher.click(); }, 320 },
        { "the backdrop",
            [drawer] { QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(900, 500)); }, 200 },
        { "the close button", [drawer] { drawer->closeButton()->click(); }, 200 },
        { "Esc", escape, 180 },
        { "the settings button", [&settings] { settings.click(); }, 0 },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // Closing the drawer with the palette's button opens the palette; it is closed here so
        // that the next row starts with neither shown.
        m_state->setShowLauncher(false);
        open();
        ASSERT_TRUE(m_state->showRecents());
        EXPECT_EQ(drawer->motionMs(), 320);
        way.close();
        ASSERT_FALSE(m_state->showRecents());
        EXPECT_EQ(drawer->motionMs(), way.closeMs);
        ASSERT_TRUE(waitUntil([drawer] { return !drawer->isVisible(); }, 3000));
    }
}

// The tile is made once and has to change in place: the test keeps one pointer to it while an
// editor turns up between two openings of the palette.
TEST_F(Launcher, TheEditorTileTakesTheNameOfAnEditorFoundAfterThePaletteWasMade)
{
    QWidget window;
    window.resize(1400, 900);
    auto *overlay = new LauncherOverlay(*m_state, &window);
    overlay->setGeometry(window.rect());
    window.show();
    // With photos loaded and one current, a missing editor is the only thing that keeps the tile
    // disabled.
    showPhotos(2);
    LauncherTile *tile = overlay->panel()->tiles().at(10);
    m_state->setShowLauncher(true);
    EXPECT_EQ(tile->title(), QStringLiteral("Enviar a editor"));
    EXPECT_FALSE(tile->isEnabled());
    m_state->setShowLauncher(false);

    // An editor installed while the application runs, found by the next search for editors.
    const QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications/kavlo-test-lightroom.desktop");
    // The user's applications folder may not exist yet in the test environment.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
    {
        // The block closes the file before the search, so that the whole entry is on disk when it
        // is read.
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Adobe Lightroom Classic\n"
                   "Exec=/bin/true %F\n");
    }
    // Runs even when an ASSERT leaves the test early. The entry lies in the user's data folder,
    // outside the fixture's temporary one, so without this later tests would find an editor and
    // their tile 10 would be enabled.
    const auto uninstall = qScopeGuard([&entry] {
        QFile::remove(entry);
        EditorApp::rescan();
    });
    EditorApp::rescan();
    // The preferences are new and name no editor, so the one just found has to be offered.
    ASSERT_TRUE(EditorApp::lastUsed(*m_prefs));

    // Nothing but the opening tells the panel to look again: there is no call to refresh() here.
    m_state->setShowLauncher(true);
    EXPECT_EQ(tile->title(), QStringLiteral("A Lightroom Classic"));
    EXPECT_TRUE(tile->isEnabled());
    EXPECT_EQ(tile->toolTip(),
        tile->showsHint() ? QStringLiteral("A Lightroom Classic")
                          : QStringLiteral("A Lightroom Classic (%1)").arg(tile->hint()));
    // The tile is as wide as its new title asks.
    EXPECT_EQ(tile->size(), tile->sizeHint());
}

// The palette and the drawer exclude each other, and the settings button closes whichever is open.
// The buttons know of each other only through the shared state.
TEST_F(Launcher, TheTopBarButtonsKeepPaletteAndDrawerApart)
{
    LauncherButton launcher(*m_state);
    RecentsButton recents(*m_state);
    SettingsButton settings(*m_state);
    int opened = 0;
    // Counts the requests instead of opening a settings window.
    settings.setOpenSettings([&opened] { ++opened; });

    EXPECT_EQ(launcher.symbol(), QStringLiteral("square.grid.3x3.fill"));
    EXPECT_EQ(launcher.toolTip(), QStringLiteral("Funciones de Kavlo (Ctrl+K)"));
    EXPECT_EQ(recents.toolTip(), QStringLiteral("Carpetas recientes"));
    EXPECT_EQ(settings.toolTip(), QStringLiteral("Ajustes (Ctrl+,)"));

    recents.click();
    EXPECT_TRUE(m_state->showRecents());
    EXPECT_EQ(recents.symbol(), QStringLiteral("folder.fill"));
    // The colours move with the drawer's spring.
    EXPECT_TRUE(waitUntil([&recents] { return recents.fillColor() == accentColor(); }, 3000));
    // One click does both: it closes the drawer and opens the palette. The symbols change at once,
    // while the colours have to be waited for.
    launcher.click();
    EXPECT_TRUE(m_state->showLauncher());
    EXPECT_FALSE(m_state->showRecents());
    EXPECT_EQ(launcher.symbol(), QStringLiteral("xmark"));
    EXPECT_TRUE(waitUntil(
        [&launcher] {
            return launcher.symbolColor() == QColor(Qt::white) && launcher.borderOpacity() == 0.0;
        },
        3000));
    EXPECT_EQ(recents.symbol(), QStringLiteral("folder"));
    recents.click();
    EXPECT_TRUE(m_state->showRecents());
    EXPECT_FALSE(m_state->showLauncher());
    // Opens the palette again, in place of the drawer, so that the settings button has something
    // to close.
    launcher.click();
    settings.click();
    EXPECT_FALSE(m_state->showLauncher());
    EXPECT_FALSE(m_state->showRecents());
    EXPECT_EQ(opened, 1);
    // The settings button has no open look: after its click it still has the resting fill, white
    // at 8 %.
    EXPECT_EQ(settings.fillColor(), QColor::fromRgbF(1, 1, 1, 0.08f));

    // This button does not depend on the state: it is given its symbol, whether it is on, its
    // tooltip and what to call when clicked.
    bool toggled = false;
    PanelToggleButton toggle(QStringLiteral("sidebar.left"), true,
        QStringLiteral("Mostrar u ocultar la columna de carpetas (Meta+Ctrl+S)"),
        [&toggled] { toggled = true; });
    EXPECT_EQ(toggle.symbolColor(), accentColor());
    EXPECT_EQ(toggle.fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(toggle.size(), QSize(30, 24));
    toggle.click();
    EXPECT_TRUE(toggled);
    // The click calls the handler but does not flip the button; its look changes when the owner
    // calls setOn().
    EXPECT_TRUE(toggle.isOpen());
    toggle.setOn(false);
    EXPECT_EQ(toggle.symbolColor(), QColor::fromRgbF(1, 1, 1, 0.55f));
}

// Each button blends between its closed and open look in the same time as the panel it stands for,
// whichever button or key caused the change.
TEST_F(Launcher, TheTopBarButtonsColoursMoveWithThePanels)
{
    LauncherButton launcher(*m_state);
    RecentsButton recents(*m_state);
    SettingsButton settings(*m_state);
    const auto escape = [this] { pressEscape(); };
    // before prepares the panels and change is the act under test. button is the one observed,
    // which need not be the one clicked; opens is how it has to end and ms how long its blend
    // takes.
    struct Way
    {
        const char *name;
        bool lessMotion;
        std::function<void()> before;
        std::function<void()> change;
        ChromeButton *button;
        bool opens;
        int ms;
    };
    const Way ways[] = {
        { "the palette's button opens it", false, [] {}, [&launcher] { launcher.click(); },
            &launcher, true, 320 },
        { "the palette's button closes it", false, [this] { m_state->setShowLauncher(true); },
            [&launcher] { launcher.click(); }, &launcher, false, 320 },
        { "the recents button opens the drawer", false, [] {}, [&recents] { recents.click(); },
            &recents, true, 320 },
        { "the palette's button closes the drawer", false,
            [this] { m_state->setShowRecents(true); }, [&launcher] { launcher.click(); }, &recents,
            false, 320 },
        { "Esc closes the palette", false, [this] { m_state->setShowLauncher(true); }, escape,
            &launcher, false, 180 },
        { "the settings button closes the drawer at once", false,
            [this] { m_state->setShowRecents(true); }, [&settings] { settings.click(); }, &recents,
            false, 0 },
        { "less motion changes nothing: the palette opens on the spring", true, [] {},
            [&launcher] { launcher.click(); }, &launcher, true, 320 },
        { "less motion changes nothing: the drawer closes on the spring", true,
            [this] { m_state->setShowRecents(true); }, [&recents] { recents.click(); }, &recents,
            false, 320 },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        // A row may leave the palette open, as the first one does.
        m_state->closeLauncher();
        // The casts give both pointers one type, which the braced list needs. Each row sets the
        // wish for less motion on both buttons, so the desktop's own setting has no say.
        for (ChromeButton *button :
            { static_cast<ChromeButton *>(&launcher), static_cast<ChromeButton *>(&recents) })
            button->setReduceMotion(way.lessMotion);
        way.before();
        ASSERT_TRUE(
            waitUntil([&way] { return way.button->openness() == (way.opens ? 0 : 1); }, 3000));
        // The look to arrive at. Open: accent fill, white symbol, no border. Closed: white fill at
        // 8 %, accent symbol, border at 10 %.
        const QColor fill = way.opens ? accentColor() : QColor::fromRgbF(1, 1, 1, 0.08f);
        const QColor symbol = way.opens ? QColor(Qt::white) : accentColor();
        const double border = way.opens ? 0.0 : 0.10;

        way.change();
        // isOpen() changes with the click, ahead of the colours, and blendMs() already tells how
        // long they will take.
        ASSERT_EQ(way.button->isOpen(), way.opens);
        EXPECT_EQ(way.button->blendMs(), way.ms);
        // With no time to blend, the new look has to be there without a turn of the event loop.
        if (way.ms == 0) {
            EXPECT_EQ(way.button->fillColor(), fill);
            EXPECT_EQ(way.button->symbolColor(), symbol);
            EXPECT_DOUBLE_EQ(way.button->borderOpacity(), border);
            continue;
        }
        // Still where it was; it moves over the panel's time and ends at the new look.
        EXPECT_EQ(way.button->openness(), way.opens ? 0.0 : 1.0);
        EXPECT_NE(way.button->fillColor(), fill);
        // All three have to hold at the same moment, so the wait ends only when the whole look has
        // arrived.
        ASSERT_TRUE(waitUntil(
            [&] {
                return way.button->fillColor() == fill && way.button->symbolColor() == symbol
                    && way.button->borderOpacity() == border;
            },
            3000));
    }
}

// Compares real drawings of the button, so both looks are recorded at rest first and the
// replacement is then stopped at chosen moments.
TEST_F(Launcher, TheLauncherSymbolIsReplacedAsThePaletteOpensAndCloses)
{
    LauncherButton launcher(*m_state);
    RecentsButton recents(*m_state);
    // Set by hand, so that the start does not depend on the desktop's setting.
    launcher.setReduceMotion(false);
    recents.setReduceMotion(false);
    // The animation is looked up by its object name; renaming it in the button breaks this test.
    auto *blend = launcher.findChild<QVariantAnimation *>(QStringLiteral("openBlend"));
    ASSERT_TRUE(blend);
    // The look at rest, closed and open, as the real button draws it.
    const QImage closedLook = launcher.grab().toImage();
    m_state->setShowLauncher(true);
    // A second button made while the palette is already open is drawn open at once, whereas the
    // first one is still on its way there.
    const QImage openLook = LauncherButton(*m_state).grab().toImage();
    m_state->setShowLauncher(false);
    // replacedSymbol() is empty once no replacement is running, so this waits for the first button
    // to come to rest, closed.
    ASSERT_TRUE(waitUntil([&launcher] { return launcher.replacedSymbol().isEmpty(); }, 3000));
    // If the two looks were the same image, the comparisons below would prove nothing.
    ASSERT_NE(closedLook, openLook);

    struct Step
    {
        const char *name;
        const QImage &from;
        const QImage &to;
        QString replaced;
    };
    // The order counts: both steps use the same click, and the palette is closed at the start, so
    // the first opens it and the second closes it.
    const Step steps[] = {
        { "opening", closedLook, openLook, QStringLiteral("square.grid.3x3.fill") },
        { "closing", openLook, closedLook, QStringLiteral("xmark") },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        launcher.click();
        // The outgoing symbol is kept for drawing, while symbol() already names the new one.
        EXPECT_EQ(launcher.replacedSymbol(), step.replaced);
        EXPECT_EQ(launcher.symbol(), LauncherButton::symbolFor(m_state->showLauncher()));
        // Held along the way: at the start the old symbol is drawn whole, a quarter of the way
        // on neither look is at rest, at the end the new symbol is drawn alone.
        blend->pause();
        // Paused before the time is set, so each grab shows an exact moment however slow the
        // machine is. With a duration of 320 ms, a quarter of the way is 80 ms.
        blend->setCurrentTime(0);
        EXPECT_EQ(launcher.grab().toImage(), step.from);
        blend->setCurrentTime(blend->duration() / 4);
        const QImage along = launcher.grab().toImage();
        EXPECT_NE(along, step.from);
        EXPECT_NE(along, step.to);
        // Goes on from the quarter and runs to its own end, which clears the outgoing symbol.
        blend->resume();
        ASSERT_TRUE(waitUntil([&launcher] { return launcher.replacedSymbol().isEmpty(); }, 3000));
        EXPECT_EQ(launcher.grab().toImage(), step.to);
    }

    // The drawer's folder fills in at once; with less motion the cross is replaced all the same.
    recents.click();
    EXPECT_TRUE(recents.replacedSymbol().isEmpty());
    // The colours still take time to move, so it is only the symbol's replacement that is left
    // out.
    EXPECT_GT(recents.blendMs(), 0);
    // Closes the drawer again, so that the palette's button starts from both panels closed.
    recents.click();
    launcher.setReduceMotion(true);
    launcher.click();
    EXPECT_EQ(launcher.replacedSymbol(), QStringLiteral("square.grid.3x3.fill"));
    ASSERT_TRUE(waitUntil([&launcher] { return launcher.replacedSymbol().isEmpty(); }, 3000));
    EXPECT_EQ(launcher.grab().toImage(), openLook);
}

// The pulse draws attention to the palette when a selection grows from fewer than two images to
// two or more, and it is given up once the palette has been opened often enough with such a
// selection.
TEST_F(Launcher, TheLauncherButtonPulsesUntilThePaletteIsLearned)
{
    showPhotos(10);
    LauncherButton button(*m_state);
    // One image to two starts a pulse; two to five does not start another; five to one stops.
    m_state->setSelection(firstIds(1));
    EXPECT_FALSE(button.isPulsing());
    m_state->setSelection(firstIds(2));
    EXPECT_TRUE(button.isPulsing());
    EXPECT_EQ(
        button.toolTip(), QStringLiteral("Funciones para las 2 imágenes seleccionadas (Ctrl+K)"));
    // The scale has to move, not only the flag; later it has to come back to exactly 1.0, so that
    // the button is not left enlarged.
    ASSERT_TRUE(waitUntil([&button] { return button.beatScale() > 1.0; }, 3000));
    m_state->setSelection(firstIds(5));
    EXPECT_TRUE(button.isPulsing());
    m_state->setSelection(firstIds(1));
    EXPECT_FALSE(button.isPulsing());
    ASSERT_TRUE(waitUntil([&button] { return button.beatScale() == 1.0; }, 3000));

    // Opening the palette with two or more selected is learned, and stops a pulse.
    m_state->setSelection(firstIds(3));
    EXPECT_TRUE(button.isPulsing());
    // Opens the palette with three images selected: the pulse stops and the count goes from 0 to
    // 1, both in the button and in the preferences.
    button.click();
    EXPECT_FALSE(button.isPulsing());
    EXPECT_EQ(button.learnedCount(), 1);
    EXPECT_EQ(m_prefs->integer(QStringLiteral("launcher.pulseLearned")), 1);
    // Closing does not count; opening with one image selected does not either.
    button.click();
    m_state->setSelection(firstIds(1));
    // Opened through the state instead of the button; with a single image selected it leaves the
    // count at 1.
    m_state->setShowLauncher(true);
    m_state->setShowLauncher(false);
    EXPECT_EQ(button.learnedCount(), 1);

    // Offered while the count is at most 7.
    m_prefs->setValue(QStringLiteral("launcher.pulseLearned"), 7);
    // From one image to two with the count at 7, the last value that still allows a pulse.
    m_state->setSelection(firstIds(2));
    EXPECT_TRUE(button.isPulsing());
    // Emptied so that the next selection crosses from under two to two again; going from two to
    // two would start nothing and the check at 8 would prove nothing.
    m_state->setSelection({});
    m_prefs->setValue(QStringLiteral("launcher.pulseLearned"), 8);
    m_state->setSelection(firstIds(2));
    EXPECT_FALSE(button.isPulsing());

    // Less motion: never.
    m_prefs->setValue(QStringLiteral("launcher.pulseLearned"), 0);
    // With the count back at 0 and the selection empty, the wish for less motion is the only thing
    // left that can hold the pulse back.
    m_state->setSelection({});
    button.setReduceMotion(true);
    m_state->setSelection(firstIds(4));
    EXPECT_FALSE(button.isPulsing());
}

// Emits the shared object's signal by hand, as if the desktop's setting had changed, so the real
// setting is not touched.
TEST_F(Launcher, TheButtonFollowsTheDesktopsWishForLessMotion)
{
    showPhotos(4);
    LauncherButton button(*m_state);
    MotionPreference &desktop = MotionPreference::shared();
    const bool before = desktop.reduceMotion();
    Q_EMIT desktop.reduceMotionChanged(true);
    m_state->setSelection(firstIds(2));
    EXPECT_FALSE(button.isPulsing());
    // Back to nothing selected, so that the same two images start a pulse once motion is allowed
    // again.
    m_state->setSelection({});
    Q_EMIT desktop.reduceMotionChanged(false);
    m_state->setSelection(firstIds(2));
    EXPECT_TRUE(button.isPulsing());
    // The object is shared by the whole process, so its listeners are told the real value again.
    Q_EMIT desktop.reduceMotionChanged(before);
}

// The button takes the selection it finds as its starting point. Going from three images to two
// does not cross from under two, so it starts nothing either.
TEST_F(Launcher, AButtonShownWithASelectionWaitsForTheNextOne)
{
    showPhotos(4);
    m_state->setSelection(firstIds(3));
    LauncherButton button(*m_state);
    EXPECT_FALSE(button.isPulsing());
    m_state->setSelection(firstIds(2));
    EXPECT_FALSE(button.isPulsing());
}

// Adds nothing to the fixture; it gives the drawer's tests a suite name of their own.
class Drawer : public Launcher
{
};

TEST_F(Drawer, ListsTheRecentFoldersAndEmptiesTheList)
{
    QWidget window;
    window.resize(1200, 700);
    auto *drawer = new RecentsDrawer(*m_state, &window);
    drawer->setGeometry(window.rect());
    window.show();

    m_state->setRecentFolders({});
    EXPECT_TRUE(drawer->rows().isEmpty());
    // isHidden() asks for the label's own flag. The drawer is still closed, so isVisible() would
    // be false whatever the label's state.
    EXPECT_FALSE(drawer->emptyText()->isHidden());
    EXPECT_EQ(drawer->emptyText()->text(),
        QStringLiteral("Aquí aparecerán las últimas carpetas que abras."));
    EXPECT_FALSE(drawer->clearButton()->isEnabled());
    EXPECT_TRUE(drawer->openOtherButton()->isEnabled());
    EXPECT_EQ(drawer->openOtherButton()->text(), QStringLiteral("Abrir otra carpeta…"));

    const QString a = NavigationTest::makeFolder(m_dir.filePath(QStringLiteral("A")));
    const QString b = NavigationTest::makeFolder(m_dir.filePath(QStringLiteral("B")));
    // The rows follow the list even while the drawer is closed.
    m_state->setRecentFolders({ a, b });
    EXPECT_EQ(drawer->rows().size(), 2);
    EXPECT_TRUE(drawer->emptyText()->isHidden());
    EXPECT_TRUE(drawer->clearButton()->isEnabled());

    m_state->setShowRecents(true);
    EXPECT_TRUE(drawer->isVisible());
    ASSERT_TRUE(waitUntil([drawer] { return drawer->shown() == 1.0; }, 3000));
    // At rest the panel is 340 points wide and as high as the window.
    EXPECT_EQ(drawer->panel()->geometry(), QRect(0, 0, 340, 700));

    drawer->clearButton()->click();
    EXPECT_TRUE(m_state->recentFolders().isEmpty());
    // The list is saved as an empty one, not taken out of the preferences: the key is still there
    // afterwards. The drawer also stays open, showing no rows.
    EXPECT_EQ(m_prefs->stringList(QStringLiteral("recentFolders")), QStringList());
    EXPECT_TRUE(m_prefs->contains(QStringLiteral("recentFolders")));
    EXPECT_TRUE(m_state->showRecents());
    EXPECT_TRUE(drawer->rows().isEmpty());

    // A click beside the panel closes.
    QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(800, 300));
    EXPECT_FALSE(m_state->showRecents());
    ASSERT_TRUE(waitUntil([drawer] { return !drawer->isVisible(); }, 3000));
}

TEST_F(Drawer, ARowReopensItsFolderWhenTheStateCanAct)
{
    QWidget window;
    window.resize(1200, 700);
    auto *drawer = new RecentsDrawer(*m_state, &window);
    drawer->setGeometry(window.rect());
    window.show();
    const QString a = NavigationTest::makeFolder(m_dir.filePath(QStringLiteral("A")));
    m_state->setRecentFolders({ a });
    m_state->setShowRecents(true);

    // An operation under way, 0 of 3 done, which keeps the state from opening another folder.
    m_state->setProgress(OpProgress { QStringLiteral("Exportando"), 0, 3 });
    // Choosing a row closes the drawer even though the folder is refused.
    drawer->choose(a);
    EXPECT_FALSE(m_state->showRecents());
    EXPECT_EQ(m_state->folder(), std::nullopt);

    m_state->setProgress(std::nullopt);
    m_state->setShowRecents(true);
    // Set up before the click, so that no signal is missed.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    QTest::mouseClick(drawer->rows().at(0), Qt::LeftButton);
    EXPECT_FALSE(m_state->showRecents());
    // The folder is set by the click itself; its photos come later, with folderLoaded.
    EXPECT_EQ(m_state->folder(), a);
    // wait() needs a signal emitted after it starts, so loading has to end in the event loop and
    // not within the click.
    ASSERT_TRUE(loaded.wait(10000));
    // The open folder went to the top of the list.
    EXPECT_EQ(m_state->recentFolders().value(0), a);
}

} // namespace
