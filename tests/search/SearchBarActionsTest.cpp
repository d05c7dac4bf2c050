/*
 * Checks that the banner above the photos and the quick search field act on the same application
 * state. Both can open the advanced search and both can leave the results, so these tests run once
 * for each button. The buttons are clicked directly, and the outcome is read from the state. The
 * last test needs a shown and active window, because it follows the keyboard focus.
 */
#include "search/SearchState.h"
#include "search/ui/BrowseBanner.h"
#include "search/ui/QuickSearchField.h"

#include "model/OpProgress.h"
#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include "AdvancedSearchSheetSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The members build on one another in this order. The window owns the banner and the field through
// Qt's parent link and is destroyed before the state they refer to.
struct BarSession
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    QWidget window;
    BrowseBanner *banner = new BrowseBanner(state, &window);
    QuickSearchField *field = new QuickSearchField(state, &window);
};

// Both openers of the advanced search: the banner's "Editar…" and the field's button.
TEST(SearchBarActionsTest, OpenersMakeTheAppliedSearchTheDraftOnlyWhenNothingElseIsOpen)
{
    for (int opener = 0; opener < 2; ++opener) {
        SCOPED_TRACE(opener);
        BarSession session;
        session.state.setFolder(session.dir.mkdir("Boda"));
        const SearchQuery applied = SheetTest::completeQuery();
        PhotoFilter filter;
        filter.advanced = applied;
        session.state.applyFilter(filter);
        const auto press = [&] {
            if (opener == 0)
                session.banner->editButton()->click();
            else
                session.field->advancedButton()->click();
        };
        // isHidden() is asked because the window is not shown here, and isVisible() would be false
        // for that reason alone.
        ASSERT_FALSE(session.banner->editButton()->isHidden());
        // The draft gets one rule more than the applied search, so a press that takes effect can
        // be told from one that is ignored.
        SearchQuery edited = applied;
        edited.rules.append(SearchRule::forField(SearchField::lens));
        session.state.search().setAdvancedDraft(edited);

        // Busy with a long operation, or with another sheet: nothing changes.
        session.state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 10 });
        press();
        EXPECT_EQ(session.state.activeSheet(), std::nullopt);
        EXPECT_EQ(session.state.search().advancedDraft(), edited);
        // The operation ends before the other sheet opens, so that each obstacle is tried on its
        // own.
        session.state.setProgress(std::nullopt);
        session.state.setActiveSheet(SheetKind::rename);
        press();
        EXPECT_EQ(session.state.activeSheet(), SheetKind::rename);
        EXPECT_EQ(session.state.search().advancedDraft(), edited);
        session.state.setActiveSheet(std::nullopt);

        press();
        EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
        EXPECT_EQ(session.state.search().advancedDraft(), applied);
    }
}

TEST(SearchBarActionsTest, CloseAndClearLeaveTheResults)
{
    for (int closer = 0; closer < 2; ++closer) {
        SCOPED_TRACE(closer);
        BarSession session;
        session.state.setBrowseMode(BrowseMode::results);
        session.state.setResultsPlace(QStringLiteral("el catálogo de discos"));
        session.state.search().setSearchText(QStringLiteral("boda"));
        // click() also works on a hidden button, so the test first makes sure that the user could
        // reach it.
        ASSERT_FALSE(session.banner->closeButton()->isHidden());
        ASSERT_FALSE(session.field->clearButton()->isHidden());
        if (closer == 0)
            session.banner->closeButton()->click();
        else
            session.field->clearButton()->click();
        EXPECT_TRUE(session.state.search().searchText().isEmpty());
        EXPECT_EQ(session.state.resultsPlace(), std::nullopt);
        EXPECT_EQ(session.state.folder(), std::nullopt);
    }
}

TEST(SearchBarActionsTest, EveryFindCommandFocusesTheField)
{
    BarSession session;
    session.window.show();
    session.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&session.window, 2000));
    QLineEdit *text = session.field->textField();
    // Showing the window may already have focused the field, which would make the first round
    // prove nothing.
    text->clearFocus();
    EXPECT_FALSE(text->hasFocus());
    for (int i = 0; i < 2; ++i) {
        // The request is a counter, so raising it is a change each time. The second round asks
        // while the field already has the focus and must leave it there.
        session.state.search().setSearchFocusTick(session.state.search().searchFocusTick() + 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }, 30000));
    }
    EXPECT_TRUE(text->text().isEmpty());
}

} // namespace
