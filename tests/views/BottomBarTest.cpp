// The frame at the bottom of the main window: the panel handles (limits, whole points, the
// double-click back to 330), the bottom bar's spaces and toggles, the action bar's two faces and
// its cancel button, the counter and summary texts in Spanish, and the tool buttons.

#include "ViewsTestSupport.h"
#include "support/TextFit.h"

#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/FocusTarget.h"
#include "views/bars/ActionBar.h"
#include "views/bars/BarIconButton.h"
#include "views/bars/BottomBar.h"
#include "views/bars/ColorBreakdown.h"
#include "views/bars/PanelToggleButton.h"
#include "views/bars/PhotoCounter.h"
#include "views/bars/PhotoToolButtons.h"
#include "views/bars/SelectionSummary.h"
#include "views/bars/ToolGroup.h"
#include "views/bars/ViewerToolButtons.h"
#include "views/common/Accent.h"
#include "views/common/EqualDigits.h"
#include "views/window/PanelResizer.h"
#include "views/window/ToastView.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Fixture for the tests below. ViewsTest supplies `m_state`, `m_prefs` and helpers such as `load`,
// `photo` and `click`; this class adds ways to build a run of photos, to select some of them and
// to fake the pointer coming and going.
class BottomTest : public ViewsTest
{
protected:
    // The number in the name is the index in the list, so `list.at(3)` is IMG_3.jpg, which the
    // summary tests rely on. The photos are only built here: a test that needs them in the state
    // must call `load` itself.
    AppState::PhotoList photos(int count)
    {
        AppState::PhotoList list;
        for (int i = 0; i < count; ++i)
            list << photo(QStringLiteral("IMG_%1.jpg").arg(i));
        return list;
    }

    // Selects by id through a set, so the order of `chosen` is lost and a photo given twice counts
    // once. An empty list clears the selection, which the "none selected" case uses.
    void select(const AppState::PhotoList &chosen)
    {
        QSet<QUuid> ids;
        for (const auto &p : chosen)
            ids.insert(p->id());
        m_state->setSelection(ids);
    }

    // Hands the enter or leave event straight to the widget, and `sendEvent` returns only once it
    // has been handled. The caller can therefore check the look on the next line, without a real
    // pointer or a shown window.
    static void hover(QWidget *widget, bool in)
    {
        if (in) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }
};

// Drags a handle by `dx` points from its middle; `steps` moves on the way.
void drag(PanelResizer &handle, const QList<int> &moves)
{
    // The entries of `moves` are offsets from this press point, not from one another: { 10, 40 }
    // ends 40 to the right, not 50. The list must hold at least one entry, because the release
    // takes its place from the last one.
    const QPoint start(2, handle.height() / 2);
    QTest::mousePress(&handle, Qt::LeftButton, Qt::NoModifier, start);
    for (int dx : moves)
        QTest::mouseMove(&handle, start + QPoint(dx, 0));
    QTest::mouseRelease(&handle, Qt::LeftButton, Qt::NoModifier, start + QPoint(moves.last(), 0));
}

} // namespace

