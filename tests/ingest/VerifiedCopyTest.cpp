// The verified copy of one card file: one read feeding the digest and every copy, temporary
// files that never outlive a failure, the final name never replacing a file, and the skip test.

#include "IngestTestSupport.h"

#include "ingest/VerifiedCopy.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr qint64 chunk = VerifiedCopy::chunkSize;

// Bytes that repeat every 251, so that a chunk's contents depend on its offset.
QByteArray patterned(qint64 size, char seed = 1)
{
    // 251 is prime, so the multiples of 131 run through all 251 remainders once in a cycle: with
    // seed 1 the bytes begin 1, 132, 12.
    QByteArray cycle(251, Qt::Uninitialized);
    for (int i = 0; i < cycle.size(); ++i)
        cycle[i] = char((i * 131 + seed) % 251);
    // One cycle more than the division gives covers the remainder, and the surplus is cut off: 600
    // bytes take three cycles, 753 bytes, cut to 600. Size 0 gives an empty array.
    return cycle.repeated(size / cycle.size() + 1).left(size);
}

// Every ".kavlo-" file left in the folder.
QStringList leftovers(const QString &folder)
{
    // The names begin with a dot, so without QDir::Hidden the list would be empty whatever was
    // left behind, and the checks built on it would pass for nothing.
    return QDir(folder).entryList(
        { QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden | QDir::System);
}

void setTimes(const QString &path, qint64 seconds, long nanoseconds)
{
    // The first entry is the access time, the second the modification time. They are set 100
    // seconds apart so that a copy which swaps them, or uses one for both, is noticed.
    const timespec times[2] = { { seconds - 100, 5 }, { seconds, nanoseconds } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class VerifiedCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_work = m_dir.mkdir(QStringLiteral("work"));
        m_backup = m_dir.mkdir(QStringLiteral("backup"));
    }

    // Writes the card file anew and gives it fixed times, after the bytes, because writing would
    // move them on. The nanoseconds are not a round number, so a copy that keeps whole seconds
    // only is found out.
    QString source(const QByteArray &bytes)
    {
        const QString path = m_dir.write(QStringLiteral("card/IMG_0001.CR3"), bytes);
        setTimes(path, 1700000000, 123456789);
        return path;
    }
    // Index 0 is the work copy and index 1 the backup. The failure cases name their targets by
    // these indexes.
    QStringList targets() const
    {
        return { m_work + QStringLiteral("/IMG_0001.CR3"),
            m_backup + QStringLiteral("/IMG_0001.CR3") };
    }

    TempDir m_dir;
    QString m_work;
    QString m_backup;
    // Adds up over the copies of one test, so a test that runs several and compares the count has
    // to reset it before each.
    IngestProgressBox m_progress;
    IngestCancel m_cancel;
};

// The digest and each copy take the chunks on threads of their own while the card is read on: a
// file ending inside a chunk, on a chunk's end (found by a read of nothing), one byte short of a
// chunk, and one longer than the chunks that may be in flight all reach the digest and the copies
// whole.
TEST_F(VerifiedCopyTest, OneReadFeedsTheDigestAndEveryCopy)
{
    // The mask can be read only by setting another, so it is put back at once. With a mask of 022
    // the copies are expected to have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const qint64 size : { 2 * chunk + 12345, 2 * chunk, chunk - 1,
             (VerifiedCopy::chunksInFlight + 2) * chunk + 5 }) {
        SCOPED_TRACE(size);
        const QByteArray bytes = patterned(size);
        const QString src = source(bytes);
        m_progress.reset();
        const CopyOutcome outcome = VerifiedCopy::copyToDestinations(
            src, targets(), m_progress, m_cancel, CopySync::full);

        // The message is evaluated only when the check fails, and then there is a first failure to
        // show; with an empty table it is not touched.
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.begin().value().toStdString();
        ASSERT_TRUE(outcome.hash);
        EXPECT_EQ(*outcome.hash, sha256(bytes));
        // Progress counts the bytes of each copy, and there are two.
        EXPECT_EQ(m_progress.snapshot().bytes, 2 * bytes.size());

        for (const QString &target : targets()) {
            SCOPED_TRACE(target.toStdString());
            // Before anything reads the copy and moves its access time on.
            struct stat status
            {
            };
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
            EXPECT_EQ(status.st_mtim.tv_sec, 1700000000);
            EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
            // The access time expected is the one the card file had before the copy read it, so it
            // must not be one that the reading itself has moved on.
            EXPECT_EQ(status.st_atim.tv_sec, 1700000000 - 100);
            // cmp and sha256sum judge the result from outside, so an error shared by the copy and
            // the test's own helpers would still show. The digest is 32 bytes, hence the first 64
            // characters of the output.
            EXPECT_EQ(runTool(QStringLiteral("cmp"), { src, target }).exitCode, 0);
            EXPECT_EQ(runTool(QStringLiteral("sha256sum"), { target }).out.left(64),
                outcome.hash->toHex());
            EXPECT_TRUE(leftovers(QFileInfo(target).path()).isEmpty());
            // The next size uses the same names, and a copy does not replace a file that is
            // already there.
            ASSERT_TRUE(QFile::remove(target));
        }
    }
}

