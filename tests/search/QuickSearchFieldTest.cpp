#include "search/SearchState.h"
#include "search/ui/QuickSearchField.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderHitRow.h"
#include "catalog/ui/FolderResultsDropdown.h"
#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"
#include "views/common/BusySpinner.h"
#include "views/common/ScaleFadeEffect.h"

#include "support/TempDir.h"

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

struct FieldSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    QWidget window;
    QuickSearchField *field = new QuickSearchField(state, &window);

    FieldSession()
    {
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 2000);
        field->textField()->clearFocus();
        // The subfolder toggle that came with the focus the window gave the field has gone.
        (void)QTest::qWaitFor([this] { return !field->subfolderToggleMotion()->isMoving(); }, 5000);
    }
};

TEST(QuickSearchFieldTest, WidthsAndItemsFollowFocusTextAndRunning)
{
    FieldSession session;
    QuickSearchField &field = *session.field;
    EXPECT_EQ(field.textField()->width(), QuickSearchField::kIdleWidth);
    EXPECT_TRUE(field.clearButton()->isHidden());
    EXPECT_TRUE(field.spinner()->isHidden());
    EXPECT_TRUE(field.subfolderToggle()->isHidden());
    EXPECT_EQ(field.textField()->placeholderText(), QStringLiteral("Buscar"));
    // The placeholder fits the field at rest, inside the line edit's own side margins.
    const QMargins margins
        = field.textField()->textMargins() + field.textField()->contentsMargins();
    EXPECT_LE(QFontMetrics(field.textField()->font()).horizontalAdvance(QStringLiteral("Buscar"))
            + margins.left() + margins.right() + 4,
        QuickSearchField::kIdleWidth);
    EXPECT_EQ(field.advancedButton()->toolTip(), QStringLiteral("Búsqueda avanzada (Ctrl+Alt+F)"));
    EXPECT_EQ(field.clearButton()->toolTip(), QStringLiteral("Borrar la búsqueda (Esc)"));

    // The width eases from one to the other: not there at once, there in the end.
    const auto reaches = [&](int width) {
        return QTest::qWaitFor([&] { return field.textField()->width() == width; }, 5000);
    };

    // Each raise of the focus counter takes the focus.
    session.state.search().setSearchFocusTick(session.state.search().searchFocusTick() + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 30000));
    EXPECT_LT(field.textField()->width(), QuickSearchField::kActiveWidth);
    EXPECT_TRUE(reaches(QuickSearchField::kActiveWidth));
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
    EXPECT_TRUE(field.clearButton()->isHidden());

    QTest::keyClicks(field.textField(), QStringLiteral("boda"));
    EXPECT_EQ(session.state.search().searchText(), QStringLiteral("boda"));
    EXPECT_FALSE(field.clearButton()->isHidden());
    session.state.search().setSearchRunning(true);
    EXPECT_FALSE(field.spinner()->isHidden());
    EXPECT_TRUE(field.clearButton()->isHidden());
    session.state.search().setSearchRunning(false);

    // Return only gives up the focus; the text keeps the field wide.
    QTest::keyClick(field.textField(), Qt::Key_Return);
    EXPECT_FALSE(field.textField()->hasFocus());
    EXPECT_EQ(field.textField()->width(), QuickSearchField::kActiveWidth);
    EXPECT_EQ(session.state.search().searchText(), QStringLiteral("boda"));

    // Escape leaves the search and the focus.
    session.state.search().setSearchFocusTick(session.state.search().searchFocusTick() + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 30000));
    QTest::keyClick(field.textField(), Qt::Key_Escape);
    EXPECT_TRUE(session.state.search().searchText().isEmpty());
    EXPECT_FALSE(field.textField()->hasFocus());
    EXPECT_GT(field.textField()->width(), QuickSearchField::kIdleWidth);
    EXPECT_TRUE(reaches(QuickSearchField::kIdleWidth));
}