// Each case stores a start width, drags a new handle with real mouse events and reads the result
// back from the settings, so the path from pointer to stored width is covered. The rounding is
// checked apart, through the static function.
TEST_F(BottomTest, ResizerLimitsWholePointsAndDoubleClick)
{
    struct Case
    {
        const char *name;
        PanelResizer::Range range;
        // Tells which way a move widens the panel. With true a move to the right adds to the
        // width, with false it takes away: 330 and a move of 40 give 370 or 290.
        bool growsToRight;
        double start;
        QList<int> moves;
        double stored;
    };
    // The far moves show the clamp at both ends. For the panel that grows to the left, 330 - 900 =
    // -570 becomes 260, and 330 + 900 = 1230 becomes 560.
    const Case cases[] = {
        { "folder column 40 right", { 200, 520 }, true, 330, { 10, 40 }, 370 },
        { "info panel 40 right", { 260, 560 }, false, 330, { 10, 40 }, 290 },
        { "folder column far left", { 200, 520 }, true, 330, { -100, -900 }, 200 },
        { "folder column far right", { 200, 520 }, true, 330, { 100, 900 }, 520 },
        { "info panel far right", { 260, 560 }, false, 330, { 900 }, 260 },
        { "info panel far left", { 260, 560 }, false, 330, { -900 }, 560 },
        // Each step from the width at the start: back where it began gives the start again.
        { "there and back", { 200, 520 }, true, 300, { 60, 120, 0 }, 300 },
        // A width stored outside the range is used until the next drag, which clamps it.
        { "from outside the range", { 200, 520 }, true, 600, { 1 }, 520 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QStringLiteral("width");
        // The cases share one key, so the start must be written before the handle is made: the
        // double-click of the case before has left 330 there.
        m_prefs->setValue(key, c.start);
        PanelResizer handle(*m_prefs, key, 330, c.range, c.growsToRight);
        handle.resize(5, 400);
        handle.show();
        // This is the width of the panel, a double read from the settings, and not that of the
        // handle, which was just resized to 5. In the last case it reads 600, outside the range,
        // as no drag has clamped it yet.
        EXPECT_DOUBLE_EQ(handle.width(), c.start);
        drag(handle, c.moves);
        // A missing value would read as -1, which no case expects, so a drag that stores nothing
        // fails here.
        EXPECT_DOUBLE_EQ(m_prefs->doubleValue(key).value_or(-1), c.stored);
        EXPECT_FALSE(handle.isDragging());

        // A double-click puts back 330, whatever the width was.
        QTest::mouseDClick(&handle, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
        EXPECT_DOUBLE_EQ(m_prefs->doubleValue(key).value_or(-1), 330);
    }
    // Halves round away from zero.
    EXPECT_DOUBLE_EQ(PanelResizer::draggedWidth(300, 10.5, { 200, 520 }, true), 311);
    // 310.4 goes down to 310, which shows that the width is rounded and not just raised to the
    // next whole point.
    EXPECT_DOUBLE_EQ(PanelResizer::draggedWidth(300, 10.4, { 200, 520 }, true), 310);
}

TEST_F(BottomTest, ResizerShowsTheResizeCursor)
{
    PanelResizer handle(*m_prefs, QStringLiteral("width"), 330, { 200, 520 }, true);
    EXPECT_EQ(handle.cursor().shape(), Qt::SizeHorCursor);
    // Least and greatest width are the same, so a layout can neither stretch nor squeeze the
    // handle. The tests of the bottom bar count these 5 points in: a panel of 330 takes up 335.
    EXPECT_EQ(handle.minimumWidth(), 5);
    EXPECT_EQ(handle.maximumWidth(), 5);
}

TEST_F(BottomTest, SpacesUnderThePanelsAndPaddings)
{
    load(photos(3));
    m_prefs->setValue(QStringLiteral("sidebarWidth330"), 330.0);
    // The number in the key is not the stored width: this one holds 300, so the cases below expect
    // 305 on the right, against 335 on the left.
    m_prefs->setValue(QStringLiteral("infoWidth330"), 300.0);
    BottomBar bar(*m_state);
    // Wide enough for the tools and the spaces together. In a narrow bar the space under the face
    // panel shrinks, and the gap of 50 + 210 expected below would not be reached.
    bar.resize(2200, 40);
    bar.show();
    QCoreApplication::processEvents();
    const auto actionLeft = [&] { return bar.actionBar()->mapTo(&bar, QPoint(0, 0)).x(); };
    const auto actionRightGap = [&] {
        // Maps the x just past the action bar's last pixel, so the subtraction gives the gap
        // itself with no correction by one. `mapTo` makes it hold however deep the action bar is
        // nested in the bar.
        return bar.width() - bar.actionBar()->mapTo(&bar, QPoint(bar.actionBar()->width(), 0)).x();
    };
    // A change of state only schedules a new layout. Without forcing it and running the pending
    // events, the positions read next could still be those of the case before.
    const auto settle = [&] {
        bar.layout()->activate();
        QCoreApplication::processEvents();
    };

    struct Case
    {
        const char *name;
        bool sidebar;
        bool info;
        bool facePanel;
        ViewMode mode;
        int left;
        int rightGap;
    };
    // A shown panel costs its width, the 5 of the handle and a padding of 14; a hidden one leaves
    // 50 on that side. The face panel adds 210 in the preview but nothing in the grid, even with
    // its setting on.
    const Case cases[] = {
        { "both panels", true, true, false, ViewMode::grid, 335 + 14, 305 + 14 },
        { "folder column hidden", false, true, false, ViewMode::grid, 50, 305 + 14 },
        { "info hidden, face panel in the grid", true, false, true, ViewMode::grid, 335 + 14, 50 },
        { "info hidden, face panel in the preview", true, false, true, ViewMode::preview, 335 + 14,
            50 + 210 },
        { "none", false, false, false, ViewMode::grid, 50, 50 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_state->setShowSidebar(c.sidebar);
        m_state->setShowInfo(c.info);
        m_prefs->setValue(QStringLiteral("showFacePanel"), c.facePanel);
        m_state->setMode(c.mode);
        settle();
        // With the folder column hidden the reserved space is 0, yet the action bar starts at 50:
        // that margin does not belong to `leftSpace`.
        EXPECT_EQ(bar.leftSpace(), c.sidebar ? 335 : 0);
        EXPECT_EQ(actionLeft(), c.left);
        EXPECT_EQ(actionRightGap(), c.rightGap);
    }
    EXPECT_GE(bar.height(), 40);

    // The toggles stand 10 in from the ends and flip their panels and settings.
    EXPECT_EQ(bar.sidebarToggle()->geometry().left(), 10);
    // `QRect::right()` is the last column inside the rectangle, left + width - 1, so one more is
    // taken off to get the free columns after it.
    EXPECT_EQ(bar.width() - bar.infoToggle()->geometry().right() - 1, 10);
    // The last case left the folder column hidden. Showing it again gives the two clicks a known
    // start: the first hides it, the second brings it back, and the stored setting goes along both
    // times.
    m_state->setShowSidebar(true);
    click(bar.sidebarToggle());
    EXPECT_FALSE(m_state->showSidebar());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showSidebar")), false);
    EXPECT_FALSE(bar.sidebarToggle()->isOpen());
    click(bar.sidebarToggle());
    EXPECT_TRUE(m_state->showSidebar());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showSidebar")), true);
    const bool infoBefore = m_state->showInfo();
    click(bar.infoToggle());
    EXPECT_EQ(m_state->showInfo(), !infoBefore);
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showInfo")), !infoBefore);

    // Without photos only the toggles are there.
    load({});
    EXPECT_TRUE(bar.actionBar()->isHidden());

    // Each toggle's symbol shows its own side: closed alike, the folder column's is the
    // information panel's turned left for right.
    m_state->setShowSidebar(false);
    m_state->setShowInfo(false);
    // Where the symbol's ink lies across the tile, from its middle: the glyph is lopsided, so
    // a mirrored one lies as far the other way.
    const auto inkOffset = [](const QImage &image) {
        // The corner pixel stands for the background. Ink is the difference in grey from it, in
        // either direction, so the measure works for light on dark as for dark on light.
        const QRgb ground = image.pixel(0, 0);
        double weight = 0;
        double moment = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int ink = std::abs(qGray(image.pixel(x, y)) - qGray(ground));
                weight += ink;
                moment += ink * (x + 0.5);
            }
        }
        // An image without ink would divide by zero. It gives 0 instead, which then fails the
        // check that the offset is above 0.3.
        return weight > 0 ? moment / weight - image.width() / 2.0 : 0.0;
    };
    const double left = inkOffset(bar.sidebarToggle()->grab().toImage());
    const double right = inkOffset(bar.infoToggle()->grab().toImage());
    // The glyph must first be clearly off the middle, or the next two checks would say little. A
    // negative product then puts the two symbols on opposite sides, and the last check makes the
    // distances equal to within half a pixel.
    EXPECT_GT(std::abs(left), 0.3);
    EXPECT_LT(left * right, 0);
    EXPECT_NEAR(left, -right, 0.5);
}

// At the main window's least width (1100) with both panels and the face panel, the preview's tools
// need more than the width left under the preview: the space kept under the face panel gives way,
// so the action bar keeps its least width and no tool button lies over another; it comes back when
// the window widens.
TEST_F(BottomTest, TheSpaceUnderTheFacePanelGivesWayToTheTools)
{
    load(photos(3));
    m_prefs->setValue(QStringLiteral("sidebarWidth330"), 330.0);
    m_prefs->setValue(QStringLiteral("infoWidth330"), 330.0);
    m_prefs->setValue(QStringLiteral("showFacePanel"), true);
    m_state->setShowSidebar(true);
    m_state->setShowInfo(true);
    m_state->setMode(ViewMode::preview);
    // Inside a window, as in the main window: a window of its own would never be narrower than
    // its layout's least width.
    QWidget window;
    // The window owns the bar and deletes it at the end of the test, so there is no delete here.
    auto *barInWindow = new BottomBar(*m_state, &window);
    BottomBar &bar = *barInWindow;
    window.show();
    const auto rightGap = [&] {
        return bar.width() - bar.actionBar()->mapTo(&bar, QPoint(bar.actionBar()->width(), 0)).x();
    };

    {
        window.resize(1100, 40);
        bar.setGeometry(0, 0, 1100, 40);
        layOutNow(bar);
        ActionBar *action = bar.actionBar();
        EXPECT_GE(action->width(), action->minimumSizeHint().width());
        // The gap must lie from 349 up to, but not including, 559. So only the 210 under the face
        // panel may shrink, while the information panel's 335 and the padding of 14 stay whole.
        EXPECT_LT(rightGap(), 335 + 14 + 210);
        EXPECT_GE(rightGap(), 335 + 14);
        QList<QRect> buttons;
        // The search goes down through nested groups and also finds buttons that are hidden now.
        // Those are left out, and the others are mapped to the action bar's coordinates so that
        // rectangles from different groups can be compared.
        for (BarIconButton *button : action->findChildren<BarIconButton *>()) {
            if (button->isVisibleTo(action))
                buttons << QRect(button->mapTo(action, QPoint(0, 0)), button->size());
        }
        // Guards the loops below, which would pass without checking anything if the search found
        // no buttons.
        ASSERT_GE(buttons.size(), 8);
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(action->rect().contains(buttons[i])) << i;
            // Starting at i + 1 compares each pair once and no button with itself. Buttons that
            // merely touch pass, since `intersects` needs a shared pixel.
            for (int j = i + 1; j < buttons.size(); ++j)
                EXPECT_FALSE(buttons[i].intersects(buttons[j])) << i << " over " << j;
        }
    }

    window.resize(2200, 40);
    bar.setGeometry(0, 0, 2200, 40);
    layOutNow(bar);
    // With room again the gap is the full 559, so the earlier squeeze has left nothing behind.
    EXPECT_EQ(rightGap(), 335 + 14 + 210);
}