TEST_F(VerifiedCopyTest, AnEmptyFileGivesEmptyCopiesAndTheDigestOfNothing)
{
    const CopyOutcome outcome = VerifiedCopy::copyToDestinations(
        source({}), targets(), m_progress, m_cancel, CopySync::normal);
    EXPECT_TRUE(outcome.failures.isEmpty());
    // With no chunk to feed it, the digest must still be finished and handed out: an empty file is
    // a success, not a missing result.
    ASSERT_TRUE(outcome.hash);
    EXPECT_EQ(*outcome.hash, sha256({}));
    for (const QString &target : targets())
        EXPECT_EQ(QFileInfo(target).size(), 0) << target.toStdString();
}

// One case of a destination failing: the hook (or the state of the disk) makes it fail, the
// outcome names the failed targets, and nothing but whole copies stays behind.
struct FailureCase
{
    const char *name;
    // Sets up the fault; gets the test's targets and cancel flag.
    std::function<VerifiedCopy::FaultHook(const QStringList &targets, IngestCancel &cancel)> fault;
    // Indexes stand in for the paths, which are not known when the cases are written down.
    QHash<int, QString> failures; // target index → message
    // True as long as the card itself was read without trouble, even if no copy came of it. False
    // when reading failed or the run was cancelled.
    bool hashPresent;
    bool workKept; // the work copy stays, whole, under its final name
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it the raw bytes of the struct would be shown.
void PrintTo(const FailureCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface and not through TestWithParam, which would bring in a second Test base.
class VerifiedCopyFailures : public VerifiedCopyTest,
                             public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(VerifiedCopyFailures, LeaveOnlyWholeCopies)
{
    const FailureCase &testCase = GetParam();
    // Two chunks, the second one short: a fault at offset chunk therefore strikes after a first
    // chunk has gone through.
    const QByteArray bytes = patterned(chunk + 4321);
    const QString src = source(bytes);
    // Named so that it lives to the end of the test and the hook is in place while the copy runs.
    const FaultGuard guard(testCase.fault(targets(), m_cancel));
    const CopyOutcome outcome
        = VerifiedCopy::copyToDestinations(src, targets(), m_progress, m_cancel, CopySync::full);

    // Translates the outcome's paths back into indexes, so that it can be compared with the case's
    // table in one go, messages included.
    QHash<int, QString> failures;
    for (int i = 0; i < targets().size(); ++i) {
        if (outcome.failures.contains(targets().at(i)))
            failures.insert(i, outcome.failures.value(targets().at(i)));
    }
    EXPECT_EQ(failures, testCase.failures);
    EXPECT_EQ(bool(outcome.hash), testCase.hashPresent);
    if (testCase.workKept) {
        ASSERT_TRUE(outcome.hash);
        EXPECT_EQ(*outcome.hash, sha256(bytes));
        QFile copy(targets().at(0));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bytes);
    } else {
        EXPECT_FALSE(QFile::exists(targets().at(0)));
    }
    EXPECT_TRUE(leftovers(m_work).isEmpty());
    EXPECT_TRUE(leftovers(m_backup).isEmpty());
}

// Makes a hook that returns the error when step, path and offset all match, and 0, meaning no
// fault, otherwise. An empty target matches any path. With offset chunk the write at 0 passes and
// the next one fails. The values are captured by copy because the hook is used after this function
// has returned.
VerifiedCopy::FaultHook failAt(CopyStep step, const QString &target, int error, qint64 offset = 0)
{
    return [=](CopyStep at, const QString &path, qint64 where) {
        return at == step && (target.isEmpty() || path == target) && where == offset ? error : 0;
    };
}

const QString cancelled = QStringLiteral("importación cancelada");

// The last argument turns each case's name into the test's name, so the names must be unique and
// hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VerifiedCopyFailures,
    ::testing::Values(FailureCase { "BackupNotCreated",
                          [](const QStringList &targets, IngestCancel &) {
                              return failAt(CopyStep::createTemporary, targets.at(1), ENOTDIR);
                          },
                          { { 1, QStringLiteral("no se puede crear el archivo") } }, true, true },
        FailureCase { "BackupFailsHalfway",
            [](const QStringList &targets, IngestCancel &) {
                // The backup's first chunk has been taken by then, so this case shows that a
                // partly written temporary file is removed while the work copy carries on.
                return failAt(CopyStep::write, targets.at(1), ENOSPC, chunk);
            },
            { { 1, QStringLiteral("no queda espacio en el disco") } }, true, true },
        FailureCase { "BackupFailsToSync",
            [](const QStringList &targets, IngestCancel &) {
                return failAt(CopyStep::sync, targets.at(1), EIO);
            },
            { { 1, QStringLiteral("error de lectura o escritura en el disco") } }, true, true },
        FailureCase { "EveryWriteFails",
            [](const QStringList &, IngestCancel &) { return failAt(CopyStep::write, {}, EIO, 0); },
            { { 0, QStringLiteral("error de lectura o escritura en el disco") },
                { 1, QStringLiteral("error de lectura o escritura en el disco") } },
            true, false },
        FailureCase { "NameTakenBeforeTheRename",
            [](const QStringList &targets, IngestCancel &) -> VerifiedCopy::FaultHook {
                // Copied into the hook, since the list of targets passed in here is gone when the
                // hook runs.
                const QString target = targets.at(1);
                // This hook injects no error: it puts a real file at the final name just before
                // the rename and returns 0, so the failure has to come from the rename itself.
                return [target](CopyStep step, const QString &path, qint64) {
                    if (step == CopyStep::rename && path == target) {
                        QFile other(target);
                        if (other.open(QIODevice::WriteOnly))
                            other.write("another picture");
                    }
                    return 0;
                };
            },
            { { 1,
                QStringLiteral("no se pudo poner el nombre definitivo: ya existe un elemento "
                               "con ese nombre") } },
            true, true },
        FailureCase { "CardUnreadable",
            [](const QStringList &, IngestCancel &) {
                // Not a byte was read, so there is no digest, and the failure is charged to every
                // destination.
                return failAt(CopyStep::openSource, {}, EIO);
            },
            { { 0, QStringLiteral("no se puede leer el original") },
                { 1, QStringLiteral("no se puede leer el original") } },
            false, false },
        FailureCase { "CardFailsHalfway",
            [](const QStringList &, IngestCancel &) {
                // The first chunk was read and could have been digested, but a digest of part of
                // the file must not be handed out.
                return failAt(CopyStep::readSource, {}, EIO, chunk);
            },
            { { 0,
                  QStringLiteral("error al leer la tarjeta: error de lectura o escritura en "
                                 "el disco") },
                { 1,
                    QStringLiteral("error al leer la tarjeta: error de lectura o escritura en "
                                   "el disco") } },
            false, false },
        FailureCase { "CancelBetweenChunks",
            [](const QStringList &, IngestCancel &cancel) -> VerifiedCopy::FaultHook {
                // The read at which the flag is set succeeds; the copy has to notice the flag by
                // itself. The reference is to the fixture's flag, which outlives the hook.
                return [&cancel](CopyStep step, const QString &, qint64 offset) {
                    if (step == CopyStep::readSource && offset == chunk)
                        cancel.setCancelled(true);
                    return 0;
                };
            },
            { { 0, cancelled }, { 1, cancelled } }, false, false }),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return info.param.name; });

