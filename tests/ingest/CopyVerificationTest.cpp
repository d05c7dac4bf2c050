// Checking copies against their digests: intact copies stay, damaged and unreadable ones are
// deleted and reported, a cancel gives the copy under way no verdict, and a check on request
// takes the failed files out of the import history and updates only their destinations.

#include "IngestTestSupport.h"

#include "ingest/CopyVerification.h"
#include "ingest/ImportHistory.h"
#include "ingest/VerifiedCopy.h"

#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Makes copies and their records directly, without a copy run, so the check can be tested alone.
// The progress box and cancel flag are plain members here, since the check takes them by
// reference.
class CopyVerificationTest : public ::testing::Test
{
protected:
    void SetUp() override { ImportHistory::clear(); }

    // A copy on disk and its record; the card file was `srcName`.
    CopyRecord copy(
        const QString &path, const QString &srcName, int rootIndex = 0, qint64 size = 4000)
    {
        // Fills the copy with a repeated 253-byte pattern: for 4000 bytes, 4000 / 253 + 1 = 16
        // repeats give 4048, cut to 4000. The pattern depends on the length of the source name
        // only, so A.CR3 and B.CR3 have equal bytes and equal digests.
        QByteArray cycle(253, Qt::Uninitialized);
        for (int i = 0; i < cycle.size(); ++i)
            cycle[i] = char(i * 7 + srcName.size());
        const QByteArray bytes = cycle.repeated(size / cycle.size() + 1).left(size);
        const QString dst = m_dir.write(path, bytes);
        // The digest comes from the bytes in memory and not from the file, so later damage on disk
        // no longer matches it.
        return { rootIndex, dst, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), size,
            srcName, srcName + QStringLiteral("|key") };
    }
    void damage(const CopyRecord &record)
    {
        QFile file(record.dst);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // One byte in the middle changes, at offset 2000 of 4000, and the size stays the same, so
        // only the digest can tell.
        file.seek(record.size / 2);
        file.write("!");
    }

    TempDir m_dir;
    IngestProgressBox m_progress;
    IngestCancel m_cancel;
};

const QString mismatch
    = QStringLiteral("la copia NO coincide con el original; se ha borrado para volver a copiarla");
const QString unreadable = QStringLiteral(
    "no se pudo leer la copia para verificarla; se ha borrado para volver a copiarla");

TEST_F(CopyVerificationTest, IntactCopiesStay)
{
    const QList<CopyRecord> records { copy(QStringLiteral("w/A.CR3"), QStringLiteral("A.CR3")),
        copy(QStringLiteral("w/B.CR3"), QStringLiteral("B.CR3")) };
    EXPECT_TRUE(CopyVerification::verifyCopies(records, m_progress, m_cancel).isEmpty());
    for (const CopyRecord &record : records)
        EXPECT_TRUE(QFile::exists(record.dst));
    const IngestProgressBox::Snapshot progress = m_progress.snapshot();
    // done counts copies here, one per record, and the bytes are those read back: 2 * 4000.
    EXPECT_EQ(progress.done, 2);
    EXPECT_EQ(progress.name, QString());
    EXPECT_EQ(progress.bytes, 8000);
}

TEST_F(CopyVerificationTest, DamagedAndMissingCopiesAreDeletedAndReported)
{
    const CopyRecord changed = copy(QStringLiteral("w/Boda_0001.CR3"), QStringLiteral("IMG_1.CR3"));
    const CopyRecord intact = copy(QStringLiteral("w/Boda_0002.CR3"), QStringLiteral("IMG_2.CR3"));
    const CopyRecord gone = copy(QStringLiteral("w/Boda_0003.CR3"), QStringLiteral("IMG_3.CR3"));
    damage(changed);
    // A copy that is gone cannot be opened, so it is reported as unreadable and not as different.
    QFile::remove(gone.dst);
    const QList<CopyRecord> records { changed, intact, gone };
    const QList<VerificationFailure> failures
        = CopyVerification::verifyCopies(records, m_progress, m_cancel);
    ASSERT_EQ(failures.size(), 2);
    // The run's line gives source and target name, which differ when the copy was renamed; the
    // destination's line gives the source alone.
    EXPECT_EQ(failures.at(0).runLine(), QStringLiteral("IMG_1.CR3 → Boda_0001.CR3: ") + mismatch);
    EXPECT_EQ(failures.at(0).destinationLine(), QStringLiteral("IMG_1.CR3: ") + mismatch);
    EXPECT_EQ(failures.at(1).runLine(), QStringLiteral("IMG_3.CR3 → Boda_0003.CR3: ") + unreadable);
    EXPECT_FALSE(QFile::exists(changed.dst));
    EXPECT_TRUE(QFile::exists(intact.dst));
    // Takes the failed records out and keeps the rest as they were.
    EXPECT_EQ(CopyVerification::surviving(records, failures), QList<CopyRecord> { intact });
}

