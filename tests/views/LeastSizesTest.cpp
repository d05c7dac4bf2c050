// Every window and sheet fits a laptop's 1366×768 screen with a panel and a title bar: the least
// size a window manager lets it take (its minimum, or its fixed size, with its frame) is at most
// 1366×698, and no area that scrolls up and down scrolls sideways there. The main window at its
// least size leaves the large view at least half its width, however wide the side columns were
// dragged: the columns give way first.

#include "SheetTestSupport.h"

#include "iptc/IPTCState.h"
#include "model/AppState.h"
#include "model/ViewMode.h"
#include "support/TextFit.h"
#include "support/Tools.h"

#include "iptc/IPTCTab.h"
#include "settings/ui/HelpWindow.h"
#include "settings/ui/SettingsWindow.h"
#include "views/preview/PreviewView.h"
#include "views/window/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace {

// A 1366×768 screen less a desktop panel and a window's title bar.
constexpr QSize kLaptopRoom(1366, 698);

struct LeastWindow
{
    std::string name;
    // Makes the window and shows it; the fixture keeps it until the case ends.
    std::function<QWidget *()> open;
};

// The least size a window manager lets a top-level take: the larger of its minimum size and its
// layout's least size, with the frame around it.
QSize leastWindowSize(const QWidget &window)
{
    QSize least = window.minimumSize();
    const QSize hint = window.minimumSizeHint();
    if (hint.isValid())
        least = least.expandedTo(hint);
    return least + (window.frameGeometry().size() - window.geometry().size());
}

// The areas of a window that scroll up and down but also scroll sideways at its present size.
QStringList sidewaysScrolling(const QWidget &window)
{
    QStringList found;
    for (const QScrollArea *area : window.findChildren<QScrollArea *>()) {
        if (!area->isVisible() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        if (area->horizontalScrollBar()->maximum() > 0) {
            found.append(
                QStringLiteral("%1 «%2» scrolls %3 px sideways")
                    .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName())
                    .arg(area->horizontalScrollBar()->maximum()));
        }
    }
    return found;
}

class LeastSizesTest : public SheetTest
{
protected:
    void TearDown() override
    {
        m_windows.clear();
        if (HelpWindow::shared())
            HelpWindow::shared()->close();
        SheetTest::TearDown();
    }

    QWidget *keep(std::unique_ptr<QWidget> window)
    {
        QWidget *shown = window.get();
        m_windows.push_back(std::move(window));
        shown->show();
        return shown;
    }

    QWidget *iptcTab(IPTCTab tab)
    {
        m_state->iptc().setIptcTab(tab);
        openSheet(SheetKind::iptc);
        return m_dialog.get();
    }

