// The top bar: the sort menu, the grid tool buttons, the thumbnail size control, and the places
// kept for the buttons other features bring.

#include "ViewsTestSupport.h"

#include "fileops/Toast.h"
#include "views/BusySpinner.h"
#include "views/FilterBar.h"
#include "views/GridToolButtons.h"
#include "views/RegionPlaceholder.h"
#include "views/SortMenu.h"
#include "views/TopBar.h"

#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

namespace {

QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title && !action->isSeparator())
            return action;
    }
    return nullptr;
}

class TopBarTest : public ViewsTest
{
};

} // namespace

TEST_F(TopBarTest, TheSortMenuShowsTheStoredOrderAndChangesOneHalfAtATime)
{
    m_prefs->setValue(QStringLiteral("sortKey"), QStringLiteral("captureDate"));
    m_prefs->setValue(QStringLiteral("sortAscending"), false);
    AppState state(*m_prefs);
    SortMenu menu(state);
    EXPECT_EQ(menu.button()->text(), QStringLiteral("Orden: Disparo"));
    EXPECT_EQ(menu.button()->toolTip(), QStringLiteral("Orden de las miniaturas"));

    // The menu lists the eight keys with their long titles, then the two directions.
    QStringList titles;
    for (QAction *action : menu.menu()->actions()) {
        if (!action->isSeparator())
            titles.append(action->text());
    }
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Nombre de archivo"), QStringLiteral("Fecha de disparo"),
            QStringLiteral("Fecha de creación del archivo"),
            QStringLiteral("Fecha de modificación"), QStringLiteral("Tamaño de archivo"),
            QStringLiteral("Dimensiones (píxeles)"), QStringLiteral("Tipo de archivo"),
            QStringLiteral("Mi gusto (puntuación)"), QStringLiteral("Ascendente"),
            QStringLiteral("Descendente") }));
    const QList<QAction *> sections = menu.menu()->actions();
    EXPECT_EQ(sections.first()->text(), QStringLiteral("Ordenar por"));
    EXPECT_TRUE(actionTitled(menu.menu(), QStringLiteral("Fecha de disparo"))->isChecked());
    EXPECT_TRUE(actionTitled(menu.menu(), QStringLiteral("Descendente"))->isChecked());

    // A key keeps the direction; a direction keeps the key; both are stored.
    actionTitled(menu.menu(), QStringLiteral("Tamaño de archivo"))->trigger();
    EXPECT_EQ(state.sortKey(), SortKey::size);
    EXPECT_FALSE(state.sortAscending());
    EXPECT_EQ(menu.button()->text(), QStringLiteral("Orden: Tamaño"));
    EXPECT_TRUE(actionTitled(menu.menu(), QStringLiteral("Tamaño de archivo"))->isChecked());
    actionTitled(menu.menu(), QStringLiteral("Ascendente"))->trigger();
    EXPECT_EQ(state.sortKey(), SortKey::size);
    EXPECT_TRUE(state.sortAscending());
    EXPECT_EQ(m_prefs->string(QStringLiteral("sortKey")), QStringLiteral("size"));
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("sortAscending")), true);

    // A change made elsewhere (the View menu) shows here too.
    state.setSort(SortKey::taste, false);
    EXPECT_EQ(menu.button()->text(), QStringLiteral("Orden: Gusto"));
    EXPECT_TRUE(actionTitled(menu.menu(), QStringLiteral("Descendente"))->isChecked());

    // The spinner shows while a re-sort runs.
    EXPECT_FALSE(menu.spinner()->isVisibleTo(&menu));
    state.setSorting(true);
    EXPECT_TRUE(menu.spinner()->isVisibleTo(&menu));
    state.setSorting(false);
    EXPECT_FALSE(menu.spinner()->isVisibleTo(&menu));
}

TEST_F(TopBarTest, EverySortKeyHasItsLabelWord)
{
    const QStringList words = { QStringLiteral("Nombre"), QStringLiteral("Disparo"),
        QStringLiteral("Creación"), QStringLiteral("Modificación"), QStringLiteral("Tamaño"),
        QStringLiteral("Dimensiones"), QStringLiteral("Tipo"), QStringLiteral("Gusto") };
    ASSERT_EQ(SortKeys::allCases().size(), words.size());
    for (qsizetype i = 0; i < words.size(); ++i)
        EXPECT_EQ(SortMenu::labelWord(SortKeys::allCases().at(i)), words.at(i));
}

TEST_F(TopBarTest, TheToolButtonsSwitchTheToolWithItsToastAndAreInertOutsideTheGrid)
{
    GridToolButtons buttons(*m_state);
    EXPECT_EQ(buttons.button(GridTool::arrow)->toolTip(),
        QStringLiteral("Flecha: clic para seleccionar (L)"));
    EXPECT_EQ(buttons.button(GridTool::loupe)->toolTip(),
        QStringLiteral("Lupa: mantén pulsado el clic sobre una miniatura para verla "
                       "ampliada (L)"));

    // The current tool: nothing happens, no toast.
    click(buttons.button(GridTool::arrow));
    EXPECT_EQ(m_state->gridTool(), GridTool::arrow);
    EXPECT_FALSE(m_state->toast());

    click(buttons.button(GridTool::loupe));
    EXPECT_EQ(m_state->gridTool(), GridTool::loupe);
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->message,
        QStringLiteral("Lupa: mantén pulsado el clic sobre una miniatura (L: volver a la "
                       "flecha)"));
    click(buttons.button(GridTool::arrow));
    EXPECT_EQ(m_state->gridTool(), GridTool::arrow);
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("Flecha: clic para seleccionar"));

    load({ photo("a.jpg") });
    m_state->switchMode(ViewMode::preview);
    EXPECT_FALSE(buttons.isEnabled());
    click(buttons.button(GridTool::loupe));
    EXPECT_EQ(m_state->gridTool(), GridTool::arrow);
    m_state->switchMode(ViewMode::grid);
    EXPECT_TRUE(buttons.isEnabled());
}