TEST_F(CopyVerificationTest, ACancelHalfwayKeepsTheCopyUnderWay)
{
    const CopyRecord bad = copy(QStringLiteral("w/A.CR3"), QStringLiteral("A.CR3"));
    // Two chunks and five bytes need three reads, so there is still something left to read after
    // the cancel.
    const CopyRecord large = copy(
        QStringLiteral("w/B.CR3"), QStringLiteral("B.CR3"), 0, 2 * VerifiedCopy::chunkSize + 5);
    damage(bad);
    // The cancel comes after the first chunk of the large copy.
    const FaultGuard guard([this, large](CopyStep step, const QString &path, qint64 offset) {
        // The path is compared so that the small damaged copy before it gets its verdict first;
        // only a later read of the large one cancels.
        if (step == CopyStep::readBack && path == large.dst && offset > 0)
            m_cancel.setCancelled(true);
        return 0;
    });
    const QList<CopyRecord> records { bad, large };
    const CopyVerification::Outcome outcome
        = CopyVerification::verifyNow(records, m_progress, m_cancel);
    EXPECT_TRUE(outcome.cancelled);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_EQ(outcome.failures.at(0).record, bad);
    EXPECT_TRUE(QFile::exists(large.dst));
    // Surviving means not found bad, not proven good: the large copy was read only in part and
    // stays in the list.
    EXPECT_EQ(outcome.surviving, QList<CopyRecord> { large });

    // A cancelled check leaves the destinations as they were.
    QList<DestResult> dests { DestResult { 0, m_dir.path(), 2, 0, 0, 2, 0, true, {} } };
    const QList<DestResult> before = dests;
    CopyVerification::publish(outcome, dests);
    EXPECT_EQ(dests, before);
}

TEST_F(CopyVerificationTest, ACheckOnRequestUpdatesOnlyTheDiskOfABadCopy)
{
    // The first two records are copies of one card file on two disks and share the key
    // "A.CR3|key", so three records need only two keys in the history.
    const CopyRecord work = copy(QStringLiteral("w/A.CR3"), QStringLiteral("A.CR3"), 0);
    const CopyRecord backup = copy(QStringLiteral("b/A.CR3"), QStringLiteral("A.CR3"), 1);
    const CopyRecord other = copy(QStringLiteral("w/B.CR3"), QStringLiteral("B.CR3"), 0);
    ImportHistory::add({ work.historyKey, other.historyKey });
    damage(backup);

    const CopyVerification::Outcome outcome
        = CopyVerification::verifyNow({ work, backup, other }, m_progress, m_cancel);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.surviving, (QList<CopyRecord> { work, other }));
    // The card file is imported again next time, though its work copy is fine.
    EXPECT_EQ(ImportHistory::load(), QSet<QString> { other.historyKey });

    // One entry for each rootIndex used in the records, both without any check result so far.
    QList<DestResult> dests { DestResult { 0, QStringLiteral("/w"), 2, 0, 0, 0, 0, false, {} },
        DestResult { 1, QStringLiteral("/b"), 1, 0, 0, 0, 0, false, {} } };
    CopyVerification::publish(outcome, dests);
    EXPECT_EQ(dests.at(0).verifyBad, 0);
    // The work disk's two surviving records, A and B, count as verified. The backup's only copy
    // failed, which leaves it with none.
    EXPECT_EQ(dests.at(0).verifiedOK, 2);
    EXPECT_TRUE(dests.at(0).errors.isEmpty());
    EXPECT_EQ(dests.at(1).verifyBad, 1);
    EXPECT_EQ(dests.at(1).verifiedOK, 0);
    EXPECT_EQ(dests.at(1).errors, QStringList { QStringLiteral("A.CR3: ") + mismatch });
    EXPECT_TRUE(dests.at(1).verifiedDone);
}

} // namespace
