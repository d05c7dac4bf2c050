// The wheel over a drop-down, a number field or a slider on a scrolling page scrolls the page and
// leaves the control's value alone unless the control has the keyboard focus: every sheet of the
// main window, every pane of the settings window and the info panel's tabs, with wheel events
// sent to each control as the pointer over it would send them. A control with the focus, and one
// outside any scrolling page, still takes the wheel.

#include "SheetTestSupport.h"

#include "search/ui/InfoPanel.h"
#include "settings/ui/SettingsWindow.h"
#include "views/bars/TopBar.h"
#include "views/common/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// Every kind of sheet the main window shows.
const QList<SheetKind> &allSheets()
{
    static const QList<SheetKind> kinds { SheetKind::rename, SheetKind::ingest,
        SheetKind::cameraSync, SheetKind::export_, SheetKind::clientSelection, SheetKind::iptc,
        SheetKind::upload, SheetKind::advancedSearch, SheetKind::preselect, SheetKind::people,
        SheetKind::catalog, SheetKind::crop, SheetKind::contactSheet, SheetKind::map,
        SheetKind::camera, SheetKind::taste };
    return kinds;
}

// What a control shows: its text or its position.
QString valueOf(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        return spin->text();
    if (auto *slider = qobject_cast<QAbstractSlider *>(control))
        return QString::number(slider->value());
    return QString();
}

// The widgets as guarded pointers, which read as null once a widget is deleted.
template<typename T> QList<QPointer<T>> watchedWidgets(const QList<T *> &widgets)
{
    return QList<QPointer<T>>(widgets.cbegin(), widgets.cend());
}

QString nameOf(QWidget *control)
{
    return QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ')
        + control->objectName() + QStringLiteral(" «") + valueOf(control) + QStringLiteral("»");
}

// One notch of the wheel over the middle of `control`, delivered to it as the pointer would.
void wheel(QWidget *control, int notches)
{
    const QPoint at = control->rect().center();
    QWheelEvent event(at, control->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &event);
}

class WheelOnScrollPagesTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        m_guard = WheelGuard::install(*qApp);
    }
    void TearDown() override
    {
        m_other.reset();
        delete m_guard.data();
        SheetTest::TearDown();
    }

    // Sends the wheel to every enabled control shown on a scrolling page of `root` and checks
    // that the page scrolled and the control kept its value. Returns how many were tried.
    int checkScrollingPages(QWidget *root)
    {
        // A page may be built anew while the wheel is tried (the information tab redraws its
        // body when a background pass reports on the photos): what is gone by its turn is
        // passed over.
        int tried = 0;
        for (const QPointer<QAbstractScrollArea> &area :
            watchedWidgets(root->findChildren<QAbstractScrollArea *>())) {
            if (!area || !area->isVisibleTo(root->window()))
                continue;
            for (const QPointer<QWidget> &control :
                watchedWidgets(area->viewport()->findChildren<QWidget *>())) {
                if (!area || !control)
                    continue;
                if (WheelGuard::guardedControl(control) != control
                    || WheelGuard::scrollingPageViewport(control) != area->viewport()
                    || !control->isVisibleTo(root->window()) || !control->isEnabled())
                    continue;
                SCOPED_TRACE(nameOf(control).toStdString());
                checkControl(area, control);
                ++tried;
            }
        }
        return tried;
    }

    void checkControl(QAbstractScrollArea *area, QPointer<QWidget> control)
    {
        // A page short enough to scroll, with the control in sight and not at the end the
        // wheel turns towards.
        area->setMaximumHeight(std::max(80, control->height() + 40));
        QApplication::processEvents();
        if (!control) {
            area->setMaximumHeight(QWIDGETSIZE_MAX);
            return;
        }
        if (auto *scroll = qobject_cast<QScrollArea *>(area))
            scroll->ensureWidgetVisible(control, 0, 10);
        QScrollBar *bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the page does not scroll";
        const bool down = bar->value() < bar->maximum();
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        const QString before = valueOf(control);
        const int scrolled = bar->value();
        wheel(control, down ? -1 : 1);
        EXPECT_EQ(valueOf(control), before) << "the wheel changed the control";
        if (down)
            EXPECT_GT(bar->value(), scrolled) << "the page did not scroll";
        else
            EXPECT_LT(bar->value(), scrolled) << "the page did not scroll";
        area->setMaximumHeight(QWIDGETSIZE_MAX);
    }

    QPointer<WheelGuard> m_guard;
    std::unique_ptr<QWidget> m_other;
};

} // namespace