    QList<LeastWindow> windows()
    {
        QList<LeastWindow> all;
        for (const SheetKind kind : { SheetKind::rename, SheetKind::ingest, SheetKind::cameraSync,
                 SheetKind::export_, SheetKind::clientSelection, SheetKind::iptc, SheetKind::upload,
                 SheetKind::preselect, SheetKind::people, SheetKind::catalog, SheetKind::crop,
                 SheetKind::contactSheet, SheetKind::camera, SheetKind::taste, SheetKind::map,
                 SheetKind::advancedSearch }) {
            all.append({ SheetRouter::title(kind).toStdString(), [this, kind]() -> QWidget * {
                            openSheet(kind);
                            return m_dialog.get();
                        } });
        }
        all.append({ "Datos IPTC · Plantillas", [this] { return iptcTab(IPTCTab::templates); } });
        all.append(
            { "Datos IPTC · Códigos de personas", [this] { return iptcTab(IPTCTab::codes); } });
        all.append({ "Ventana principal", [this] {
                        m_state->setShowSidebar(true);
                        m_state->setShowInfo(true);
                        return keep(std::make_unique<MainWindow>(*m_state));
                    } });
        // Each pane of the settings window: the window's least size is the tallest pane's.
        for (const SettingsPane &pane : SettingsWindow::panes()) {
            all.append({ "Ajustes · " + pane.title.toStdString(), [this, id = pane.id] {
                            auto *window = qobject_cast<SettingsWindow *>(
                                keep(std::make_unique<SettingsWindow>(*m_state)));
                            window->selectPane(id);
                            return static_cast<QWidget *>(window);
                        } });
        }
        if (HelpWindow::hasPages()) {
            all.append({ "Ayuda", [] {
                            HelpWindow::open(QString());
                            return static_cast<QWidget *>(HelpWindow::shared());
                        } });
        }
        return all;
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Runs the test named `filter` again on an offscreen 1366×768 screen; false when this run is
    // already on it.
    bool ranOnALaptopScreen(const char *filter)
    {
        const QSize screen(1366, 768);
        if (QGuiApplication::primaryScreen()->size() == screen)
            return false;
        const QString config = m_dir.write(QStringLiteral("laptop.json"),
            QStringLiteral("{\"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, "
                           "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                .arg(screen.width())
                .arg(screen.height())
                .toUtf8());
        const ToolResult run = runTool(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=") + QString::fromLatin1(filter) }, {},
            { QStringLiteral("KAVLO_TEST_PLATFORM=offscreen:configfile=") + config }, 600000);
        EXPECT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        return true;
    }

    std::vector<std::unique_ptr<QWidget>> m_windows;
};

TEST_F(LeastSizesTest, EveryWindowFitsALaptopScreenAtItsLeastSize)
{
    if (ranOnALaptopScreen("LeastSizesTest.EveryWindowFitsALaptopScreenAtItsLeastSize"))
        return;
    const QList<LeastWindow> all = windows();
    for (const LeastWindow &window : all) {
        SCOPED_TRACE(window.name);
        QWidget *shown = window.open();
        ASSERT_NE(shown, nullptr);
        settle();
        const QSize least = leastWindowSize(*shown);
        EXPECT_LE(least.width(), kLaptopRoom.width());
        EXPECT_LE(least.height(), kLaptopRoom.height());
        // At that size the window's areas scroll up and down only.
        shown->resize(least.boundedTo(shown->maximumSize()));
        settle();
        const QStringList sideways = sidewaysScrolling(*shown);
        EXPECT_TRUE(sideways.isEmpty()) << sideways.join(QLatin1Char('\n')).toStdString();
        closeSheet();
        m_windows.clear();
        if (HelpWindow::shared())
            HelpWindow::shared()->close();
    }
}

TEST_F(LeastSizesTest, TheLargeViewKeepsHalfTheMainWindowAtItsLeastWidth)
{
    if (ranOnALaptopScreen("LeastSizesTest.TheLargeViewKeepsHalfTheMainWindowAtItsLeastWidth"))
        return;
    struct Columns
    {
        const char *name;
        std::optional<double> sidebar;
        std::optional<double> info;
    };
    const Columns cases[] = {
        { "the columns as they start", std::nullopt, std::nullopt },
        { "both columns dragged to their widest", 520.0, 560.0 },
        { "a wide folder column", 520.0, std::nullopt },
        { "a wide info panel", std::nullopt, 560.0 },
    };
    for (const Columns &columns : cases) {
        SCOPED_TRACE(columns.name);
        for (const auto &[key, width] : { std::pair { "sidebarWidth330", columns.sidebar },
                 std::pair { "infoWidth330", columns.info } }) {
            m_prefs->setValue(QString::fromLatin1(key), width ? QVariant(*width) : QVariant());
        }
        m_state->setShowSidebar(true);
        m_state->setShowInfo(true);
        m_state->setCurrentIndex(0);
        m_state->setMode(ViewMode::preview);
        auto window = std::make_unique<MainWindow>(*m_state);
        window->show();
        settle();
        window->resize(leastWindowSize(*window));
        settle();
        const auto *preview = window->findChild<PreviewView *>();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(preview->isVisible());
        EXPECT_GE(2 * preview->width(), window->width())
            << "the large view is " << preview->width() << " of " << window->width() << " px";
        // The columns are still there, narrower.
        const QWidget *centre = window->findChild<QWidget *>(QStringLiteral("centre"));
        ASSERT_NE(centre, nullptr);
        EXPECT_LT(centre->width(), window->width());
        // Widened again, the columns take back the widths they were given.
        const int given
            = qRound(columns.sidebar.value_or(330)) + qRound(columns.info.value_or(330)) + 10;
        window->resize(2 * given + 100, 900);
        settle();
        EXPECT_EQ(window->width() - centre->width(), given);
        window.reset();
        m_state->setMode(ViewMode::grid);
    }
}

} // namespace
