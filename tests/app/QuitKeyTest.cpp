// Ctrl+Q ("Salir") quits from the import sheet as it does from the main window: the key pressed
// in the sheet's window-modal dialog closes the main window, the quit's own course, once.

#include "app/KavloCommands.h"
#include "app/WindowParts.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/SheetKind.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"
#include "views/window/SheetRouter.h"

#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the close events a widget is sent.
class QuitKeyCloses final : public QObject
{
public:
    // Qt drops the filter by itself when either object is destroyed, so the counter and the
    // watched widget may go in either order.
    explicit QuitKeyCloses(QWidget &watched) { watched.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The event is counted before the widget handles it, so a close that the widget then
        // refused would count too.
        if (event->type() == QEvent::Close)
            ++count;
        // False passes the event on, so the window still closes and the tests can check that it is
        // hidden.
        return false;
    }
};

class QuitKeySheets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        WindowParts::install();
        m_window = std::make_unique<QMainWindow>();
        m_window->setWindowTitle(QStringLiteral("Kavlo"));
        m_window->setCentralWidget(new QWidget(m_window.get()));
        m_window->resize(900, 600);
        KavloCommands::install(*m_window, *m_state);
        m_closes = std::make_unique<QuitKeyCloses>(*m_window);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    void TearDown() override
    {
        // The QPointer reads null when no sheet was opened or it is already gone, and deleting
        // null does nothing. The sheet goes before the window and the state it was made with.
        delete m_sheet;
        m_closes.reset();
        m_window.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        // The state was built on a reference to the preferences, so it goes here while m_prefs
        // still lives; that member is destroyed with the fixture.
        m_state.reset();
    }

    // The sheet over the main window, as the router shows it, holding the keys.
    QDialog *openSheet(SheetKind kind)
    {
        m_sheet = SheetRouter::makeDialog(kind, *m_state, m_window.get());
        m_sheet->open();
        // Null makes the caller's assertion stop the test, so no key is sent to a sheet that never
        // became active.
        if (!QTest::qWaitForWindowActive(m_sheet))
            return nullptr;
        return m_sheet;
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QMainWindow> m_window;
    std::unique_ptr<QuitKeyCloses> m_closes;
    QPointer<QDialog> m_sheet;
};

} // namespace

TEST_F(QuitKeySheets, CtrlQInTheImportSheetQuitsAsInTheMainWindow)
{
    QDialog *sheet = openSheet(SheetKind::ingest);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->windowTitle(), QStringLiteral("Importar desde tarjeta"));
    ASSERT_EQ(sheet->windowModality(), Qt::WindowModal);

    // Another key with Ctrl does not quit.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m_closes->count, 0);
    EXPECT_TRUE(m_window->isVisible());

    // The key goes to the QWindow, not the widget, so it passes through Qt's shortcut handling
    // first, as a typed key does.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    // The count runs from SetUp, and the check after Ctrl+W found it at 0, so 1 belongs to this
    // key alone.
    EXPECT_EQ(m_closes->count, 1);
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(QuitKeySheets, CtrlQInTheMainWindowQuitsOnce)
{
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(m_closes->count, 1);
    EXPECT_FALSE(m_window->isVisible());
}
