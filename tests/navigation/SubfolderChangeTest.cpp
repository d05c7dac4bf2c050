// A change among the subfolders of the open folder (a tile renamed, a folder created, a tile
// moved to the Trash through the grid's menus) changes the tiles only: the photos, the current
// one, the selection and the new-photo badges stay as they were.

#include "NavigationTestSupport.h"
#include "WatchTestSupport.h"

#include "model/Photo.h"
#include "platform/prefs/Preferences.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderContextMenu.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using NavigationTest::ScriptedDialogs;
using NavigationTest::waitUntil;

// Runs the action of the first item whose title matches exactly, then stops. A title that is not
// in the menu is a non-fatal failure: the test goes on, and its later waits fail too, so the "no
// item" message is the one to read first.
void choose(const QList<FolderContextMenu::Item> &items, const QString &title)
{
    for (const FolderContextMenu::Item &item : items) {
        if (item.title == title) {
            item.action();
            return;
        }
    }
    ADD_FAILURE() << "no item " << title.toStdString();
}

// Adds one preference to the on-disk fixture. The helpers used below for opening folders, writing
// photos and finding them by name come from the base.
class SubfolderChange : public WatchTest::StateOnDisk
{
protected:
    void SetUp() override
    {
        // The base goes first: m_prefs is used on the next statement and has to exist by then.
        StateOnDisk::SetUp();
        // Only the change itself refreshes the folder: no rescan of the watcher's.
        m_prefs->setValue(QStringLiteral("watchFolder"), false);
    }
};

// The three cases run on the same state and temporary folder, so each one makes a folder named
// after itself and opens it. What the state holds is copied just before the change and compared
// just after it.
TEST_F(SubfolderChange, TheOpenFolderKeepsItsPhotosCurrentSelectionAndBadges)
{
    struct Case
    {
        const char *name;
        // What the user does, on the state, with the subfolder "Descartes" of the open folder.
        std::function<void(AppState &, const QString &subfolder)> change;
        // The answer given to a dialog that asks for a name. Moving to the Trash asks for none, so
        // that case leaves it unset.
        std::optional<QString> typed;
        // Bare names, in the order subfolders() has to list them, since the comparison is between
        // ordered lists. Empty means that no tile is left.
        QStringList tilesAfter;
        // The selected tile after the change ("Descartes" was selected).
        std::optional<QString> selectedAfter;
    };
    // The selected tile follows its folder: renaming "Descartes" to "Elegidas" selects "Elegidas",
    // creating "Nueva" leaves "Descartes" selected, and trashing "Descartes" leaves no tile
    // selected.
    const QList<Case> cases {
        { "renombrar",
            [](AppState &state, const QString &subfolder) {
                choose(
                    FolderContextMenu::tileItems(state, subfolder), QStringLiteral("Renombrar…"));
            },
            QStringLiteral("Elegidas"), { QStringLiteral("Elegidas") },
            QStringLiteral("Elegidas") },
        { "crear",
            [](AppState &state, const QString &) {
                choose(FolderContextMenu::backgroundItems(state), QStringLiteral("Nueva carpeta…"));
            },
            QStringLiteral("Nueva"), { QStringLiteral("Descartes"), QStringLiteral("Nueva") },
            QStringLiteral("Descartes") },
        { "papelera",
            [](AppState &state, const QString &subfolder) {
                choose(FolderContextMenu::tileItems(state, subfolder),
                    QStringLiteral("Mover a la Papelera…"));
            },
            std::nullopt, {}, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString folder = m_dir.mkdir(name);
        const QString subfolder = m_dir.mkdir(name + QStringLiteral("/Descartes"));
        // These three are on disk before the folder opens, so they are not new. Only D.jpg,
        // written later, counts as new, which is why newCount() has to be exactly 1.
        for (const char *file : { "A.jpg", "B.jpg", "C.jpg" })
            jpeg(name + QLatin1Char('/') + QString::fromLatin1(file));
        ASSERT_TRUE(open(folder));
        ASSERT_EQ(m_state->subfolders(), QStringList { subfolder });
        // A photo that arrived after the load wears the new-photo badge.
        jpeg(name + QStringLiteral("/D.jpg"));
        ASSERT_TRUE(pass() && pass());
        const std::shared_ptr<Photo> arrived = named(QStringLiteral("D.jpg"));
        ASSERT_TRUE(arrived && arrived->isNew());
        ASSERT_EQ(m_state->newCount(), 1);
        // The current photo goes from index 0 to 2, then back to 1 while extending the selection,
        // so the photos at 1 and 2 are selected. An index of 1 also tells a kept position from one
        // reset to the start.
        m_state->moveCurrent(2, false);
        m_state->moveCurrent(-1, true);
        ASSERT_EQ(m_state->currentIndex(), 1);
        ASSERT_EQ(m_state->selection().size(), 2);
        // Done before the copies below, so any effect it has on the photos' state is already in
        // them and is not blamed on the change.
        m_state->setSelectedFolderCell(subfolder);

        const AppState::PhotoList photos = m_state->photos();
        // Shared pointers compare by address: a folder read again into new Photo objects for the
        // same files would fail the check, even with equal paths.
        const std::shared_ptr<Photo> current = m_state->current();
        const QSet<QUuid> selection = m_state->selection();
        // Made after the folder has opened and before the change, so it counts only the loads that
        // the change brings about.
        QSignalSpy loads(m_state.get(), &AppState::folderLoaded);
        ScriptedDialogs dialogs;
        // The answer has to be in place before the menu action runs, because the action may open
        // its dialog at once.
        dialogs.typed = c.typed;
        c.change(*m_state, subfolder);

        QStringList expected;
        for (const QString &tile : c.tilesAfter)
            expected.append(folder + QLatin1Char('/') + tile);
        // The tiles may follow the change later, so this waits for the exact list. On a timeout it
        // prints the tiles that are there and ends the test.
        ASSERT_TRUE(waitUntil([&] { return m_state->subfolders() == expected; }))
            << m_state->subfolders().join(QLatin1Char(' ')).toStdString();
        // The state's list alone would not prove that the folder was really renamed or created on
        // disk.
        for (const QString &tile : c.tilesAfter)
            EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + tile).isDir());
        EXPECT_EQ(loads.count(), 0);
        EXPECT_EQ(m_state->folder(), folder);
        EXPECT_EQ(m_state->photos(), photos);
        EXPECT_EQ(m_state->current(), current);
        EXPECT_EQ(m_state->currentIndex(), 1);
        EXPECT_EQ(m_state->selection(), selection);
        EXPECT_TRUE(arrived->isNew());
        EXPECT_EQ(m_state->newCount(), 1);
        const std::optional<QString> selected = m_state->selectedFolderCell();
        // Compared first, so that a selection missing on one side is reported as a failure. The
        // branch below then reads the two values only when both exist.
        EXPECT_EQ(selected.has_value(), c.selectedAfter.has_value());
        if (selected && c.selectedAfter) {
            EXPECT_EQ(*selected, folder + QLatin1Char('/') + *c.selectedAfter);
            EXPECT_EQ(FolderCell::name(*selected), *c.selectedAfter);
        }
    }
}