TEST_F(BottomTest, CounterTextsInSpanish)
{
    struct Case
    {
        qsizetype shown;
        qsizetype total;
        bool filtered;
        QString text;
        QString tip;
    };
    // The noun follows the total, not the number shown: "0 de 1 imagen" but "0 de 2 imágenes", and
    // zero takes the plural. The flag alone picks the "de" form, so 340 of 340 keeps it while a
    // filter is on.
    const Case cases[] = {
        { 1, 1, false, QStringLiteral("1 imagen"), QStringLiteral("Imágenes de la carpeta") },
        { 0, 0, false, QStringLiteral("0 imágenes"), QStringLiteral("Imágenes de la carpeta") },
        { 2, 2, false, QStringLiteral("2 imágenes"), QStringLiteral("Imágenes de la carpeta") },
        { 12, 340, true, QStringLiteral("12 de 340"),
            QStringLiteral("Se ven 12 de 340 imágenes: hay un filtro puesto") },
        { 340, 340, true, QStringLiteral("340 de 340"),
            QStringLiteral("Se ven 340 de 340 imágenes: hay un filtro puesto") },
        { 0, 1, true, QStringLiteral("0 de 1"),
            QStringLiteral("Se ven 0 de 1 imagen: hay un filtro puesto") },
        { 0, 2, true, QStringLiteral("0 de 2"),
            QStringLiteral("Se ven 0 de 2 imágenes: hay un filtro puesto") },
        // The counter groups thousands as Spanish does; the tooltip keeps the bare numbers.
        { 12345, 12345, false, QStringLiteral("12.345 imágenes"),
            QStringLiteral("Imágenes de la carpeta") },
        { 1500, 23456, true, QStringLiteral("1.500 de 23.456"),
            QStringLiteral("Se ven 1500 de 23456 imágenes: hay un filtro puesto") },
        // Qt's own Spanish numbers would give "1234.567" here.
        { 1234567, 1234567, false, QStringLiteral("1.234.567 imágenes"),
            QStringLiteral("Imágenes de la carpeta") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Both texts come from static functions, so the cases need neither a widget nor a loaded
        // folder.
        EXPECT_EQ(PhotoCounter::counterText(c.shown, c.total, c.filtered), c.text);
        EXPECT_EQ(PhotoCounter::toolTipText(c.shown, c.total, c.filtered), c.tip);
    }
}

TEST_F(BottomTest, CounterFollowsTheFolderAndTheFilter)
{
    AppState::PhotoList list = photos(3);
    // Ratings 2, 3 and 4: a minimum of 1 lets the three through, and a minimum of 3 leaves two, as
    // the limit itself counts as a match.
    list.at(0)->setRating(2);
    list.at(1)->setRating(3);
    list.at(2)->setRating(4);
    load(list);
    PhotoCounter counter(*m_state);
    EXPECT_EQ(counter.text(), QStringLiteral("3 imágenes"));
    EXPECT_FALSE(counter.isFiltered());
    EXPECT_EQ(counter.symbol(), QStringLiteral("photo.on.rectangle"));

    // A filter that hides nothing still counts as one.
    PhotoFilter filter;
    filter.minRating = 1;
    m_state->applyFilter(filter);
    EXPECT_EQ(counter.text(), QStringLiteral("3 de 3"));
    EXPECT_TRUE(counter.isFiltered());
    // Compares the packed values, because `QColor`'s own equality also looks at how the colour was
    // specified and at finer parts than 8 bits.
    EXPECT_EQ(counter.color().rgba(), accentColor().rgba());
    EXPECT_EQ(counter.symbol(), QStringLiteral("line.3.horizontal.decrease.circle.fill"));
    filter.minRating = 3;
    m_state->applyFilter(filter);
    EXPECT_EQ(counter.text(), QStringLiteral("2 de 3"));
}

TEST_F(BottomTest, SummaryAndColourBreakdown)
{
    AppState::PhotoList list = photos(5);
    list.at(0)->setColorClass(ColorClass::c7);
    list.at(1)->setColorClass(ColorClass::c2);
    list.at(2)->setColorClass(ColorClass::c7);
    SelectionSummary summary;

    // A single target is named by its file and type instead of being counted. None at all goes
    // back to the count, "0 seleccionadas".
    summary.setTargets({ list.at(3) });
    EXPECT_EQ(
        summary.texts(), (QStringList { QStringLiteral("IMG_3.jpg"), QStringLiteral("JPG") }));

    summary.setTargets({});
    EXPECT_EQ(summary.texts(), QStringList { QStringLiteral("0 seleccionadas") });

    // These two have no colour label yet, and photos without one get no entry, so the breakdown is
    // empty.
    summary.setTargets({ list.at(3), list.at(4) });
    EXPECT_EQ(summary.texts(), QStringList { QStringLiteral("2 seleccionadas") });
    EXPECT_TRUE(summary.breakdown()->entries().isEmpty());

    summary.setTargets(list);
    using Entries = QList<QPair<int, int>>;
    // An entry is the colour's number and how many targets carry it, ordered by colour: 2 comes
    // first although the first photo in the list has 7. Two of the five have no label and are not
    // counted.
    EXPECT_EQ(summary.breakdown()->entries(), (Entries { { 2, 1 }, { 7, 2 } }));
    // A label changed on a target shows at once.
    list.at(4)->setColorClass(ColorClass::c2);
    EXPECT_EQ(summary.breakdown()->entries(), (Entries { { 2, 2 }, { 7, 2 } }));
    EXPECT_EQ(summary.texts(),
        (QStringList {
            QStringLiteral("5 seleccionadas"), QStringLiteral("2"), QStringLiteral("2") }));
}

TEST_F(BottomTest, ProgressFaceAndCancel)
{
    load(photos(2));
    ActionBar bar(*m_state);
    EXPECT_FALSE(bar.showsProgress());

    struct Case
    {
        qint64 done;
        qint64 total;
        int maximum;
        int value;
        QString counts;
    };
    // The bar's maximum is at least 1, since a `QProgressBar` running from 0 to 0 shows a busy
    // state instead of an empty bar. Its value stops at the total, so 12 of 10 fills it at 10,
    // while the text keeps the real numbers.
    const Case cases[] = {
        { 0, 0, 1, 0, QStringLiteral("0 / 0 archivos") },
        { 0, 1, 1, 0, QStringLiteral("0 / 1 archivo") },
        { 1, 1, 1, 1, QStringLiteral("1 / 1 archivo") },
        { 1, 2, 2, 1, QStringLiteral("1 / 2 archivos") },
        { 3, 10, 10, 3, QStringLiteral("3 / 10 archivos") },
        { 12, 10, 10, 10, QStringLiteral("12 / 10 archivos") },
        { 1500, 2000, 2000, 1500, QStringLiteral("1500 / 2000 archivos") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.counts.toStdString());
        m_state->setProgress(
            OpProgress { QStringLiteral("Copiando «<b>fotos</b>»"), c.done, c.total });
        EXPECT_TRUE(bar.showsProgress());
        EXPECT_EQ(bar.progressBar()->maximum(), c.maximum);
        EXPECT_EQ(bar.progressBar()->value(), c.value);
        EXPECT_EQ(bar.progressCounts()->text(), c.counts);
        EXPECT_EQ(bar.progressTitle()->text(), QStringLiteral("Copiando «<b>fotos</b>»"));
        // `text()` returns the same string whatever the format, so the format is checked too: only
        // as plain text does a folder name holding "<b>" show as it is written.
        EXPECT_EQ(bar.progressTitle()->textFormat(), Qt::PlainText);
    }
    // The counts are in the row's UI font, whose digits are all of one width.
    const QFont countsFont = bar.progressCounts()->font();
    // `QFontInfo` gives the family really used on this machine, where the font alone would give
    // only the one asked for.
    EXPECT_EQ(QFontInfo(countsFont).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(countsFont.pointSizeF(), bar.progressTitle()->font().pointSizeF());
    EXPECT_EQ(countsFont.weight(), QFont::Normal);
    EXPECT_TRUE(EqualDigits::holds(countsFont));

    // Without a flag "Cancelar" does nothing; with one it raises it and leaves the progress.
    click(bar.cancelButton());
    EXPECT_TRUE(bar.showsProgress());
    // The flag is shared: the test keeps its own pointer and sees through it what the button
    // raised in the state's copy.
    const std::shared_ptr<CancelFlag> flag = CancelFlag::make();
    m_state->setCancelFlag(flag);
    click(bar.cancelButton());
    EXPECT_TRUE(flag->cancelled());
    EXPECT_TRUE(m_state->progress().has_value());
    EXPECT_TRUE(bar.showsProgress());
    // A second click must leave the flag raised, so the button does not work as a toggle.
    click(bar.cancelButton());
    EXPECT_TRUE(flag->cancelled());

    // The operation ends and clears the progress itself.
    m_state->setProgress(std::nullopt);
    EXPECT_FALSE(bar.showsProgress());
}

TEST_F(BottomTest, ToolsFaceByMode)
{
    AppState::PhotoList list = photos(4);
    load(list);
    ActionBar bar(*m_state);
    bar.resize(1200, 40);
    bar.show();
    // Set once, before the cases, so the message is there in all the modes. What changes from case
    // to case is only whether the row shows it.
    m_state->showToast(QStringLiteral("Hecho"));

    struct Case
    {
        const char *name;
        ViewMode mode;
        int selected;
        bool viewer;
        bool counter;
        bool summary;
        bool toast;
    };
    // In the preview the viewer's tools and the toast take the counter's place, and the summary
    // stays only for more than one selected photo. Grid and compare show the counter and the
    // summary, and no toast.
    const Case cases[] = {
        { "grid, one", ViewMode::grid, 1, false, true, true, false },
        { "preview, one", ViewMode::preview, 1, true, false, false, true },
        { "preview, none selected", ViewMode::preview, 0, true, false, false, true },
        { "preview, two", ViewMode::preview, 2, true, false, true, true },
        { "compare", ViewMode::compare, 2, false, true, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        select(list.mid(0, c.selected));
        m_state->setMode(c.mode);
        // `isHidden` tells whether the widget itself was hidden, whatever its parents do;
        // `isVisible` would depend on those as well.
        EXPECT_EQ(!bar.viewerTools()->isHidden(), c.viewer);
        EXPECT_EQ(!bar.counter()->isHidden(), c.counter);
        EXPECT_EQ(!bar.summary()->isHidden(), c.summary);
        EXPECT_EQ(!bar.toast()->isHidden(), c.toast);
        if (c.toast) {
            EXPECT_TRUE(bar.toast()->isCompact());
            EXPECT_EQ(bar.toast()->message(), QStringLiteral("Hecho"));
        }
    }
}

TEST_F(BottomTest, TheCompactToastFadesInAndOutWithItsMessage)
{
    using namespace std::chrono_literals;
    // The message stays until the test takes it away.
    m_state->setToastTiming({ 1h, 1h });
    load(photos(2));
    ActionBar bar(*m_state);
    bar.resize(1200, 40);
    bar.show();
    m_state->setMode(ViewMode::preview);
    ASSERT_TRUE(bar.toast()->isHidden());
    // Stops the test here if there is no effect, because the lambda below uses the pointer without
    // checking it.
    ASSERT_NE(bar.toastOpacity(), nullptr);
    const auto opacity = [&] { return bar.toastOpacity()->opacity(); };

    // A message comes: it is in the row at once and fades in.
    m_state->showToast(QStringLiteral("Hecho"));
    EXPECT_FALSE(bar.toast()->isHidden());
    // Read before the event loop runs again: a value below 1 shows that the toast is fading in and
    // did not simply appear.
    EXPECT_LT(opacity(), 1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opacity() == 1.0; }));

    // It goes: it fades out in the row, then leaves it.
    m_state->setToast(std::nullopt);
    // The message is already gone from the state, but the toast must keep its place until the fade
    // ends, or there would be nothing left to fade.
    EXPECT_FALSE(bar.toast()->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.toast()->isHidden(); }));
    EXPECT_EQ(opacity(), 0.0);

    // Leaving the large view and coming back takes the message away and brings it at once.
    m_state->showToast(QStringLiteral("Otra vez"));
    // Waits for the end of the fade, so that the full opacity expected after the return to the
    // preview, this time without waiting, can only mean that no new fade began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opacity() == 1.0; }));
    m_state->setMode(ViewMode::grid);
    EXPECT_TRUE(bar.toast()->isHidden());
    m_state->setMode(ViewMode::preview);
    EXPECT_FALSE(bar.toast()->isHidden());
    EXPECT_EQ(opacity(), 1.0);
    EXPECT_EQ(bar.toast()->message(), QStringLiteral("Otra vez"));
}

