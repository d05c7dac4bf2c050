/*
 * Drives the advanced search sheet through real clicks and key presses, then checks its widgets,
 * the shared application state and the stored preferences. Each test builds a session holding that
 * state, prepares folder, filter, scope or draft in it, and opens the sheet. The draft query and
 * its scope live in the state rather than in the sheet, so they can be changed from outside while
 * it is open and outlive its closing. Saved and recent searches are read back from the preferences
 * under two separate keys, which shows whether an action saved, searched or did neither.
 */
#include "model/AppState.h"
#include "search/SearchState.h"
#include "search/ui/AdvancedSearchSheet.h"

#include "model/PhotoFilter.h"
#include "search/SearchScope.h"
#include "search/ui/ScopeSection.h"
#include "search/ui/SearchSideList.h"
#include "views/common/Accent.h"
#include "views/common/SegmentedPicker.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include "AdvancedSearchSheetSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using SheetTest::completeQuery;
using SheetTest::rule;
using SheetTest::SheetSession;

namespace {

// Names come back in stored order, read afresh from the preferences, so a caller checks what was
// persisted and not what the sheet holds in memory.
QStringList storedNames(Preferences &preferences, const QString &key)
{
    QStringList names;
    const QList<SavedSearch> list = loadSearches(key, preferences);
    for (const SavedSearch &search : list)
        names << search.name;
    return names;
}

TEST(AdvancedSearchSheetTest, SizeIsCappedToTheScreen)
{
    struct Case
    {
        std::optional<QSize> available;
        QSize expected;
    };
    // Width and height are capped independently: on 1280x760 the width keeps its full 1200 and
    // only the height drops to 760. With no known screen the full 1200x820 is used.
    const Case cases[] = {
        { std::nullopt, { 1200, 820 } },
        { QSize(1920, 1080), { 1200, 820 } },
        { QSize(1024, 700), { 1024, 700 } },
        { QSize(1280, 760), { 1200, 760 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.width());
        EXPECT_EQ(AdvancedSearchSheet::preferredSize(c.available), c.expected);
    }
    SheetSession session;
    AdvancedSearchSheet &sheet = session.open(true);
    // The expected size is computed from the screen the dialog is really on, so the check holds on
    // a test display smaller than 1200x820 as well.
    const QSize screen = session.dialog.screen()->availableGeometry().size();
    EXPECT_EQ(sheet.size(), AdvancedSearchSheet::preferredSize(screen));
    // The footer stays inside the sheet whatever the size.
    EXPECT_TRUE(sheet.rect().contains(
        sheet.searchButton()->geometry().center() + sheet.searchButton()->parentWidget()->pos()));
}

TEST(AdvancedSearchSheetTest, ModesChangeTheHeaderAndTheFooter)
{
    SheetSession session;
    const SearchQuery query = completeQuery();
    PhotoFilter filter;
    filter.advanced = query;
    // The filter has to be applied before the sheet opens, because the removal button is hidden
    // when there is no advanced filter to remove. The opening also copies the applied query into
    // the draft, which the last check of this test relies on.
    session.state.applyFilter(filter);
    AdvancedSearchSheet &sheet = session.open();
    EXPECT_FALSE(sheet.findsFolders());
    EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Búsqueda avanzada"));
    EXPECT_TRUE(sheet.subtitleLabel()->text().startsWith(QStringLiteral("Combina condiciones")));
    EXPECT_FALSE(sheet.saveSearchButton()->isHidden());
    EXPECT_FALSE(sheet.removeButton()->isHidden());
    EXPECT_FALSE(sheet.searchButton()->isHidden());
    // isHidden reports a widget's own hidden state, whereas isVisible would also depend on whether
    // the enclosing window is shown.
    EXPECT_TRUE(sheet.nameField()->isHidden());

    // Segment 0 is the photo search and segment 1 the folder search. Clicking the picker covers
    // the path from the control to the sheet, which a direct call to setFindFolders would skip.
    sheet.modePicker()->segment(1)->click();
    EXPECT_TRUE(sheet.findsFolders());
    EXPECT_TRUE(sheet.subtitleLabel()->text().startsWith(QStringLiteral("Encuentra una carpeta")));
    for (QPushButton *button :
        { sheet.saveSearchButton(), sheet.removeButton(), sheet.searchButton() })
        EXPECT_TRUE(button->isHidden()) << button->text().toStdString();
    EXPECT_FALSE(sheet.cancelButton()->isHidden());
    // The mode switch leaves the draft alone.
    EXPECT_EQ(session.state.search().advancedDraft(), query);
}

TEST(AdvancedSearchSheetTest, HeaderSymbolFollowsTheModeAtTwentyTwoPoints)
{
    struct Case
    {
        int segment;
        const char *symbol;
    };
    // The folder mode comes first because the sheet opens in the other one, so each click is a
    // real change of mode and the symbol must be redrawn both times.
    const Case cases[] = {
        { 1, "folder.badge.questionmark" },
        { 0, "text.magnifyingglass" },
    };
    SheetSession session;
    AdvancedSearchSheet &sheet = session.open(true);
    // The point size is converted once, and the result serves both the size check and the
    // reference picture.
    const int px = SymbolDrawing::pixels(22);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol);
        sheet.modePicker()->segment(c.segment)->click();
        // The device independent size leaves out the screen's scale factor, so the same number is
        // right on a high density display.
        const QPixmap drawn = sheet.iconLabel()->pixmap();
        EXPECT_EQ(drawn.deviceIndependentSize(), QSizeF(px, px));
        // The reference is drawn with the sheet's own pixel ratio. The two images are compared
        // pixel by pixel, and a different ratio would make them differ even with the right symbol
        // and colour.
        const QPixmap expected = Symbol::pixmap(
            QString::fromLatin1(c.symbol), accentColor(), px, sheet.devicePixelRatioF());
        EXPECT_EQ(drawn.toImage(), expected.toImage());
        // On its 46-point tile.
        EXPECT_EQ(sheet.iconLabel()->size(), QSize(46, 46));
    }
}

