// The folder history: what a visit records, the cap of 100, and the steps back and forward that
// skip folders which are gone, on real folders opened through the state.

#include "NavigationTestSupport.h"

#include "search/SearchState.h"
#include "support/TempDir.h"

#include "model/OpProgress.h"
#include "model/SheetKind.h"
#include "model/Toast.h"
#include "model/AppState.h"
#include "navigation/FolderHistory.h"
#include "platform/prefs/Preferences.h"
#include "model/BrowseMode.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using NavigationTest::makeFolder;
using NavigationTest::waitUntil;

// Tests the folder history at two levels. The push tests feed invented paths straight into a local
// FolderHistory. The walks open real folders through an AppState, whose goToFolder fills the
// shared history, and then ask that history to step; a step moves the state and shifts entries
// between the back and forward lists. The shared history outlives each test, so the fixture clears
// it on both sides of a walk, and it lets running loads end before the folders are removed.
TEST(FolderHistoryPush, WhatAVisitRecords)
{
    const QString a = QStringLiteral("/fotos/A");
    const QString b = QStringLiteral("/fotos/B");
    struct Case
    {
        const char *name;
        // The folder being left, nullopt when none was open. The back list below is what one push
        // must leave behind; an empty one also means that no signal is expected.
        std::optional<QString> from;
        QString to;
        QStringList back;
    };
    // Two paths are compared in their cleaned form but stored as given: "/fotos/A/../B" cleans to
    // "/fotos/B", so going from it to B records nothing, while "/fotos/B/" left for A is kept with
    // its slash. Letter case is not folded, so "/fotos/b" and "/fotos/B" are two folders.
    const Case cases[] = {
        { "no folder was open", std::nullopt, a, {} },
        { "another folder", a, b, { a } },
        { "the same folder", b, b, {} },
        { "the same folder with a trailing slash", b + QLatin1Char('/'), b, {} },
        { "the same folder through a dot", QStringLiteral("/fotos/./B"), b, {} },
        { "the same folder through its parent", QStringLiteral("/fotos/A/../B"), b, {} },
        { "letter case counts", QStringLiteral("/fotos/b"), b, { QStringLiteral("/fotos/b") } },
        { "the path is kept as it was given", b + QLatin1Char('/'), a, { b + QLatin1Char('/') } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A new history for each case, so the expected list holds the result of this push alone.
        FolderHistory history;
        QSignalSpy backChanged(&history, &FolderHistory::backChanged);
        history.push(test.from, test.to);
        EXPECT_EQ(history.back(), test.back);
        EXPECT_TRUE(history.forward().isEmpty());
        // The signal follows the list: once when an entry was added, not at all when the visit was
        // ignored.
        EXPECT_EQ(backChanged.count(), test.back.isEmpty() ? 0 : 1);
    }
}

TEST(FolderHistoryPush, KeepsTheHundredMostRecentFolders)
{
    // The values stand on both sides of the cap: below it, exactly on it, one past it, and far
    // enough past it to drop many entries.
    for (const int visits : { 99, 100, 101, 150 }) {
        SCOPED_TRACE(visits);
        FolderHistory history;
        // visits + 1 folders opened one after the other.
        for (int i = 0; i < visits; ++i)
            history.push(QStringLiteral("/f/%1").arg(i), QStringLiteral("/f/%1").arg(i + 1));
        // With 150 visits the folders left are /f/0 to /f/149 and 100 are kept, so the first is
        // /f/50 (150 - 100) and the last /f/149. With 99 nothing is dropped and the first is still
        // /f/0.
        const int kept = std::min(visits, FolderHistory::kCapacity);
        ASSERT_EQ(history.back().size(), kept);
        EXPECT_EQ(history.back().constFirst(), QStringLiteral("/f/%1").arg(visits - kept));
        EXPECT_EQ(history.back().constLast(), QStringLiteral("/f/%1").arg(visits - 1));
    }
}

// A state on private settings over real folders A to E, with the shared history emptied.
class FolderHistoryWalk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        for (const char *name : { "A", "B", "C", "D", "E" })
            m_folders.append(makeFolder(m_dir.filePath(QString::fromLatin1(name))));
        // Entries from an earlier test in the same process would show up in the exact list
        // comparisons.
        history().clear();
    }
    void TearDown() override
    {
        // Loads still reading finish before the folders go.
        waitUntil([this] { return !m_state->isLoading(); });
        history().clear();
    }

    // The walks must look at the shared history, since that is the one the state's visits end up
    // in.
    static FolderHistory &history() { return FolderHistory::shared(); }
    QString folder(int index) const { return m_folders.at(index); }
    // The first flag is false to open the folder alone and not as a tree. The tests read the lists
    // right after this call, so they rely on the visit being recorded before goToFolder returns.
    void visit(int index) { m_state->goToFolder(folder(index), false, false); }
    // Nullopt means that no toast is set, which keeps it apart from a toast with an empty message.
    std::optional<QString> toastText() const
    {
        const std::optional<Toast> &toast = m_state->toast();
        return toast ? std::optional<QString>(toast->message) : std::nullopt;
    }

    // Members are destroyed from the last to the first: the state goes before the preferences it
    // was built on, and the directory goes last.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QStringList m_folders;
};