TEST_F(BottomTest, InCompareTheSummaryNamesTheActivePanesPhoto)
{
    AppState::PhotoList burst;
    for (int i = 0; i < 4; ++i)
        burst << photo(QStringLiteral("rafaga_%1.jpg").arg(i));
    load(burst);
    ActionBar bar(*m_state);
    // The burst is compared from its last photo, the one selected in the grid; the panes start
    // with the first one active.
    select({ burst.at(3) });
    m_state->setCurrentIndex(3);
    m_state->compare(burst);
    ASSERT_EQ(m_state->mode(), ViewMode::compare);
    // Pane 0 is active already, so the first pass also covers activating it again. Going on to 2
    // and then back to 1 shows that the summary follows the pane given and not just the next one.
    for (const int pane : { 0, 2, 1 }) {
        SCOPED_TRACE(pane);
        m_state->activateCompare(pane);
        EXPECT_EQ(bar.summary()->texts(),
            (QStringList { QStringLiteral("rafaga_%1.jpg").arg(pane), QStringLiteral("JPG") }));
    }
    // Back in the grid the summary names the selection again.
    m_state->showGrid();
    // Only one photo was selected before comparing, but the whole burst is afterwards, so the
    // count is 4 and not 1.
    EXPECT_EQ(bar.summary()->texts(), QStringList { QStringLiteral("4 seleccionadas") });
}

