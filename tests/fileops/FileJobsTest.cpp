// The file-job executor and its companions, on real files: never replacing a file, the same
// file by path and by link, the Trash step, cancelling (a failure of its own told even then),
// the copy's temporary file and those of runs cut short, the summary of failures and the free
// names.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "fileops/FileJob.h"
#include "model/AppState.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "naming/FolderNames.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SystemErrorText.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

// Tests compare this text whole after "IMG_1.JPG: ", so a new wording in the executor has to be
// repeated here.
const QString kSameFile = QStringLiteral("es el mismo archivo; no se ha tocado");

// Sets a file's times two minutes back.
bool makeOld(const QString &path)
{
    // Two minutes must stay beyond AtomicFile::staleSeconds, otherwise the files made old here
    // count as fresh and WhatCopiesCutShortLeftGoesWhenAJobWritesToTheFolder fails. The result is
    // false when the times could not be set, so callers assert on it.
    const timespec when { ::time(nullptr) - 2 * 60, 0 };
    const timespec times[2] = { when, when };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A write lease on a file: whoever opens the file then waits until the lease goes, so that a
// test knows that a job has come to open it and can act before the job goes on.
class Lease final
{
public:
    // The lease belongs to the open descriptor, which is therefore kept until release(). The
    // system grants a write lease only while nobody else has the file open, so the file has to be
    // written and closed before a Lease is made. If the open fails, m_fd stays negative and the
    // chain of && stops before the first fcntl.
    explicit Lease(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        // The break is announced with a signal that is ignored unless handled (SIGIO would end
        // the process).
        m_held = m_fd >= 0 && ::fcntl(m_fd, F_SETSIG, SIGURG) == 0
            && ::fcntl(m_fd, F_SETLEASE, F_WRLCK) == 0;
    }
    // A test that skips or fails early still lets a blocked opener go on.
    ~Lease() { release(); }
    // A copy would share the descriptor, and the two destructors would both close it.
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;

    bool held() const { return m_held; }
    // Waits until someone is opening the file, at most a minute.
    bool waitForOpener() const
    {
        // The limit turns a job that never opens the file into a failed assertion instead of a
        // test that hangs.
        const QDeadlineTimer deadline(60000);
        // While an opener waits, F_GETLEASE gives the type the holder has to come down to: F_RDLCK
        // for a reader, F_UNLCK for a writer. Either one ends the loop. Call this only when held()
        // is true, since an fcntl that fails returns -1, which also differs from F_WRLCK and would
        // pass for an opener.
        while (::fcntl(m_fd, F_GETLEASE) == F_WRLCK) {
            if (deadline.hasExpired())
                return false;
            QThread::yieldCurrentThread();
        }
        return true;
    }
    // Lets the opener go on.
    void release()
    {
        // Makes a second call harmless: copyCancelledAtTheOpen releases the lease, and the
        // destructor calls this again later.
        if (m_fd < 0)
            return;
        ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
        ::close(m_fd);
        // Once closed, the number may be given to another file, which a second close would hit.
        m_fd = -1;
    }

private:
    int m_fd = -1;
    // Tells whether the lease was obtained. It is not reset by release(), so it does not tell
    // whether the lease still stands.
    bool m_held = false;
};

// Runs a copy of `jobs` and cancels it once someone opens the file `lease` holds; whether it was
// opened, and the outcome.
std::pair<bool, FileJobsOutcome> copyCancelledAtTheOpen(const QList<FileJob> &jobs, Lease &lease)
{
    // The thread uses both the flag and the outcome by reference; the join below keeps them alive
    // for as long as it runs.
    CancelFlag cancel;
    FileJobsOutcome outcome;
    // executeFileJobs returns only when the run is over, and its open of the leased file may
    // block, so it needs a thread of its own while this one watches the lease.
    std::thread run([&] { outcome = executeFileJobs(jobs, FileOpKind::copy, cancel); });
    const bool opened = lease.waitForOpener();
    // The flag has to be set before the lease goes. The other way round, the copy could finish
    // before it sees the cancel, and the outcome would depend on timing.
    cancel.setCancelled(true);
    // Done even when nobody came to open the file, so that the join cannot wait on an opener that
    // arrives late.
    lease.release();
    // The outcome is written by the other thread and may be read only after this.
    run.join();
    return { opened, outcome };
}

// Runs jobs on real files in a folder of the test's own. Tests that loop over cases and need an
// empty tree each time make a local TempDir instead of using m_dir.
class FileJobs : public ::testing::Test
{
protected:
    // Tests look in the Trash for fixed names such as files/IMG_1.JPG, so one left by an earlier
    // test would spoil both the checks that it is there and the checks that it is not.
    void SetUp() override { emptyTrash(); }
    void TearDown() override { emptyTrash(); }

    // A run that nobody cancels. Without a kind it is a Trash run, for which the tests give the
    // same path as source and destination.
    FileJobsOutcome run(const QList<FileJob> &jobs, std::optional<FileOpKind> kind)
    {
        CancelFlag cancel;
        return executeFileJobs(jobs, kind, cancel);
    }

    TempDir m_dir;
};

// Both destinations lead to the source's own data: "a/../a/IMG_1.JPG" is another spelling of its
// path, and b/IMG_1.JPG is a hard link to it. The third field of FileJob allows replacing, so an
// executor that compared only the path strings would send the photo to the Trash to make room for
// itself.
TEST_F(FileJobs, TheSameFileByPathOrByLinkIsNeverTouchedEvenWithReplace)
{
    const QString file = m_dir.write(QStringLiteral("a/IMG_1.JPG"), "photo");
    m_dir.mkdir(QStringLiteral("b"));
    const QString link = m_dir.filePath(QStringLiteral("b/IMG_1.JPG"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    const QString dotted = m_dir.filePath(QStringLiteral("a/../a/IMG_1.JPG"));
    for (const FileOpKind kind : { FileOpKind::copy, FileOpKind::move }) {
        for (const QString &dst : { dotted, link }) {
            SCOPED_TRACE(dst.toStdString());
            const FileJobsOutcome outcome = run({ FileJob { file, dst, true } }, kind);
            EXPECT_EQ(outcome.failures, QStringList { QStringLiteral("IMG_1.JPG: ") + kSameFile });
            EXPECT_EQ(outcome.done, QList<bool> { false });
            // The four rounds share these files, so both names are read after each round; damage
            // done by one would otherwise show up only in the next.
            EXPECT_EQ(m_dir.read(QStringLiteral("a/IMG_1.JPG")), "photo");
            EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_1.JPG")), "photo");
            EXPECT_FALSE(QFileInfo::exists(trashFolder() + QStringLiteral("/files/IMG_1.JPG")));
        }
    }
}

// Where the file system tells letter cases apart, "img_1.jpg" does not keep the system from
// creating "IMG_1.JPG". The refusal then has to come from a look at the folder's names, and it is
// told with the same EEXIST text as an exact clash.
TEST_F(FileJobs, AnExistingNameInAnyLetterCaseRefusesTheJobWithoutReplace)
{
    struct Case
    {
        const char *existing;
        FileOpKind kind;
    };
    const Case cases[] = {
        { "IMG_1.JPG", FileOpKind::copy },
        { "IMG_1.JPG", FileOpKind::move },
        { "img_1.jpg", FileOpKind::copy },
        { "img_1.jpg", FileOpKind::move },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.existing);
        // Each case needs a folder without the other spelling, which would cause a refusal by
        // itself.
        TempDir dir;
        const QString src = dir.write(QStringLiteral("a/IMG_1.JPG"), "new");
        dir.write(QStringLiteral("b/") + QLatin1String(c.existing), "old");
        const FileJobsOutcome outcome
            = run({ FileJob { src, dir.filePath(QStringLiteral("b/IMG_1.JPG")), false } }, c.kind);
        EXPECT_EQ(outcome.failures,
            QStringList { QStringLiteral("IMG_1.JPG: ") + systemErrorText(EEXIST) });
        EXPECT_EQ(dir.read(QStringLiteral("b/") + QLatin1String(c.existing)), "old");
        EXPECT_EQ(dir.read(QStringLiteral("a/IMG_1.JPG")), "new");
        // namesIn lists hidden files too, so this also shows that the refused job left no
        // temporary file.
        EXPECT_EQ(
            namesIn(dir.filePath(QStringLiteral("b"))), QStringList { QLatin1String(c.existing) });
    }
}

TEST_F(FileJobs, ReplaceSendsTheExistingFileToTheTrashFirst)
{
    const QString src = m_dir.write(QStringLiteral("a/IMG_1.JPG"), "new");
    // The file of the very name (one named in other letters is another file: see
    // ReplaceNeverTakesAFileNamedInOtherLetterCase).
    m_dir.write(QStringLiteral("b/IMG_1.JPG"), "old");
    const QString dst = m_dir.filePath(QStringLiteral("b/IMG_1.JPG"));
    // The order matters: the old file goes to the Trash before the new one takes its name, so the
    // old bytes can still be recovered afterwards.
    const FileJobsOutcome outcome = run({ FileJob { src, dst, true } }, FileOpKind::move);
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(namesIn(m_dir.filePath(QStringLiteral("b"))), QStringList { "IMG_1.JPG" });
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_1.JPG")), "new");
    EXPECT_FALSE(QFileInfo::exists(src));
    QFile trashed(trashFolder() + QStringLiteral("/files/IMG_1.JPG"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "old");
    // The Trash keeps a record beside each file, with the path it came from; without it the file
    // could not be restored to its place.
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + QStringLiteral("/info/IMG_1.JPG.trashinfo")));

    // With nothing to replace, a plain copy.
    const QString other = m_dir.write(QStringLiteral("a/IMG_2.JPG"), "two");
    EXPECT_TRUE(run({ FileJob { other, m_dir.filePath(QStringLiteral("b/IMG_2.JPG")), true } },
        FileOpKind::copy)
                    .failures.isEmpty());
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_2.JPG")), "two");
}

TEST_F(FileJobs, AFailingTrashStepLeavesBothFilesAndNothingIsDeleted)
{
    // Stays in force to the end of the test, so the Trash run further down fails too, and is gone
    // again before TearDown empties the Trash.
    const BrokenTrash broken;
    const QString src = m_dir.write(QStringLiteral("a/IMG_1.JPG"), "new");
    const QString dst = m_dir.write(QStringLiteral("b/IMG_1.JPG"), "old");
    const FileJobsOutcome outcome = run({ FileJob { src, dst, true } }, FileOpKind::move);
    // Asserted rather than expected, because first() must not be called on an empty list.
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.first().startsWith(QStringLiteral("IMG_1.JPG: ")));
    // The move stops at the failed Trash step, before it touches the source; going on would either
    // overwrite "old" or lose "new".
    EXPECT_EQ(m_dir.read(QStringLiteral("a/IMG_1.JPG")), "new");
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_1.JPG")), "old");

    // A Trash run fails the same way and keeps the file.
    const FileJobsOutcome trash = run({ FileJob { src, src, false } }, std::nullopt);
    ASSERT_EQ(trash.failures.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(src));
}

