// The subfolder grid by keyboard: key presses sent to the window as the system sends them pass
// the state's key handler (no photo to move to) and then act on the tiles as they act on photos.

#include "ViewsTestSupport.h"

#include "model/KeyMonitor.h"
#include "navigation/FolderDialogs.h"
#include "views/folders/FolderGridView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class FolderGridKeys : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // As the state's start does: every key press goes to the state's handler first.
        m_monitor = new KeyMonitor(m_state.get());
        QApplication::instance()->installEventFilter(m_monitor);

        // A folder holding only subfolders.
        m_root = m_dir.filePath(QStringLiteral("Viajes"));
        for (int n = 1; n <= 7; ++n)
            ASSERT_TRUE(QDir().mkpath(m_root + QStringLiteral("/Viaje %1").arg(n)));
        m_state->goToFolder(m_root, false, false);
        ASSERT_TRUE(waitUntil([this] { return !m_state->isLoading(); }));
        ASSERT_TRUE(m_state->visible().isEmpty());

        m_window.setWindowTitle(QStringLiteral("Kavlo"));
        auto *central = new QWidget(&m_window);
        auto *column = new QVBoxLayout(central);
        m_field = new QLineEdit(central);
        // A widget that takes the arrows itself when the keys are handed to the focus.
        m_scroller = new QScrollArea(central);
        m_scroller->setWidget(new QWidget);
        m_scroller->widget()->resize(4000, 20);
        m_grid = new FolderGridView(*m_state, central);
        column->addWidget(m_field);
        column->addWidget(m_scroller);
        column->addWidget(m_grid, 1);
        m_window.setCentralWidget(central);
        m_window.resize(640, 760);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        // As in the main window, a widget that is not for typing holds the keyboard.
        m_scroller->setFocus();
        ASSERT_TRUE(waitUntil([this] { return m_scroller->hasFocus(); }));
        ASSERT_EQ(m_grid->tiles().size(), 7);
        ASSERT_GE(m_grid->columns(), 2);
        ASSERT_LT(m_grid->columns(), 7);
    }
    void TearDown() override { QApplication::instance()->removeEventFilter(m_monitor); }

    void press(Qt::Key key) { QTest::keyClick(m_window.windowHandle(), key); }
    int selected() const
    {
        const std::optional<QString> &tile = m_state->selectedFolderCell();
        return tile ? int(m_grid->tiles().indexOf(*tile)) : -1;
    }

    KeyMonitor *m_monitor = nullptr;
    QString m_root;
    QMainWindow m_window;
    QLineEdit *m_field = nullptr;
    QScrollArea *m_scroller = nullptr;
    FolderGridView *m_grid = nullptr;
};

TEST_F(FolderGridKeys, ArrowsHomeAndEndMoveTheSelectionOverTheTiles)
{
    const int columns = m_grid->columns();
    const int last = 6;
    struct Step
    {
        Qt::Key key;
        int expected;
    };
    const QList<Step> steps {
        // Nothing selected: the first key selects the first tile.
        { Qt::Key_Right, 0 },
        { Qt::Key_Right, 1 },
        { Qt::Key_Down, 1 + columns },
        { Qt::Key_Down, std::min(1 + 2 * columns, last) },
        { Qt::Key_End, last },
        { Qt::Key_Right, last },
        { Qt::Key_Up, last - columns },
        { Qt::Key_Home, 0 },
        { Qt::Key_Left, 0 },
        { Qt::Key_Up, 0 },
        { Qt::Key_Escape, -1 },
        { Qt::Key_End, last },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        press(step.key);
        EXPECT_EQ(selected(), step.expected);
        EXPECT_TRUE(m_state->selection().isEmpty());
    }
    EXPECT_EQ(m_state->folder(), m_root);
    EXPECT_EQ(m_scroller->horizontalScrollBar()->value(), 0);
}

TEST_F(FolderGridKeys, ReturnOpensTheSelectedTile)
{
    // Return with no tile selected opens nothing.
    press(Qt::Key_Return);
    EXPECT_EQ(m_state->folder(), m_root);
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    const QString second = m_grid->tiles().at(1);
    ASSERT_EQ(m_state->selectedFolderCell(), second);
    press(Qt::Key_Return);
    EXPECT_EQ(m_state->folder(), second);
    EXPECT_EQ(m_state->selectedFolderCell(), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return !m_state->isLoading(); }));
}

TEST_F(FolderGridKeys, KeysTypedIntoAFieldStayThere)
{
    press(Qt::Key_Right);
    ASSERT_EQ(selected(), 0);
    m_field->setFocus();
    ASSERT_TRUE(waitUntil([this] { return m_field->hasFocus(); }));
    m_field->setText(QStringLiteral("viaje"));
    // The field moves its cursor and ignores Return; neither reaches the tiles.
    press(Qt::Key_Right);
    press(Qt::Key_Home);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(m_field->cursorPosition(), 0);
    press(Qt::Key_Return);
    EXPECT_EQ(m_state->folder(), m_root);
}

TEST_F(FolderGridKeys, DeleteAsksToMoveTheSelectedTileToTheTrash)
{
    QStringList asked;
    FolderDialogs::install({},
        [&asked](const FolderDialogs::TrashQuestion &question,
            const FolderDialogs::TrashAnswer &answer) {
            asked.append(question.message);
            answer(false);
        });
    press(Qt::Key_Delete);
    press(Qt::Key_End);
    press(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&asked] { return !asked.isEmpty(); }));
    FolderDialogs::install({}, {});
    EXPECT_EQ(asked, QStringList { QStringLiteral("¿Mover «Viaje 7» a la Papelera?") });
    EXPECT_TRUE(QFileInfo(m_grid->tiles().at(6)).isDir());
}

} // namespace