TEST_F(BottomTest, PhotoToolsEnabledByTargets)
{
    AppState::PhotoList list = photos(6);
    load(list);
    PhotoToolButtons tools(*m_state);
    const QString compareTip
        = QStringLiteral("Comparar de 2 a 4 imágenes seleccionadas lado a lado (C)");

    struct Case
    {
        int targets;
        bool group;
        bool compare;
    };
    // One target is enough for the group, which also holds the turning buttons, while comparing
    // needs from 2 to 4. With 5 the group therefore stays enabled and only the compare button
    // drops out.
    const Case cases[] = {
        { 0, false, false },
        { 1, true, false },
        { 2, true, true },
        { 3, true, true },
        { 4, true, true },
        { 5, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.targets);
        tools.setTargets(list.mid(0, c.targets));
        EXPECT_EQ(tools.group()->isEnabled(), c.group);
        EXPECT_EQ(tools.compareButton()->isEnabled() && tools.group()->isEnabled(), c.compare);
        EXPECT_EQ(tools.compareButton()->toolTip(), compareTip);
        EXPECT_FALSE(tools.compareButton()->isOn());
    }
    // Checks just the start of the tooltip, so the test does not depend on the key that follows
    // "Ctrl+".
    EXPECT_TRUE(tools.rotateLeftButton()->toolTip().startsWith(
        QStringLiteral("Girar a la izquierda (Ctrl+")));

    // Two selected: compare, then leave.
    select(list.mid(0, 2));
    // The tools do not pick up the selection by themselves here: the targets are handed over after
    // selecting, or the compare button would keep the state left by the last case, with five.
    tools.setTargets(m_state->selectedPhotos());
    click(tools.compareButton());
    EXPECT_EQ(m_state->mode(), ViewMode::compare);
    EXPECT_TRUE(tools.compareButton()->isOn());
    EXPECT_EQ(tools.compareButton()->toolTip(), QStringLiteral("Salir de la comparación (Esc)"));
    click(tools.compareButton());
    EXPECT_EQ(m_state->mode(), ViewMode::grid);

    // Turning acts on the targets of the state.
    click(tools.rotateRightButton());
    EXPECT_EQ(list.at(0)->rotation(), 1);
    EXPECT_EQ(list.at(1)->rotation(), 1);
    click(tools.rotateLeftButton());
    EXPECT_EQ(list.at(0)->rotation(), 0);
}

