// The moves of a batch rename through temporary names, with a mover that fails where a test
// says: undoing the first phase, one photo failing in the second, recovery names, progress and
// the journal.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "fileops/BatchRename.h"
#include "fileops/RenameJournal.h"
#include "platform/files/SystemErrorText.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

using namespace FileOpsTest;

namespace {

// Builds the result of a move that failed with the given errno value; the other members keep their
// defaults.
AtomicFile::Result refused(int error)
{
    AtomicFile::Result result;
    result.error = error;
    return result;
}

// Runs BatchRename::move on real files with a mover that fails at chosen calls. The fixture has
// the same name as the outcome type in the global namespace, so the tests must write ::RenameMoves
// to reach that type.
class RenameMoves : public ::testing::Test
{
protected:
    void SetUp() override { RenameJournal::write({}); }
    void TearDown() override { RenameJournal::write({}); }

    // One plan per name: "old>new".
    QList<RenamePlan> plansFor(const QList<QStringList> &photos)
    {
        QList<RenamePlan> plans;
        for (const QStringList &pairs : photos) {
            RenamePlan plan;
            for (const QString &pair : pairs) {
                const QString src = pair.section(QLatin1Char('>'), 0, 0);
                const QString dst = pair.section(QLatin1Char('>'), 1, 1);
                // A source is created with its own name as content just when it is missing, so a
                // file that a test wrote earlier, such as IMG_2.jpg with "two", keeps its bytes.
                if (!QFileInfo::exists(m_dir.filePath(src)))
                    m_dir.write(src, src.toUtf8());
                plan.pairs.append(RenamePair { m_dir.filePath(src), m_dir.filePath(dst) });
            }
            plans.append(plan);
        }
        return plans;
    }

    // A mover that refuses the moves numbered in `failing` (counted from 1) and records them.
    BatchRename::Mover failingAt(const QList<int> &failing)
    {
        // The list is captured by value because the mover is called after this function has
        // returned. The count lives in the fixture, so the numbering runs on over several batches
        // until a test resets it.
        return [this, failing](const QString &from, const QString &to) {
            ++m_calls;
            m_moves.append(from.section(QLatin1Char('/'), -1) + QLatin1Char('>')
                + to.section(QLatin1Char('/'), -1));
            // The journal is read before the first move is carried out, which lets a test check
            // that the entries were on disk before any file changed its name.
            if (m_calls == 1)
                m_journalAtFirstMove = RenameJournal::read();
            // A refused move returns here without touching the disk, so the file stays where it
            // was.
            if (failing.contains(m_calls))
                return refused(EACCES);
            return AtomicFile::renameNoReplace(from, to);
        };
    }

