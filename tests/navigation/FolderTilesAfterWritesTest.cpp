// A folder tile counts its folder again whenever the application writes into it: an export, a
// card import, a camera's reception. The writers tell the state which folders they wrote into
// (foldersWritten), and the tiles of the subfolder grid and of the photo grid follow.

#include "export/ExportRunner.h"
#include "ingest/IngestRunner.h"
#include "ingest/IngestState.h"
#include "ingest/ui/IngestSheet.h"
#include "model/AppState.h"
#include "navigation/FolderCoverCache.h"
#include "navigation/LiveFolder.h"
#include "platform/prefs/Preferences.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "tether/CameraHub.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderGridView.h"
#include "views/grid/GridView.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Milliseconds. Each wait ends as soon as its condition holds, so the long limit costs time only
// when a test fails.
constexpr int kWaitMs = 60000;

// Shows the open folder's subfolders in a real window. A test writes into m_target and waits for
// that tile's count line to leave "Vacía".
class FolderTilesAfterWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_dir.mkdir(QStringLiteral("Fiesta"));
        m_target = m_dir.mkdir(QStringLiteral("Fiesta/Entregas"));
        m_dir.mkdir(QStringLiteral("Fiesta/Bodas"));
        // wait() counts only the emissions that come while it runs, so the load has to report from
        // the event loop, after goToFolder has returned.
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(m_root, false, false);
        ASSERT_TRUE(loaded.wait(kWaitMs));
        m_grid = std::make_unique<FolderGridView>(*m_state);
        m_grid->resize(1000, 700);
        m_grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
        // The first count must be in before a test writes. Otherwise a count started here could
        // already find the new file, and the test would pass without any recount.
        ASSERT_TRUE(QTest::qWaitFor([this] { return line() == QStringLiteral("Vacía"); }, kWaitMs))
            << line().toStdString();
    }

    // The cache is shared by the whole process and outlives the fixture, so what it holds for this
    // folder is dropped between tests.
    void TearDown() override { FolderCoverCache::shared().forget(m_target); }

    // The count line of the tile of the folder written into.
    QString line() const { return FolderCell::countText(m_grid->folderCounts()->counts(m_target)); }

    // Writes a small JPEG below the temporary folder, making the parent folders it needs, and
    // returns its full path. It tells the state nothing, so a file made here is not an announced
    // write. EXPECT is used because ASSERT cannot return from a function with a result.
    QString jpeg(const QString &relative) const
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        FixtureMaker::JpegOptions options;
        options.size = QSize(120, 80);
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
        return path;
    }

    // The order of these members matters: the preferences file lies in m_dir, the state takes the
    // preferences and the grid takes the state. Destruction runs the other way, so the grid goes
    // first.
    TempDir m_dir;
    Preferences m_preferences { m_dir.filePath(QStringLiteral("preferences.json")) };
    std::unique_ptr<AppState> m_state = std::make_unique<AppState>(m_preferences);
    std::unique_ptr<FolderGridView> m_grid;
    QString m_root;
    QString m_target;
};

} // namespace

TEST_F(FolderTilesAfterWrites, AnExportIntoAShownFolder)
{
    ASSERT_TRUE(m_grid->tiles().contains(m_target));
    const QString source = jpeg(QStringLiteral("fuente/IMG_0001.jpg"));
    ExportItem item;
    item.source = source;
    item.originalBase = QStringLiteral("IMG_0001");
    item.folder = QFileInfo(source).absolutePath();
    ExportSettings settings;
    // With the source folder and both kinds of subfolder off, the export lands directly in
    // m_target. The file count below looks at that level only.
    settings.useSourceFolder = false;
    settings.destPath = m_target;
    settings.subfolder.clear();
    settings.subfolderPerSize = false;
    ExportRunner runner;
    // The spy and the grid both hang on this state, so the runner must be given the same one.
    runner.setAppState(m_state.get());
    QSignalSpy written(m_state.get(), &CoreState::foldersWritten);
    bool finished = false;
    runner.start({ item }, settings, [&finished](const QList<qint64> &) { finished = true; });
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, kWaitMs));
    ASSERT_EQ(QDir(m_target).entryList(QDir::Files).size(), 1);
    // Checked without a further wait: the announcement must have been made by the time the export
    // is seen to be finished.
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(written.constLast().at(0).toStringList().contains(m_target));
    EXPECT_TRUE(QTest::qWaitFor([this] { return line() == QStringLiteral("1 imagen"); }, kWaitMs))
        << line().toStdString();
}

