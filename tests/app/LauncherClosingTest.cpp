// The function palette and the recent-folders drawer while they slide away: they take no more
// clicks, so a second click on a tile runs nothing more and a click beside them reaches what lies
// below.

#include "support/TempDir.h"

#include "app/CloseGlyph.h"
#include "app/LauncherOverlay.h"
#include "app/LauncherPanel.h"
#include "app/LauncherTile.h"
#include "app/RecentsDrawer.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LauncherClosing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(1400, 900);
        // What the palette covers: one button over the whole window, under the overlay.
        m_below = new QPushButton(&m_window);
        m_below->setGeometry(m_window.rect());
        m_overlay = new LauncherOverlay(m_state, &m_window);
        m_overlay->setGeometry(m_window.rect());
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // A click through the window system at a point of the window, as the pointer gives it.
    void clickAt(const QPoint &point)
    {
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, point);
    }

    // Opens the palette and waits until it stands fully in.
    void open()
    {
        m_state.setShowLauncher(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_overlay->shown() == 1.0; }, 3000));
    }

    QPoint centreOf(const QWidget *widget) const
    {
        return widget->mapTo(&m_window, widget->rect().center());
    }

    TempDir m_dir;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_prefs };
    QWidget m_window;
    QPushButton *m_below = nullptr;
    LauncherOverlay *m_overlay = nullptr;
};

} // namespace

TEST_F(LauncherClosing, OnItsWayOutThePaletteLetsClicksThrough)
{
    struct Way
    {
        const char *name;
        std::function<void()> close;
    };
    LauncherTile *camera = nullptr;
    const Way ways[] = {
        // The first click of a double click on a tile; the second must not run it again.
        { "a tile", [&camera] { camera->click(); } },
        { "the close button", [this] { m_overlay->panel()->closeButton()->click(); } },
        { "the state", [this] { m_state.setShowLauncher(false); } },
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        open();
        camera = m_overlay->panel()->tiles().at(1);
        ASSERT_TRUE(camera->isEnabled());
        const QPoint onTile = centreOf(camera);
        QSignalSpy tile(camera, &QAbstractButton::clicked);
        QSignalSpy below(m_below, &QAbstractButton::clicked);
        way.close();
        ASSERT_FALSE(m_state.showLauncher());
        // No event has been handled since: the palette still stands where it was.
        ASSERT_TRUE(m_overlay->isVisible());
        const qsizetype tileClicks = tile.count();
        clickAt(onTile);
        EXPECT_EQ(tile.count(), tileClicks);
        EXPECT_EQ(below.count(), 1);
        clickAt(QPoint(700, 600));
        EXPECT_EQ(below.count(), 2);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_overlay->isVisible(); }, 3000));
        m_state.setActiveSheet(std::nullopt);
    }

    // Opened again, it takes clicks again: the dimmed part closes it.
    open();
    QSignalSpy below(m_below, &QAbstractButton::clicked);
    clickAt(QPoint(700, 600));
    EXPECT_EQ(below.count(), 0);
    EXPECT_FALSE(m_state.showLauncher());
}

TEST_F(LauncherClosing, OnItsWayOutTheDrawerLetsClicksThrough)
{
    auto *drawer = new RecentsDrawer(m_state, &m_window);
    drawer->setGeometry(m_window.rect());
    const auto openDrawer = [&] {
        m_state.setShowRecents(true);
        return QTest::qWaitFor([drawer] { return drawer->shown() == 1.0; }, 3000);
    };
    ASSERT_TRUE(openDrawer());
    QSignalSpy below(m_below, &QAbstractButton::clicked);
    // A click beside the open drawer closes it and reaches nothing below.
    clickAt(QPoint(1200, 600));
    EXPECT_FALSE(m_state.showRecents());
    EXPECT_EQ(below.count(), 0);
    // The drawer still stands where it was: the next click goes through it.
    ASSERT_TRUE(drawer->isVisible());
    clickAt(QPoint(1200, 600));
    EXPECT_EQ(below.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([drawer] { return !drawer->isVisible(); }, 3000));

    // Opened again, it takes clicks again.
    ASSERT_TRUE(openDrawer());
    clickAt(QPoint(1200, 600));
    EXPECT_EQ(below.count(), 1);
}

// Only the dimmed window closes the palette: a click on the strip itself, beside the tiles or on
// a tile that has nothing to work on, leaves it open and reaches nothing below.
TEST_F(LauncherClosing, TheStripItselfDoesNotClose)
{
    open();
    LauncherPanel *panel = m_overlay->panel();
    // No folder is open: the preselection's tile is off.
    LauncherTile *preselect = panel->tiles().at(2);
    ASSERT_FALSE(preselect->isEnabled());
    QSignalSpy below(m_below, &QAbstractButton::clicked);
    QSignalSpy changes(&m_state, &CoreState::showLauncherChanged);
    const struct
    {
        const char *name;
        QPoint point;
    } places[] = {
        { "a tile that is off", centreOf(preselect) },
        { "the strip's left edge", panel->mapTo(&m_window, QPoint(6, panel->height() / 2)) },
        { "between the tiles and the close button",
            panel->mapTo(&m_window, QPoint(panel->width() - 60, panel->height() / 2)) },
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        clickAt(place.point);
        EXPECT_TRUE(m_state.showLauncher());
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(below.count(), 0);
}