// The steps of a copy: nothing is flushed until its flush is started, nothing has its final
// name until it is finished, and a copy given up between them (a run that ends there, its last
// chunk perhaps still being written) leaves nothing behind.
TEST_F(VerifiedCopyTest, ACopyIsNamedOnlyWhenFinishedAndLeavesNothingWhenDropped)
{
    const QByteArray bytes = patterned(int(VerifiedCopy::chunkSize) + 77);
    const QString src = source(bytes);
    // Atomic because the copies work on threads of their own, so the hook may be called from more
    // than one at a time.
    auto flushes = std::make_shared<std::atomic<int>>(0);
    const FaultGuard guard([flushes](CopyStep step, const QString &, qint64) {
        if (step == CopyStep::sync)
            ++*flushes;
        return 0;
    });
    {
        PendingCopy pending = VerifiedCopy::startCopy(src, targets(), m_progress, m_cancel);
        EXPECT_FALSE(QFile::exists(targets().at(0)));
        // The temporary file is already there while the final name is not yet taken.
        EXPECT_EQ(leftovers(m_work).size(), 1);
        EXPECT_EQ(*flushes, 0);
        VerifiedCopy::startFlush(pending);
        // Called again on purpose: two destinations must give two flushes in the end, not four, so
        // a second start has to do nothing.
        VerifiedCopy::startFlush(pending);
        // Finishing takes the pending copy over, which is why it is moved in and not used
        // afterwards.
        const CopyOutcome outcome = VerifiedCopy::finishCopy(std::move(pending), CopySync::normal);
        EXPECT_EQ(*flushes, 2);
        EXPECT_TRUE(outcome.failures.isEmpty());
        ASSERT_TRUE(outcome.hash);
        EXPECT_EQ(*outcome.hash, sha256(bytes));
        // The helper reads relative to the test's folder, so the folder's path and the slash after
        // it are cut off the target.
        for (const QString &target : targets())
            EXPECT_EQ(m_dir.read(target.mid(m_dir.path().size() + 1)), bytes);
    }
    // Frees the names, so that the checks below for missing files speak of the dropped copies and
    // not of this one.
    for (const QString &target : targets())
        ASSERT_TRUE(QFile::remove(target));
    for (const bool flushStarted : { false, true }) {
        {
            PendingCopy dropped = VerifiedCopy::startCopy(src, targets(), m_progress, m_cancel);
            if (flushStarted)
                VerifiedCopy::startFlush(dropped);
            // Moving hands over the duty to clean up. At the end of the block the new owner is
            // destroyed first and the emptied one after it, and the pair must leave no temporary
            // file behind.
            PendingCopy moved = std::move(dropped);
        }
        EXPECT_FALSE(QFile::exists(targets().at(0)));
        EXPECT_FALSE(QFile::exists(targets().at(1)));
        EXPECT_TRUE(leftovers(m_work).isEmpty());
        EXPECT_TRUE(leftovers(m_backup).isEmpty());
    }
}