TEST(QuickSearchFieldTest, WhileASearchRunsASmallTurningSpinnerStandsForTheClearButton)
{
    FieldSession session;
    QuickSearchField &field = *session.field;
    session.state.search().setSearchText(QStringLiteral("boda"));
    session.state.search().setSearchRunning(true);
    ASSERT_FALSE(field.spinner()->isHidden());
    EXPECT_TRUE(field.clearButton()->isHidden());
    // A round spinner, no taller than the field's text, never a progress bar.
    EXPECT_EQ(qobject_cast<QProgressBar *>(static_cast<QWidget *>(field.spinner())), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.spinner()->width() > 0; }, 5000));
    EXPECT_EQ(field.spinner()->width(), field.spinner()->height());
    EXPECT_LE(field.spinner()->height(), QFontMetrics(field.textField()->font()).height());
    // It turns: what it draws changes while the search runs.
    const QImage first = field.spinner()->grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.spinner()->grab().toImage() != first; }, 5000));
    session.state.search().setSearchRunning(false);
    EXPECT_TRUE(field.spinner()->isHidden());
    EXPECT_FALSE(field.clearButton()->isHidden());
}

TEST(QuickSearchFieldTest, SubfolderToggleStaysWhileOnAndSwitchesTheSetting)
{
    FieldSession session;
    QuickSearchField &field = *session.field;
    session.state.search().setSearchSubfolders(true);
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
    EXPECT_TRUE(field.subfolderToggle()->toolTip().startsWith(
        QStringLiteral("Busca también en todas las subcarpetas")));
    // Its label is set smaller than the text typed (11 against 13), as the bar's other small
    // labels.
    field.subfolderToggle()->ensurePolished();
    EXPECT_EQ(QFontInfo(field.subfolderToggle()->font()).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(field.textField()->font()).pixelSize(), 13);
    field.subfolderToggle()->click();
    EXPECT_FALSE(session.state.search().searchSubfolders());
    EXPECT_EQ(session.preferences.boolValue("searchSubfolders"), false);
    // It goes with a fade, keeping its place until it has faded away.
    EXPECT_FALSE(field.subfolderToggleMotion()->isPresent());
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.subfolderToggle()->isHidden(); }, 5000));
    EXPECT_EQ(field.subfolderToggleMotion()->presence(), 0.0);
    field.advancedButton()->click();
    EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
}

TEST(QuickSearchFieldTest, SubfolderToggleComesInWithAScaleAndAFade)
{
    FieldSession session;
    QuickSearchField &field = *session.field;
    ASSERT_TRUE(field.subfolderToggle()->isHidden());
    EXPECT_EQ(field.subfolderToggleMotion()->presence(), 0.0);
    // Turned on with the field at rest: in its place at once, drawn in over the eased time.
    session.state.search().setSearchSubfolders(true);
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
    EXPECT_TRUE(field.subfolderToggleMotion()->isMoving());
    EXPECT_EQ(field.subfolderToggleMotion()->presence(), 0.0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return field.subfolderToggleMotion()->presence() == 1.0; }, 5000));
    EXPECT_FALSE(field.subfolderToggleMotion()->isMoving());
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
}

// What a widget under a ScaleFadeEffect looks like on the way: a white 100 x 40 block on black.
TEST(ScaleFadeEffectTest, ScalesAboutTheCentreAndFades)
{
    struct Case
    {
        double presence;
        int width; // of what is drawn
        int height;
        int brightest; // red of the brightest pixel
    };
    const Case cases[] = {
        { 1.0, 100, 40, 255 }, { 0.5, 95, 38, 128 }, // scaled to 0.95, half faded
        { 0.0, 0, 0, 0 }, // gone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.presence);
        QWidget back;
        back.setFixedSize(200, 100);
        back.setAutoFillBackground(true);
        QPalette black = back.palette();
        black.setColor(QPalette::Window, Qt::black);
        back.setPalette(black);
        auto *block = new QWidget(&back);
        block->setGeometry(50, 30, 100, 40);
        block->setAutoFillBackground(true);
        QPalette white = block->palette();
        white.setColor(QPalette::Window, Qt::white);
        block->setPalette(white);
        auto *effect = new ScaleFadeEffect(*block);
        effect->setPresence(c.presence);
        const QImage image = back.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect drawn;
        int brightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int red = qRed(image.pixel(x, y));
                brightest = std::max(brightest, red);
                if (red > 32)
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_NEAR(drawn.width(), c.width, 1);
        EXPECT_NEAR(drawn.height(), c.height, 1);
        EXPECT_NEAR(brightest, c.brightest, 8);
        if (!drawn.isEmpty()) {
            // About the block's centre.
            EXPECT_NEAR(drawn.center().x(), 99.5, 1);
            EXPECT_NEAR(drawn.center().y(), 49.5, 1);
        }
    }
}