TEST(AdvancedSearchSheetTest, HeadingSymbolsStandAtTheSizeOfTheirTitles)
{
    SheetSession session;
    AdvancedSearchSheet &sheet = session.open(true);
    // The titles met are recorded because the checks below run inside a loop over whatever is
    // found: if no heading carried the expected object name, the loop would pass without checking
    // anything. sideSeen does the same for the side column.
    QSet<QString> seen;
    bool sideSeen = false;
    for (const bool folders : { false, true }) {
        sheet.modePicker()->segment(folders ? 1 : 0)->click();
        // The search is by object name and also returns hidden children, so a heading may be
        // visited in both modes. That is harmless, since its expected size depends only on its
        // column.
        const QList<QLabel *> titles = sheet.findChildren<QLabel *>(QStringLiteral("headingTitle"));
        for (QLabel *title : titles) {
            SCOPED_TRACE(title->text().toStdString());
            // The main column's headings are set at 12 points, the side column's at 11.
            const bool side = sheet.sideList()->isAncestorOf(title);
            const double points = side ? 11 : 12;
            EXPECT_DOUBLE_EQ(title->font().pointSizeF(), points);
            // The symbol is the label before the title, drawn as a picture.
            QSizeF drawn;
            // The title itself is among the labels visited but carries text and no picture, so it
            // is passed over. If no label has a picture, the size stays invalid and the comparison
            // below fails.
            for (const QLabel *label : title->parentWidget()->findChildren<QLabel *>()) {
                if (!label->pixmap().isNull())
                    drawn = label->pixmap().deviceIndependentSize();
            }
            EXPECT_EQ(drawn, QSizeF(SymbolDrawing::pixels(points), SymbolDrawing::pixels(points)));
            seen.insert(title->text());
            sideSeen = sideSeen || side;
        }
    }
    for (const char *title : { "DÓNDE BUSCAR", "CONDICIONES", "NOMBRE DE LA CARPETA" })
        EXPECT_TRUE(seen.contains(QString::fromUtf8(title))) << title;
    EXPECT_TRUE(sideSeen);
}