TEST_F(VerifiedCopyTest, ATakenNameKeepsItsFile)
{
    const QString src = source(patterned(1000));
    const QString target = targets().at(0);
    const FaultGuard guard([target](CopyStep step, const QString &path, qint64) {
        if (step == CopyStep::rename && path == target) {
            QFile other(target);
            if (other.open(QIODevice::WriteOnly))
                other.write("another picture");
        }
        return 0;
    });
    // The outcome is of no interest here, as the failure table covers it; what matters is that the
    // other file keeps its contents.
    VerifiedCopy::copyToDestinations(src, { target }, m_progress, m_cancel, CopySync::normal);
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("another picture"));
}

TEST_F(VerifiedCopyTest, ARealFolderThatIsAFileFailsOnlyItsDestination)
{
    const QByteArray bytes = patterned(5000);
    const QString src = source(bytes);
    // No hook this time: a path that leads through a plain file cannot be created, so the error
    // comes from the file system. The work copy must be finished all the same.
    m_dir.write(QStringLiteral("blocked"), "a file, not a folder");
    const QStringList both { targets().at(0), m_dir.filePath(QStringLiteral("blocked/IMG.CR3")) };
    const CopyOutcome outcome
        = VerifiedCopy::copyToDestinations(src, both, m_progress, m_cancel, CopySync::normal);
    EXPECT_EQ(outcome.failures,
        (QHash<QString, QString> {
            { both.at(1), QStringLiteral("no se puede crear el archivo") } }));
    ASSERT_TRUE(outcome.hash);
    EXPECT_EQ(*outcome.hash, sha256(bytes));
    EXPECT_EQ(m_dir.read(QStringLiteral("work/IMG_0001.CR3")), bytes);
}

