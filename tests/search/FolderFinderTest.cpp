/*
 * Drives the folder search of the advanced search sheet through its real widgets: typing in the
 * name field, waiting for the search, reading rows, heading and message, and choosing a hit. The
 * first session type builds on the shared sheet session, confines the search to a temporary home
 * folder and only then turns folders mode on. Tests create folders under that home before they set
 * the text, then wait for the search to end before they look at the rows. The focus test uses the
 * plain sheet session, because it has to make the switch to folders mode itself.
 */
#include "search/ui/FolderFinder.h"

#include "catalog/FolderSearchCenter.h"
#include "catalog/ui/FolderHitRow.h"
#include "search/ui/ConditionsSection.h"
#include "search/ui/SearchRuleRow.h"
#include "views/common/BusySpinner.h"
#include "views/common/SegmentedPicker.h"

#include "AdvancedSearchSheetSupport.h"
#include "support/InkBounds.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using SheetTest::SheetSession;

namespace {

// The first row below `y` where the finder draws anything but its background (its most common
// colour there); none when it draws nothing there.
std::optional<int> firstInkBelow(FolderFinder &finder, int y)
{
    // Only the strip from `y` down is grabbed, so the ink's top is relative to that strip and `y`
    // is added back at the end.
    const QRect ink
        = inkBounds(finder.grab(QRect(0, y, finder.width(), finder.height() - y)).toImage());
    if (ink.isEmpty())
        return std::nullopt;
    return y + ink.top();
}

// The sheet in folders mode over a center that walks only a home folder of our own.
struct FinderSession : SheetSession
{
    // Made inside the base session's temporary folder, which exists by now because bases are
    // constructed before members.
    QString home = dir.mkdir("home");
    AdvancedSearchSheet *sheet = nullptr;
    FolderFinder *finder = nullptr;

    FinderSession()
    {
        sheet = &open(true);
        // The places are set before folders mode is turned on, so no search can start from the
        // default ones.
        sheet->folders().setPlaces(FolderSearchCenter::Places { home, {} });
        sheet->setFindFolders(true);
        finder = sheet->folderFinder();
    }

    // Waits up to 30 seconds and returns false on timeout. It returns true at once when nothing is
    // being searched, so set the text first.
    bool searched() const
    {
        return QTest::qWaitFor([this] { return !sheet->folders().searching(); }, 30000);
    }
};

TEST(FolderFinderTest, MessagesBeforeAnySearch)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *message;
    };
    // What counts is letters as a reader sees them, with outer blanks removed. An e with a
    // combining accent is two code units but one letter, and the folder emoji is a surrogate pair
    // but one character. "a b" gets past the length message, yet it too is expected to start no
    // search and to report no folders at once.
    const Case cases[] = {
        { u"", u"Escribe al menos dos letras." },
        { u"a", u"Escribe al menos dos letras." },
        { u" \ta\t ", u"Escribe al menos dos letras." },
        { u"e\u0301", u"Escribe al menos dos letras." },
        { u"\U0001F4C1", u"Escribe al menos dos letras." },
        { u"a b", u"No hay carpetas con ese nombre." },
    };
    FinderSession session;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        session.finder->textField()->setText(QString::fromUtf16(c.text));
        // Checked straight after the text is set, without turning the event loop, so a search that
        // started and ended quickly could not hide here.
        EXPECT_FALSE(session.sheet->folders().searching());
        EXPECT_TRUE(session.finder->spinner()->isHidden());
        EXPECT_EQ(session.finder->resultsTitle(), QStringLiteral("CARPETAS"));
        EXPECT_EQ(session.finder->message(), QString::fromUtf16(c.message));
        EXPECT_TRUE(session.finder->rows().isEmpty());
        // The line stands 20 points below the 8 that follow the heading.
        QWidget *heading = nullptr;
        // The heading has no accessor of its own, so it is found by object name and text. The
        // label's parent is the whole heading, whose bottom edge is what the distance is measured
        // from.
        for (QLabel *title :
            session.finder->findChildren<QLabel *>(QStringLiteral("headingTitle"))) {
            if (title->text() == session.finder->resultsTitle())
                heading = title->parentWidget();
        }
        ASSERT_TRUE(heading);
        const int below = heading->mapTo(session.finder, QPoint(0, heading->height())).y();
        const std::optional<int> ink = firstInkBelow(*session.finder, below);
        ASSERT_TRUE(ink);
        // With the heading ending at 100, the first ink may be at 128 or lower. It is a minimum
        // because letters begin somewhat below the top of their line.
        EXPECT_GE(*ink - below, 8 + 20);
    }
}