TEST_F(FileJobs, ATrashRunMovesFilesAndReportsOnesAlreadyGone)
{
    const QString kept = m_dir.write(QStringLiteral("IMG_1.JPG"), "one");
    const QString gone = m_dir.filePath(QStringLiteral("IMG_2.JPG"));
    const FileJobsOutcome outcome
        = run({ FileJob { kept, kept, false }, FileJob { gone, gone, false } }, std::nullopt);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures.first().startsWith(QStringLiteral("IMG_2.JPG: ")));
    // done has one entry per job, in job order, while failures has lines only for the jobs that
    // failed. A caller finds out which job failed from done, not from a position in failures.
    EXPECT_EQ(outcome.done, (QList<bool> { true, false }));
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(QFileInfo::exists(trashFolder() + QStringLiteral("/files/IMG_1.JPG")));
}

TEST_F(FileJobs, CancellingBetweenJobsStartsNoLaterJob)
{
    QList<FileJob> jobs;
    for (int i = 1; i <= 3; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i);
        jobs.append(FileJob { m_dir.write(QStringLiteral("a/") + name, "x"),
            m_dir.filePath(QStringLiteral("b/") + name), false });
    }
    m_dir.mkdir(QStringLiteral("b"));
    CancelFlag cancel;
    QList<qsizetype> handled;
    // The flag is set from inside the first progress call, after job 1 is complete and before job
    // 2 gets its turn. The count passed is that of jobs handled so far, so a second call would
    // have appended 2 to handled.
    const FileJobsOutcome outcome
        = executeFileJobs(jobs, FileOpKind::copy, cancel, [&](qsizetype count) {
              handled.append(count);
              cancel.setCancelled(true);
          });
    EXPECT_TRUE(outcome.cancelled);
    // Being cancelled is not a failure: the jobs that did not run show up only as false in done.
    EXPECT_TRUE(outcome.failures.isEmpty());
    EXPECT_EQ(handled, QList<qsizetype> { 1 });
    EXPECT_EQ(outcome.done, (QList<bool> { true, false, false }));
    // Hidden names count here as well, so a copy of job 2 or 3 made ahead of its turn must have
    // been removed.
    EXPECT_EQ(namesIn(m_dir.filePath(QStringLiteral("b"))), QStringList { "IMG_1.JPG" });
}

