// A folder tile counts its folder again after the application's own changes to what the folder
// holds: photos moved onto it, a folder made inside it, a folder inside it moved to the Trash.
// Both grids that show tiles follow: the subfolder grid and the photo grid's tiles before the
// photos.

#include "NavigationTestSupport.h"

#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderCoverCache.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderGridView.h"
#include "views/grid/GridView.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr int kFileRunWaitMs = 60000;

using NavigationTest::ScriptedDialogs;

class FolderTilesAfterFileRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_dir.mkdir(QStringLiteral("Fiesta"));
        m_target = m_dir.mkdir(QStringLiteral("Fiesta/Entregas"));
        for (const QString &name :
            { QStringLiteral("IMG_0100.jpg"), QStringLiteral("IMG_0101.jpg") }) {
            FixtureMaker::JpegOptions options;
            options.size = QSize(120, 80);
            ASSERT_TRUE(
                FixtureMaker::writeJpeg(m_dir.filePath(QStringLiteral("Fiesta/") + name), options));
        }
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_root, false, false);
        ASSERT_TRUE(loaded.wait(kFileRunWaitMs));
        ASSERT_EQ(m_state->photos().size(), 2);

        m_folderGrid = std::make_unique<FolderGridView>(*m_state);
        m_photoGrid = std::make_unique<GridView>(*m_state);
        for (QWidget *grid : { static_cast<QWidget *>(m_folderGrid.get()),
                 static_cast<QWidget *>(m_photoGrid.get()) }) {
            grid->resize(1000, 700);
            grid->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(grid));
        }
        ASSERT_TRUE(m_photoGrid->folderCounts() != nullptr);
        ASSERT_TRUE(shows(QStringLiteral("Vacía")));
    }

    void TearDown() override { FolderCoverCache::shared().forget(m_target); }

    // The count line of the target's tile in each grid still shown.
    QStringList lines() const
    {
        QStringList shown;
        if (m_folderGrid)
            shown.append(FolderCell::countText(m_folderGrid->folderCounts()->counts(m_target)));
        shown.append(FolderCell::countText(m_photoGrid->folderCounts()->counts(m_target)));
        return shown;
    }
    // Every grid shows `line` for the target's tile, once its counts come.
    bool shows(const QString &line) const
    {
        const auto all = [this, &line] {
            const QStringList shown = lines();
            return std::all_of(
                shown.cbegin(), shown.cend(), [&line](const QString &one) { return one == line; });
        };
        const bool done = QTest::qWaitFor(all, kFileRunWaitMs);
        if (!done)
            ADD_FAILURE() << "expected " << line.toStdString() << ", the grids show "
                          << lines().join(QStringLiteral(" | ")).toStdString();
        return done;
    }

    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("preferences.json")) };
    std::unique_ptr<AppState> m_state = std::make_unique<AppState>(m_preferences);
    ScriptedDialogs m_dialogs;
    std::unique_ptr<FolderGridView> m_folderGrid;
    std::unique_ptr<GridView> m_photoGrid;
    QString m_root;
    QString m_target;
};

} // namespace

TEST_F(FolderTilesAfterFileRuns, PhotosMovedOntoATile)
{
    // The photo grid on its own: the two grids share what they have counted.
    m_folderGrid.reset();
    const AppState::PhotoList moved { m_state->photos().constFirst() };
    m_state->fileOps().transferPhotos(FileOpKind::move, moved, m_target);
    ASSERT_TRUE(m_state->progress().has_value());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_state->progress(); }, kFileRunWaitMs));
    ASSERT_EQ(QDir(m_target).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(shows(QStringLiteral("1 imagen")));
}

TEST_F(FolderTilesAfterFileRuns, AFolderMadeInsideATileAndMovedToTheTrash)
{
    m_dialogs.typed = QStringLiteral("Selección");
    std::optional<QString> made;
    FolderActions::createFolder(
        *m_state, m_target, [&made](const std::optional<QString> &folder) { made = folder; });
    ASSERT_TRUE(made.has_value());
    ASSERT_TRUE(QDir(*made).exists());
    EXPECT_TRUE(shows(QStringLiteral("1 carpeta")));

    const qsizetype asked = m_dialogs.trashQuestions.size();
    FolderActions::askToTrashFolder(*m_state, *made);
    ASSERT_TRUE(QTest::qWaitFor(
        [this, asked] { return m_dialogs.trashQuestions.size() > asked; }, kFileRunWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&made] { return !QDir(*made).exists(); }, kFileRunWaitMs));
    EXPECT_TRUE(shows(QStringLiteral("Vacía")));
}