TEST_F(FolderTilesAfterWrites, AnImportIntoAShownFolder)
{
    // Two photos, IMG_0001.JPG and IMG_0002.JPG, so the tile must end at the plural "2 imágenes".
    for (int i = 1; i <= 2; ++i)
        jpeg(QStringLiteral("tarjeta/DCIM/100EOS/IMG_000%1.JPG").arg(i));
    m_preferences.setValue(QStringLiteral("ingest.dest"), m_target);
    m_preferences.setValue(QStringLiteral("ingest.open"), false);
    m_state->ingest().openIngest(m_dir.filePath(QStringLiteral("tarjeta")));
    // The system hooks are the base, and four are replaced so that the cards in this machine and
    // its import history cannot change the result, and no folder is opened.
    IngestSheetModel::Hooks hooks = IngestSheetModel::Hooks::system();
    hooks.cards = [] { return QList<Volume>(); };
    hooks.ejector = [](const Volume &) { return QString(); };
    hooks.openFolder = [](const QString &) {};
    hooks.history = [] { return ImportHistory::Contents(); };
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    // The layout makes the sheet a child of the dialog, which deletes it at the end of the test.
    auto *sheet = new IngestSheet(*m_state, dialog, hooks);
    layout->addWidget(sheet);
    dialog.show();
    // A scan that is already over would not emit again, and the wait would run to its limit.
    if (sheet->model().scanning()) {
        QSignalSpy scanned(&sheet->model(), &IngestSheetModel::scanFinished);
        ASSERT_TRUE(scanned.wait(kWaitMs));
    }
    // click() does nothing on a disabled button, so updates still queued after the scan are
    // delivered first.
    QCoreApplication::processEvents();
    QSignalSpy written(m_state.get(), &CoreState::foldersWritten);
    sheet->importButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [sheet] { return sheet->model().runner().phase() == IngestPhase::finished; }, kWaitMs));
    // Waited for apart from the finished phase, so the test does not depend on which of the two
    // comes first.
    ASSERT_TRUE(QTest::qWaitFor([&written] { return !written.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(written.constLast().at(0).toStringList().contains(m_target));
    EXPECT_TRUE(QTest::qWaitFor([this] { return line() == QStringLiteral("2 imágenes"); }, kWaitMs))
        << line().toStdString();
}

TEST_F(FolderTilesAfterWrites, ACameraSendingIntoAShownFolder)
{
    CameraHub hub(m_preferences);
    hub.setDestination(m_target);
    {
        // Port 0 lets the system choose a free port. The block closes this server before the hub
        // is switched on, leaving the port for the hub.
        QTcpServer free;
        ASSERT_TRUE(free.listen(QHostAddress::LocalHost, 0));
        hub.setPort(free.serverPort());
    }
    hub.setWifiOn(true, m_state.get());
    ASSERT_TRUE(hub.wifiOn());
    // No camera connects. The file is put in the destination by hand and reported as an arrival,
    // so the test covers the way from the arrival to the tile, not the transfer.
    const QString arrived = jpeg(QStringLiteral("Fiesta/Entregas/DSC_0001.JPG"));
    hub.handleArrival(arrived);
    EXPECT_TRUE(QTest::qWaitFor([this] { return line() == QStringLiteral("1 imagen"); }, kWaitMs))
        << line().toStdString();
    hub.setWifiOn(false);
}

TEST_F(FolderTilesAfterWrites, ThePhotoGridsTilesToo)
{
    // The open folder with a photo of its own: the grid shows the tiles before it.
    jpeg(QStringLiteral("Fiesta/IMG_0100.jpg"));
    // SetUp opened this folder while it had no photos, so it is loaded again to take in the new
    // one.
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(m_root, false, false);
    ASSERT_TRUE(loaded.wait(kWaitMs));
    GridView grid(*m_state);
    grid.resize(1000, 700);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto gridLine
        = [&grid, this] { return FolderCell::countText(grid.folderCounts()->counts(m_target)); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return gridLine() == QStringLiteral("Vacía"); }, kWaitMs))
        << gridLine().toStdString();
    jpeg(QStringLiteral("Fiesta/Entregas/IMG_0002.jpg"));
    // Not announced: the counts stay (other programs' changes are not followed).
    QCoreApplication::processEvents();
    EXPECT_EQ(gridLine(), QStringLiteral("Vacía"));
    // The announcement takes the folder written into, not the path of the photo.
    m_state->liveFolder().noteWrittenFiles({ m_target });
    EXPECT_TRUE(QTest::qWaitFor([&] { return gridLine() == QStringLiteral("1 imagen"); }, kWaitMs))
        << gridLine().toStdString();
}
