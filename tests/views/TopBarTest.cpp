// The top bar: the sort menu, the grid tool buttons, the thumbnail size control, and the places
// kept for the buttons other features bring.

#include "ViewsTestSupport.h"

#include "app/LauncherButton.h"
#include "model/Toast.h"
#include "support/InkBounds.h"
#include "tether/CameraHub.h"
#include "views/bars/ColorChip.h"
#include "views/bars/FilterBar.h"
#include "views/bars/FocusFilterButton.h"
#include "views/bars/GridToolButtons.h"
#include "views/bars/SortMenu.h"
#include "views/bars/StarFilter.h"
#include "views/bars/TopBar.h"
#include "views/common/BusySpinner.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/window/RegionPlaceholder.h"

#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QVariantAnimation>

namespace {

// Exercises the top bar: first its parts alone, then the whole bar laid out in real windows of
// several widths. The parts write to the shared AppState and follow its changes, so tests act on
// one side and read the other, and the preferences where a value is stored. The layout tests show
// the window and let events run before they measure positions or compare grabbed pixels. Menu
// entries are looked up by their visible title, passing over separators because a section heading
// is a separator that carries text.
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
    // The preferences are filled before this state is built, because it takes its order from them
    // at construction. It is separate from the fixture's own state but uses the same store.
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
    // The heading is a separator, so it was left out of the titles above and is read here from the
    // unfiltered list.
    const QList<QAction *> sections = menu.menu()->actions();
    EXPECT_EQ(sections.first()->text(), QStringLiteral("Ordenar por"));
    EXPECT_TRUE(actionTitled(menu.menu(), QStringLiteral("Fecha de disparo"))->isChecked());
    EXPECT_TRUE(actionTitled(menu.menu(), QStringLiteral("Descendente"))->isChecked());

    // A key keeps the direction; a direction keeps the key; both are stored.
    actionTitled(menu.menu(), QStringLiteral("Tamaño de archivo"))->trigger();
    // The order started as capture date, descending. Choosing the size changes the key alone, and
    // the later click on the ascending entry changes the direction alone.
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
    // The menu is never shown, so isVisible() would be false throughout. isVisibleTo() tells
    // whether the spinner would show if the menu did.
    EXPECT_TRUE(menu.spinner()->isVisibleTo(&menu));
    state.setSorting(false);
    EXPECT_FALSE(menu.spinner()->isVisibleTo(&menu));
}

TEST_F(TopBarTest, EverySortKeyHasItsLabelWord)
{
    const QStringList words = { QStringLiteral("Nombre"), QStringLiteral("Disparo"),
        QStringLiteral("Creación"), QStringLiteral("Modificación"), QStringLiteral("Tamaño"),
        QStringLiteral("Dimensiones"), QStringLiteral("Tipo"), QStringLiteral("Gusto") };
    // The words are matched to the keys by position. Stopping on a different count keeps at(i)
    // within both lists, and makes a new key fail here until it has a word.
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
    // The toast belongs to the change of tool, not to the click, so choosing the tool already in
    // use leaves the state without one.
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
    // The arrow is current at this point, so a click that got through to the disabled group would
    // show as a change to the loupe.
    click(buttons.button(GridTool::loupe));
    EXPECT_EQ(m_state->gridTool(), GridTool::arrow);
    m_state->switchMode(ViewMode::grid);
    EXPECT_TRUE(buttons.isEnabled());
}