TEST_F(FolderHistoryWalk, BackAndForwardStepWithoutRecordingThemselves)
{
    // Three visits make two entries, because the lists hold folders that were left: the first
    // visit left none, and the open folder C is in neither list.
    visit(0);
    visit(1);
    visit(2);
    EXPECT_EQ(history().back(), (QStringList { folder(0), folder(1) }));

    // From C with A and B behind, the step opens B, takes it off the back list and puts C ahead.
    // Had it been recorded as a visit, C would also be in the back list.
    history().go(*m_state, FolderHistory::Direction::back);
    EXPECT_EQ(m_state->folder(), folder(1));
    EXPECT_EQ(history().back(), QStringList { folder(0) });
    EXPECT_EQ(history().forward(), QStringList { folder(2) });
    EXPECT_FALSE(history().isMoving());

    history().go(*m_state, FolderHistory::Direction::forward);
    EXPECT_EQ(m_state->folder(), folder(2));
    EXPECT_EQ(history().back(), (QStringList { folder(0), folder(1) }));
    EXPECT_TRUE(history().forward().isEmpty());

    // Going back, then opening a folder by any other route, forgets what lay ahead.
    history().go(*m_state, FolderHistory::Direction::back);
    ASSERT_EQ(history().forward(), QStringList { folder(2) });
    // B is open here with C ahead. Visiting D empties the forward list and adds B, the folder
    // left, after A.
    visit(3);
    EXPECT_TRUE(history().forward().isEmpty());
    EXPECT_EQ(history().back(), (QStringList { folder(0), folder(1) }));

    // Opening the open folder again (a refresh) keeps both lists.
    history().go(*m_state, FolderHistory::Direction::back);
    const QStringList forward = history().forward();
    // The added slash makes the text differ from the open folder's path, so only a comparison of
    // cleaned paths sees a refresh here. D, left by the step back, must stay ahead.
    m_state->goToFolder(folder(1) + QLatin1Char('/'), false, false);
    EXPECT_EQ(history().forward(), forward);
}

TEST_F(FolderHistoryWalk, FoldersThatAreGoneAreSkippedSilently)
{
    visit(0);
    visit(1);
    visit(2);
    // B is gone, and where it was a file now stands: neither is a folder to go back to.
    ASSERT_TRUE(QDir(folder(1)).removeRecursively());
    // Something does exist at B's path again, so a test for mere existence would accept it; the
    // step has to ask for a directory.
    QFile file(folder(1));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // C is open with A and B behind. B is passed over and A opened, which empties the back list,
    // and only C, the folder really left, goes ahead. As a folder was found, no toast appears.
    history().go(*m_state, FolderHistory::Direction::back);
    EXPECT_EQ(m_state->folder(), folder(0));
    EXPECT_TRUE(history().back().isEmpty());
    EXPECT_EQ(history().forward(), QStringList { folder(2) });
    EXPECT_EQ(toastText(), std::nullopt);
}