TEST(AdvancedSearchSheetTest, ButtonsNeedACompleteRuleAndAPlace)
{
    struct Case
    {
        const char *name;
        QList<SearchRule> rules;
        SearchScope scope;
        std::optional<QString> other;
        // Saving and searching are separate conditions although they agree in every row here. They
        // part when the scope is other and no folder is chosen, which the test on the first value
        // of the chooser covers.
        bool canSave;
        bool canSearch;
    };
    // Spaces and a tab count as no text, so this rule is incomplete even though its string is not
    // empty.
    const SearchRule blank = rule(SearchField::anyText, SearchOp::contains, QStringLiteral(" \t "));
    const SearchRule iso = rule(SearchField::iso, SearchOp::gte, QStringLiteral("3200"));
    // The text is not blank but cannot be read as a number, which a rule on ISO needs.
    const SearchRule badIso = rule(SearchField::iso, SearchOp::gte, QStringLiteral("mucho"));
    // One complete rule is enough: in the third row the blank rule next to the ISO one does not
    // hold the buttons back. In the second row neither rule is complete, so both buttons stay off.
    const Case cases[] = {
        { "blank text", { blank }, SearchScope::folder, std::nullopt, false, false },
        { "unreadable number", { badIso, blank }, SearchScope::folder, std::nullopt, false, false },
        { "complete", { blank, iso }, SearchScope::folder, std::nullopt, true, true },
        { "other with folder", { iso }, SearchScope::other, QStringLiteral("/srv/fotos"), true,
            true },
        { "catalog", { iso }, SearchScope::catalog, std::nullopt, true, true },
    };
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    AdvancedSearchSheet &sheet = session.open();
    // One sheet serves all rows. Each row sets the folder, the draft and the scope again, so
    // nothing carries over from the row before, and the buttons must follow the state without the
    // sheet being reopened.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set from outside the sheet, as the conditions section or a loaded search does.
        session.state.search().setAdvancedOther(c.other);
        session.state.search().setAdvancedDraft(SearchQuery { true, c.rules });
        session.state.search().setAdvancedScope(c.scope);
        EXPECT_EQ(sheet.saveSearchButton()->isEnabled(), c.canSave);
        EXPECT_EQ(sheet.searchButton()->isEnabled(), c.canSearch);
    }
}

TEST(AdvancedSearchSheetTest, ChooserOpensOnAChangeToOtherAndACancelFallsBack)
{
    struct Case
    {
        const char *name;
        bool folderOpen;
        bool chosen;
        SearchScope scope;
    };
    // A cancelled choice cannot leave the scope at other with nowhere to search. It falls back to
    // the open folder with its subfolders, or to the catalog when no folder is open.
    const Case cases[] = {
        { "chosen", true, true, SearchScope::other },
        { "cancelled with a folder", true, false, SearchScope::tree },
        { "cancelled without a folder", false, false, SearchScope::catalog },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session for each row starts the count of choosers at zero and leaves no folder
        // chosen earlier, which would change what a cancel does.
        SheetSession session;
        const QString target = session.dir.mkdir("Otra");
        if (c.folderOpen)
            session.state.setFolder(session.dir.mkdir("Boda"));
        // Starting from the catalog makes the click a change of scope. It also shows that the
        // fallback is not simply the previous scope: with a folder open, a cancel ends in tree and
        // not back in catalog.
        session.state.search().setAdvancedScope(SearchScope::catalog);
        AdvancedSearchSheet &sheet = session.open();
        EXPECT_EQ(session.choosers, 0);
        // An answer left unset stands for a cancelled chooser.
        if (c.chosen)
            session.answer = target;
        sheet.scopeSection()->tile(SearchScope::other)->click();
        EXPECT_EQ(session.choosers, 1);
        EXPECT_EQ(session.chooserAcceptLabel, QStringLiteral("Buscar aquí"));
        // The state is read straight after the click, so the chooser must have been answered by
        // the time the click returns.
        EXPECT_EQ(session.state.search().advancedScope(), c.scope);
        EXPECT_EQ(session.state.search().advancedOther(),
            c.chosen ? std::optional<QString>(target) : std::nullopt);
    }
}