// Each tool's symbol is 13 points tall, centred in its 28 x 22 button: the ink of the drawn
// button is the ink of the glyph set at the screen's size for 13 points.
TEST_F(TopBarTest, TheToolSymbolsAreThirteenPointsTall)
{
    GridToolButtons buttons(*m_state);
    const struct
    {
        GridTool tool;
        const char *symbol;
    } cases[] = {
        { GridTool::arrow, "cursorarrow" },
        { GridTool::loupe, "magnifyingglass" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.symbol);
        // The other tool is chosen, so the button draws its symbol alone, with no fill.
        if (m_state->gridTool() == c.tool)
            m_state->toggleGridTool();
        QAbstractButton *button = buttons.button(c.tool);
        // Both images take their size from the button, so a button of another size would shift the
        // centring in both and go unnoticed without this.
        ASSERT_EQ(button->size(), QSize(28, 22));
        QImage drawn(button->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image; otherwise the ink would span the whole button.
        button->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage expected(button->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // ink is measured.
            QPainter painter(&expected);
            painter.setPen(Qt::white);
            painter.setFont(Symbol::font(SymbolDrawing::pixels(13)));
            painter.drawText(
                expected.rect(), Qt::AlignCenter, Symbol::glyph(QString::fromLatin1(c.symbol)));
        }
        const QRect ink = inkBounds(drawn);
        // An empty result would mean that nothing was drawn, and the comparisons after it would
        // say little about the symbol.
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(ink.size(), inkBounds(expected).size());
        EXPECT_TRUE(QRect(QPoint(), button->size()).contains(ink));
    }
}

TEST_F(TopBarTest, TheSizeButtonsStepByTenWithinTheRange)
{
    // A step is ten, cut off at 110 and 320: 115 less ten would be 105 and becomes 110, and 315
    // plus ten would be 325 and becomes 320. Sizes in between are not rounded to tens, so 173 goes
    // to 163 or 183.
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
    // A further click at the lower end leaves the size at 110 instead of going below it.
    EXPECT_EQ(m_state->cellSize(), 110);
    m_state->setCellSize(315);
    click(bar.largerButton());
    EXPECT_EQ(m_state->cellSize(), 320);
    // The size is also written to the preferences, with the limited value rather than 325.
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
    // The slider holds whole numbers, so 175.5 moves it to 176. Were that move taken for the
    // user's, it would write 176 back and send a second signal; the count of one shows that it
    // does not.
    EXPECT_EQ(sizeChanged.count(), 1);
    EXPECT_EQ(slider->value(), 176);
    EXPECT_EQ(m_state->cellSize(), 175.5);
    EXPECT_EQ(sizeChanged.count(), 1);

    // The user's move sets it.
    slider->setValue(173);
    // Changing the slider's value from outside the bar's own update counts as the user's move, so
    // this time the state takes it over.
    EXPECT_EQ(m_state->cellSize(), 173);
    click(bar.largerButton());
    EXPECT_EQ(m_state->cellSize(), 183);
    EXPECT_EQ(slider->value(), 183);
}

TEST_F(TopBarTest, TheBarHoldsItsControlsAndThePlacesOfTheOthers)
{
    TopBar bar(*m_state);
    // The buttons of the folder column's features and the camera pill (hidden while nothing is
    // received).
    for (const char *name : { "SettingsButton", "RecentsButton", "LauncherButton", "CameraPill" }) {
        const QWidget *widget = bar.findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        // A placeholder could carry the same object name, so finding the name is not enough; the
        // cast gives null only when the widget is a real control.
        EXPECT_EQ(qobject_cast<const RegionPlaceholder *>(widget), nullptr) << name;
    }
    const QWidget *search = bar.findChild<QWidget *>(QStringLiteral("QuickSearchField"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(qobject_cast<const RegionPlaceholder *>(search), nullptr);
    EXPECT_NE(bar.findChild<QWidget *>(QStringLiteral("GridLookButtons")), nullptr);
    // The search by type finds a widget only if it is a RegionPlaceholder, so null here, with a
    // widget found by the same name just before, means the real group is in place.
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

namespace {

// Every control of the bar, one by one (the filter bar's chips, the buttons of each group).
QList<QWidget *> controlsOf(TopBar &bar)
{
    // A name that is not found adds a null entry, so the caller checks each control before using
    // it.
    QList<QWidget *> controls;
    for (const char *name : { "ApplicationIcon", "SettingsButton", "RecentsButton",
             "LauncherButton", "QuickSearchField", "ThumbSizeSlider" })
        controls.append(bar.findChild<QWidget *>(QString::fromLatin1(name)));
    controls << bar.sortMenu() << bar.smallerButton() << bar.largerButton();
    FilterBar *filter = bar.filterBar();
    controls << filter->allChip() << filter->allColorsChip() << filter->noColorChip()
             << filter->starFilter() << filter->focusButton();
    // One chip for each colour, so a colour added to the list is covered without a change here.
    for (const ColorClass color : ColorClasses::allColors())
        controls.append(filter->colorChip(color));
    // These two groups are entered by their buttons and not as a whole, so a single button that is
    // cut off or covered is noticed.
    for (QWidget *group : { static_cast<QWidget *>(bar.gridToolButtons()),
             bar.findChild<QWidget *>(QStringLiteral("GridLookButtons")) }) {
        for (QAbstractButton *button : group->findChildren<QAbstractButton *>())
            controls.append(button);
    }
    return controls;
}

// Whether the widget is drawn whole: inside each of its parents up to `top`.
bool drawnWhole(const QWidget *widget, const QWidget *top)
{
    // geometry() is in the parent's coordinates, as is the parent's rect(), so each step compares
    // like with like. A widget that is not under `top` reaches a missing parent and gives false.
    // Only geometry counts here: whether a widget is hidden has to be checked apart.
    for (const QWidget *child = widget; child != top; child = child->parentWidget()) {
        if (!child->parentWidget() || !child->parentWidget()->rect().contains(child->geometry()))
            return false;
    }
    return true;
}

} // namespace

TEST_F(TopBarTest, TheTilesSitTwelvePointsFromTheBarsEdgesAndTheIconReachesPastThem)
{
    QWidget window;
    // The window owns the bar as its child and deletes it at the end of the test.
    auto *bar = new TopBar(*m_state, &window);
    window.resize(1600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The height is the tile's 34 with 12 above and 12 below.
    EXPECT_EQ(bar->height(), 58);

    // The launcher's widget is its 40 x 34 tile; its beat is drawn past it by the bar.
    const QWidget *launcher = bar->findChild<QWidget *>(QStringLiteral("LauncherButton"));
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->size(), QSize(40, 34));
    const QRect tile = QRect(launcher->mapTo(bar, QPoint(0, 0)), launcher->size());
    EXPECT_EQ(tile.top(), 12);
    // QRect::bottom() is the last row inside the tile, 12 + 34 - 1 = 45, so the rows left under it
    // are 58 - 1 - 45 = 12.
    EXPECT_EQ(bar->height() - 1 - tile.bottom(), 12);
    const QWidget *icon = bar->findChild<QWidget *>(QStringLiteral("ApplicationIcon"));
    // At 42 points high and starting at 8, the icon has its middle at 29, which is also the middle
    // of the tiles that run from 12 to 46.
    ASSERT_NE(icon, nullptr);
    // Its 30-point place (42 less the 6 it reaches out above and below) is centred on the
    // tiles' row, so the icon runs from 8 to 50.
    EXPECT_EQ(icon->mapTo(bar, QPoint(0, 0)).y(), 8);
}

TEST_F(TopBarTest, TheLaunchersPulseRingIsDrawnWholeAtItsWidest)
{
    QWidget window;
    auto *bar = new TopBar(*m_state, &window);
    window.resize(1600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *launcher = bar->findChild<LauncherButton *>(QStringLiteral("LauncherButton"));
    ASSERT_NE(launcher, nullptr);
    m_prefs->setValue(QStringLiteral("launcher.pulseLearned"), 0);
    launcher->startPulse();
    const QWidget *ring = bar->findChild<QWidget *>(QStringLiteral("LauncherPulseRing"));
    ASSERT_NE(ring, nullptr);

    // At its widest the ring is 1.45 times the tile, and the beat scales it by up to 1.07.
    const QPoint centre = launcher->mapTo(&window, launcher->rect().center());
    // That comes to about 62.1 x 52.8 points, well past the 40 x 34 tile, so a ring drawn inside
    // the launcher's own widget would be cut off.
    const QSizeF widest = QSizeF(40, 34) * 1.45 * 1.07;
    const QPointF corner = QPointF(centre) - QPointF(widest.width() / 2, widest.height() / 2);
    // toAlignedRect() grows to whole pixels, so a fraction of a point at the edge still has to be
    // visible.
    const QRect drawn = QRectF(corner, widest).toAlignedRect();
    // visibleRegion() leaves out what the ring's parents clip and is in the ring's coordinates, so
    // it is moved into the window's, where the expected rectangle was worked out.
    const QRegion shown = ring->visibleRegion().translated(ring->mapTo(&window, QPoint(0, 0)));
    EXPECT_EQ(shown.intersected(drawn), QRegion(drawn))
        << "drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x"
        << drawn.height();
    // Behind the tile, and never in the way of a click.
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The stacking order compares siblings only, so this climbs from the launcher to its ancestor
    // that shares the ring's parent.
    QWidget *holder = launcher;
    while (holder->parentWidget() != ring->parentWidget())
        holder = holder->parentWidget();
    const QObjectList stack = ring->parentWidget()->children();
    // Qt paints children in the order of this list, so the lower index lies behind.
    EXPECT_LT(stack.indexOf(ring), stack.indexOf(holder));
    launcher->stopPulse();
}

TEST_F(TopBarTest, TheLaunchersBeatIsDrawnWholeAtItsPeak)
{
    QWidget window;
    QPalette dark = window.palette();
    // A fixed background keeps the grabbed pixels independent of the desktop's colours.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    window.setPalette(dark);
    auto *bar = new TopBar(*m_state, &window);
    window.resize(1600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *launcher = bar->findChild<LauncherButton *>(QStringLiteral("LauncherButton"));
    ASSERT_NE(launcher, nullptr);
    // The test needs a beat that really runs, so reduced motion is switched off before the pulse
    // starts.
    launcher->setReduceMotion(false);
    auto *beat = launcher->findChild<QVariantAnimation *>(QStringLiteral("LauncherBeat"));
    auto *ring = launcher->findChild<QVariantAnimation *>(QStringLiteral("LauncherRing"));
    ASSERT_NE(beat, nullptr);
    ASSERT_NE(ring, nullptr);
    const QRect tile(launcher->mapTo(bar, QPoint(0, 0)), launcher->size());
    const auto pixel = [](const QImage &image, const QPoint &at) {
        // Positions are in points, but the grabbed image is in device pixels: at a ratio of 2, the
        // point (10, 20) is read at (20, 40).
        return image.pixelColor(at * image.devicePixelRatio());
    };
    // Grabbed before the pulse starts, this is the picture that every later pixel is compared
    // with.
    const QImage atRest = bar->grab().toImage();

    m_prefs->setValue(QStringLiteral("launcher.pulseLearned"), 0);
    launcher->startPulse();
    ASSERT_TRUE(launcher->isPulsing());
    // Every beat begins by pushing the tile to its largest scale.
    ASSERT_TRUE(QTest::qWaitFor(
        [beat] {
            // The end value tells the push outward from the other movements of the same animation,
            // so a running beat alone is not enough.
            return beat->state() == QAbstractAnimation::Running
                && beat->endValue().toDouble() == 1.07;
        },
        8000));
    // Held there, with the ring faded out, so that what lies past the tile is the beat's alone;
    // no event is handled until the bar is grabbed.
    beat->pause();
    // The time is set only after the pause, so that a tick of the running animation cannot move
    // the scale away from its peak.
    beat->setCurrentTime(beat->duration());
    ring->pause();
    ring->setCurrentTime(ring->duration());
    // Both values are confirmed before the grab, because a smaller scale or a remaining ring would
    // make the pixel checks meaningless.
    ASSERT_DOUBLE_EQ(launcher->beatScale(), 1.07);
    ASSERT_EQ(launcher->ringOpacity(), 0);
    const QImage peak = bar->grab().toImage();

    // At 1.07 the tile grows 1.4 points past its sides and 1.2 past its top and bottom.
    const int middleX = tile.center().x();
    const int middleY = tile.center().y();
    // One pixel out lies within the growth on every side, since 1.4 and 1.2 are both more than 1.
    // Three pixels out lies beyond it, so a change there would come from something other than the
    // beat.
    const struct
    {
        const char *where;
        QPoint at;
        bool drawn;
    } cases[] = {
        { "left of the tile", { tile.left() - 1, middleY }, true },
        { "right of the tile", { tile.right() + 1, middleY }, true },
        { "above the tile", { middleX, tile.top() - 1 }, true },
        { "below the tile", { middleX, tile.bottom() + 1 }, true },
        { "left, past the beat", { tile.left() - 3, middleY }, false },
        { "right, past the beat", { tile.right() + 3, middleY }, false },
        { "above, past the beat", { middleX, tile.top() - 3 }, false },
        { "below, past the beat", { middleX, tile.bottom() + 3 }, false },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.where);
        // The two sides are equal when the pixel changed and should have, or did neither, so one
        // check serves both kinds of case.
        EXPECT_EQ(pixel(peak, test.at) != pixel(atRest, test.at), test.drawn);
    }
    launcher->stopPulse();
}

namespace {

class TopBarLeadTest : public TopBarTest
{
protected:
    void TearDown() override
    {
        // The hub is shared between tests and was handed this test's state, so it is switched off
        // before the base class tears down.
        CameraHub::shared().setUsbOn(false);
        TopBarTest::TearDown();
    }
};

} // namespace

TEST_F(TopBarLeadTest, TheTilesAndTheCameraStatusAreDrawnEightApart)
{
    TempDir destination;
    CameraHub::shared().setDestination(destination.path());
    // The pill is hidden while nothing is received, so USB is switched on to make it the last of
    // the row.
    CameraHub::shared().setUsbOn(true, m_state.get());
    const char *const row[] = { "SettingsButton", "RecentsButton", "LauncherButton", "CameraPill" };
    // The default window and the least one.
    for (const int width : { 1440, 1100 }) {
        SCOPED_TRACE(width);
        QWidget window;
        QPalette dark = window.palette();
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        window.setPalette(dark);
        auto *bar = new TopBar(*m_state, &window);
        window.resize(width, 200);
        bar->setGeometry(0, 0, width, TopBar::kHeight);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        const QImage shown = bar->grab().toImage();
        const QColor background(30, 30, 30);
        // Whether the bar draws anything but its background at x, halfway down the tiles.
        const auto drawnAt = [&](int x) {
            // The row halfway down the bar crosses the tiles at their middle, away from any
            // rounded corners, and the position is scaled to the image's device pixels.
            return shown.pixelColor(QPoint(x, bar->height() / 2) * shown.devicePixelRatio())
                != background;
        };
        // Four names make three neighbouring pairs, so the loop stops one short of the end.
        for (qsizetype i = 0; i + 1 < qsizetype(std::size(row)); ++i) {
            SCOPED_TRACE(std::string(row[i]) + " to " + row[i + 1]);
            const QWidget *left = bar->findChild<QWidget *>(QString::fromLatin1(row[i]));
            const QWidget *right = bar->findChild<QWidget *>(QString::fromLatin1(row[i + 1]));
            ASSERT_NE(left, nullptr);
            ASSERT_NE(right, nullptr);
            ASSERT_TRUE(left->isVisible());
            ASSERT_TRUE(right->isVisible());
            // Mapping x = width gives the first column past the left widget. Its last drawn column
            // is therefore leftEnd - 1, and the gap is the eight columns from leftEnd up to
            // rightStart, not including it.
            const int leftEnd = left->mapTo(bar, QPoint(left->width(), 0)).x();
            const int rightStart = right->mapTo(bar, QPoint(0, 0)).x();
            EXPECT_EQ(rightStart - leftEnd, 8);
            // Each widget is drawn up to its edges, and nothing between them.
            EXPECT_TRUE(drawnAt(leftEnd - 1));
            EXPECT_TRUE(drawnAt(rightStart));
            for (int x = leftEnd; x < rightStart; ++x)
                EXPECT_FALSE(drawnAt(x)) << x;
        }
    }
}

TEST_F(TopBarTest, EveryControlIsReachableInANarrowWindowAndAllShowInAWideOne)
{
    // The search field at rest and while in use (170-point text field, clear button and
    // subfolder toggle), the focus button naming every filter it can.
    constexpr int restingSearch = 129;
    constexpr int activeSearch = 366;
    PhotoFilter allFocus;
    allFocus.sharp = SharpFilter::sharp;
    allFocus.burstBestOnly = true;
    allFocus.newOnly = true;
    const struct
    {
        const char *name;
        int width;
        int search;
        bool focusFilters;
        bool allShown;
    } cases[] = {
        { "minimum width", 1100, restingSearch, false, false },
        { "minimum width, search in use", 1100, activeSearch, false, false },
        { "minimum width, focus filters named", 1100, restingSearch, true, false },
        { "wide window", 1600, restingSearch, false, true },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        // The state outlives each case, so an empty filter is applied as well, to clear the names
        // the case before may have left on the focus button.
        m_state->applyFilter(test.focusFilters ? allFocus : PhotoFilter());
        QWidget window;
        auto *bar = new TopBar(*m_state, &window);
        auto *search = bar->findChild<QWidget *>(QStringLiteral("QuickSearchField"));
        ASSERT_NE(search, nullptr);
        // Fixing the width stands in for a search in use, with no need for keyboard focus. It is
        // done before the bar is laid out, so the layout has to reckon with it.
        search->setFixedWidth(test.search);
        window.resize(test.width, 54);
        bar->setGeometry(0, 0, test.width, 54);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        const QList<QWidget *> controls = controlsOf(*bar);
        QList<QWidget *> inBar;
        for (QWidget *control : controls) {
            ASSERT_NE(control, nullptr);
            SCOPED_TRACE(control->objectName().toStdString());
            const bool away = bar->overflowPanel()->isAncestorOf(control);
            // Exactly one of the two must hold: a control is either in the closed panel and
            // hidden, or in the bar and visible. Both or neither would mean a control lost or
            // shown twice.
            EXPECT_NE(away, control->isVisibleTo(bar));
            if (!away) {
                EXPECT_TRUE(drawnWhole(control, bar));
                inBar.append(control);
            }
        }
        // Each pair is compared once, with both rectangles mapped to the bar because the controls
        // have different parents.
        for (qsizetype i = 0; i < inBar.size(); ++i) {
            for (qsizetype j = i + 1; j < inBar.size(); ++j) {
                const QRect a(inBar.at(i)->mapTo(bar, QPoint(0, 0)), inBar.at(i)->size());
                const QRect b(inBar.at(j)->mapTo(bar, QPoint(0, 0)), inBar.at(j)->size());
                EXPECT_FALSE(a.intersects(b)) << inBar.at(i)->objectName().toStdString() << " over "
                                              << inBar.at(j)->objectName().toStdString();
            }
        }

        if (test.allShown) {
            EXPECT_EQ(inBar.size(), controls.size());
            EXPECT_TRUE(bar->overflowed().isEmpty());
            EXPECT_FALSE(bar->overflowButton()->isVisible());
            EXPECT_FALSE(bar->filterBar()->isCompact());
            // Nothing went into the panel in the wide case, so the checks of its contents do not
            // apply.
            continue;
        }
        // At the minimum width the "»" button holds what the bar cannot: it opens a panel in
        // which those groups are drawn whole, one under the other.
        ASSERT_FALSE(bar->overflowed().isEmpty());
        ASSERT_TRUE(bar->overflowButton()->isVisible());
        EXPECT_TRUE(drawnWhole(bar->overflowButton(), bar));
        EXPECT_EQ(bar->overflowButton()->toolTip(), QStringLiteral("Más controles"));
        // Its "»" in the desktop's UI font at 12 points, semibold, as the bar's other texts are
        // sized in points.
        EXPECT_EQ(bar->overflowButton()->font().pointSizeF(), 12);
        EXPECT_EQ(bar->overflowButton()->font().weight(), QFont::DemiBold);
        // Groups leave the bar in a fixed order, so those that are away must be the start of that
        // order: with two away, its first two entries.
        EXPECT_EQ(bar->overflowed(), bar->overflowOrder().mid(0, bar->overflowed().size()));
        bar->overflowButton()->click();
        ASSERT_TRUE(waitUntil([&] { return bar->overflowPanel()->isVisible(); }));
        QCoreApplication::processEvents();
        const QList<QWidget *> away = bar->overflowed();
        for (QWidget *group : away) {
            SCOPED_TRACE(group->objectName().toStdString());
            EXPECT_TRUE(group->isVisible());
            EXPECT_TRUE(drawnWhole(group, bar->overflowPanel()));
            // Lying inside the panel is not enough, since a group could have been squeezed to fit;
            // it also has to get the width it asks for.
            EXPECT_GE(group->width(), group->sizeHint().width());
            for (QWidget *other : away) {
                if (other != group) {
                    EXPECT_FALSE(group->geometry().intersects(other->geometry()));
                }
            }
        }
        bar->overflowPanel()->hide();

        // Widened, the bar takes everything back in its full form.
        window.resize(2400, 54);
        bar->setGeometry(0, 0, 2400, 54);
        QCoreApplication::processEvents();
        EXPECT_TRUE(bar->overflowed().isEmpty());
        EXPECT_FALSE(bar->overflowButton()->isVisible());
        EXPECT_FALSE(bar->filterBar()->isCompact());
        // These are the pointers collected while the bar was narrow, so the groups have to be
        // moved back as they are and not built anew.
        for (QWidget *control : controls) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(control->isVisibleTo(bar));
            EXPECT_TRUE(drawnWhole(control, bar));
        }
    }
}

TEST_F(TopBarTest, TheGapsNarrowBeforeAnythingChangesForm)
{
    QWidget window;
    auto *bar = new TopBar(*m_state, &window);
    window.resize(2400, 54);
    bar->setGeometry(0, 0, 2400, 54);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(bar->layout()->spacing(), 18);
    // The width the bar's items take at the full spacing, less 40.
    int items = 0;
    // The sum begins with the margins, which stay taken however narrow the gaps become.
    int needed = bar->layout()->contentsMargins().left() + bar->layout()->contentsMargins().right();
    for (int i = 0; i < bar->layout()->count(); ++i) {
        QWidget *widget = bar->layout()->itemAt(i)->widget();
        // Layout items without a widget, such as stretches, and hidden widgets need no width of
        // their own and add no gap.
        if (!widget || widget->isHidden())
            continue;
        // An expanding widget has taken up the spare room of the 2400-point bar, so its present
        // width says nothing about need; it counts with the least it can shrink to.
        const bool flexible = widget->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding;
        needed += flexible ? widget->minimumWidth() : widget->width();
        ++items;
    }
    // There is one gap fewer than there are items.
    needed += 18 * (items - 1);
    // The missing 40 points can come from the gaps alone: each can give up 10, from 18 down to 8,
    // so four gaps are enough.
    bar->setGeometry(0, 0, needed - 40, 54);
    QCoreApplication::processEvents();
    EXPECT_LT(bar->layout()->spacing(), 18);
    EXPECT_GE(bar->layout()->spacing(), 8);
    EXPECT_FALSE(bar->filterBar()->isCompact());
    EXPECT_TRUE(bar->overflowed().isEmpty());
    // The right end of the larger button must still lie inside the narrowed bar, which shows that
    // the gaps really made up the difference and nothing was pushed out.
    EXPECT_LE(
        bar->largerButton()->mapTo(bar, QPoint(bar->largerButton()->width(), 0)).x(), needed - 40);

    bar->setGeometry(0, 0, 2400, 54);
    QCoreApplication::processEvents();
    // The narrowing is not permanent: with room again, the full spacing returns.
    EXPECT_EQ(bar->layout()->spacing(), 18);
}
