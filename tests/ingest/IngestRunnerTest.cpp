// The runner as the import sheet sees it: totals and the result folder at start, the phases of a
// run and of a check on request, its guards, the reset of a second run, and properties that only
// signal real changes.

#include "ingest/ImportHistory.h"
#include "ingest/IngestRunner.h"
#include "ingest/VerifiedCopy.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct FolderCase
{
    // One entry per planned file, relative to the destination; an empty entry is a file placed
    // directly in the root.
    QStringList folders;
    QString expected;
};

TEST(IngestRunnerCommonFolder, KeepsTheFoldersEveryFileShares)
{
    const QString root = QStringLiteral("/media/Fotos/Import");
    // Whole folder names are compared, not text: the two Boda folders share the characters
    // 2026/2026-10-0, yet the answer is /2026. A difference ends the match, so the common A under
    // 2026 and 2027 does not count, and a differs from A.
    const QList<FolderCase> cases {
        { {}, root },
        { { QString() }, root },
        { { QStringLiteral("2026/2026-10-06 Boda"), QStringLiteral("2026/2026-10-07 Boda") },
            root + QStringLiteral("/2026") },
        { { QStringLiteral("2026/A"), QStringLiteral("2027/A") }, root },
        { { QStringLiteral("2026/A"), QString() }, root },
        { { QStringLiteral("2026/05/A") }, root + QStringLiteral("/2026/05/A") },
        { { QStringLiteral("2026/a"), QStringLiteral("2026/A") }, root + QStringLiteral("/2026") },
    };
    for (const FolderCase &testCase : cases) {
        SCOPED_TRACE(testCase.folders.join(QStringLiteral(", ")).toStdString());
        EXPECT_EQ(IngestRunner::commonFolder(testCase.folders, root), testCase.expected);
    }
}

// The tests run a real runner on small files in a temporary folder and wait by processing events,
// so its progress and end arrive as they would in the application.
class IngestRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The history outlasts a single test, and several tests compare its whole content, so each
        // one starts with it empty.
        ImportHistory::clear();
        m_work = m_dir.mkdir(QStringLiteral("work"));
        m_backup = m_dir.mkdir(QStringLiteral("backup"));
    }
    // The hook is static and in two tests captures this fixture, so it must be gone before the
    // fixture is destroyed. TearDown also runs when an assertion has ended the test early.
    void TearDown() override { VerifiedCopy::setFaultForTesting({}); }

    // Writes a card file of the given size and returns its plan entry. The key is a plain
    // stand-alone text, not name|size|seconds, since these tests just need it to differ from file
    // to file.
    PlannedFile card(const QString &name, const QString &relPath, int size = 2000)
    {
        const QString src = m_dir.write(QStringLiteral("card/") + name, QByteArray(size, 'k'));
        return { src, relPath, size, name + QStringLiteral("|key") };
    }
    // Starts a run and waits for its end; false when it did not end in time.
    bool runToEnd(
        const QList<PlannedFile> &plan, const QStringList &destinations, bool fullVerify = false)
    {
        bool finished = false;
        m_runner.start(
            plan, destinations, fullVerify, std::nullopt, [&finished] { finished = true; });
        // Waiting this way keeps the event loop turning; a blocking wait would hold up what the
        // runner delivers to this thread.
        return QTest::qWaitFor([&finished] { return finished; }, 20000);
    }
    bool checkToEnd()
    {
        // A check takes no callback, so its end is read from the phase. This relies on verifyNow()
        // leaving the finished phase before it returns; otherwise the earlier run's phase would
        // end the wait at once.
        m_runner.verifyNow();
        return QTest::qWaitFor([this] { return m_runner.phase() == IngestPhase::finished; }, 20000);
    }

    TempDir m_dir;
    QString m_work;
    QString m_backup;
    // Declared last and so destroyed first, while the folder members it worked with still exist.
    IngestRunner m_runner;
};