    TempDir m_dir;
    // Counts refused moves as well as those carried out, undo steps and recovery moves included.
    int m_calls = 0;
    QStringList m_moves;
    QList<RenameJournal::Entry> m_journalAtFirstMove;
};

TEST_F(RenameMoves, AFailingFirstMoveChangesNothing)
{
    const QList<RenamePlan> plans = plansFor({ { "A.jpg>B1.jpg" }, { "B.jpg>A1.jpg" } });
    const ::RenameMoves outcome = BatchRename::move(plans, {}, failingAt({ 1 }));
    ASSERT_TRUE(outcome.stopped);
    EXPECT_EQ(*outcome.stopped,
        QStringLiteral("No se pudo renombrar «A.jpg»: ") + systemErrorText(EACCES)
            + QStringLiteral(". No se ha cambiado nada."));
    EXPECT_EQ(namesIn(m_dir.path()), (QStringList { "A.jpg", "B.jpg" }));
    // Both entries were written up front, although the batch stopped at the first file and B.jpg
    // was never tried.
    ASSERT_EQ(m_journalAtFirstMove.size(), 2);
    EXPECT_TRUE(m_journalAtFirstMove.at(0)
                    .tmp.section(QLatin1Char('/'), -1)
                    .startsWith(QStringLiteral(".kavlo-")));
    EXPECT_EQ(m_journalAtFirstMove.at(0).src, m_dir.filePath(QStringLiteral("A.jpg")));
    EXPECT_EQ(m_journalAtFirstMove.at(1).src, m_dir.filePath(QStringLiteral("B.jpg")));
}

TEST_F(RenameMoves, APhaseOneUndoThatFailsNamesTheFileAndKeepsItsJournalEntry)
{
    const QList<RenamePlan> plans
        = plansFor({ { "A.jpg>X.jpg" }, { "B.jpg>Y.jpg" }, { "C.jpg>Z.jpg" } });
    // Moves: A, B out; C fails (3); B back (4); A back fails (5).
    const ::RenameMoves outcome = BatchRename::move(plans, {}, failingAt({ 3, 5 }));
    ASSERT_TRUE(outcome.stopped);
    // The ending that says nothing has changed must not appear here, since A.jpg is still hidden.
    // The message names the file that failed first and then those that could not be put back.
    EXPECT_EQ(*outcome.stopped,
        QStringLiteral("No se pudo renombrar «C.jpg»: ") + systemErrorText(EACCES)
            + QStringLiteral(". Tampoco se han podido devolver a su nombre: A.jpg. Kavlo lo "
                             "intentará otra vez al abrirse."));
    const QStringList names = namesIn(m_dir.path());
    ASSERT_EQ(names.size(), 3);
    // The hidden name sorts first because of its dot, and it keeps the extension of the photo.
    EXPECT_TRUE(names.at(0).startsWith(QStringLiteral(".kavlo-")));
    EXPECT_TRUE(names.at(0).endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(names.mid(1), (QStringList { "B.jpg", "C.jpg" }));
    RenameJournal::prune();
    const QList<RenameJournal::Entry> kept = RenameJournal::read();
    // The entries for B.jpg and C.jpg go because no hidden file is left for them. The one for
    // A.jpg stays, and the recovery at the next launch depends on it.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().src, m_dir.filePath(QStringLiteral("A.jpg")));
    // The next launch puts it back.
    RenameJournal::recoverAtLaunch();
    EXPECT_EQ(namesIn(m_dir.path()), (QStringList { "A.jpg", "B.jpg", "C.jpg" }));
    EXPECT_TRUE(RenameJournal::read().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

TEST_F(RenameMoves, ASecondPhaseFailureFailsOnePhotoAndReturnsItsFile)
{
    const QList<RenamePlan> plans
        = plansFor({ { "IMG_7.CR3>Boda.CR3", "IMG_7.JPG>Boda.JPG" }, { "IMG_8.JPG>Fiesta.JPG" } });
    // Phase one: 1-3; phase two: Boda.CR3 (4), Boda.JPG fails (5), back to IMG_7.JPG (6).
    const ::RenameMoves outcome = BatchRename::move(plans, {}, failingAt({ 5 }));
    // A failure in the second phase does not stop the batch: the other photo still becomes
    // Fiesta.JPG.
    EXPECT_FALSE(outcome.stopped);
    // The set holds positions in the list of plans, so 0 is the photo with two files. It counts as
    // failed although its CR3 file did reach the new name and is not moved back.
    EXPECT_EQ(outcome.failedPlans, QSet<qsizetype> { 0 });
    EXPECT_EQ(
        outcome.failures, QStringList { QStringLiteral("IMG_7.JPG: ") + systemErrorText(EACCES) });
    // Stays empty because the file got its own old name back; just files that end under a recovery
    // name are listed.
    EXPECT_TRUE(outcome.recovered.isEmpty());
    EXPECT_EQ(namesIn(m_dir.path()), (QStringList { "Boda.CR3", "Fiesta.JPG", "IMG_7.JPG" }));
}

TEST_F(RenameMoves, AFileThatCannotGoBackTakesTheFirstFreeRecoveryName)
{
    // Takes the first recovery name beforehand, so the file has to go on to the one with -2.
    m_dir.write(QStringLiteral("IMG_1-recuperado.jpg"), "earlier");
    const QList<RenamePlan> plans = plansFor({ { "IMG_1.jpg>Boda.jpg" } });
    // Phase one: 1; phase two: to Boda fails (2), back fails (3), recovery (4).
    const ::RenameMoves outcome = BatchRename::move(plans, {}, failingAt({ 2, 3 }));
    EXPECT_EQ(outcome.recovered, QStringList { "IMG_1-recuperado-2.jpg" });
    EXPECT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(
        namesIn(m_dir.path()), (QStringList { "IMG_1-recuperado-2.jpg", "IMG_1-recuperado.jpg" }));
    // The content is the file's first name, which shows that this is the moved photo and not the
    // earlier file.
    EXPECT_EQ(m_dir.read(QStringLiteral("IMG_1-recuperado-2.jpg")), "IMG_1.jpg");

    // When the recovery name fails too, the file stays under its temporary name, journalled.
    m_dir.write(QStringLiteral("IMG_2.jpg"), "two");
    // The first batch used four calls. Without the reset this batch would start at five, and none
    // of the refusals below would happen.
    m_calls = 0;
    const QList<RenamePlan> second = plansFor({ { "IMG_2.jpg>Fiesta.jpg" } });
    // Call 1 hides the file; the new name, the old name and the recovery name are then refused in
    // turn.
    const ::RenameMoves stuck = BatchRename::move(second, {}, failingAt({ 2, 3, 4 }));
    EXPECT_TRUE(stuck.recovered.isEmpty());
    RenameJournal::prune();
    // The prune drops the entry of the first batch, whose hidden file is gone, and leaves the one
    // that is still needed.
    ASSERT_EQ(RenameJournal::read().size(), 1);
    EXPECT_EQ(RenameJournal::read().first().src, m_dir.filePath(QStringLiteral("IMG_2.jpg")));
}

TEST_F(RenameMoves, ProgressComesEveryTwelveMovesAndAtTheEnd)
{
    struct Case
    {
        int files;
        QList<QPair<int, int>> calls;
    };
    // Each file moves twice, once to its temporary name and once to the new one. Six files make 12
    // moves, where the twelfth is also the last and is reported once. Ten files make 20, reported
    // at 12 and 20. An empty plan reports nothing.
    const QList<Case> cases {
        { 6, { { 12, 12 } } },
        { 10, { { 12, 20 }, { 20, 20 } } },
        { 0, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files);
        TempDir dir;
        RenamePlan plan;
        for (int i = 0; i < c.files; ++i) {
            plan.pairs.append(RenamePair { dir.write(QStringLiteral("%1.jpg").arg(i), "x"),
                dir.filePath(QStringLiteral("n%1.jpg").arg(i)) });
        }
        QList<QPair<int, int>> calls;
        // No mover is passed here, so the default one is used and the files really move.
        const ::RenameMoves outcome = BatchRename::move({ plan }, [&calls](int done, int total) {
            calls.append({ done, total });
        });
        EXPECT_FALSE(outcome.stopped);
        EXPECT_EQ(calls, c.calls);
        // Every file reached its new name: nothing is left to journal.
        RenameJournal::prune();
        EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
    }
}

} // namespace
