// The function palette in the real main window: at any window width every tile can be reached,
// and a scroll bar shows when not all of them fit.

#include "support/TempDir.h"

#include "app/LauncherPanel.h"
#include "app/LauncherTile.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "views/window/MainWindow.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Whether `inner`, in `outer`'s coordinates, lies wholly inside `outer`.
bool inside(const QWidget *inner, const QWidget *outer)
{
    const QRect area(inner->mapTo(outer, QPoint(0, 0)), inner->size());
    return outer->rect().contains(area);
}

} // namespace

TEST(LauncherScroll, EveryTileCanBeReachedAndAScrollBarShowsWhenTheyDoNotAllFit)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    MainWindow window(state);
    window.show();
    LauncherPanel *panel = window.findChild<LauncherPanel *>();
    ASSERT_TRUE(panel);
    state.setShowLauncher(true);
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible() && panel->y() == 0; }));

    struct Case
    {
        QSize window;
        bool allFit;
    };
    // The usual window, the smallest one, and one wide enough for the whole row.
    const Case cases[] = {
        { QSize(1440, 900), false },
        { window.minimumSize(), false },
        { QSize(2600, 1000), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window.width());
        window.resize(c.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.size() == c.window; }));
        // The layouts take the new size.
        QCoreApplication::processEvents();
        QScrollArea *scroll = panel->scrollArea();
        QWidget *viewport = scroll->viewport();
        QScrollBar *bar = scroll->horizontalScrollBar();
        bar->setValue(bar->minimum());
        // The row's area shows whole in the panel.
        EXPECT_TRUE(inside(viewport, panel));

        const auto seen = [&] {
            QSet<int> shown;
            for (int i = 0; i < panel->tiles().size(); ++i) {
                if (inside(panel->tiles().at(i), viewport))
                    shown.insert(i);
            }
            return shown;
        };
        const QSet<int> atFirst = seen();
        EXPECT_EQ(atFirst.size() == panel->tiles().size(), c.allFit);
        // The cue: a scroll bar below the row, whole in the panel, when some tiles are out.
        EXPECT_EQ(bar->isVisibleTo(panel), !c.allFit);
        if (c.allFit)
            continue;
        EXPECT_TRUE(inside(bar, panel));
        EXPECT_GT(bar->maximum(), 0);

        // The wheel turned down scrolls the row sideways until its end, showing every tile.
        QSet<int> reached = atFirst;
        for (int turn = 0; turn < 200 && bar->value() < bar->maximum(); ++turn) {
            const int before = bar->value();
            QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(),
                QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
            ASSERT_GT(bar->value(), before);
            reached.unite(seen());
        }
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(reached.size(), panel->tiles().size());
    }
}