TEST_F(FileJobs, AFailureOfItsOwnIsToldEvenWhenTheUserCancelsMeanwhile)
{
    struct Case
    {
        const char *what;
        // Where the copy goes, below the test's folder.
        const char *dst;
        // The line the run gives; none when only the cancel stopped the copy.
        std::optional<QString> line;
    };
    // Both cases end cancelled with no job done. Only the first has an error of its own, ENOENT
    // for the missing folder, and that line must not be swallowed because the flag was set in the
    // meantime.
    const Case cases[] = {
        { "a folder that is not there", "missing/IMG_1.JPG",
            QStringLiteral("IMG_1.JPG: ") + systemErrorText(ENOENT) },
        { "only the cancel", "b/IMG_1.JPG", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString src = dir.write(QStringLiteral("a/IMG_1.JPG"), QByteArray(1 << 20, 'j'));
        const QString later = dir.write(QStringLiteral("a/IMG_2.JPG"), "later");
        dir.mkdir(QStringLiteral("b"));
        const QList<FileJob> jobs { FileJob { src, dir.filePath(QLatin1String(c.dst)), false },
            FileJob { later, dir.filePath(QStringLiteral("b/IMG_2.JPG")), false } };
        // The lease is taken after the source has been written, since a file still open elsewhere
        // gets no write lease.
        Lease lease(src);
        if (!lease.held())
            GTEST_SKIP() << "this file system gives no leases";
        // The user cancels while the first job opens its file, after the run has looked at the
        // flag for it.
        const auto [opened, outcome] = copyCancelledAtTheOpen(jobs, lease);
        // This also requires the job to open its source even when the destination folder is
        // missing. A check of the folder before that open would leave the lease unbroken, and the
        // test would fail here after the one-minute wait.
        ASSERT_TRUE(opened);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.done, (QList<bool> { false, false }));
        EXPECT_EQ(outcome.failures, c.line ? QStringList { *c.line } : QStringList());
        EXPECT_EQ(namesIn(dir.filePath(QStringLiteral("b"))), QStringList());
    }
}