TEST(FolderFinderTest, TypingSearchesAfterAPauseAndListsTheFolders)
{
    FinderSession session;
    // Two of these match BODA, one directly under the home and one a level deeper, so the search
    // must ignore case and accents and go into subfolders. "2023" and "Viaje" must not appear.
    session.dir.mkdir("home/Boda Laura");
    session.dir.mkdir("home/2023/Bóda en Roma");
    session.dir.mkdir("home/Viaje");
    QTest::keyClicks(session.finder->textField(), QStringLiteral("BODA"));
    // The search counts as running from the keystrokes on, pause included, so spinner and message
    // are already checked here.
    EXPECT_TRUE(session.sheet->folders().searching());
    EXPECT_FALSE(session.finder->spinner()->isHidden());
    EXPECT_EQ(session.finder->message(), QStringLiteral("Buscando…"));
    EXPECT_EQ(session.sheet->folders().text(), QStringLiteral("BODA"));
    ASSERT_TRUE(session.searched());
    ASSERT_EQ(session.finder->rows().size(), 2);
    EXPECT_EQ(session.finder->resultsTitle(), QStringLiteral("CARPETAS ENCONTRADAS · 2"));
    EXPECT_TRUE(session.finder->message().isEmpty());
    EXPECT_TRUE(session.finder->spinner()->isHidden());
    QStringList names;
    for (const FolderHitRow *row : session.finder->rows())
        names << row->hit().name;
    // Sorted so that the test does not depend on the order in which folders are found. Plain o
    // sorts before ó, which puts "Boda Laura" first.
    names.sort();
    EXPECT_EQ(
        names, (QStringList { QStringLiteral("Boda Laura"), QStringLiteral("Bóda en Roma") }));

    // Switching modes keeps the text and the list.
    session.sheet->setFindFolders(false);
    session.sheet->setFindFolders(true);
    EXPECT_EQ(session.finder->textField()->text(), QStringLiteral("BODA"));
    EXPECT_EQ(session.finder->rows().size(), 2);

    // A new text with no match must also clear the two rows left from before.
    session.finder->textField()->setText(QStringLiteral("zzzz"));
    ASSERT_TRUE(session.searched());
    EXPECT_TRUE(session.finder->rows().isEmpty());
    EXPECT_EQ(session.finder->message(), QStringLiteral("No hay carpetas con ese nombre."));
}

TEST(FolderFinderTest, AtMostThreeHundredRows)
{
    FinderSession session;
    // 320 matching folders, which is 20 more than the list may show.
    for (int i = 0; i < 320; ++i)
        QDir(session.home).mkdir(QStringLiteral("viaje %1").arg(i));
    session.finder->textField()->setText(QStringLiteral("viaje"));
    ASSERT_TRUE(session.searched());
    const qsizetype hits = session.sheet->folders().hits().size();
    // Only a lower bound, since the search may itself stop before it has collected all 320. The
    // heading must give the number of hits, while the rows stop at 300.
    EXPECT_GE(hits, 300);
    EXPECT_EQ(session.finder->rows().size(), 300);
    EXPECT_EQ(
        session.finder->resultsTitle(), QStringLiteral("CARPETAS ENCONTRADAS · %1").arg(hits));
}

TEST(FolderFinderTest, ChoosingAFolderClosesTheSheetThenOpensIt)
{
    FinderSession session;
    const QString target = session.dir.mkdir("home/Boda Laura");
    session.finder->textField()->setText(QStringLiteral("boda"));
    ASSERT_TRUE(session.searched());
    // Gives the state a different folder, outside the home, so the wait below cannot succeed
    // before the click has taken effect. It comes before the spy is made, so this change is not
    // counted.
    session.state.setFolder(session.dir.mkdir("Antes"));
    ASSERT_EQ(session.finder->rows().size(), 1);
    QSignalSpy folders(&session.state, &AppState::folderChanged);
    FolderHitRow *row = session.finder->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    // Closed at once; the folder opens once the event loop turns.
    EXPECT_FALSE(session.dialog.isVisible());
    EXPECT_EQ(session.state.activeSheet(), std::nullopt);
    // No change yet: the click handler closes the sheet but leaves the opening of the folder for
    // later. The wait that follows is what turns the event loop.
    EXPECT_EQ(folders.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state.folder() == target; }, 10000));
    EXPECT_EQ(session.state.browseMode(), BrowseMode::folder);
    // Closing the sheet emptied its search.
    EXPECT_TRUE(session.sheet->folders().text().isEmpty());
    EXPECT_TRUE(session.sheet->folders().hits().isEmpty());
}