TEST(AdvancedSearchSheetTest, ChooserKeepsTheFolderChosenBeforeAndNeverOpensForTheFirstValue)
{
    SheetSession session;
    // No folder open: the opening turns the scope into other, without a folder.
    session.state.search().setAdvancedScope(SearchScope::folder);
    AdvancedSearchSheet &sheet = session.open();
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::other);
    EXPECT_EQ(session.choosers, 0);
    // With a complete draft, the missing folder is the only thing that can keep the search button
    // off. Saving needs no place, so its button is on.
    session.state.search().setAdvancedDraft(completeQuery());
    EXPECT_TRUE(sheet.saveSearchButton()->isEnabled());
    EXPECT_FALSE(sheet.searchButton()->isEnabled());

    const QString first = session.dir.mkdir("Primera");
    session.answer = first;
    // The scope is already other, so this click changes no value. The tile must open the chooser
    // all the same, or there would be no way to pick a folder here.
    sheet.scopeSection()->tile(SearchScope::other)->click();
    EXPECT_EQ(session.choosers, 1);
    EXPECT_EQ(session.state.search().advancedOther(), first);

    // Asking again and cancelling keeps the folder and the scope.
    session.answer.reset();
    // Here a cancel does not fall back to another scope as in the test above, because a folder
    // chosen earlier is still there to search.
    sheet.scopeSection()->tile(SearchScope::other)->click();
    EXPECT_EQ(session.choosers, 2);
    EXPECT_EQ(session.state.search().advancedOther(), first);
    EXPECT_EQ(session.state.search().advancedScope(), SearchScope::other);
    EXPECT_TRUE(sheet.searchButton()->isEnabled());
}

TEST(AdvancedSearchSheetTest, ReturnInTheNamingFieldSavesWithoutSearching)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    session.state.search().setAdvancedDraft(completeQuery());
    AdvancedSearchSheet &sheet = session.open(true);

    sheet.saveSearchButton()->click();
    // The keys below go to the naming field, so going on without the prompt would only give
    // misleading failures.
    ASSERT_TRUE(sheet.isNaming());
    EXPECT_FALSE(sheet.nameField()->isHidden());
    EXPECT_FALSE(sheet.saveNameButton()->isEnabled());
    QTest::keyClicks(sheet.nameField(), QStringLiteral(" \t "));
    EXPECT_FALSE(sheet.saveNameButton()->isEnabled());
    // Return on a blank name does nothing: the prompt stays open and no entry is stored.
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isNaming());
    EXPECT_TRUE(sheet.saved().isEmpty());

    sheet.nameField()->clear();
    // The surrounding spaces are trimmed, so the stored name is "Noche".
    QTest::keyClicks(sheet.nameField(), QStringLiteral("  Noche  "));
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isNaming());
    EXPECT_EQ(storedNames(session.preferences, QStringLiteral("savedSearches")),
        QStringList { QStringLiteral("Noche") });
    // Not searched: the sheet is open and nothing was recorded among the recent searches.
    EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
    EXPECT_TRUE(session.dialog.isVisible());
    EXPECT_TRUE(storedNames(session.preferences, QStringLiteral("recentSearches")).isEmpty());

    // The prompt opens empty again, and a cancelled name is not kept.
    sheet.saveSearchButton()->click();
    EXPECT_TRUE(sheet.nameField()->text().isEmpty());
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Otra"));
    // Cancelling the name closes only the prompt; the sheet stays open and the next click can
    // start a new name.
    sheet.cancelNameButton()->click();
    sheet.saveSearchButton()->click();
    EXPECT_TRUE(sheet.nameField()->text().isEmpty());
}

TEST(AdvancedSearchSheetTest, ACaseOnlyRenameReplacesTheSavedEntry)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    session.state.search().setAdvancedDraft(completeQuery());
    AdvancedSearchSheet &sheet = session.open();
    // Goes through the whole naming path each time. It needs a draft with a complete rule, because
    // a click on a disabled button does nothing. Query and scope are taken from the state at the
    // moment of saving.
    const auto save = [&](const QString &name) {
        sheet.saveSearchButton()->click();
        sheet.nameField()->setText(name);
        sheet.saveNameButton()->click();
    };
    save(QStringLiteral("Boda"));
    save(QStringLiteral("Otra"));
    // The query and the scope both change before the third save, so the checks can tell a replaced
    // entry from one that was merely renamed.
    SearchQuery changed = completeQuery();
    changed.all = false;
    changed.rules.append(rule(SearchField::camera, SearchOp::contains, QStringLiteral("Canon")));
    session.state.search().setAdvancedDraft(changed);
    session.state.search().setAdvancedScope(SearchScope::tree);
    save(QStringLiteral("BODA"));

    const QList<SavedSearch> stored
        = loadSearches(QStringLiteral("savedSearches"), session.preferences);
    // Two entries and not three: "BODA" matches "Boda" when case is ignored. The size is asserted
    // first because the entries are then read by index.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].name, QStringLiteral("BODA"));
    EXPECT_EQ(stored[0].query, changed);
    EXPECT_EQ(stored[0].scope, SearchScope::tree);
    EXPECT_EQ(stored[1].name, QStringLiteral("Otra"));
    // The list held by the open sheet must match the stored one without a reopening.
    EXPECT_EQ(sheet.saved(), stored);
}