// The card is read at most as far ahead of the copies as the chunks in flight allow: once every
// write has failed, no more is read.
TEST_F(VerifiedCopyTest, EveryWriteFailingStopsReadingAtOnce)
{
    // Longer than what may be in flight by four chunks, so a reader that went on to the end of the
    // file would break the limit checked below.
    const QByteArray bytes = patterned((VerifiedCopy::chunksInFlight + 4) * chunk);
    // Declared before the guard, so it outlives the hook that refers to it, and atomic because the
    // test does not control which thread calls the hook.
    std::atomic<qint64> reads = 0;
    const FaultGuard guard([&reads](CopyStep step, const QString &, qint64) {
        if (step == CopyStep::readSource)
            ++reads;
        return step == CopyStep::write ? ENOSPC : 0;
    });
    const CopyOutcome outcome = VerifiedCopy::copyToDestinations(
        source(bytes), targets(), m_progress, m_cancel, CopySync::normal);
    EXPECT_EQ(outcome.failures.size(), 2);
    EXPECT_LE(reads, VerifiedCopy::chunksInFlight);
    ASSERT_TRUE(outcome.hash);
    // The digest covers exactly what was read, here a whole number of chunks: after two reads it
    // would be that of the first 2 * chunk bytes.
    EXPECT_EQ(*outcome.hash, sha256(bytes.left(reads * chunk)));
    EXPECT_TRUE(leftovers(m_work).isEmpty());
    EXPECT_TRUE(leftovers(m_backup).isEmpty());
}

// Each chunk counts once for every copy that took it, and once when none did: the chunk at which
// the last copy failed is the card's bytes handled all the same.
TEST_F(VerifiedCopyTest, BytesCountOnceForAChunkThatNoCopyTook)
{
    struct Case
    {
        const char *name;
        qint64 size;
        // The offsets at which the work and the backup copy fail (-1: never).
        qint64 workFails;
        qint64 backupFails;
        qint64 bytes;
    };
    // In "the last at the short end" the first chunk counts twice, the second once for the backup,
    // and the 77 bytes once although neither took them: 3 * chunk + 77. "Only one" must stay last:
    // its backup succeeds and stays on disk, so a later case would find that name taken.
    const Case cases[] = {
        { "both at the first chunk", 3 * chunk, 0, 0, chunk },
        { "one, then the other", 3 * chunk, 0, chunk, chunk + chunk },
        { "the last at the short end", 2 * chunk + 77, chunk, 2 * chunk, 3 * chunk + 77 },
        { "the backup first", 3 * chunk, 2 * chunk, chunk, 3 * chunk + chunk },
        { "only one", 2 * chunk + 77, 0, -1, 2 * chunk + 77 },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString work = targets().at(0);
        const FaultGuard guard([&testCase, work](CopyStep step, const QString &path, qint64 at) {
            if (step != CopyStep::write)
                return 0;
            const qint64 fails = path == work ? testCase.workFails : testCase.backupFails;
            // From its offset on a copy keeps failing, so it does not matter whether it is tried
            // again after the first error.
            return fails >= 0 && at >= fails ? ENOSPC : 0;
        });
        m_progress.reset();
        const CopyOutcome outcome = VerifiedCopy::copyToDestinations(
            source(patterned(testCase.size)), targets(), m_progress, m_cancel, CopySync::normal);
        EXPECT_EQ(outcome.failures.size(), testCase.backupFails < 0 ? 1 : 2);
        EXPECT_EQ(m_progress.snapshot().bytes, testCase.bytes);
    }
}