TEST_F(TopBarTest, TheSizeButtonsStepByTenWithinTheRange)
{
    const struct
    {
        double from;
        double smaller;
        double larger;
    } cases[] = {
        { 115, 110, 125 },
        { 110, 110, 120 },
        { 315, 305, 320 },
        { 320, 310, 320 },
        { 173, 163, 183 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(TopBar::smallerSize(c.from), c.smaller);
        EXPECT_EQ(TopBar::largerSize(c.from), c.larger);
    }

    TopBar bar(*m_state);
    m_state->setCellSize(115);
    click(bar.smallerButton());
    EXPECT_EQ(m_state->cellSize(), 110);
    click(bar.smallerButton());
    EXPECT_EQ(m_state->cellSize(), 110);
    m_state->setCellSize(315);
    click(bar.largerButton());
    EXPECT_EQ(m_state->cellSize(), 320);
    EXPECT_EQ(m_prefs->doubleValue(QStringLiteral("cellSize")), 320);
}

TEST_F(TopBarTest, TheSliderFollowsTheSizeWithoutRewritingIt)
{
    TopBar bar(*m_state);
    QSlider *slider = bar.sizeSlider();
    EXPECT_EQ(slider->minimum(), 110);
    EXPECT_EQ(slider->maximum(), 320);
    EXPECT_EQ(slider->value(), 170);

    // A size between whole points, set elsewhere, stays exactly as it was.
    QSignalSpy sizeChanged(m_state.get(), &AppState::cellSizeChanged);
    m_state->setCellSize(175.5);
    EXPECT_EQ(sizeChanged.count(), 1);
    EXPECT_EQ(slider->value(), 176);
    EXPECT_EQ(m_state->cellSize(), 175.5);
    EXPECT_EQ(sizeChanged.count(), 1);

    // The user's move sets it.
    slider->setValue(173);
    EXPECT_EQ(m_state->cellSize(), 173);
    click(bar.largerButton());
    EXPECT_EQ(m_state->cellSize(), 183);
    EXPECT_EQ(slider->value(), 183);
}

TEST_F(TopBarTest, TheBarHoldsItsControlsAndThePlacesOfTheOthers)
{
    TopBar bar(*m_state);
    // The buttons of the folder column's features, then the places of those to come.
    for (const char *name : { "SettingsButton", "RecentsButton", "LauncherButton", "CameraPill" }) {
        const QWidget *widget = bar.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(qobject_cast<const RegionPlaceholder *>(widget) != nullptr,
                  qstrcmp(name, "CameraPill") == 0) << name;
    }
    EXPECT_NE(bar.findChild<RegionPlaceholder *>(QStringLiteral("QuickSearchField")), nullptr);
    EXPECT_NE(bar.findChild<QWidget *>(QStringLiteral("GridLookButtons")), nullptr);
    EXPECT_EQ(bar.findChild<RegionPlaceholder *>(QStringLiteral("GridLookButtons")), nullptr);
    EXPECT_NE(bar.sortMenu(), nullptr);
    EXPECT_NE(bar.filterBar(), nullptr);
    EXPECT_NE(bar.gridToolButtons(), nullptr);
    EXPECT_EQ(bar.smallerButton()->toolTip(), QStringLiteral("Miniaturas más pequeñas"));
    EXPECT_EQ(bar.largerButton()->toolTip(), QStringLiteral("Miniaturas más grandes"));
    const QWidget *icon = bar.findChild<QWidget *>(QStringLiteral("ApplicationIcon"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Kavlo · by Morvek"));
    EXPECT_EQ(icon->size(), QSize(42, 42));
}

TEST_F(TopBarTest, InANarrowWindowTheGapsNarrowBeforeAnythingOverlaps)
{
    QWidget window;
    auto *bar = new TopBar(*m_state, &window);
    window.resize(2400, 54);
    bar->setGeometry(0, 0, 2400, 54);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bar->layout()->spacing(), 18);
    const int roomy = bar->layout()->minimumSize().width();

    // Narrower than the bar at its full spacing, wide enough at the tight one.
    const int narrow = roomy - 40;
    bar->setGeometry(0, 0, narrow, 54);
    QTest::qWait(10);
    const int spacing = bar->layout()->spacing();
    EXPECT_LT(spacing, 18);
    EXPECT_GE(spacing, 8);
    const QList<QWidget *> items = {
        bar->sortMenu(),
        bar->filterBar(),
        bar->findChild<QWidget *>(QStringLiteral("QuickSearchField")),
        bar->gridToolButtons(),
        bar->findChild<QWidget *>(QStringLiteral("GridLookButtons")),
        bar->smallerButton(),
    };
    for (qsizetype i = 1; i < items.size(); ++i) {
        SCOPED_TRACE(items.at(i)->objectName().toStdString());
        EXPECT_LE(items.at(i - 1)->geometry().right(), items.at(i)->geometry().left());
    }
    EXPECT_LE(bar->largerButton()->geometry().right(), narrow);

    bar->setGeometry(0, 0, 2400, 54);
    QTest::qWait(10);
    EXPECT_EQ(bar->layout()->spacing(), 18);
}