TEST_F(BottomTest, ViewerToolsFollowTheSettings)
{
    auto still = photo(QStringLiteral("a.jpg"));
    auto video = photo(QStringLiteral("b.mov"));
    // The order matters: the still photo is at index 0 and the video at index 1, which is the one
    // chosen at the end of the test.
    load({ still, video });
    m_state->setMode(ViewMode::preview);
    ViewerToolButtons tools(*m_state);
    EXPECT_FALSE(tools.peakingButton()->isOn());

    // From the keyboard or the menu: the button follows.
    m_prefs->setValue(QStringLiteral("showPeaking"), true);
    EXPECT_TRUE(tools.peakingButton()->isOn());
    // A click flips the stored setting.
    click(tools.clippingButton());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showClipping")), true);
    EXPECT_TRUE(tools.clippingButton()->isOn());
    click(tools.facePanelButton());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showFacePanel")), true);
    click(tools.peakingButton());
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showPeaking")), false);

    // Face stepping: a face target, a zoom and the stepped photo shown.
    EXPECT_FALSE(tools.faceButton()->isOn());
    // The face button needs three things together: a cycle that names the photo shown, a face
    // target and a zoom. They are set one after another, and the button lights only with the last.
    m_state->setFaceCycle({ still->previewURL(), 0 });
    m_state->setFaceTarget(FocusTarget { QUuid::createUuid(), QPointF(0.5, 0.5), 100, 0.1 });
    EXPECT_FALSE(tools.faceButton()->isOn()); // fitted
    m_state->setZoom(100.0);
    EXPECT_TRUE(tools.faceButton()->isOn());
    EXPECT_TRUE(tools.group()->isEnabled());

    // Another photo: off. A video: the whole row disabled.
    m_state->setCurrentIndex(1);
    EXPECT_FALSE(tools.faceButton()->isOn());
    EXPECT_FALSE(tools.group()->isEnabled());
}