TEST(AdvancedSearchSheetTest, SearchRecordsTheRecentSearchAndClosesTheSheet)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    session.state.search().setAdvancedScope(SearchScope::folder);
    const SearchQuery query = completeQuery();
    session.state.search().setAdvancedDraft(query);
    AdvancedSearchSheet &sheet = session.open(true);
    // The cancel button gets the focus because it is the hardest case: Return must still search
    // and not press the focused button.
    sheet.cancelButton()->setFocus();
    // Return anywhere but the naming field presses "Buscar".
    QTest::keyClick(sheet.cancelButton(), Qt::Key_Return);
    EXPECT_EQ(session.state.activeSheet(), std::nullopt);
    // A recent search has no name typed by the user, so it is stored under the summary of its
    // query.
    EXPECT_EQ(storedNames(session.preferences, QStringLiteral("recentSearches")),
        QStringList { query.summary() });
    // The optional is asserted before it is dereferenced on the next line.
    ASSERT_TRUE(session.state.filter().advanced);
    EXPECT_EQ(*session.state.filter().advanced, query);
}

TEST(AdvancedSearchSheetTest, FoldersModeReturnStartsNothingAndEscapeCancels)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    // With a folder open and a complete draft, Return would search in the other mode, so only the
    // folder mode can be what stops it.
    session.state.search().setAdvancedDraft(completeQuery());
    AdvancedSearchSheet &sheet = session.open(true);
    sheet.setFindFolders(true);
    QTest::keyClick(&session.dialog, Qt::Key_Return);
    EXPECT_TRUE(session.dialog.isVisible());
    EXPECT_EQ(session.state.activeSheet(), SheetKind::advancedSearch);
    EXPECT_FALSE(session.state.filter().advanced);
    QTest::keyClick(&session.dialog, Qt::Key_Escape);
    EXPECT_FALSE(session.dialog.isVisible());
    EXPECT_EQ(session.state.activeSheet(), std::nullopt);
    EXPECT_TRUE(storedNames(session.preferences, QStringLiteral("recentSearches")).isEmpty());
}

TEST(AdvancedSearchSheetTest, CancelKeepsEditsAndRemoveKeepsOtherFilters)
{
    SheetSession session;
    session.state.setFolder(session.dir.mkdir("Boda"));
    PhotoFilter filter;
    filter.advanced = completeQuery();
    filter.text = QStringLiteral("boda");
    // Two filters are applied together so that the removal can be seen to clear one and leave the
    // other.
    session.state.applyFilter(filter);
    AdvancedSearchSheet &sheet = session.open(true);
    SearchQuery edited = completeQuery();
    edited.rules.append(rule(SearchField::lens, SearchOp::contains, QStringLiteral("50")));
    // This edit is made after the opening and never applied, so the draft now differs from the
    // filter in force.
    session.state.search().setAdvancedDraft(edited);
    // Removing clears the advanced part of the filter and closes the sheet, but the draft keeps
    // the added lens rule.
    sheet.removeButton()->click();
    EXPECT_FALSE(session.dialog.isVisible());
    EXPECT_FALSE(session.state.filter().advanced);
    EXPECT_EQ(session.state.filter().text, QStringLiteral("boda"));
    EXPECT_EQ(session.state.search().advancedDraft(), edited);

    // Reopened with nothing applied, the edited draft is shown again; "Quitar" is absent.
    AdvancedSearchSheet &again = session.open(true);
    EXPECT_EQ(session.state.search().advancedDraft(), edited);
    EXPECT_TRUE(again.removeButton()->isHidden());
    again.cancelButton()->click();
    EXPECT_FALSE(session.dialog.isVisible());
    EXPECT_EQ(session.state.search().advancedDraft(), edited);
}

} // namespace