TEST_F(IngestRunnerTest, StartSetsTheTotalsAndTheResultFolder)
{
    const QList<PlannedFile> plan { card(QStringLiteral("A.CR3"), QStringLiteral("2026/A/A.CR3")),
        card(QStringLiteral("B.CR3"), QStringLiteral("2026/B/B.CR3"), 3000) };
    bool finished = false;
    m_runner.start(
        plan, { m_work, m_backup }, false, std::nullopt, [&finished] { finished = true; });
    EXPECT_EQ(m_runner.phase(), IngestPhase::copying);
    EXPECT_EQ(m_runner.total(), 2);
    // The bytes count once per destination: 2000 and 3000 make 5000, times two. The total above
    // counts card files and stays at 2.
    EXPECT_EQ(m_runner.bytesTotal(), 2 * 5000);
    EXPECT_EQ(m_runner.destCount(), 2);
    // The files go to 2026/A and 2026/B, so the folder they share is 2026, taken under the first
    // destination.
    EXPECT_EQ(m_runner.resultFolder(), std::optional<QString>(m_work + QStringLiteral("/2026")));
    // No check starts while a run is under way.
    m_runner.verifyNow();
    EXPECT_EQ(m_runner.phase(), IngestPhase::copying);
    EXPECT_EQ(m_runner.total(), 2);

    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 20000));
    EXPECT_EQ(m_runner.phase(), IngestPhase::finished);
    // Copies and files are counted apart: two files to two destinations are 4 copied and 4
    // records, but 2 done.
    EXPECT_EQ(m_runner.copied(), 4);
    EXPECT_EQ(m_runner.done(), 2);
    EXPECT_EQ(m_runner.bytesDone(), 2 * 5000);
    EXPECT_EQ(m_runner.records().size(), 4);
    EXPECT_EQ(m_runner.dests().at(1).copied, 2);
    // verified() is an optional, so this checks that there is no verdict at all, not that the
    // verdict is false.
    EXPECT_FALSE(m_runner.verified());
    EXPECT_EQ(m_runner.verifiedCount(), 0);
    EXPECT_FALSE(m_runner.cancelled());
}

TEST_F(IngestRunnerTest, AFullyVerifiedRunPassesThroughVerifying)
{
    QList<IngestPhase> phases;
    // The phase is read at each signal, which catches the passing ones that a look after the run
    // would miss.
    QObject::connect(&m_runner, &IngestRunner::phaseChanged, &m_runner,
        [this, &phases] { phases.append(m_runner.phase()); });
    ASSERT_TRUE(runToEnd(
        { card(QStringLiteral("A.CR3"), QStringLiteral("A.CR3")) }, { m_work, m_backup }, true));
    EXPECT_EQ(phases,
        (QList<IngestPhase> {
            IngestPhase::copying, IngestPhase::verifying, IngestPhase::finished }));
    // Compared with an optional holding true, because an optional holding false would also pass
    // EXPECT_TRUE.
    EXPECT_EQ(m_runner.verified(), std::optional<bool>(true));
    EXPECT_EQ(m_runner.verifiedCount(), 2);
    EXPECT_TRUE(m_runner.willVerify());
    // The check's own progress: both copies read back, against the check's total.
    EXPECT_EQ(m_runner.total(), 2);
    EXPECT_EQ(m_runner.bytesTotal(), 2 * 2000);
    EXPECT_EQ(m_runner.bytesDone(), 2 * 2000);
    EXPECT_EQ(m_runner.done(), 2);
    EXPECT_TRUE(m_runner.dests().at(0).verifiedDone);
}