TEST_F(BottomTest, BarIconButtonLook)
{
    BarIconButton plain(QStringLiteral("crop"), std::nullopt, QStringLiteral("Recortar"));
    BarIconButton keyed(QStringLiteral("scope"), QStringLiteral("P"), QStringLiteral("Realce"));
    BarIconButton empty(QStringLiteral("scope"), QString(), QStringLiteral("Vacío"));
    // Without a hint the content is at least 18 wide, with 6 on each side: 18 + 12 = 30. With a
    // hint the padding is 9, so the least is 18 + 18 = 36.
    EXPECT_EQ(plain.sizeHint(), QSize(30, 24));
    EXPECT_GE(keyed.sizeHint().width(), 36);
    EXPECT_EQ(keyed.sizeHint().height(), 24);
    EXPECT_EQ(keyed.horizontalPadding(), 9);
    // The padding depends on whether the optional holds a string, not on its length: `empty` holds
    // one and gets 9 like "P", while `nullopt` gets 6.
    EXPECT_EQ(empty.horizontalPadding(), 9);
    EXPECT_EQ(plain.horizontalPadding(), 6);
    EXPECT_EQ(plain.toolTip(), QStringLiteral("Recortar"));

    struct Case
    {
        const char *name;
        bool on;
        bool enabled;
        bool hovered;
        QColor fill;
    };
    // Being on wins over hovering and over being disabled, so the accent stays in both cases. The
    // faint white needs a button that is off, enabled and under the pointer.
    const Case cases[] = {
        { "off", false, true, false, QColor::fromRgbF(1, 1, 1, 0) },
        { "off, hovered", false, true, true, QColor::fromRgbF(1, 1, 1, 0.09f) },
        { "on, hovered", true, true, true, accentColor() },
        { "on, disabled", true, false, false, accentColor() },
        { "off, disabled, hovered", false, false, true, QColor::fromRgbF(1, 1, 1, 0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new button for each case, so that neither hover nor clicks carry over from the one
        // before.
        BarIconButton button(QStringLiteral("crop"), std::nullopt, QString());
        button.setOn(c.on);
        button.setEnabled(c.enabled);
        hover(&button, c.hovered);
        EXPECT_EQ(button.fillColor().rgba(), c.fill.rgba());
        EXPECT_EQ(button.foregroundColor() == QColor(Qt::white), c.on);
        int clicks = 0;
        QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        button.resize(button.sizeHint());
        button.show();
        // Clicks the middle of the button, which is why it gets its size first. A disabled button
        // takes the press without emitting `clicked`, so the count stays 0.
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks, c.enabled ? 1 : 0);
    }
}
