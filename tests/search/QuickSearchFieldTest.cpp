#include "search/ui/QuickSearchField.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderHitRow.h"
#include "catalog/ui/FolderResultsDropdown.h"
#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

struct FieldSession
{
    TempDir dir;
    Preferences preferences{dir.filePath("settings.json")};
    AppState state{preferences};
    QWidget window;
    QuickSearchField *field = new QuickSearchField(state, &window);

    FieldSession()
    {
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window, 2000);
        field->textField()->clearFocus();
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
    const QMargins margins = field.textField()->textMargins() + field.textField()->contentsMargins();
    EXPECT_LE(QFontMetrics(field.textField()->font()).horizontalAdvance(QStringLiteral("Buscar")) + margins.left()
                  + margins.right() + 4,
              QuickSearchField::kIdleWidth);
    EXPECT_EQ(field.advancedButton()->toolTip(), QStringLiteral("Búsqueda avanzada (Ctrl+Alt+F)"));
    EXPECT_EQ(field.clearButton()->toolTip(), QStringLiteral("Borrar la búsqueda (Esc)"));

    // Each raise of the focus counter takes the focus.
    session.state.setSearchFocusTick(session.state.searchFocusTick() + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 2000));
    EXPECT_EQ(field.textField()->width(), QuickSearchField::kActiveWidth);
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
    EXPECT_TRUE(field.clearButton()->isHidden());

    QTest::keyClicks(field.textField(), QStringLiteral("boda"));
    EXPECT_EQ(session.state.searchText(), QStringLiteral("boda"));
    EXPECT_FALSE(field.clearButton()->isHidden());
    session.state.setSearchRunning(true);
    EXPECT_FALSE(field.spinner()->isHidden());
    EXPECT_TRUE(field.clearButton()->isHidden());
    session.state.setSearchRunning(false);

    // Return only gives up the focus; the text keeps the field wide.
    QTest::keyClick(field.textField(), Qt::Key_Return);
    EXPECT_FALSE(field.textField()->hasFocus());
    EXPECT_EQ(field.textField()->width(), QuickSearchField::kActiveWidth);
    EXPECT_EQ(session.state.searchText(), QStringLiteral("boda"));

    // Escape leaves the search and the focus.
    session.state.setSearchFocusTick(session.state.searchFocusTick() + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 2000));
    QTest::keyClick(field.textField(), Qt::Key_Escape);
    EXPECT_TRUE(session.state.searchText().isEmpty());
    EXPECT_FALSE(field.textField()->hasFocus());
    EXPECT_EQ(field.textField()->width(), QuickSearchField::kIdleWidth);
}

TEST(QuickSearchFieldTest, SubfolderToggleStaysWhileOnAndSwitchesTheSetting)
{
    FieldSession session;
    QuickSearchField &field = *session.field;
    session.state.setSearchSubfolders(true);
    EXPECT_FALSE(field.subfolderToggle()->isHidden());
    EXPECT_TRUE(field.subfolderToggle()->toolTip().startsWith(
        QStringLiteral("Busca también en todas las subcarpetas")));
    field.subfolderToggle()->click();
    EXPECT_FALSE(session.state.searchSubfolders());
    EXPECT_EQ(session.preferences.boolValue("searchSubfolders"), false);
    EXPECT_TRUE(field.subfolderToggle()->isHidden());
    field.advancedButton()->click();
    EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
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
    center.setPlaces(FolderSearchCenter::Places{home, {}});
    const auto focus = [&] {
        session.state.setSearchFocusTick(session.state.searchFocusTick() + 1);
        return QTest::qWaitFor([&] { return field.textField()->hasFocus(); }, 2000);
    };
    const auto searched = [&] { return QTest::qWaitFor([&] { return !center.searching(); }, 30000); };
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

    // A text: the panel shows at once while the search waits and runs, over the window, under the field.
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
    EXPECT_EQ(session.state.searchText(), QStringLiteral("bodazz"));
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
    EXPECT_TRUE(session.state.searchText().isEmpty());
    EXPECT_TRUE(field.textField()->text().isEmpty());
    EXPECT_FALSE(field.showsDropdown());
    EXPECT_TRUE(hidden());
}

} // namespace
