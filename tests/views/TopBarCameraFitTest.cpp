// The top bar with the camera pill: at 1600 pixels the sort menu and the search field keep their
// place in the bar, whole and at rest, also after the window was narrow and groups of the bar
// went into the "»" panel and came back.

#include "ViewsTestSupport.h"

#include "support/TempDir.h"
#include "tether/CameraHub.h"
#include "views/bars/SortMenu.h"
#include "views/bars/TopBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

namespace {

class TopBarCameraFitTest : public ViewsTest
{
protected:
    void TearDown() override
    {
        CameraHub::shared().setUsbOn(false);
        ViewsTest::TearDown();
    }
};

} // namespace

TEST_F(TopBarCameraFitTest, SortAndSearchStayWholeAt1600WithThePill)
{
    TempDir destination;
    CameraHub::shared().setDestination(destination.path());
    struct Case
    {
        const char *what;
        // The bar's widths, one after the other, before it is judged at 1600; the pill comes
        // after the first.
        QList<int> widths;
    };
    const Case cases[] = {
        { "shown at 1600", { 1600 } },
        { "the pill comes in a narrow window, which is then widened", { 1100, 1600 } },
        { "narrowed with the pill, then widened", { 1600, 1100, 1600 } },
        { "narrowed step by step with the pill, then widened", { 1500, 1300, 1100, 1600 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CameraHub::shared().setUsbOn(false);
        QWidget window;
        auto *bar = new TopBar(*m_state, &window);
        const auto widen = [&](int width) {
            window.resize(width, 54);
            bar->setGeometry(0, 0, width, 54);
            QCoreApplication::processEvents();
        };
        widen(c.widths.first());
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The sort menu holds the keyboard focus, as after the user chose an order from it.
        auto *sort = bar->sortMenu()->findChild<QToolButton *>(QStringLiteral("SortMenuButton"));
        ASSERT_NE(sort, nullptr);
        sort->setFocus();
        ASSERT_TRUE(sort->hasFocus());
        CameraHub::shared().setUsbOn(true, m_state.get());
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->findChild<QWidget *>(QStringLiteral("CameraPill"))->isVisible());
        for (const int width : c.widths.mid(1))
            widen(width);

        // Everything is in the bar again, the search field at rest, the sort menu whole.
        auto *search = bar->findChild<QWidget *>(QStringLiteral("QuickSearchField"));
        ASSERT_NE(search, nullptr);
        EXPECT_FALSE(search->findChild<QLineEdit *>()->hasFocus());
        EXPECT_TRUE(bar->overflowed().isEmpty());
        for (QWidget *control : { static_cast<QWidget *>(sort), search }) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(control->isVisibleTo(bar));
            EXPECT_FALSE(bar->overflowPanel()->isAncestorOf(control));
            EXPECT_GE(control->width(), control->sizeHint().width());
            const QRect place(control->mapTo(bar, QPoint(0, 0)), control->size());
            EXPECT_TRUE(bar->rect().contains(place));
        }
        EXPECT_EQ(sort->text(), QStringLiteral("Orden: Nombre"));
    }
}