TEST_F(FileJobs, WhatCopiesCutShortLeftGoesWhenAJobWritesToTheFolder)
{
    // A move has to clear the folder it writes to just as a copy does, so both kinds start from
    // the same set of leftovers.
    for (const FileOpKind kind : { FileOpKind::copy, FileOpKind::move }) {
        SCOPED_TRACE(kind == FileOpKind::copy ? "copy" : "move");
        TempDir dir;
        const QString src = dir.write(QStringLiteral("a/IMG_1.JPG"), "photo");
        const QString stale = dir.write(QStringLiteral("b/.kavlo-IMG_7.JPG-a1B2c3.part"), "cut");
        const QString staleImport = dir.write(
            QStringLiteral("b/.kavlo-6F9619FF-8B86-D011-B42D-00C04FC964FF.part"), "cut");
        const QString fresh
            = dir.write(QStringLiteral("b/.kavlo-IMG_8.JPG-a1B2c3.part"), "copying");
        const QString held = dir.write(QStringLiteral("b/.kavlo-IMG_9.JPG-a1B2c3.part"), "copying");
        const QString notOurs
            = dir.write(QStringLiteral("b/kavlo-IMG_6.JPG-a1B2c3.part"), "theirs");
        const QString elsewhere
            = dir.write(QStringLiteral("a/.kavlo-IMG_5.JPG-a1B2c3.part"), "cut");
        // The file in fresh is left out on purpose: its recent time is the only thing that sets it
        // apart from stale. The one in notOurs differs by the missing leading dot, and elsewhere
        // by its folder.
        for (const QString &path : { stale, staleImport, held, notOurs, elsewhere })
            ASSERT_TRUE(makeOld(path));
        // Still being written by this process: old, but open.
        QFile open(held);
        // Append leaves the contents and the time alone. Opening with WriteOnly would truncate the
        // file and renew its time, and it would then survive for being fresh rather than for being
        // open.
        ASSERT_TRUE(open.open(QIODevice::Append));

        CancelFlag cancel;
        const FileJobsOutcome outcome = executeFileJobs(
            { FileJob { src, dir.filePath(QStringLiteral("b/IMG_1.JPG")), false } }, kind, cancel);
        EXPECT_TRUE(outcome.failures.isEmpty()) << outcome.failures.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(stale));
        EXPECT_FALSE(QFileInfo::exists(staleImport));
        EXPECT_TRUE(QFileInfo::exists(fresh));
        EXPECT_TRUE(QFileInfo::exists(held));
        EXPECT_TRUE(QFileInfo::exists(notOurs));
        // The source's folder is not written to.
        EXPECT_TRUE(QFileInfo::exists(elsewhere));
    }
}

TEST_F(FileJobs, ACopyKeepsModeTimesAndAttributesAndLeavesNoTemporaryFile)
{
    const QString src = m_dir.write(QStringLiteral("a/IMG_1.NEF"), QByteArray(3 << 20, 'r'));
    ::chmod(QFile::encodeName(src).constData(), 0640);
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // reveal a copy that carries over whole seconds only.
    const timespec times[2] = { { 1600000000, 123456789 }, { 1500000000, 987654321 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(src).constData(), times, 0), 0);
    setMarksAttribute(src, R"({"c":2,"r":4})");
    const QString dst = m_dir.filePath(QStringLiteral("b/IMG_1.NEF"));
    m_dir.mkdir(QStringLiteral("b"));
    EXPECT_TRUE(run({ FileJob { src, dst, false } }, FileOpKind::copy).failures.isEmpty());
    struct stat before
    {
    };
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(src).constData(), &before), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dst).constData(), &after), 0);
    // The mask drops the file type bits and keeps the permissions. The value 0640 differs from the
    // usual default for new files, so a copy that ignored the source's mode would show.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    // Only the modification time is compared; the access time may change just by reading the
    // source.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(marksAttribute(dst), R"({"c":2,"r":4})");
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_1.NEF")), m_dir.read(QStringLiteral("a/IMG_1.NEF")));
    EXPECT_EQ(namesIn(m_dir.filePath(QStringLiteral("b"))), QStringList { "IMG_1.NEF" });
}