TEST_F(IngestRunnerTest, CheckingNowFindsATamperedCopy)
{
    const QList<PlannedFile> plan { card(QStringLiteral("A.CR3"), QStringLiteral("A.CR3")),
        card(QStringLiteral("B.CR3"), QStringLiteral("B.CR3")) };
    ASSERT_TRUE(runToEnd(plan, { m_work }));
    ASSERT_EQ(ImportHistory::load().size(), 2);
    {
        // The inner block closes the file, which flushes the change to disk before the check reads
        // it. Eight bytes are overwritten in place, so the size stays 2000 and just the content
        // can give the copy away.
        QFile copy(m_work + QStringLiteral("/B.CR3"));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        copy.write("tampered");
    }
    ASSERT_TRUE(checkToEnd());
    EXPECT_EQ(m_runner.badCount(), 1);
    EXPECT_EQ(m_runner.verified(), std::optional<bool>(false));
    EXPECT_EQ(m_runner.verifiedCount(), 1);
    // The bad copy loses its record, its file and its history entry together, so the next import
    // will plan that card file again.
    EXPECT_EQ(m_runner.records().size(), 1);
    EXPECT_EQ(m_runner.errors(),
        QStringList { QStringLiteral("B.CR3 → B.CR3: la copia NO coincide con el original; se "
                                     "ha borrado para volver a copiarla") });
    EXPECT_EQ(m_runner.dests().at(0).verifyBad, 1);
    EXPECT_EQ(m_runner.dests().at(0).verifiedOK, 1);
    EXPECT_FALSE(QFile::exists(m_work + QStringLiteral("/B.CR3")));
    EXPECT_EQ(ImportHistory::load(), QSet<QString> { plan.at(0).historyKey });

    // A second check covers what is left, and finds it intact.
    ASSERT_TRUE(checkToEnd());
    EXPECT_EQ(m_runner.verified(), std::optional<bool>(true));
    EXPECT_EQ(m_runner.badCount(), 0);
}

TEST_F(IngestRunnerTest, ACancelledCheckKeepsTheDestinationsAndGivesNoVerdict)
{
    const QList<PlannedFile> plan { card(QStringLiteral("A.CR3"), QStringLiteral("A.CR3")),
        card(QStringLiteral("B.CR3"), QStringLiteral("B.CR3")) };
    ASSERT_TRUE(runToEnd(plan, { m_work }));
    // Kept to show that a check which is cancelled leaves the results of each destination as the
    // run set them.
    const QList<DestResult> before = m_runner.dests();
    {
        QFile copy(m_work + QStringLiteral("/A.CR3"));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        copy.write("tampered");
    }
    // The cancel comes while the second copy is read back.
    const QString second = m_work + QStringLiteral("/B.CR3");
    // The hook serves as a probe here: it returns 0, which injects no error, and uses the moment
    // the second copy is read to cancel.
    VerifiedCopy::setFaultForTesting([this, second](CopyStep step, const QString &path, qint64) {
        if (step == CopyStep::readBack && path == second)
            m_runner.cancel();
        return 0;
    });
    ASSERT_TRUE(checkToEnd());
    EXPECT_TRUE(m_runner.cancelled());
    EXPECT_FALSE(m_runner.verified());
    EXPECT_EQ(m_runner.verifiedCount(), 0);
    // What was found before the cancel stands: A is counted as bad and its record is gone. B was
    // not read to the end, so its file and record remain for a later check.
    EXPECT_EQ(m_runner.badCount(), 1);
    EXPECT_EQ(m_runner.errors().size(), 1);
    EXPECT_EQ(m_runner.dests(), before);
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(m_runner.records().size(), 1);
}

TEST_F(IngestRunnerTest, NothingToCheckWithoutRecords)
{
    QSignalSpy phases(&m_runner, &IngestRunner::phaseChanged);
    m_runner.verifyNow();
    EXPECT_EQ(m_runner.phase(), IngestPhase::idle);
    EXPECT_EQ(phases.count(), 0);
}