TEST(FolderFinderTest, ClosingTheSheetStopsAPendingSearch)
{
    FinderSession session;
    session.dir.mkdir("home/Boda");
    session.finder->textField()->setText(QStringLiteral("boda"));
    // Nothing waits between the text and the click on cancel, so the sheet closes while the search
    // is still pending. Without this check the test could pass with no search to stop.
    ASSERT_TRUE(session.sheet->folders().searching());
    session.sheet->cancelButton()->click();
    EXPECT_FALSE(session.dialog.isVisible());
    EXPECT_FALSE(session.sheet->folders().searching());
    EXPECT_TRUE(session.sheet->folders().text().isEmpty());
    EXPECT_TRUE(session.sheet->folders().hits().isEmpty());
}

// Choosing «Carpetas» never hands the focus to the name field, wherever it stood before: not
// as the sheet opens, nor from a condition's text field, whose page the stack hides. The field
// takes the keys once it is clicked, and its border brightens while it has them.
TEST(FolderFinderTest, TheNameFieldTakesTheKeysOnlyWhenClicked)
{
    // Each puts the focus where the case starts from, and says whether it could.
    const struct
    {
        const char *name;
        std::function<bool(AdvancedSearchSheet &)> placeFocus;
    } cases[] = {
        { "as opened", [](AdvancedSearchSheet &) { return true; } },
        { "in a condition's text",
            [](AdvancedSearchSheet &sheet) {
                // A missing section or row returns false, so the case fails at its assertion and
                // does not dereference null.
                auto *conditions = sheet.findChild<ConditionsSection *>();
                if (!conditions || conditions->rows().isEmpty())
                    return false;
                QLineEdit *text = conditions->rows().first()->textField();
                QTest::mouseClick(text, Qt::LeftButton);
                return QTest::qWaitFor([text] { return text->hasFocus(); }, 10000);
            } },
        { "in the naming field",
            [](AdvancedSearchSheet &sheet) {
                // Saving is what brings up the naming field, and focus may arrive later, hence the
                // wait.
                sheet.saveSearchButton()->click();
                QLineEdit *name = sheet.nameField();
                return QTest::qWaitFor([name] { return name->hasFocus(); }, 10000);
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SheetSession session;
        // Set before the sheet opens, so there is a condition row whose text field the second case
        // can click.
        session.state.search().setAdvancedDraft(SearchQuery {
            true, { SheetTest::rule(SearchField::camera, SearchOp::contains, "Canon") } });
        AdvancedSearchSheet &sheet = session.open(true);
        session.dialog.activateWindow();
        // A widget has keyboard focus only while its window is active, so every focus check below
        // depends on this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&session.dialog, 10000));
        ASSERT_TRUE(c.placeFocus(sheet));
        QLineEdit *field = sheet.folderFinder()->textField();
        QTest::mouseClick(sheet.modePicker()->segment(1), Qt::LeftButton);
        ASSERT_TRUE(sheet.findsFolders());
        // The dialog's own focus widget is checked as well, because it is remembered even when the
        // window is inactive and would receive the keys on activation.
        EXPECT_NE(session.dialog.focusWidget(), field);
        EXPECT_FALSE(field->hasFocus());
        EXPECT_FALSE(sheet.folderFinder()->fieldHasFocus());
        // Still one of the stops of Tab.
        EXPECT_TRUE(field->focusPolicy() & Qt::TabFocus);

        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 10000));
        EXPECT_TRUE(sheet.folderFinder()->fieldHasFocus());
        // The keys go to whichever widget has the focus, not to the field by name, so the text
        // arriving there proves that the click moved the focus.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("boda"));
        EXPECT_EQ(field->text(), QStringLiteral("boda"));
    }
}

} // namespace