TEST_F(FileJobs, ACancelledOrRefusedCopyLeavesNoTemporaryFile)
{
    const QString src = m_dir.write(QStringLiteral("a/IMG_1.NEF"), QByteArray(1 << 20, 'r'));
    m_dir.mkdir(QStringLiteral("b"));
    const QString dst = m_dir.filePath(QStringLiteral("b/IMG_1.NEF"));
    // The callback is how a copy asks whether to stop. Answering true from the start ends it with
    // ECANCELED, and the destination's folder has to be empty again although the copy may have
    // begun its temporary file.
    const AtomicFile::Result cancelled = AtomicFile::copyNoReplace(src, dst, [] { return true; });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error, ECANCELED);
    EXPECT_TRUE(namesIn(m_dir.filePath(QStringLiteral("b"))).isEmpty());

    m_dir.write(QStringLiteral("b/IMG_1.NEF"), "theirs");
    const AtomicFile::Result refused = AtomicFile::copyNoReplace(src, dst);
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_EQ(namesIn(m_dir.filePath(QStringLiteral("b"))), QStringList { "IMG_1.NEF" });
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_1.NEF")), "theirs");
}

TEST_F(FileJobs, APreparedCopyIsPlacedWithoutReplacingOrLeavesNothing)
{
    const QString src = m_dir.write(QStringLiteral("a/IMG_1.NEF"), QByteArray(3 << 20, 'p'));
    const QString folder = m_dir.mkdir(QStringLiteral("b"));
    const QString dst = m_dir.filePath(QStringLiteral("b/IMG_1.NEF"));
    {
        // Leaving the scope without a call to place() drops the copy, and its destructor has to
        // remove the hidden file.
        AtomicFile::PreparedCopy dropped = AtomicFile::prepareCopy(src, dst);
        ASSERT_TRUE(dropped.result());
        // Made whole under its hidden name, not yet in place.
        EXPECT_EQ(namesIn(folder).size(), 1);
        EXPECT_TRUE(visibleNames(folder).isEmpty());
    }
    EXPECT_TRUE(namesIn(folder).isEmpty());

    // The destination appears while the copy waits for its turn: it stays, and so does nothing
    // of the copy.
    AtomicFile::PreparedCopy late = AtomicFile::prepareCopy(src, dst);
    ASSERT_TRUE(late.result());
    m_dir.write(QStringLiteral("b/IMG_1.NEF"), "theirs");
    EXPECT_EQ(AtomicFile::place(late).error, EEXIST);
    // The object late is still alive here, so the hidden file must have been removed by the
    // refused place() itself and not by the destructor.
    EXPECT_EQ(namesIn(folder), QStringList { "IMG_1.NEF" });
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_1.NEF")), "theirs");

    AtomicFile::PreparedCopy placed
        = AtomicFile::prepareCopy(src, m_dir.filePath(QStringLiteral("b/IMG_2.NEF")));
    ASSERT_TRUE(placed.result());
    EXPECT_TRUE(AtomicFile::place(placed));
    // After a successful place() the object no longer owns a file to remove; IMG_2.NEF has to stay
    // when placed goes out of scope.
    EXPECT_EQ(namesIn(folder), (QStringList { "IMG_1.NEF", "IMG_2.NEF" }));
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_2.NEF")), m_dir.read(QStringLiteral("a/IMG_1.NEF")));
}