// The opposite of the test above: with the photos of the subfolders on show, a rename does have to
// cause a load.
TEST_F(SubfolderChange, AFolderShownWithItsSubfoldersPhotosIsReadAgain)
{
    // The photos inside a renamed subfolder have new paths: the folder is loaded again.
    const QString folder = m_dir.mkdir(QStringLiteral("Arbol"));
    const QString subfolder = m_dir.mkdir(QStringLiteral("Arbol/Viaje"));
    jpeg(QStringLiteral("Arbol/Viaje/A.jpg"));
    ASSERT_TRUE(open(folder, true));
    ASSERT_EQ(m_state->photos().size(), 1);

    ScriptedDialogs dialogs;
    dialogs.typed = QStringLiteral("Vuelta");
    QSignalSpy loads(m_state.get(), &AppState::folderLoaded);
    choose(FolderContextMenu::tileItems(*m_state, subfolder), QStringLiteral("Renombrar…"));
    // wait() sees only signals that arrive while it runs, so the load has to finish after the menu
    // action has returned.
    ASSERT_TRUE(loads.wait(30000));
    ASSERT_EQ(m_state->photos().size(), 1);
    // There is one photo both before and after, so only its path shows that the folder was read
    // again.
    EXPECT_EQ(m_state->photos().at(0)->url(), folder + QStringLiteral("/Vuelta/A.jpg"));
    // The new load has to keep the folder open with its subfolders' photos, not fall back to the
    // folder's own photos.
    EXPECT_EQ(m_state->browseMode(), BrowseMode::tree);
}

} // namespace