TEST_F(WheelOnScrollPagesTest, EverySheetsPageScrollsUnderTheWheel)
{
    int tried = 0;
    for (const SheetKind kind : allSheets()) {
        SCOPED_TRACE(SheetRouter::title(kind).toStdString());
        QWidget *sheet = openSheet(kind);
        tried += checkScrollingPages(sheet);
        closeSheet();
    }
    // The export sheet's number fields and sliders, the preselection's drop-downs, …
    EXPECT_GE(tried, 10);
}

TEST_F(WheelOnScrollPagesTest, EverySettingsPaneScrollsUnderTheWheel)
{
    auto *window = new SettingsWindow(*m_state);
    m_other.reset(window);
    window->show();
    int tried = 0;
    for (const SettingsPane &pane : SettingsWindow::panes()) {
        SCOPED_TRACE(pane.id.toStdString());
        window->selectPane(pane.id);
        QApplication::processEvents();
        tried += checkScrollingPages(window);
    }
    EXPECT_GE(tried, 10);
}

TEST_F(WheelOnScrollPagesTest, TheInfoPanelsTabsScrollUnderTheWheel)
{
    auto *panel = new InfoPanel(*m_state);
    m_other.reset(panel);
    panel->resize(330, 900);
    panel->show();
    QApplication::processEvents();
    // The zoom control's slider sits on the information tab's page.
    EXPECT_GE(checkScrollingPages(panel), 1);
}

TEST_F(WheelOnScrollPagesTest, AFocusedControlAndOneOffThePageTakeTheWheel)
{
    QWidget *sheet = openSheet(SheetKind::preselect);
    // "Agrupar", on the sheet's scrolling page.
    auto *grouping = sheet->findChild<QComboBox *>(QStringLiteral("pre.sensitivity"));
    ASSERT_NE(grouping, nullptr);
    ASSERT_NE(WheelGuard::scrollingPageViewport(grouping), nullptr);
    grouping->setCurrentIndex(0);
    m_dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
    grouping->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grouping->hasFocus(); }, 10000));
    // A notch down moves to the next item.
    wheel(grouping, -1);
    EXPECT_EQ(grouping->currentIndex(), 1);
    closeSheet();

    // The thumbnail size slider of the top bar lies on no scrolling page.
    auto *bar = new TopBar(*m_state);
    m_other.reset(bar);
    bar->resize(1400, 52);
    bar->show();
    QSlider *slider = bar->sizeSlider();
    ASSERT_EQ(WheelGuard::scrollingPageViewport(slider), nullptr);
    const int before = slider->value();
    wheel(slider, before > slider->minimum() ? -1 : 1);
    EXPECT_NE(slider->value(), before);
}

TEST_F(WheelOnScrollPagesTest, TheWheelGivesNoControlTheFocus)
{
    QWidget *sheet = openSheet(SheetKind::export_);
    const QList<QWidget *> controls = sheet->findChildren<QWidget *>();
    int seen = 0;
    for (QWidget *control : controls) {
        if (WheelGuard::guardedControl(control) != control
            || !control->isVisibleTo(sheet->window()))
            continue;
        ++seen;
        SCOPED_TRACE(nameOf(control).toStdString());
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
    }
    EXPECT_GT(seen, 0);
}
