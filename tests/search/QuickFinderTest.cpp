/*
 * Runs QuickFinder against a small tree of files on disk and checks which paths reach the callback
 * given to start(). Results come back through the event loop, so the tests spin it with qWaitFor
 * until the callback has filled an optional. Where a call must not happen, or must not happen
 * twice, settle() drains the thread pool and the event queue before the counter is read. The walk
 * token shows whether a search is under way.
 */
#include "search/QuickFinder.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// A tree with a found pair and its sidecar, a folder whose accented name matches, hidden
// matches and files that do not match.
struct Tree
{
    TempDir dir;
    Tree()
    {
        // Bodá/x/y.jpg sits one level below the matching folder and is expected to stay out, while
        // Bodá/z.jpg, directly inside it, is found.
        for (const char *name :
            { "a/IMG_boda.jpg", "a/img_BODA.CR3", "a/IMG_boda.xmp", "a/otra.jpg", "Bodá/x/y.jpg",
                "Bodá/z.jpg", ".oculta/boda.jpg", "c/.boda.jpg", "c/boda.txt" }) {
            dir.write(QString::fromUtf8(name), "x");
        }
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

// Lets every walk and grouping end and their results arrive.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(QuickFinderTest, DeliversTheGroupedFilesOfMatchingNamesSkippingHidden)
{
    Tree tree;
    QuickFinder finder;
    std::optional<QStringList> delivered;
    int calls = 0;
    finder.start(QStringLiteral("BODA"), tree.dir.path(), [&](const QStringList &files) {
        delivered = files;
        ++calls;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 10000));
    // A repeated delivery would come after the first, so the count is read once the queue is
    // drained.
    settle();
    EXPECT_EQ(calls, 1);
    QStringList files = *delivered;
    // Both lists are sorted because the test sets no order of delivery.
    files.sort();
    QStringList expected { tree.path("a/IMG_boda.jpg"), tree.path("a/IMG_boda.xmp"),
        tree.path("a/img_BODA.CR3"), tree.path("Bodá/z.jpg") };
    expected.sort();
    EXPECT_EQ(files, expected);
    EXPECT_FALSE(finder.walkToken());
    EXPECT_FALSE(finder.hasCompletion());
}

// Quotes and wildcards are no part of the words the walk matches.
TEST(QuickFinderTest, QuotesAndWildcardsAroundAWordFindThatWord)
{
    Tree tree;
    const QStringList expected = [&tree] {
        QStringList files { tree.path("a/IMG_boda.jpg"), tree.path("a/IMG_boda.xmp"),
            tree.path("a/img_BODA.CR3"), tree.path("Bodá/z.jpg") };
        files.sort();
        return files;
    }();
    // Taken literally, these would find nothing: no name holds a quote, and a one-character ? in
    // bo?da would need five letters where boda has four.
    for (const char *typed : { "\"boda\"", "boda*", "bo?da", "\"bo*da?\"" }) {
        SCOPED_TRACE(typed);
        QuickFinder finder;
        std::optional<QStringList> delivered;
        finder.start(QString::fromUtf8(typed), tree.dir.path(),
            [&](const QStringList &files) { delivered = files; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 10000));
        QStringList files = *delivered;
        files.sort();
        EXPECT_EQ(files, expected);
    }
}

TEST(QuickFinderTest, ATextWithoutWordsDeliversNothingFound)
{
    Tree tree;
    QuickFinder finder;
    std::optional<QStringList> delivered;
    finder.start(QStringLiteral(" *? \" "), tree.dir.path(),
        [&](const QStringList &files) { delivered = files; });
    // Checked before waiting, since a finished search has no token either: here no walk has begun,
    // yet the empty result still arrives.
    EXPECT_FALSE(finder.walkToken());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 10000));
    EXPECT_TRUE(delivered->isEmpty());
}

TEST(QuickFinderTest, ASupersededOrStoppedSearchDeliversNothing)
{
    Tree tree;
    QuickFinder finder;
    int oldCalls = 0;
    std::optional<QStringList> delivered;
    finder.start(QStringLiteral("boda"), tree.dir.path(), [&](const QStringList &) { ++oldCalls; });
    // Keeps the first token alive so its cancellation can be read after the second start() has
    // replaced it.
    const std::shared_ptr<LoadToken> first = finder.walkToken();
    ASSERT_TRUE(first);
    finder.start(QStringLiteral("otra"), tree.dir.path(),
        [&](const QStringList &files) { delivered = files; });
    EXPECT_TRUE(first->cancelled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 10000));
    settle();
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(*delivered, QStringList { tree.path("a/otra.jpg") });

    int stoppedCalls = 0;
    finder.start(
        QStringLiteral("boda"), tree.dir.path(), [&](const QStringList &) { ++stoppedCalls; });
    // No events are processed between start() and stop(), so a queued result cannot slip through
    // first.
    finder.stop();
    settle();
    EXPECT_EQ(stoppedCalls, 0);
    EXPECT_FALSE(finder.walkToken());
}

} // namespace
