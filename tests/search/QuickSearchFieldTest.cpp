#include "search/ui/QuickSearchField.h"

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"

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

} // namespace