// Copies may be prepared out of order, but their results have to look like those of a run one by
// one: callbacks counting 1 to 12, failures in job order, and each name holding its own job's
// bytes.
TEST_F(FileJobs, CopiesMadeAheadArriveInJobOrderEachWholeWithItsOwnFailures)
{
    // Files of different sizes (one over a copy chunk) and bytes, so that a copy placed under
    // another job's name shows.
    const qsizetype sizes[]
        = { 9 << 20, 1, 300000, 2 << 20, 0, 70000, 5 << 20, 4096, 123457, 1 << 20, 17, 2 << 20 };
    constexpr qsizetype count = std::size(sizes);
    QList<FileJob> jobs;
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i);
        // Job 0 is filled with 'a' and has an 'A' in the middle, job 11 is filled with 'l' and has
        // an 'L', so no two jobs with data have equal contents.
        QByteArray bytes(sizes[i], char('a' + i));
        // Job 4 has size 0 and therefore no middle byte to set.
        if (!bytes.isEmpty())
            bytes[bytes.size() / 2] = char('A' + i);
        jobs.append(FileJob { m_dir.write(QStringLiteral("a/") + name, bytes),
            m_dir.filePath(QStringLiteral("b/") + name), false });
    }
    // Job 4's own file is empty, so these bytes show plainly whether the existing file was kept.
    m_dir.write(QStringLiteral("b/IMG_4.JPG"), "theirs");
    // A folder that is not there; two jobs onto the name an earlier job of the run takes, one
    // in other letter case: the earlier job's file arrives and stays, as in a run one by one.
    jobs[2].dst = m_dir.filePath(QStringLiteral("missing/IMG_2.JPG"));
    // Job 8 now collides with job 6, and job 9 with job 1 by letter case. Neither name exists when
    // the run begins, so looking at the folder only at the start would miss both clashes.
    jobs[8].dst = m_dir.filePath(QStringLiteral("b/IMG_6.JPG"));
    jobs[9].dst = m_dir.filePath(QStringLiteral("b/img_1.jpg"));
    CancelFlag cancel;
    QList<qsizetype> handled;
    const FileJobsOutcome outcome
        = executeFileJobs(jobs, FileOpKind::copy, cancel, [&](qsizetype n) { handled.append(n); });

    QList<qsizetype> everyJob;
    for (qsizetype i = 1; i <= count; ++i)
        everyJob.append(i);
    EXPECT_EQ(handled, everyJob);
    EXPECT_FALSE(outcome.cancelled);
    // Each line carries the name of the source, not of the destination: job 8 is told as IMG_8.JPG
    // although it was refused at IMG_6.JPG.
    EXPECT_EQ(outcome.failures,
        (QStringList { QStringLiteral("IMG_2.JPG: ") + systemErrorText(ENOENT),
            QStringLiteral("IMG_4.JPG: ") + systemErrorText(EEXIST),
            QStringLiteral("IMG_8.JPG: ") + systemErrorText(EEXIST),
            QStringLiteral("IMG_9.JPG: ") + systemErrorText(EEXIST) }));
    EXPECT_EQ(outcome.done,
        (QList<bool> {
            true, true, false, true, false, true, true, true, false, false, true, true }));
    QStringList arrived;
    // The jobs whose destination was changed all fail, so each one that succeeded is found in b
    // under its source's name.
    for (qsizetype i = 0; i < count; ++i) {
        if (!outcome.done.value(i))
            continue;
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i);
        arrived.append(name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(m_dir.read(QStringLiteral("b/") + name), m_dir.read(QStringLiteral("a/") + name));
    }
    // The file that was there before the run is in the folder too. The sort puts the list in name
    // order, in which IMG_10.JPG comes before IMG_3.JPG, unlike the order of the jobs.
    arrived.append(QStringLiteral("IMG_4.JPG"));
    arrived.sort();
    EXPECT_EQ(namesIn(m_dir.filePath(QStringLiteral("b"))), arrived);
    EXPECT_EQ(m_dir.read(QStringLiteral("b/IMG_4.JPG")), "theirs");
}

TEST_F(FileJobs, CancellingWhileCopiesAreMadeAheadLeavesOnlyWholeCopiesOfEarlierJobs)
{
    constexpr int count = 8;
    QList<FileJob> jobs;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.NEF").arg(i);
        jobs.append(
            FileJob { m_dir.write(QStringLiteral("a/") + name, QByteArray(2 << 20, char('a' + i))),
                m_dir.filePath(QStringLiteral("b/") + name), false });
    }
    const QString folder = m_dir.mkdir(QStringLiteral("b"));
    // The third job's file is held while someone comes to open it: a copy ahead of the run, or
    // the run itself when no thread was free.
    Lease lease(jobs.at(2).src);
    if (!lease.held())
        GTEST_SKIP() << "this file system gives no leases";
    const auto [opened, outcome] = copyCancelledAtTheOpen(jobs, lease);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.failures.isEmpty());
    QStringList arrived;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // Whether jobs 0 and 1 arrived depends on timing, since a copy made ahead may reach the
        // held file before either is placed. Job 2 cannot finish before the flag is set, and later
        // jobs have to wait for its turn, so from index 2 on nothing may be done.
        if (i >= 2) {
            EXPECT_FALSE(outcome.done.value(i));
        }
        if (!outcome.done.value(i))
            continue;
        const QString name = QStringLiteral("IMG_%1.NEF").arg(i);
        arrived.append(name);
        EXPECT_EQ(m_dir.read(QStringLiteral("b/") + name), m_dir.read(QStringLiteral("a/") + name));
    }
    // No temporary file of a copy made ahead is left, nor one that was under way.
    EXPECT_EQ(namesIn(folder), arrived);
}