TEST_F(IngestRunnerTest, ASecondRunStartsFromNothing)
{
    PlannedFile wrong = card(QStringLiteral("A.CR3"), QStringLiteral("A.CR3"));
    // The plan now says 2001 bytes while the card file has 2000, so this copy fails and the first
    // run leaves an error for the second to clear.
    wrong.size += 1;
    ASSERT_TRUE(runToEnd(
        { wrong, card(QStringLiteral("B.CR3"), QStringLiteral("B.CR3")) }, { m_work }, true));
    ASSERT_EQ(m_runner.errors().size(), 1);
    ASSERT_EQ(m_runner.copied(), 1);
    // This asserts that a verdict exists, whichever it is, so that its absence after the second
    // run means something.
    ASSERT_TRUE(m_runner.verified());

    // An empty plan still runs to its end and reports it, and the two destinations replace the
    // single one of before.
    ASSERT_TRUE(runToEnd({}, { m_work, m_backup }));
    EXPECT_TRUE(m_runner.errors().isEmpty());
    EXPECT_EQ(m_runner.copied(), 0);
    EXPECT_FALSE(m_runner.verified());
    EXPECT_EQ(m_runner.badCount(), 0);
    EXPECT_TRUE(m_runner.records().isEmpty());
    ASSERT_EQ(m_runner.dests().size(), 2);
    EXPECT_EQ(m_runner.dests().at(0).failed, 0);
    EXPECT_FALSE(m_runner.willVerify());
}

// A start while a run copies (Return pressed again in the sheet) starts nothing: each card
// file is copied once, and the first run's end is reported once.
TEST_F(IngestRunnerTest, AStartWhileARunCopiesIsRefused)
{
    const QList<PlannedFile> plan { card(QStringLiteral("A.CR3"), QStringLiteral("A.CR3"), 4000000),
        card(QStringLiteral("B.CR3"), QStringLiteral("B.CR3"), 4000000) };
    int finishes = 0;
    m_runner.start(plan, { m_work }, false, std::nullopt, [&finishes] { ++finishes; });
    ASSERT_EQ(m_runner.phase(), IngestPhase::copying);
    m_runner.start(plan, { m_work }, false, std::nullopt, [&finishes] { ++finishes; });
    ASSERT_TRUE(QTest::qWaitFor([&finishes] { return finishes > 0; }, 20000));
    // Lets events that are still waiting run, so that a late second report would be counted before
    // the check.
    QTest::qWait(0);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(m_runner.copied(), 2);
    // Hidden files are listed too, so a leftover whose name starts with a dot would raise the
    // count above 2.
    EXPECT_EQ(QDir(m_work).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(IngestRunnerTest, OnlyChangesSignalButTheDestinationsAlwaysDo)
{
    QSignalSpy copied(&m_runner, &IngestRunner::copiedChanged);
    QSignalSpy errors(&m_runner, &IngestRunner::errorsChanged);
    QSignalSpy dests(&m_runner, &IngestRunner::destsChanged);
    ASSERT_TRUE(runToEnd({}, { m_work }));
    // The value is 0 before and after, and setting an equal value sends no signal.
    EXPECT_EQ(copied.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(dests.count(), 2); // at start and at the end, equal both times
}

TEST_F(IngestRunnerTest, ACancelEndsTheRunWithoutAVerdict)
{
    // One byte more than a chunk makes A take two reads, the second at offset chunkSize. The hook
    // cancels there, when the file is already partly copied.
    const QList<PlannedFile> plan { card(QStringLiteral("A.CR3"), QStringLiteral("A.CR3"),
                                        int(VerifiedCopy::chunkSize) + 1),
        card(QStringLiteral("B.CR3"), QStringLiteral("B.CR3")) };
    VerifiedCopy::setFaultForTesting([this](CopyStep step, const QString &, qint64 offset) {
        if (step == CopyStep::readSource && offset == VerifiedCopy::chunkSize)
            m_runner.cancel();
        return 0;
    });
    ASSERT_TRUE(runToEnd(plan, { m_work }, true));
    EXPECT_TRUE(m_runner.cancelled());
    EXPECT_FALSE(m_runner.verified());
    // Both files count as done although neither has a record, so the progress still reaches its
    // total after a cancel.
    EXPECT_EQ(m_runner.done(), 2);
    EXPECT_TRUE(m_runner.records().isEmpty());
    EXPECT_EQ(m_runner.dests().at(0).failed, 1);
    EXPECT_TRUE(ImportHistory::load().isEmpty());
}

} // namespace