TEST(QuickSearchFieldTest, FoldersFoundShowUnderTheFieldWhileItIsFocusedOrThePointerIsOverThem)
{
    FieldSession session;
    session.window.resize(900, 600);
    QuickSearchField &field = *session.field;
    FolderResultsDropdown *dropdown = field.dropdown();
    const QString home = session.dir.mkdir("home");
    session.dir.mkdir("home/Fotos boda");
    session.dir.mkdir("home/Trabajo");
    FolderSearchCenter &center = FolderSearchCenter::shared();
    center.setPlaces(FolderSearchCenter::Places { home, {} });
    const auto focus = [&] {
        session.state.search().setSearchFocusTick(session.state.search().searchFocusTick() + 1);
        return QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 2000);
    };
    const auto searched
        = [&] { return QTest::qWaitFor([&] { return !center.searching(); }, 30000); };
    const auto hidden = [&] { return QTest::qWaitFor([&] { return dropdown->isHidden(); }, 5000); };
    const auto hover = [&](bool over) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(dropdown, over ? static_cast<QEvent *>(&enter) : &leave);
    };

    // Focused without a text: nothing to show.
    ASSERT_TRUE(focus());
    EXPECT_FALSE(field.showsDropdown());
    EXPECT_TRUE(dropdown->isHidden());

    // A text: the panel shows at once while the search waits and runs, over the window, under the
    // field.
    QTest::keyClicks(field.textField(), QStringLiteral("boda"));
    EXPECT_TRUE(center.searching());
    EXPECT_TRUE(field.showsDropdown());
    EXPECT_TRUE(dropdown->isVisible());
    EXPECT_EQ(dropdown->parentWidget(), &session.window);
    EXPECT_EQ(dropdown->titleLabel()->text(), QStringLiteral("Buscando carpetas…"));
    EXPECT_GT(dropdown->y(), field.mapTo(&session.window, QPoint(0, field.height() - 1)).y());
    EXPECT_LE(dropdown->x() + dropdown->width(), session.window.width());
    ASSERT_TRUE(searched());
    EXPECT_TRUE(field.showsDropdown());
    ASSERT_EQ(dropdown->rows().size(), 1);
    EXPECT_EQ(dropdown->titleLabel()->text(), QStringLiteral("Carpetas · 1"));

    // The focus gone, the panel fades out; the pointer over it keeps it until it leaves.
    QTest::keyClick(field.textField(), Qt::Key_Return);
    EXPECT_FALSE(field.showsDropdown());
    ASSERT_TRUE(hidden());
    ASSERT_TRUE(focus());
    EXPECT_TRUE(dropdown->isVisible());
    hover(true);
    field.textField()->clearFocus();
    EXPECT_TRUE(field.showsDropdown());
    hover(false);
    EXPECT_FALSE(field.showsDropdown());
    ASSERT_TRUE(hidden());

    // A text that finds no folder: shown while searching, gone once the search ends empty.
    ASSERT_TRUE(focus());
    QTest::keyClick(field.textField(), Qt::Key_End);
    QTest::keyClicks(field.textField(), QStringLiteral("zz"));
    EXPECT_EQ(session.state.search().searchText(), QStringLiteral("bodazz"));
    EXPECT_TRUE(field.showsDropdown());
    ASSERT_TRUE(searched());
    EXPECT_TRUE(center.hits().isEmpty());
    EXPECT_FALSE(field.showsDropdown());
    ASSERT_TRUE(hidden());

    // Back to the folder's name; a click on its row ends the search and opens it.
    QTest::keyClick(field.textField(), Qt::Key_Backspace);
    QTest::keyClick(field.textField(), Qt::Key_Backspace);
    ASSERT_TRUE(searched());
    ASSERT_EQ(dropdown->rows().size(), 1);
    ASSERT_TRUE(dropdown->isVisible());
    QTest::mouseClick(dropdown->rows().first(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(session.state.folder(), std::optional<QString>(home + "/Fotos boda"));
    EXPECT_TRUE(session.state.search().searchText().isEmpty());
    EXPECT_TRUE(field.textField()->text().isEmpty());
    EXPECT_FALSE(field.showsDropdown());
    EXPECT_TRUE(hidden());
}

TEST(QuickSearchFieldTest, FoldersFoundHangFromTheFieldsTrailingCorner)
{
    FieldSession session;
    session.window.resize(1200, 600);
    QuickSearchField &field = *session.field;
    field.move(700, 20);
    FolderResultsDropdown *dropdown = field.dropdown();
    const QString home = session.dir.mkdir("home");
    session.dir.mkdir("home/Fotos boda");
    FolderSearchCenter::shared().setPlaces(FolderSearchCenter::Places { home, {} });
    session.state.search().setSearchFocusTick(session.state.search().searchFocusTick() + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 2000));
    QTest::keyClicks(field.textField(), QStringLiteral("boda"));
    ASSERT_TRUE(dropdown->isVisible());

    // Right edges together, 38 points below the field's top; the panel reaches back to the left.
    const QRect fieldRect(field.mapTo(&session.window, QPoint(0, 0)), field.size());
    EXPECT_EQ(dropdown->x() + dropdown->width(), fieldRect.right() + 1);
    EXPECT_EQ(dropdown->y(), fieldRect.top() + 38);
    EXPECT_LT(dropdown->x(), fieldRect.left());

    // The field near the window's left edge: the panel stays inside the window.
    field.move(10, 20);
    QTest::keyClick(field.textField(), Qt::Key_Backspace);
    QTest::keyClicks(field.textField(), QStringLiteral("a"));
    ASSERT_TRUE(dropdown->isVisible());
    EXPECT_EQ(dropdown->x(), 0);
    QTest::keyClick(field.textField(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FolderSearchCenter::shared().searching(); }, 30000));
}

} // namespace

