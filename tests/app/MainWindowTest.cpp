// The main window's frame: its regions and which of them show for each state, the column widths
// from the stored settings, the drag handles, the empty states, and the sheets.

#include "support/TempDir.h"

#include "model/Toast.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"
#include "views/window/ContentView.h"
#include "views/window/EmptyStateView.h"
#include "views/window/MainWindow.h"
#include "views/window/PanelResizer.h"
#include "views/window/SheetRouter.h"
#include "views/window/ToastView.h"

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Runs the real main window on a state and preferences of its own, changes one or the other, and
// checks which regions, sheets and texts result. Each test gets a fresh window of 1400 by 800 from
// SetUp(). The helpers look regions up by object name, fill the state with photos and list the
// open sheets. Visibility is mostly checked right after a change, while checks on widths first
// process events so that the layouts can take the new sizes.
class Frame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Built in the order of dependence: the state takes the preferences and the window takes
        // the state.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        // The map sheet asks this test's empty folder for its tiles, never a public server.
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"),
            QString(
                QUrl::fromLocalFile(m_dir.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png")));
        m_window = std::make_unique<MainWindow>(*m_state);
        m_window->resize(1400, 800);
        m_window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // Taken down in reverse, so the window is gone before the state it was built on. The
        // preferences follow with the fixture's members.
        m_window.reset();
        m_state.reset();
        // The shared preferences outlive the fixture, so the tile address from SetUp() is replaced
        // by an empty value and does not carry over to other tests.
        Preferences::shared().setValue(QStringLiteral("geo.tileURL"), QVariant());
    }

    // A missing name is recorded as a failure with that name, but the test runs on and gets null.
    QWidget *region(const char *name) const
    {
        auto *widget = m_window->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // Asks whether the region would show if the window did, so the answer does not depend on the
    // window itself being on screen. A missing region counts as not shown.
    bool shown(const char *name) const
    {
        QWidget *widget = region(name);
        return widget && widget->isVisibleTo(m_window.get());
    }
    // The image files are not created; the photos only carry paths. Both lists are set, the
    // folder's photos and the visible ones.
    void givePhotos(int count)
    {
        AppState::PhotoList photos;
        for (int i = 0; i < count; ++i) {
            ScannedItem item;
            item.url = m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            item.previewURL = item.url;
            photos.append(Photo::make(item));
        }
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
    }
    // Hidden dialogs are skipped, so a closed sheet that has not been destroyed yet does not count
    // as open.
    QList<QDialog *> sheets() const
    {
        QList<QDialog *> open;
        for (QDialog *dialog : m_window->findChildren<QDialog *>(QStringLiteral("sheet"))) {
            if (dialog->isVisible())
                open.append(dialog);
        }
        return open;
    }

    // Declared first and so destroyed last, after the preferences whose file lies in this folder.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace

TEST_F(Frame, TheMainWindowIsTitledKavloAndKeepsItsMinimumSize)
{
    EXPECT_EQ(m_window->objectName(), QStringLiteral("main"));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Kavlo"));
    // Smaller than the minimum both ways, so the window has to refuse the size.
    m_window->resize(800, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(m_window->width(), 1100);
    EXPECT_GE(m_window->height(), 600);
    // The minimum is the content's, below the menu bar that the window holds too.
    ASSERT_TRUE(m_window->menuBar()->isVisibleTo(m_window.get()));
    EXPECT_GT(m_window->menuBar()->height(), 0);
    EXPECT_GE(m_window->centralWidget()->width(), 1100);
    EXPECT_GE(m_window->centralWidget()->height(), 600);
    // The lookup also finds hidden widgets: these regions exist from the start, whichever of them
    // the state shows.
    for (const char *name : { "TopBar", "BottomBar", "SidebarView", "InfoPanel", "PathBar",
             "BrowseBanner", "GridView", "PreviewView", "FacePanel", "CompareView", "ToastView",
             "RecentsDrawer", "LauncherOverlay", "LoupeOverlay", "EmptyStateView" }) {
        EXPECT_TRUE(m_window->findChild<QWidget *>(QString::fromLatin1(name))) << name;
    }
}

TEST_F(Frame, TheColumnsFollowTheirSettingsAndTheCentreKeepsItsMinimum)
{
    m_state->setShowSidebar(true);
    m_state->setShowInfo(true);
    // Written after the window was built, so the column must follow a change of the setting. The
    // info column has nothing stored and keeps its 330.
    m_prefs->setValue(QStringLiteral("sidebarWidth330"), 250.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(region("SidebarView")->width(), 250);
    EXPECT_EQ(region("InfoPanel")->width(), 330);
    // A width stored outside the handle's range is used as stored, where the centre keeps the
    // room it is owed (with the folder column beside it, the columns would give way).
    m_state->setShowSidebar(false);
    // With the folder column hidden, 700 of the window's 1400 leaves the centre far more than its
    // minimum of 420.
    m_prefs->setValue(QStringLiteral("infoWidth330"), 700.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(region("InfoPanel")->width(), 700);
    m_state->setShowSidebar(true);

    // Together the columns ask for 1080 of the 1100 set below, which would leave the centre 20, so
    // they must yield to keep its 420.
    m_prefs->setValue(QStringLiteral("sidebarWidth330"), 520.0);
    m_prefs->setValue(QStringLiteral("infoWidth330"), 560.0);
    m_window->resize(1100, 700);
    QCoreApplication::processEvents();
    QWidget *centre = m_window->findChild<QWidget *>(QStringLiteral("centre"));
    ASSERT_TRUE(centre);
    EXPECT_GE(centre->width(), 420);

    m_state->setShowSidebar(false);
    m_state->setShowInfo(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown("SidebarView"));
    EXPECT_FALSE(shown("InfoPanel"));
    // Equal widths mean that the hidden columns leave no gap and their handles take no room
    // either.
    EXPECT_EQ(centre->width(), m_window->centralWidget()->width());
}

TEST_F(Frame, DraggingAHandleStoresAClampedWholeWidth)
{
    struct Case
    {
        double start, dx;
        PanelResizer::Range range;
        bool growsToRight;
        double expected;
    };
    // The offset is added when the column grows to the right and subtracted otherwise, then the
    // result is clamped to the range. The fourth case gives 330 + 400 = 730, cut to 560, and the
    // last 700 - 1 = 699, also cut to 560.
    const Case cases[] = {
        { 330, 40.4, { 200, 520 }, true, 370 }, // rounded to a whole point
        { 330, -500, { 200, 520 }, true, 200 }, // clamped at the bottom
        { 330, 40, { 260, 560 }, false, 290 }, // a column on the right narrows to the right
        { 330, -400, { 260, 560 }, false, 560 },
        { 700, 1, { 260, 560 }, false, 560 }, // an out-of-range width is clamped once dragged
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelResizer::draggedWidth(c.start, c.dx, c.range, c.growsToRight), c.expected);

    // A real drag of the sidebar's handle.
    m_state->setShowSidebar(true);
    QCoreApplication::processEvents();
    // The first handle found is taken to be the sidebar's; the stored key checked at the end
    // confirms it. With no handle at all, value(0) gives null and the test stops.
    auto *handle = m_window->findChildren<PanelResizer *>().value(0);
    ASSERT_TRUE(handle);
    // Pressed at x = 2 and moved to x = 62, the drag covers 60, so the starting 330 becomes 390.
    // The move event is built by hand and carries the left button as held down.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(62, 50), handle->mapToGlobal(QPointF(62, 50)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(62, 50));
    // The drag writes the setting, and the column takes its width from there once events have run.
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("sidebarWidth330")), 390.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(region("SidebarView")->width(), 390);
}

TEST_F(Frame, TheCentreShowsTheEmptyStateOrTheGridWithThePreviewOrCompareOverIt)
{
    EXPECT_TRUE(shown("EmptyStateView"));
    EXPECT_FALSE(shown("GridView"));

    givePhotos(3);
    EXPECT_FALSE(shown("EmptyStateView"));
    EXPECT_TRUE(shown("GridView"));
    EXPECT_TRUE(shown("PathBar"));
    EXPECT_FALSE(shown("PreviewView"));

    m_state->setMode(ViewMode::preview);
    EXPECT_TRUE(shown("GridView")); // kept under the preview
    EXPECT_TRUE(shown("PreviewView"));
    EXPECT_FALSE(shown("FacePanel"));
    EXPECT_FALSE(shown("PathBar"));
    // The face panel needs both the preview and this setting: it was hidden a moment ago in the
    // same mode.
    m_prefs->setValue(QStringLiteral("showFacePanel"), true);
    EXPECT_TRUE(shown("FacePanel"));
    EXPECT_EQ(region("FacePanel")->width(), 210);

    m_state->setMode(ViewMode::compare);
    EXPECT_FALSE(shown("PreviewView"));
    EXPECT_TRUE(shown("CompareView"));
    EXPECT_FALSE(shown("BrowseBanner"));

    // The folder's last photo goes: the empty state, whatever the mode.
    m_state->setPhotos({});
    // The mode is still compare here, so having no photos outranks it.
    EXPECT_TRUE(shown("EmptyStateView"));
    EXPECT_FALSE(shown("GridView"));
    EXPECT_FALSE(shown("CompareView"));
}

TEST_F(Frame, AToastShowsAtTheBottomOfTheCentreExceptInThePreview)
{
    givePhotos(1);
    m_state->setToast(Toast { QUuid::createUuid(), QStringLiteral("Hecho"), {} });
    EXPECT_TRUE(shown("ToastView"));
    auto *toast = static_cast<ToastView *>(region("ToastView"));
    QWidget *stack = toast->parentWidget();
    // The pill 14 above the foot, its shadow below it within the centre.
    EXPECT_EQ(stack->height() - (toast->geometry().top() + toast->pillRect().bottom() + 1), 14);
    // pillRect() is in the toast's own coordinates, hence the added top. The toast reaches 10
    // below the pill, which itself ends 14 above the foot, so 4 remain free under the toast.
    EXPECT_EQ(
        toast->geometry().bottom() - (toast->geometry().top() + toast->pillRect().bottom()), 10);
    EXPECT_LE(toast->geometry().bottom(), stack->height() - 1);

    m_state->setMode(ViewMode::preview);
    // Leaving the screen may take a while, so the test waits for it; coming back below is checked
    // at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, 30000));
    m_state->setMode(ViewMode::grid);
    // The preview only hid the toast. The state still holds it, so it returns without being set
    // again.
    EXPECT_TRUE(toast->isVisible());
    m_state->setToast(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast->isVisible(); }, 30000));
}

TEST_F(Frame, OneSheetAtATimeAndClosingItClearsTheState)
{
    m_state->setActiveSheet(SheetKind::rename);
    ASSERT_EQ(sheets().size(), 1);
    EXPECT_EQ(sheets().at(0)->windowTitle(), SheetRouter::title(SheetKind::rename));
    EXPECT_EQ(sheets().at(0)->windowModality(), Qt::WindowModal);

    // Set while the rename sheet is still open: the new kind replaces it and does not stack on
    // top.
    m_state->setActiveSheet(SheetKind::export_);
    QCoreApplication::processEvents();
    ASSERT_EQ(sheets().size(), 1);
    EXPECT_EQ(sheets().at(0)->windowTitle(), SheetRouter::title(SheetKind::export_));

    // Closed by the user: the state has no sheet, and the same kind opens again at once.
    sheets().at(0)->reject();
    EXPECT_EQ(m_state->activeSheet(), std::nullopt);
    EXPECT_TRUE(sheets().isEmpty());
    // Asking for the same kind counts as a change again because the rejection left the state
    // without a sheet.
    m_state->setActiveSheet(SheetKind::export_);
    EXPECT_EQ(sheets().size(), 1);

    // Closed by the state.
    m_state->setActiveSheet(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheets().isEmpty());

    // Every kind has a sheet with its own title.
    QSet<QString> titles;
    // Relies on rename being the first kind and taste the last, with no gaps between. Each kind
    // replaces the previous one without events being processed, so the old sheet must be hidden at
    // once.
    for (int kind = int(SheetKind::rename); kind <= int(SheetKind::taste); ++kind) {
        m_state->setActiveSheet(SheetKind(kind));
        ASSERT_EQ(sheets().size(), 1);
        titles.insert(sheets().at(0)->windowTitle());
    }
    // A set keeps one copy of equal titles, so two kinds sharing a title would bring the size
    // below 16.
    EXPECT_EQ(titles.size(), 16);
}

// The conditions are piled up from the weakest to the strongest, mostly without clearing the
// earlier ones, so each check also shows which state wins: folder tiles over the plain prompt,
// denied access over those, search results over that, and reading over everything before it.
TEST_F(Frame, TheEmptyStateIsTheFirstOfItsStatesThatHolds)
{
    auto *empty = m_window->findChild<EmptyStateView *>();
    ASSERT_TRUE(empty);
    using Kind = EmptyStateView::Kind;
    const QString open = QStringLiteral(
        "Elige una carpeta en la columna de la izquierda, Ctrl+O o arrástrala aquí");

    EXPECT_EQ(empty->kind(), Kind::openFolder);
    EXPECT_EQ(
        empty->texts(), (QStringList { QStringLiteral("Abre una carpeta de imágenes"), open }));
    // The kind stays openFolder with a folder set; only the first text changes, from the
    // invitation to the notice that there are no images.
    m_state->setFolder(m_dir.path());
    EXPECT_EQ(
        empty->texts(), (QStringList { QStringLiteral("No hay imágenes en esta carpeta"), open }));

    // Other files show as tiles only with "gridOtherFiles" on.
    m_state->setOtherFiles({ m_dir.filePath(QStringLiteral("notes.txt")) });
    EXPECT_EQ(empty->kind(), Kind::openFolder);
    m_prefs->setValue(QStringLiteral("gridOtherFiles"), true);
    EXPECT_EQ(empty->kind(), Kind::folderTiles);
    m_prefs->setValue(QStringLiteral("gridOtherFiles"), false);
    // Subfolders are enough by themselves, even with the setting for other files off again.
    m_state->setSubfolders({ m_dir.filePath(QStringLiteral("sub")) });
    EXPECT_EQ(empty->kind(), Kind::folderTiles);

    m_state->setAccessDenied(true);
    EXPECT_EQ(empty->kind(), Kind::access);
    EXPECT_EQ(empty->texts().value(0), QStringLiteral("No tienes permiso para leer esta carpeta"));

    // Access is still marked as denied, yet the empty results take precedence.
    m_state->setBrowseMode(BrowseMode::results);
    m_state->setResultsTitle(QStringLiteral("novia"));
    EXPECT_EQ(empty->kind(), Kind::noResults);
    const QString name = QFileInfo(m_dir.path()).fileName();
    EXPECT_EQ(empty->texts(),
        (QStringList { QStringLiteral("Ninguna imagen con «novia»"),
            QStringLiteral("Se ha buscado en «%1» y todas sus subcarpetas").arg(name) }));
    // A named place replaces both the folder's name and the mention of its subfolders.
    m_state->setResultsPlace(QStringLiteral("Catálogo"));
    EXPECT_EQ(empty->texts().value(1), QStringLiteral("Se ha buscado en Catálogo"));

    // While loading, the first text depends on the browse mode, so the next checks change only
    // that mode.
    m_state->setLoading(true);
    EXPECT_EQ(empty->kind(), Kind::reading);
    EXPECT_EQ(empty->texts(), QStringList { QStringLiteral("Preparando los resultados…") });
    m_state->setBrowseMode(BrowseMode::tree);
    EXPECT_EQ(empty->texts(), QStringList { QStringLiteral("Leyendo las subcarpetas…") });
    // A count adds a second line, with the thousands set apart by a point: 12345 reads "12.345".
    m_state->setScanCount(12345);
    EXPECT_EQ(empty->texts(),
        (QStringList { QStringLiteral("Leyendo las subcarpetas…"),
            QStringLiteral("12.345 imágenes encontradas") }));
    // The count is still 12345, but reading a single folder does not show it.
    m_state->setBrowseMode(BrowseMode::folder);
    EXPECT_EQ(empty->texts(), QStringList { QStringLiteral("Leyendo carpeta…") });
}