TEST_F(FileJobs, TheCopyOfACrashedRunIsClearedLikeAStaleWrite)
{
    const QString stale = m_dir.write(QStringLiteral(".kavlo-IMG_1.NEF-a1B2c3.part"), "cut short");
    const QString fresh = m_dir.write(QStringLiteral(".kavlo-IMG_2.NEF-a1B2c3.part"), "copying");
    const QString other = m_dir.write(QStringLiteral("kavlo-IMG_3.NEF-a1B2c3.part"), "not ours");
    for (const QString &path : { stale, other }) {
        // Derived from the limit itself, with five seconds to spare, so the test still holds if
        // staleSeconds changes.
        const timespec when { ::time(nullptr) - AtomicFile::staleSeconds - 5, 0 };
        const timespec times[2] = { when, when };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    AtomicFile::removeStaleTemporaries(m_dir.path());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// A rename cannot cross file systems, so the move has to fall back on a copy. That copy must bring
// the marks attribute along, which a rename would have kept by itself, and the source may go only
// once the copy is in place.
TEST_F(FileJobs, AMoveToAnotherFileSystemCopiesThenRemovesTheSource)
{
    const QString other = QStringLiteral("/dev/shm");
    struct stat here
    {
    };
    struct stat there
    {
    };
    // The device numbers are compared only after both stat calls have succeeded; before that they
    // hold nothing meaningful.
    if (::stat(QFile::encodeName(m_dir.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(other).constData(), &there) != 0 || here.st_dev == there.st_dev
        || ::access(QFile::encodeName(other).constData(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move to";
    // The folder lies outside m_dir, so it needs an owner of its own that removes it at the end.
    QTemporaryDir away(other + QStringLiteral("/kavlo-XXXXXX"));
    ASSERT_TRUE(away.isValid());
    const QString src = m_dir.write(QStringLiteral("IMG_1.JPG"), "photo");
    setMarksAttribute(src, R"({"r":5})");
    const QString dst = away.filePath(QStringLiteral("IMG_1.JPG"));
    EXPECT_TRUE(run({ FileJob { src, dst, false } }, FileOpKind::move).failures.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(src));
    QFile moved(dst);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "photo");
    EXPECT_EQ(marksAttribute(dst), R"({"r":5})");
    EXPECT_EQ(namesIn(away.path()), QStringList { "IMG_1.JPG" });
}

// Twelve and thirteen lines stand on either side of the limit. With thirteen, the message still
// counts all 13 errors while the text shows the first 12 and then a line with "…".
TEST_F(FileJobs, TheSummaryListsTwelveLinesAndMarksMore)
{
    QStringList lines;
    for (int i = 1; i <= 13; ++i)
        lines.append(QStringLiteral("IMG_%1.JPG: no hay permiso de acceso").arg(i));
    const FileOpsDialogs::Question one = FileOpsDialogs::errorSummary(lines.mid(0, 1));
    EXPECT_EQ(one.message, QStringLiteral("Hubo 1 error"));
    EXPECT_EQ(one.informativeText, lines.first());
    const FileOpsDialogs::Question twelve = FileOpsDialogs::errorSummary(lines.mid(0, 12));
    EXPECT_EQ(twelve.message, QStringLiteral("Hubo 12 errores"));
    EXPECT_EQ(twelve.informativeText, lines.mid(0, 12).join(QLatin1Char('\n')));
    const FileOpsDialogs::Question thirteen = FileOpsDialogs::errorSummary(lines);
    EXPECT_EQ(thirteen.message, QStringLiteral("Hubo 13 errores"));
    EXPECT_EQ(
        thirteen.informativeText, lines.mid(0, 12).join(QLatin1Char('\n')) + QStringLiteral("\n…"));
    EXPECT_TRUE(thirteen.buttons.isEmpty());

    // One and two images are both checked because the noun and the verb change together in the
    // plural.
    EXPECT_EQ(FileOpsDialogs::conflictQuestion(1).message,
        QStringLiteral("1 imagen ya existe en el destino"));
    EXPECT_EQ(FileOpsDialogs::conflictQuestion(2).message,
        QStringLiteral("2 imágenes ya existen en el destino"));
}

// A number is free only if it is free for every extension in files, here CR3 and JPG. In the
// fourth case the disk takes IMG_1-1 and a claimed name takes IMG_1-2, which gives IMG_1-3. In the
// last one IMG_1-1.XMP blocks nothing, as no file of the group has that extension.
TEST_F(FileJobs, UniqueBaseNameSkipsNamesTakenOnDiskInAnyCaseAndClaimed)
{
    struct Case
    {
        QStringList existing;
        QStringList claimed;
        QString expected;
    };
    const QStringList files { QStringLiteral("/src/IMG_1.CR3"), QStringLiteral("/src/IMG_1.JPG") };
    const QList<Case> cases {
        { {}, {}, QStringLiteral("IMG_1-1") },
        { { QStringLiteral("IMG_1-1.JPG") }, {}, QStringLiteral("IMG_1-2") },
        { { QStringLiteral("img_1-1.cr3") }, {}, QStringLiteral("IMG_1-2") },
        { { QStringLiteral("IMG_1-1.JPG") }, { QStringLiteral("IMG_1-2.cr3") },
            QStringLiteral("IMG_1-3") },
        { { QStringLiteral("IMG_1-1.XMP") }, {}, QStringLiteral("IMG_1-1") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.existing.join(QLatin1Char(',')).toStdString());
        TempDir dir;
        for (const QString &name : c.existing)
            dir.write(name, "x");
        // Holds names already promised to other files but not yet on disk; without it two groups
        // in one run could be given the same name.
        FolderNames names;
        for (const QString &name : c.claimed)
            names.add(dir.path(), name);
        EXPECT_EQ(uniqueBaseName(QStringLiteral("IMG_1"), files, dir.path(), names), c.expected);
    }
    // With no files nothing can clash, yet the result is still numbered from 1 and never the bare
    // IMG_1.
    FolderNames names;
    EXPECT_EQ(uniqueBaseName(QStringLiteral("IMG_1"), {}, m_dir.path(), names),
        QStringLiteral("IMG_1-1"));
}

// A sidecar named after a file's whole name ("IMG_1.CR3.xmp") takes that file's new name: a name
// is free only when its new name ("IMG_1-1.CR3.xmp") is.
TEST_F(FileJobs, UniqueBaseNameCountsASidecarNamedAfterItsFileUnderItsNewName)
{
    const QStringList files { QStringLiteral("/src/IMG_1.CR3"),
        QStringLiteral("/src/IMG_1.CR3.xmp") };
    TempDir dir;
    // The sidecar would become IMG_1-1.CR3.xmp, which this file takes in other letter case, so the
    // answer moves on to IMG_1-2. Looking only at the last extension would test IMG_1-1.xmp and
    // miss the clash.
    dir.write(QStringLiteral("IMG_1-1.cr3.XMP"), "x");
    FolderNames names;
    EXPECT_EQ(uniqueBaseName(QStringLiteral("IMG_1"), files, dir.path(), names),
        QStringLiteral("IMG_1-2"));
}

TEST_F(FileJobs, ARunClearsTheProgressAndCallsTheCompletionOnce)
{
    // Declared before the state, which refers to it and so has to be destroyed first.
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    QList<FileJob> jobs;
    for (int i = 1; i <= 5; ++i) {
        const QString file = m_dir.write(QStringLiteral("IMG_%1.JPG").arg(i), "x");
        jobs.append(FileJob { file, file, false });
    }
    const std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    state.setCancelFlag(cancel);
    state.setProgress(OpProgress { QStringLiteral("Moviendo"), 0, jobs.size() });
    qint64 lastDone = -1;
    // The signal also comes when the progress is cleared. That call is passed over, so lastDone
    // keeps the last count reported, 5 for five jobs.
    QObject::connect(&state, &AppState::progressChanged, &state, [&] {
        if (state.progress())
            lastDone = state.progress()->done;
    });
    int completions = 0;
    FileJobsOutcome received;
    // The checks inside the completion fix the order: progress and cancel flag are already cleared
    // when it runs, so it may start another operation straight away.
    runFileJobs(jobs, std::nullopt, cancel, &state, [&](const FileJobsOutcome &outcome) {
        ++completions;
        received = outcome;
        EXPECT_FALSE(state.progress());
        EXPECT_FALSE(state.cancelFlag());
    });
    ASSERT_TRUE(waitUntil([&] { return completions > 0; }));
    // Handles events still pending, so that a completion delivered twice would be counted before
    // the check.
    QTest::qWait(0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(lastDone, 5);
    EXPECT_EQ(received.done, QList<bool>(5, true));

    // An empty run clears as well.
    state.setProgress(OpProgress { QStringLiteral("Moviendo"), 0, 0 });
    bool emptyDone = false;
    // With no jobs there is no progress step to end on, so the completion itself has to arrive and
    // clear the progress, or the state would look busy for good.
    runFileJobs({}, std::nullopt, CancelFlag::make(), &state, [&](const FileJobsOutcome &outcome) {
        emptyDone = outcome.failures.isEmpty() && !outcome.cancelled;
    });
    ASSERT_TRUE(waitUntil([&] { return emptyDone; }));
    EXPECT_FALSE(state.progress());
}

} // namespace

// A job that may replace replaces only a file of its very name: a name that differs in letter
// case alone belongs to another file, which stays as it was and out of the Trash.
TEST_F(FileJobs, ReplaceNeverTakesAFileNamedInOtherLetterCase)
{
    for (const FileOpKind kind : { FileOpKind::copy, FileOpKind::move }) {
        SCOPED_TRACE(int(kind));
        // SetUp empties the Trash once per test, but this loop looks into it after each round.
        emptyTrash();
        const QString src = m_dir.write(QStringLiteral("a/IMG.JPG"), "ours");
        const QString theirs = m_dir.write(QStringLiteral("b/img.jpg"), "theirs");
        const FileJobsOutcome outcome
            = run({ FileJob { src, m_dir.filePath(QStringLiteral("b/IMG.JPG")), true } }, kind);
        EXPECT_EQ(outcome.done, QList<bool> { false });
        ASSERT_EQ(outcome.failures.size(), 1);
        // The text names the file that is in the way, in its own spelling, since IMG.JPG itself is
        // not in the folder and a plain "already exists" would puzzle the user.
        EXPECT_TRUE(
            outcome.failures.first().startsWith(QStringLiteral("IMG.JPG: ya existe «img.jpg»")))
            << outcome.failures.first().toStdString();
        EXPECT_EQ(m_dir.read(QStringLiteral("b/img.jpg")), "theirs");
        // This check presumes a file system that tells letter cases apart; on any other, img.jpg
        // would answer to this name.
        EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("b/IMG.JPG"))));
        EXPECT_EQ(m_dir.read(QStringLiteral("a/IMG.JPG")), "ours");
        EXPECT_FALSE(QFileInfo::exists(trashFolder() + QStringLiteral("/files/img.jpg")));
        QFile::remove(theirs);
    }
}