namespace {

// `over` laid on `under` at its opacity.
QColor blended(const QColor &under, const QColor &over)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(under.redF() * (1 - a) + over.redF() * a),
        float(under.greenF() * (1 - a) + over.greenF() * a),
        float(under.blueF() * (1 - a) + over.blueF() * a));
}

bool near(const QColor &seen, const QColor &wanted)
{
    return std::abs(seen.red() - wanted.red()) <= 2 && std::abs(seen.green() - wanted.green()) <= 2
        && std::abs(seen.blue() - wanted.blue()) <= 2;
}

std::string rgb(const QColor &color)
{
    return color.name().toStdString();
}

} // namespace

TEST(QuickSearchFieldTest, TheFieldIsDrawnAsACapsuleRingedWhenFocused)
{
    FieldSession session;
    QuickSearchField &field = *session.field;
    const QColor accent = QColor::fromRgbF(0.16f, 0.63f, 0.65f);
    struct Case
    {
        const char *name;
        bool focused;
        bool hovered;
        double fill;
        QColor border;
    };
    const Case cases[] = {
        { "at rest", false, false, 0.055, QColor::fromRgbF(1, 1, 1, 0.07f) },
        { "hovered", false, true, 0.08, QColor::fromRgbF(1, 1, 1, 0.07f) },
        { "focused", true, false, 0.1,
            QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.75f) },
        { "focused and hovered", true, true, 0.1,
            QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.75f) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.focused) {
            field.textField()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 30000));
        } else {
            field.textField()->clearFocus();
        }
        if (c.hovered) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(&field, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&field, &leave);
        }
        const QImage drawn = field.grab().toImage();
        ASSERT_GT(drawn.height(), 10);
        const QColor ground = field.palette().color(QPalette::Window);
        // Inside the capsule, in the row's left padding, where no control draws.
        const QColor inside = drawn.pixelColor(6, drawn.height() / 2);
        EXPECT_TRUE(near(inside, blended(ground, QColor::fromRgbF(1, 1, 1, float(c.fill)))))
            << rgb(inside);
        // The text field draws no box of its own: the capsule shows through at its corner.
        const QPoint textCorner = field.textField()->geometry().topLeft() + QPoint(1, 1);
        const QColor underText = drawn.pixelColor(textCorner);
        EXPECT_TRUE(near(underText, blended(ground, QColor::fromRgbF(1, 1, 1, float(c.fill)))))
            << rgb(underText);
        // The 1-point border along the top, in the middle of the field, inside its edge.
        const QColor edge = drawn.pixelColor(drawn.width() / 2, 0);
        EXPECT_TRUE(near(edge, blended(ground, c.border))) << rgb(edge);
        // Outside the capsule, in its rounded corner, nothing is drawn.
        EXPECT_TRUE(near(drawn.pixelColor(0, 0), ground)) << rgb(drawn.pixelColor(0, 0));
    }
}