TEST_F(VerifiedCopyTest, TemporaryNamesAreFreshAndNeverTheCardFilesName)
{
    // Anchored at both ends, so the name must be the prefix, a UUID in capitals and .part, with
    // nothing of the card file's name in it.
    const QRegularExpression form(QStringLiteral(
        "^\\.kavlo-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.part$"));
    const QString first = VerifiedCopy::temporaryName();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, VerifiedCopy::temporaryName());
}

struct SameCase
{
    const char *name;
    qint64 size;
    qint64 copySize;
    qint64 changedByte; // -1: none
    // How much later the copy's modification time is than the card file's; negative when it is
    // earlier.
    double secondsApart;
    bool same;
};

void PrintTo(const SameCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class AlreadyCopied : public ::testing::TestWithParam<SameCase>
{
};

TEST_P(AlreadyCopied, ComparesSizeDatesAndWindows)
{
    const SameCase &testCase = GetParam();
    TempDir dir;
    const QByteArray bytes = patterned(testCase.size);
    QByteArray copy = patterned(testCase.copySize);
    if (testCase.changedByte >= 0)
        copy[testCase.changedByte] = char(copy[testCase.changedByte] ^ 0x55);
    const QString src = dir.write(QStringLiteral("card/A.JPG"), bytes);
    const QString dst = dir.write(QStringLiteral("work/A.JPG"), copy);
    setTimes(src, 1700000000, 500000000);
    const qint64 apart = qint64(testCase.secondsApart * 1e9);
    // Worked out in whole nanoseconds so that seconds and fraction carry correctly: 2.5 seconds on
    // 1700000000.5 gives 1700000003 and 0, and -2 gives 1699999998 and 500000000.
    const qint64 total = 1700000000LL * 1000000000 + 500000000 + apart;
    setTimes(dst, total / 1000000000, long(total % 1000000000));
    EXPECT_EQ(VerifiedCopy::alreadyCopied(src, dst, testCase.size), testCase.same);
}

constexpr qint64 window = VerifiedCopy::compareWindow;

// With window + 1 bytes and the last one changed, the head ends just before it, so only a tail
// starting at offset 1 sees the difference. With 3 * window bytes, a change at window + 10 lies
// between head and tail and goes unnoticed, by design. Two seconds apart, either way, is still the
// same file; anything beyond is not.
INSTANTIATE_TEST_SUITE_P(Cases, AlreadyCopied,
    ::testing::Values(SameCase { "Equal", 600000, 600000, -1, 0, true },
        SameCase { "ExactlyOneWindowComparesTheHead", window, window, -1, 0, true },
        SameCase {
            "OneByteOverComparesTheTailAtOffsetOne", window + 1, window + 1, window, 0, false },
        SameCase { "TheMiddleIsNotCompared", 3 * window, 3 * window, window + 10, 0, true },
        SameCase { "TheHeadDiffers", 600000, 600000, 10, 0, false },
        SameCase { "TheTailDiffers", 600000, 600000, 599999, 0, false },
        SameCase { "OneByteShorter", 600000, 599999, -1, 0, false },
        SameCase { "TwoSecondsApart", 600000, 600000, -1, 2.0, true },
        SameCase { "TwoSecondsEarlier", 600000, 600000, -1, -2.0, true },
        SameCase { "TwoAndAHalfSecondsApart", 600000, 600000, -1, 2.5, false },
        SameCase { "JustOverTwoSeconds", 600000, 600000, -1, 2.000001, false },
        SameCase { "EmptyFiles", 0, 0, -1, 0, true }),
    [](const ::testing::TestParamInfo<SameCase> &info) { return info.param.name; });

// In doubt the answer has to be no: a file copied once more costs time, while one wrongly skipped
// would be missing. The size passed, 5, is the true one, so it is not what decides.
TEST(AlreadyCopiedFailures, AnythingUnreadableIsNotTheSame)
{
    TempDir dir;
    const QString src = dir.write(QStringLiteral("A.JPG"), "bytes");
    EXPECT_FALSE(VerifiedCopy::alreadyCopied(dir.filePath(QStringLiteral("gone")), src, 5));
    EXPECT_FALSE(VerifiedCopy::alreadyCopied(src, dir.filePath(QStringLiteral("gone")), 5));
    EXPECT_FALSE(VerifiedCopy::alreadyCopied(src, dir.mkdir(QStringLiteral("folder")), 5));
}

TEST(AlreadyCopiedFailures, ALinkAtThePlannedNameIsNoCopy)
{
    TempDir dir;
    const QByteArray bytes = patterned(600000);
    const QString src = dir.write(QStringLiteral("card/A.JPG"), bytes);
    const QString backup = dir.write(QStringLiteral("backup/A.JPG"), bytes);
    // Equal times and bytes leave the link as the only thing that can make the answer differ from
    // the check on the real copy.
    setTimes(src, 1700000000, 0);
    setTimes(backup, 1700000000, 0);
    // The real copy beside the links: the same bytes and times are taken for the card file.
    ASSERT_TRUE(VerifiedCopy::alreadyCopied(src, backup, bytes.size()));
    dir.mkdir(QStringLiteral("work"));
    // Followed, both links would lead to matching bytes and times. The first would pass off the
    // card file as its own copy, and the second would count one copy for two destinations.
    const struct
    {
        const char *name;
        QString target;
    } cases[] = {
        { "to the card file", src },
        { "to the copy on the other disk", backup },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = dir.filePath(QStringLiteral("work/A.JPG"));
        // Removes the link of the round before, not the file it points to. In the first round
        // there is nothing to remove, so the result is not checked.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        EXPECT_FALSE(VerifiedCopy::alreadyCopied(src, link, bytes.size()));
    }
}

TEST(ReadBack, HashesWhatIsOnDiskAndStopsWhenCancelled)
{
    TempDir dir;
    // A full chunk and a short one, so the digest has to carry on over more than one read.
    const QByteArray bytes = patterned(chunk + 77);
    const QString path = dir.write(QStringLiteral("A.JPG"), bytes);
    IngestProgressBox progress;
    const VerifiedCopy::ReadBack read = VerifiedCopy::readBack(path, progress);
    EXPECT_EQ(read.state, VerifiedCopy::ReadBack::State::read);
    EXPECT_EQ(read.hash, sha256(bytes));
    EXPECT_EQ(read.size, bytes.size());
    EXPECT_EQ(progress.snapshot().bytes, bytes.size());

    IngestCancel cancel;
    // Set before the call, so the file, though readable, must be reported as cancelled and not as
    // read.
    cancel.setCancelled(true);
    EXPECT_EQ(VerifiedCopy::readBack(path, progress, &cancel).state,
        VerifiedCopy::ReadBack::State::cancelled);
    EXPECT_EQ(VerifiedCopy::readBack(dir.filePath(QStringLiteral("gone")), progress).state,
        VerifiedCopy::ReadBack::State::unreadable);
}

} // namespace