TEST_F(FolderHistoryWalk, ARunOutSideSaysSoAndKeepsTheFolderOpen)
{
    struct Case
    {
        FolderHistory::Direction direction;
        QString message;
    };
    const Case cases[] = {
        { FolderHistory::Direction::back, QStringLiteral("No hay carpetas anteriores") },
        { FolderHistory::Direction::forward, QStringLiteral("No hay carpetas más adelante") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.message.toStdString());
        // Both cases share one state, so the lists and the toast of the first must not reach the
        // second.
        history().clear();
        m_state->setToast(std::nullopt);
        visit(0);
        visit(1);
        visit(2);
        // Two steps back from C leave A open with B and C ahead. This case starts with C still
        // open from the first one, so its back list is not empty: it keeps C.
        if (test.direction == FolderHistory::Direction::forward) {
            history().go(*m_state, FolderHistory::Direction::back);
            history().go(*m_state, FolderHistory::Direction::back);
        }
        const std::optional<QString> open = m_state->folder();
        const QStringList other = test.direction == FolderHistory::Direction::back
            ? history().forward()
            : history().back();
        // Every folder of the side has vanished.
        const QStringList side = test.direction == FolderHistory::Direction::back
            ? history().back()
            : history().forward();
        // With an empty side the loop would rename nothing, and the message would come from a list
        // that never had entries.
        ASSERT_FALSE(side.isEmpty());
        // Renaming, unlike deleting, lets the folders be put back for the next case. The open
        // folder is not among them: C is open when A and B go, A when B and C go.
        for (const QString &gone : side)
            ASSERT_TRUE(QDir().rename(gone, gone + QStringLiteral("-movida")));

        history().go(*m_state, test.direction);
        EXPECT_EQ(toastText(), test.message);
        EXPECT_EQ(m_state->folder(), open);
        // The entries found gone are dropped even though the step led nowhere.
        EXPECT_TRUE((test.direction == FolderHistory::Direction::back ? history().back()
                                                                      : history().forward())
                        .isEmpty());
        // The open folder went nowhere.
        EXPECT_EQ(test.direction == FolderHistory::Direction::back ? history().forward()
                                                                   : history().back(),
            other);
        for (const QString &gone : side)
            ASSERT_TRUE(QDir().rename(gone + QStringLiteral("-movida"), gone));
        // A load started by this case's visits could still be reading when the next case renames
        // folders.
        waitUntil([this] { return !m_state->isLoading(); });
    }
}

TEST_F(FolderHistoryWalk, NothingHappensWhileTheStateCannotAct)
{
    visit(0);
    visit(1);
    // Each blocker is a switch, true to block and false to release, so that one loop can run all
    // three.
    const auto sheet = [this](bool on) {
        m_state->setActiveSheet(on ? std::optional<SheetKind>(SheetKind::rename) : std::nullopt);
    };
    const auto progress = [this](bool on) {
        m_state->setProgress(
            on ? std::optional<OpProgress>(OpProgress { QStringLiteral("x") }) : std::nullopt);
    };
    QLineEdit field;
    const auto typing = [&field](bool on) {
        if (on) {
            field.show();
            field.activateWindow();
            field.setFocus();
            // Focus comes from the window system some time after it is asked for, if at all. The
            // result is ignored here because the loop checks canAct afterwards.
            waitUntil([&field] { return field.hasFocus(); }, 2000);
        } else {
            field.clearFocus();
            field.hide();
        }
    };
    const std::pair<const char *, std::function<void(bool)>> blockers[] = {
        { "a sheet is open", sheet },
        { "an operation runs", progress },
        { "the cursor is in a text field", typing },
    };
    for (const auto &[name, block] : blockers) {
        SCOPED_TRACE(name);
        m_state->setToast(std::nullopt);
        block(true);
        // Only the text field may be passed over. The sheet and the progress depend on no window
        // system, so their cases run in full.
        if (std::string(name) == "the cursor is in a text field" && m_state->canAct()) {
            block(false);
            continue; // the platform gave the field no focus: nothing to test here
        }
        // Each direction would leave a trace if it ran: A is behind and could be opened, and the
        // empty forward side would set its toast.
        history().go(*m_state, FolderHistory::Direction::back);
        history().go(*m_state, FolderHistory::Direction::forward);
        block(false);
        EXPECT_EQ(m_state->folder(), folder(1));
        EXPECT_EQ(history().back(), QStringList { folder(0) });
        EXPECT_EQ(toastText(), std::nullopt);
    }
}

TEST_F(FolderHistoryWalk, AStepOpensTheFolderAloneAndEndsTheSearch)
{
    visit(0);
    // The tree flag is set, so the mode checked after the step differs from the one before it.
    m_state->goToFolder(folder(1), true, false);
    ASSERT_EQ(m_state->browseMode(), BrowseMode::tree);
    m_state->search().setSearchText(QStringLiteral("boda"));
    history().go(*m_state, FolderHistory::Direction::back);
    EXPECT_EQ(m_state->folder(), folder(0));
    EXPECT_EQ(m_state->browseMode(), BrowseMode::folder);
    EXPECT_TRUE(m_state->search().searchText().isEmpty());
    // The entry is just B's path: that B was open as a tree is not part of the history.
    EXPECT_EQ(history().forward(), QStringList { folder(1) });
}

} // namespace
