/*
 * Builds the menu bar and its commands over a fresh state for each test, and lets the test load
 * folders and trigger items by path. The settings, state and photos live under the test's own
 * directory, but the folder history and image pipeline are shared by the process, so they are
 * reset around each test.
 */
#include "MenuTestSupport.h"

#include "MenuDump.h"

#include "support/FixtureMaker.h"

#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "navigation/FolderHistory.h"

#include <QAction>
#include <QDir>
#include <QSignalSpy>

void settleWork()
{
    flushMarkWrites();
    ImagePipeline::shared().purge();
    ImagePipeline::shared().shutDown();
}

void MenuTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The folder history is the process's: a test starts with none, whatever ran before it.
    FolderHistory::shared().clear();
    m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
    m_state = std::make_unique<AppState>(*m_prefs);
    m_bar = std::make_unique<QMenuBar>();
    KavloCommands::Actions actions;
    // These callbacks only count their calls, so a test can check that an item was chosen.
    actions.openSettings = [this] { ++m_settingsOpened; };
    actions.quit = [this] { ++m_quits; };
    actions.showAbout = [this] { ++m_abouts; };
    m_commands = new KavloCommands(*m_state, m_bar.get(), actions);
}

void MenuTest::TearDown()
{
    // Pending work ends while the state still exists; then the bar goes before the state its
    // commands were built over.
    settleWork();
    m_bar.reset();
    m_state.reset();
}

QString MenuTest::folder(const QString &relative, const QStringList &photos) const
{
    const QString path = m_dir.mkdir(relative);
    for (const QString &photo : photos) {
        FixtureMaker::JpegOptions options;
        EXPECT_TRUE(FixtureMaker::writeJpeg(path + QLatin1Char('/') + photo, options));
    }
    return path;
}

bool MenuTest::load(const QString &folder, bool tree)
{
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(folder, tree, false);
    // Runs the event loop until the signal arrives, or gives false after 30 seconds.
    const bool done = loaded.wait(30000);
    m_commands->update();
    return done;
}

QAction *MenuTest::action(const QString &path) const
{
    QAction *found = MenuDump::find(*m_bar, path);
    // Records the failure but still returns null, so callers must check the result.
    EXPECT_TRUE(found) << path.toStdString();
    return found;
}

void MenuTest::choose(const QString &path) const
{
    if (QAction *found = action(path))
        found->trigger();
}
