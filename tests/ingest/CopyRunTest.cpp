// The copy run: every planned file read once and placed on each destination, identical files
// skipped, colliding names moved with their whole RAW+JPEG group, failures counted per disk,
// the check after copying, the import history kept in step (a damaged one kept aside first),
// and the temporary copies of an earlier run cut short cleared from the folders written to.

#include "IngestTestSupport.h"

#include "ingest/CopyRun.h"
#include "ingest/ImportHistory.h"
#include "ingest/VerifiedCopy.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/SystemErrorText.h"
#include "platform/paths/AppPaths.h"

#include "support/TempDir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The length reached so far is mixed in after each label, so the content follows from the label
// alone and does not repeat. For "A" and size 3: "A0", then "A0A2", cut to "A0A". Tests call this
// again with a record's source name to get the expected bytes, without keeping them.
QByteArray bytesOf(const QString &label, int size = 3000)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += label.toUtf8() + QByteArray::number(bytes.size());
    return bytes.left(size);
}

// Sets compare without regard to order, and a key given twice counts once, which is how the tests
// compare the history.
QSet<QString> historySet(const QStringList &keys)
{
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// Every file below `folder`, relative, sorted.
QStringList filesBelow(const QString &folder)
{
    // Goes down folder by folder and puts the folder's name before what it finds, as in
    // "sub/IMG_0003.CR3". An empty folder adds nothing, so an empty result means no files, not
    // that no folders were made.
    QStringList found;
    QDir dir(folder);
    // Hidden entries are listed too: the temporary copies have names starting with a dot, and a
    // test expecting an empty folder would otherwise miss one left behind.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir()) {
            const QStringList inner = filesBelow(entry.filePath());
            for (const QString &name : inner)
                found.append(entry.fileName() + QLatin1Char('/') + name);
        } else {
            found.append(entry.fileName());
        }
    }
    return found;
}

// Sets a file's times two minutes back.
bool makeOld(const QString &path)
{
    // Access and modification time get the same value, in whole seconds. The result is false when
    // the file is missing or its times cannot be set, so callers assert on it.
    const timespec when { ::time(nullptr) - 2 * 60, 0 };
    const timespec times[2] = { when, when };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Shared ground for the run tests: a temporary folder with a work and a backup disk, and one
// cancel flag and one progress box passed to each run. GoogleTest builds a new fixture object per
// test, so these start fresh; the import history is reached through static calls and does not,
// which is why SetUp clears it.
class CopyRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ImportHistory::clear();
        m_work = m_dir.mkdir(QStringLiteral("work"));
        m_backup = m_dir.mkdir(QStringLiteral("backup"));
    }

    // A card file and its planned copy.
    PlannedFile card(const QString &name, const QString &relPath, int size = 3000)
    {
        // The content is made from the name, so two card files with different names differ in
        // bytes. The planned size equals what is written here; a test that needs a mismatch
        // changes it afterwards. The key is the name plus "|key", which lets tests predict the
        // history.
        const QString src = m_dir.write(QStringLiteral("card/") + name, bytesOf(name, size));
        return { src, relPath, size, name + QStringLiteral("|key") };
    }

    // Fills the input from the fixture and leaves flushBatch at its default; the batch test builds
    // its own input for that reason. Two calls in one test share the progress box, so it has to be
    // reset between them if its counts matter.
    CopyRunOutcome run(const QList<PlannedFile> &plan, const QStringList &destinations,
        bool fullVerify = false,
        const std::function<void(const CopyRunOutcome &)> &turnToVerifying = {})
    {
        CopyRunInput input;
        input.destinations = destinations;
        input.plan = plan;
        input.cancel = m_cancel;
        input.progress = m_progress;
        input.fullVerify = fullVerify;
        return runCopy(input, turnToVerifying);
    }

    TempDir m_dir;
    QString m_work;
    QString m_backup;
    // Shared pointers, because the run's input holds them as well: a test can cancel from a hook
    // while the run is going and read the counts after it has ended.
    std::shared_ptr<IngestCancel> m_cancel = std::make_shared<IngestCancel>();
    std::shared_ptr<IngestProgressBox> m_progress = std::make_shared<IngestProgressBox>();
};

TEST_F(CopyRunTest, CopiesEveryFileToEveryDestinationWithItsRecord)
{
    const QList<PlannedFile> plan { card(QStringLiteral("IMG_0001.CR3"),
                                        QStringLiteral("2026/A/IMG_0001.CR3")),
        card(QStringLiteral("IMG_0001.JPG"), QStringLiteral("2026/A/IMG_0001.JPG")),
        card(QStringLiteral("IMG_0002.JPG"), QStringLiteral("2026/B/Boda_0002.JPG")) };
    // Three files on two destinations give six copies, and the counts and records below are per
    // copy, not per file.
    const CopyRunOutcome outcome = run(plan, { m_work, m_backup });

    EXPECT_EQ(outcome.copied, 6);
    EXPECT_EQ(outcome.skipped, 0);
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join('\n').toStdString();
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_FALSE(outcome.verified);
    ASSERT_EQ(outcome.records.size(), 6);
    for (const CopyRecord &record : outcome.records) {
        SCOPED_TRACE(record.dst.toStdString());
        // rootIndex is the position in the destinations list given to the run: 0 is the work disk,
        // 1 the backup.
        const QString root = record.rootIndex == 0 ? m_work : m_backup;
        EXPECT_TRUE(record.dst.startsWith(root + QLatin1Char('/')));
        // The expected digest is computed from the source name again, not read from the copy, so a
        // copy written wrongly cannot agree with itself.
        EXPECT_EQ(record.hash,
            QCryptographicHash::hash(bytesOf(record.srcName), QCryptographicHash::Sha256));
        EXPECT_EQ(record.size, 3000);
        EXPECT_EQ(record.historyKey, record.srcName + QStringLiteral("|key"));
    }
    // Records go file by file and, within a file, destination by destination. The third file
    // (index 2) with two destinations therefore has records 2 * 2 + 0 = 4 on the work disk and 5
    // on the backup.
    EXPECT_EQ(outcome.records.at(4).dst, m_work + QStringLiteral("/2026/B/Boda_0002.JPG"));
    EXPECT_EQ(outcome.records.at(5).rootIndex, 1);
    EXPECT_EQ(outcome.dests.at(0).copied, 3);
    EXPECT_EQ(outcome.dests.at(1).copied, 3);
    // A key is kept once per card file, however many disks received it: six copies leave three
    // keys.
    EXPECT_EQ(ImportHistory::load(),
        historySet({ plan.at(0).historyKey, plan.at(1).historyKey, plan.at(2).historyKey }));
    const IngestProgressBox::Snapshot progress = m_progress->snapshot();
    // done counts planned files while bytes counts each copy, so the same run ends at 3 files and
    // 18000 bytes. The name is empty once no file is under way.
    EXPECT_EQ(progress.done, 3);
    EXPECT_EQ(progress.name, QString());
    EXPECT_EQ(progress.bytes, 6 * 3000);
}

TEST_F(CopyRunTest, AnEmptyPlanEndsAtOnce)
{
    const CopyRunOutcome outcome = run({}, { m_work });
    EXPECT_EQ(outcome.copied + outcome.skipped, 0);
    EXPECT_TRUE(outcome.records.isEmpty());
    EXPECT_TRUE(outcome.errors.isEmpty());
    // Not even an empty history file is written when there is nothing to add.
    EXPECT_FALSE(QFile::exists(ImportHistory::location()));
}

TEST_F(CopyRunTest, IdenticalFilesAreSkippedPerDestination)
{
    const PlannedFile file = card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3"));
    // The work disk holds it already (same bytes, same time); the backup does not.
    ASSERT_TRUE(QFile::copy(file.src, m_work + QStringLiteral("/IMG_0001.CR3")));
    // The word struct is needed because stat is also a function. From here on the variable hides
    // the fixture's card() method in this test, so the planned file has to be made before it.
    struct stat card
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(file.src).constData(), &card), 0);
    // Carries over the card file's own access and modification times to the nanosecond, which
    // gives the copy on the work disk the same time as well as the same bytes.
    const timespec times[2] = { card.st_atim, card.st_mtim };
    ::utimensat(AT_FDCWD, QFile::encodeName(m_work + QStringLiteral("/IMG_0001.CR3")).constData(),
        times, 0);

    const CopyRunOutcome outcome = run({ file }, { m_work, m_backup });
    // Each destination is judged by itself: one planned file ends as one skip and one copy.
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(outcome.copied, 1);
    EXPECT_EQ(outcome.dests.at(0).skipped, 1);
    EXPECT_EQ(outcome.dests.at(1).copied, 1);
    // A skipped copy still counts its bytes, 3000 skipped plus 3000 written, so the progress
    // reaches its full amount whether or not anything had to be written.
    EXPECT_EQ(m_progress->snapshot().bytes, 2 * 3000);
    EXPECT_EQ(filesBelow(m_work), QStringList { QStringLiteral("IMG_0001.CR3") });
    // A file that is already present counts as imported: the skip on one disk and the copy on the
    // other together record the key.
    EXPECT_EQ(ImportHistory::load(), historySet({ file.historyKey }));

    // Present on both now: nothing is written, the key is recorded again.
    m_progress->reset();
    const CopyRunOutcome again = run({ file }, { m_work, m_backup });
    EXPECT_EQ(again.skipped, 2);
    EXPECT_EQ(again.copied, 0);
    EXPECT_EQ(m_progress->snapshot().bytes, 2 * 3000);
}

// Read through, a symbolic link has the same bytes and dates as the card file it points to, yet
// the disk holds no copy. The name counts as taken, so the real copy goes to the next free name
// and the link is left alone.
TEST_F(CopyRunTest, ALinkToTheCardFileAtTheNameIsNoCopyOfIt)
{
    const PlannedFile file = card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3"));
    const QString link = m_work + QStringLiteral("/IMG_0001.CR3");
    ASSERT_TRUE(QFile::link(file.src, link));

    const CopyRunOutcome outcome = run({ file }, { m_work });
    EXPECT_EQ(outcome.skipped, 0);
    EXPECT_EQ(outcome.copied, 1);
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join('\n').toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), file.src);
    const QString copy = m_work + QStringLiteral("/IMG_0001-2.CR3");
    // The file at the new name must hold bytes of its own, not be another link to the card.
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(
        m_dir.read(QStringLiteral("work/IMG_0001-2.CR3")), bytesOf(QStringLiteral("IMG_0001.CR3")));
}

// Files already in the work folder (name → content) and what the run must name the group.
struct CollisionCase
{
    // Also becomes the test's name suffix, where GoogleTest accepts only letters, digits and
    // underscores, and it must be unique in the suite.
    const char *name;
    QHash<QString, QByteArray> existing;
    // Includes the files that were there before the run, since a collision must leave them in
    // place.
    QStringList expected; // the folder's files after the run
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside the struct. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const CollisionCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Adds GetParam() to the fixture, so the collision cases use the same disks, card() and run().
class CopyRunCollisions : public CopyRunTest, public ::testing::WithParamInterface<CollisionCase>
{
};

TEST_P(CopyRunCollisions, MoveTheWholeGroupToOneFreeName)
{
    const CollisionCase &testCase = GetParam();
    for (auto it = testCase.existing.cbegin(); it != testCase.existing.cend(); ++it)
        m_dir.write(QStringLiteral("work/") + it.key(), it.value());
    // The first two files share a folder and base name and so form one RAW+JPEG group; IMG_0002
    // stands alone and must keep its name in every case.
    const QList<PlannedFile> plan {
        card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3")),
        card(QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0001.JPG")),
        card(QStringLiteral("IMG_0002.JPG"), QStringLiteral("IMG_0002.JPG")),
    };
    const CopyRunOutcome outcome = run(plan, { m_work });
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join('\n').toStdString();
    EXPECT_EQ(outcome.copied, 3);
    // The cases list their files in reading order, so both lists are sorted before they are
    // compared. The parameter is const, hence the copy.
    QStringList expected = testCase.expected;
    expected.sort();
    QStringList found = filesBelow(m_work);
    found.sort();
    EXPECT_EQ(found, expected);
    // Finds each copy by the name its record gives and compares it with the content of its source,
    // so a RAW and a JPEG swapped during the move would show.
    for (const CopyRecord &record : outcome.records)
        EXPECT_EQ(m_dir.read(QStringLiteral("work/") + QFileInfo(record.dst).fileName()),
            bytesOf(record.srcName));
}

// One taken name is enough to move both members, and names differing only in case count as the
// same. In the last case IMG_0001 is taken by the RAW and -2 by a lower-case JPEG, so -2 is
// refused for the RAW as well and the group goes to -3.
INSTANTIATE_TEST_SUITE_P(Cases, CopyRunCollisions,
    ::testing::Values(CollisionCase { "RawTaken", { { QStringLiteral("IMG_0001.CR3"), "other" } },
                          { QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001-2.CR3"),
                              QStringLiteral("IMG_0001-2.JPG"), QStringLiteral("IMG_0002.JPG") } },
        // The JPEG's collision moves the RAW before it as well.
        CollisionCase { "JpegTaken", { { QStringLiteral("IMG_0001.JPG"), "other" } },
            { QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0001-2.CR3"),
                QStringLiteral("IMG_0001-2.JPG"), QStringLiteral("IMG_0002.JPG") } },
        CollisionCase { "TakenInAnotherCase", { { QStringLiteral("img_0001.cr3"), "other" } },
            { QStringLiteral("img_0001.cr3"), QStringLiteral("IMG_0001-2.CR3"),
                QStringLiteral("IMG_0001-2.JPG"), QStringLiteral("IMG_0002.JPG") } },
        CollisionCase { "SecondNameTakenForOneExtension",
            { { QStringLiteral("IMG_0001.CR3"), "other" },
                { QStringLiteral("img_0001-2.jpg"), "another" } },
            { QStringLiteral("IMG_0001.CR3"), QStringLiteral("img_0001-2.jpg"),
                QStringLiteral("IMG_0001-3.CR3"), QStringLiteral("IMG_0001-3.JPG"),
                QStringLiteral("IMG_0002.JPG") } }),
    [](const ::testing::TestParamInfo<CollisionCase> &info) { return info.param.name; });

// A group that must move to a free name on one disk moves with it on every disk that receives it
// whole, so that the work disk and the backup name it alike; a disk that already holds the group
// keeps it where it is.
TEST_F(CopyRunTest, EveryDiskThatReceivesAGroupNamesItAlike)
{
    struct Case
    {
        const char *what;
        // Files already on the work disk, then on the backup: "other" for a different file,
        // "same" for the card file's own bytes and dates.
        QHash<QString, const char *> work;
        QHash<QString, const char *> backup;
        // Compared with filesBelow() as it stands, so the names must be in its order:
        // "IMG_0001-2.CR3" comes before "IMG_0001.CR3", because '-' sorts before '.'.
        QStringList workAfter;
        QStringList backupAfter;
        // copied and skipped are totals over both disks. Two files on two disks make four, so the
        // two numbers add up to 4 in each case.
        int copied;
        int skipped;
    };
    // In the first two cases one disk has the collision and the other is empty, yet both end with
    // -2. In the third the work disk receives nothing, so its two files are skipped under their
    // old names and only the backup's two copies take -2.
    const QList<Case> cases {
        { "taken on the work disk", { { QStringLiteral("IMG_0001.CR3"), "other" } }, {},
            { QStringLiteral("IMG_0001-2.CR3"), QStringLiteral("IMG_0001-2.JPG"),
                QStringLiteral("IMG_0001.CR3") },
            { QStringLiteral("IMG_0001-2.CR3"), QStringLiteral("IMG_0001-2.JPG") }, 4, 0 },
        { "taken on the backup", {}, { { QStringLiteral("IMG_0001.JPG"), "other" } },
            { QStringLiteral("IMG_0001-2.CR3"), QStringLiteral("IMG_0001-2.JPG") },
            { QStringLiteral("IMG_0001-2.CR3"), QStringLiteral("IMG_0001-2.JPG"),
                QStringLiteral("IMG_0001.JPG") },
            4, 0 },
        { "already on the work disk, taken on the backup",
            { { QStringLiteral("IMG_0001.CR3"), "same" },
                { QStringLiteral("IMG_0001.JPG"), "same" } },
            { { QStringLiteral("IMG_0001.CR3"), "other" } },
            { QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.JPG") },
            { QStringLiteral("IMG_0001-2.CR3"), QStringLiteral("IMG_0001-2.JPG"),
                QStringLiteral("IMG_0001.CR3") },
            2, 2 },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // A folder for each case: files left by the case before would take names and change what
        // the next one finds.
        TempDir dir;
        const QString work = dir.mkdir(QStringLiteral("work"));
        const QString backup = dir.mkdir(QStringLiteral("backup"));
        QList<PlannedFile> plan;
        for (const QString &name :
            { QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.JPG") }) {
            const QString src = dir.write(QStringLiteral("card/") + name, bytesOf(name));
            plan.append({ src, name, 3000, name + QStringLiteral("|key") });
        }
        for (const auto &[folder, files] : { std::pair { QStringLiteral("work/"), testCase.work },
                 std::pair { QStringLiteral("backup/"), testCase.backup } }) {
            for (auto it = files.cbegin(); it != files.cend(); ++it) {
                // The values are C strings, so == would compare their addresses; qstrcmp compares
                // the text.
                const bool same = qstrcmp(it.value(), "same") == 0;
                const QString path
                    = dir.write(folder + it.key(), same ? bytesOf(it.key()) : QByteArray("other"));
                if (same) {
                    // The card file's dates, as a copy of it has them.
                    ASSERT_TRUE(makeOld(path));
                    // The card file is set back as well as its copy. Changing only one of them
                    // would leave different dates, and the file would no longer count as the same.
                    ASSERT_TRUE(makeOld(dir.filePath(QStringLiteral("card/") + it.key())));
                }
            }
        }
        const CopyRunOutcome outcome = run(plan, { work, backup });
        EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join('\n').toStdString();
        EXPECT_EQ(filesBelow(work), testCase.workAfter);
        EXPECT_EQ(filesBelow(backup), testCase.backupAfter);
        EXPECT_EQ(outcome.copied, testCase.copied);
        EXPECT_EQ(outcome.skipped, testCase.skipped);
        // Records hold absolute paths while the folder's read() is given paths relative to it,
        // hence the conversion.
        for (const CopyRecord &record : outcome.records)
            EXPECT_EQ(
                dir.read(QDir(dir.path()).relativeFilePath(record.dst)), bytesOf(record.srcName));
    }
}

// A card file named as the free name the group before it moved to is compared with that group's
// copy, which may still be on its way to the disk when the name is settled.
TEST_F(CopyRunTest, AFileNamedAsTheNameTheGroupBeforeMovedToIsComparedWithItsCopy)
{
    // Both runs start with IMG_0001.JPG taken by another picture, so the first file moves to
    // IMG_0001-2.JPG, exactly the name planned for the second. Only the second file's content
    // changes between the two runs.
    for (const bool sameBytes : { true, false }) {
        SCOPED_TRACE(sameBytes ? "same bytes" : "other bytes");
        TempDir dir;
        const QString work = dir.mkdir(QStringLiteral("work"));
        dir.write(QStringLiteral("work/IMG_0001.JPG"), "another picture");
        // The label is free text here, not the file's name, so that two files with different names
        // can be given equal content. The default size matches the 3000 in the plan below.
        const QByteArray first = bytesOf(QStringLiteral("first"));
        const PlannedFile moved { dir.write(QStringLiteral("card/A/IMG_0001.JPG"), first),
            QStringLiteral("IMG_0001.JPG"), 3000, QStringLiteral("A|key") };
        const PlannedFile named { dir.write(QStringLiteral("card/B/IMG_0001-2.JPG"),
                                      sameBytes ? first : bytesOf(QStringLiteral("second"))),
            QStringLiteral("IMG_0001-2.JPG"), 3000, QStringLiteral("B|key") };
        const CopyRunOutcome outcome = run({ moved, named }, { work });
        EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join('\n').toStdString();
        // With equal bytes the second file is already there under its own name and is skipped.
        // With other bytes it is a collision and gets copied to a further name.
        EXPECT_EQ(outcome.copied, sameBytes ? 1 : 2);
        EXPECT_EQ(outcome.skipped, sameBytes ? 1 : 0);
        QStringList expected { QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0001-2.JPG") };
        // The number is added to the whole base name: "IMG_0001-2" becomes "IMG_0001-2-2", not
        // "IMG_0001-3".
        if (!sameBytes)
            expected.append(QStringLiteral("IMG_0001-2-2.JPG"));
        QStringList found = filesBelow(work);
        expected.sort();
        found.sort();
        EXPECT_EQ(found, expected);
        // Whatever happens to the second file, it must not replace the copy the first one put
        // there.
        EXPECT_EQ(dir.read(QStringLiteral("work/IMG_0001-2.JPG")), first);
    }
}

// A file's copies are flushed while the next file is written: a flush that fails there still
// fails only that copy, leaves no temporary file, and the run's lines keep the files' order.
TEST_F(CopyRunTest, AFlushThatFailsWhileTheNextFileIsCopiedFailsOnlyItsCopy)
{
    // A plain file where the third copy needs a folder makes that folder fail with ENOTDIR, on the
    // backup only. It gives the run a later error whose place in the list can be checked against
    // the flush error.
    m_dir.write(QStringLiteral("backup/sub"), "a file, not a folder");
    const QList<PlannedFile> plan {
        card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3")),
        card(QStringLiteral("IMG_0002.CR3"), QStringLiteral("IMG_0002.CR3")),
        card(QStringLiteral("IMG_0003.CR3"), QStringLiteral("sub/IMG_0003.CR3")),
    };
    const QString failing = m_work + QStringLiteral("/IMG_0001.CR3");
    // The hook sees each step with the copy's final path, not the temporary one. Returning 0 lets
    // the step go on; returning an errno makes it fail with that error.
    const FaultGuard guard([failing](CopyStep step, const QString &path, qint64) {
        return step == CopyStep::sync && path == failing ? EIO : 0;
    });
    const CopyRunOutcome outcome = run(plan, { m_work, m_backup }, true);
    // The errors come in plan order, though the first one only shows up while a later file is
    // being handled. A failed flush names the target file; a folder that cannot be made names the
    // disk.
    EXPECT_EQ(outcome.errors,
        (QStringList { QStringLiteral("IMG_0001.CR3 → IMG_0001.CR3: ") + systemErrorText(EIO),
            QStringLiteral("IMG_0003.CR3 → backup: ") + systemErrorText(ENOTDIR) }));
    // Three files on two disks make six copies; one failure on each disk leaves four.
    EXPECT_EQ(outcome.copied, 4);
    EXPECT_EQ(outcome.dests.at(0).failed, 1);
    EXPECT_EQ(outcome.dests.at(1).failed, 1);
    // The check covers only the copies that were placed. Failed copies are reported as errors and
    // do not turn its result to false.
    EXPECT_EQ(outcome.verified, std::optional<bool>(true));
    EXPECT_EQ(filesBelow(m_work),
        (QStringList { QStringLiteral("IMG_0002.CR3"), QStringLiteral("sub/IMG_0003.CR3") }));
    EXPECT_EQ(filesBelow(m_backup),
        (QStringList { QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0002.CR3"),
            QStringLiteral("sub") }));
    // Only the second file reached both disks. The first is missing on the work disk and the third
    // on the backup, so neither key is recorded.
    EXPECT_EQ(ImportHistory::load(), historySet({ plan.at(1).historyKey }));
}

// The copies are flushed a batch at a time, while the next batch is read and written, and a batch
// is placed once the next one is written: a flush that fails inside a batch fails only its copy.
TEST_F(CopyRunTest, CopiesAreFlushedAndPlacedABatchAtATime)
{
    QList<PlannedFile> plan;
    for (int i = 1; i <= 6; ++i) {
        // The number is padded to four digits, IMG_0001 to IMG_0006, so name order and plan order
        // are the same.
        const QString name = QStringLiteral("IMG_%1.CR3").arg(i, 4, 10, QLatin1Char('0'));
        plan.append(card(name, name));
    }
    const QString failing = m_work + QStringLiteral("/IMG_0003.CR3");
    // The log is shared between the hook and the test, which reads it after the run.
    auto steps = std::make_shared<QStringList>();
    const FaultGuard guard([steps, failing](CopyStep step, const QString &path, qint64 offset) {
        // Called one at a time.
        const QString name = QFileInfo(path).fileName();
        // Offset 0 is the start of a file's read, so a file read in several pieces is logged once.
        if (step == CopyStep::readSource && offset == 0)
            steps->append(QStringLiteral("read ") + name);
        else if (step == CopyStep::sync)
            steps->append(QStringLiteral("flush ") + name);
        else if (step == CopyStep::rename)
            steps->append(QStringLiteral("place ") + name);
        return step == CopyStep::sync && path == failing ? EIO : 0;
    });
    CopyRunInput input;
    input.destinations = { m_work };
    input.plan = plan;
    input.cancel = m_cancel;
    input.progress = m_progress;
    // Room for two 3000-byte files, so the six files form the batches 1-2, 3-4 and 5-6.
    input.flushBatch = 2 * 3000;
    const CopyRunOutcome outcome = runCopy(input);

    EXPECT_EQ(outcome.errors,
        QStringList { QStringLiteral("IMG_0003.CR3 → IMG_0003.CR3: ") + systemErrorText(EIO) });
    EXPECT_EQ(outcome.copied, 5);
    QStringList placed;
    for (const CopyRecord &record : std::as_const(outcome.records))
        placed.append(QFileInfo(record.dst).fileName());
    // The failed third copy leaves no record, while the fourth, flushed in the same batch, is
    // placed as usual.
    EXPECT_EQ(placed,
        (QStringList { QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0002.CR3"),
            QStringLiteral("IMG_0004.CR3"), QStringLiteral("IMG_0005.CR3"),
            QStringLiteral("IMG_0006.CR3") }));
    EXPECT_EQ(filesBelow(m_work), placed);

    // Reports a step that was not logged. Without that check its index of -1 would pass the
    // "before" comparison below, since it is less than any real position.
    const auto at = [&steps](const char *step) {
        const qsizetype index = steps->indexOf(QString::fromUtf8(step));
        EXPECT_GE(index, 0) << step;
        return index;
    };
    // The first batch is flushed once it is written, and placed once the second is written,
    // before the third is read.
    EXPECT_GT(at("flush IMG_0001.CR3"), at("read IMG_0002.CR3"));
    // The first batch is placed after the read of file 4 and before that of file 5, the gap
    // between writing the second batch and starting the third. The second batch likewise waits
    // until file 6 has been read.
    EXPECT_GT(at("place IMG_0001.CR3"), at("read IMG_0004.CR3"));
    EXPECT_LT(at("place IMG_0002.CR3"), at("read IMG_0005.CR3"));
    EXPECT_GT(at("place IMG_0004.CR3"), at("read IMG_0006.CR3"));
    EXPECT_EQ(ImportHistory::load().size(), 5);
}

TEST_F(CopyRunTest, AFolderThatCannotBeMadeFailsOnlyItsDestination)
{
    // A plain file stands in for the destination folder itself, so 2026 cannot be made below it
    // and the error is ENOTDIR.
    const QString blocked = m_dir.write(QStringLiteral("blocked"), "a file, not a folder");
    const PlannedFile file = card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("2026/IMG.CR3"));
    const CopyRunOutcome outcome = run({ file }, { m_work, blocked });
    EXPECT_EQ(outcome.copied, 1);
    EXPECT_EQ(outcome.dests.at(1).failed, 1);
    const QString reason = systemErrorText(ENOTDIR);
    // The run's line names the disk by its last path part, "blocked". The destination's own list
    // leaves that out, as it belongs to one disk already.
    EXPECT_EQ(outcome.errors, QStringList { QStringLiteral("IMG_0001.CR3 → blocked: ") + reason });
    EXPECT_EQ(
        outcome.dests.at(1).errors, QStringList { QStringLiteral("IMG_0001.CR3: ") + reason });
    EXPECT_EQ(outcome.dests.at(0).errors, QStringList());
    // One good copy is not enough: the key is recorded only when no destination failed.
    EXPECT_TRUE(ImportHistory::load().isEmpty());
}

TEST_F(CopyRunTest, ACopyOfTheWrongSizeIsDeleted)
{
    PlannedFile file = card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3"));
    // The plan now says 3001 bytes while the card file has 3000, so the copy is complete but does
    // not have the planned size.
    file.size += 1; // the card file changed since the scan
    const CopyRunOutcome outcome = run({ file }, { m_work });
    EXPECT_EQ(outcome.copied, 0);
    EXPECT_EQ(outcome.dests.at(0).failed, 1);
    EXPECT_EQ(outcome.errors,
        QStringList { QStringLiteral("IMG_0001.CR3 → IMG_0001.CR3: la copia no tiene el tamaño "
                                     "del original") });
    // filesBelow() also lists hidden files, so this shows that neither the copy nor a temporary
    // file was left.
    EXPECT_TRUE(filesBelow(m_work).isEmpty());
    EXPECT_TRUE(ImportHistory::load().isEmpty());
}

TEST_F(CopyRunTest, TheCheckDeletesADamagedCopyAndWithholdsItsKey)
{
    const QList<PlannedFile> plan {
        card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3")),
        card(QStringLiteral("IMG_0002.CR3"), QStringLiteral("IMG_0002.CR3")),
    };
    bool turned = false;
    const CopyRunOutcome outcome
        = run(plan, { m_work, m_backup }, true, [&](const CopyRunOutcome &soFar) {
              turned = true;
              EXPECT_EQ(soFar.copied, 4);
              // The backup's copy of the first file goes bad before it is read back.
              QFile copy(m_backup + QStringLiteral("/IMG_0001.CR3"));
              ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
              // Replaces the 'R' at offset 10 of the content, which starts "IMG_0001.CR3", with an
              // 'X'. The size stays 3000, so only comparing digests can find the damage.
              copy.seek(10);
              copy.write("X");
          });
    EXPECT_TRUE(turned);
    // verified is optional: it has a value only if the check ran, and that value tells whether the
    // copies were good. Both have to be looked at, in this order.
    ASSERT_TRUE(outcome.verified);
    EXPECT_FALSE(*outcome.verified);
    EXPECT_EQ(outcome.badCount, 1);
    // The deleted copy loses its record too, so four records become three.
    EXPECT_EQ(outcome.records.size(), 3);
    EXPECT_FALSE(QFile::exists(m_backup + QStringLiteral("/IMG_0001.CR3")));
    EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/IMG_0001.CR3")));
    EXPECT_EQ(outcome.errors,
        QStringList { QStringLiteral("IMG_0001.CR3 → IMG_0001.CR3: la copia NO coincide con el "
                                     "original; se ha borrado para volver a copiarla") });
    EXPECT_EQ(outcome.dests.at(0).verifyBad, 0);
    EXPECT_EQ(outcome.dests.at(0).verifiedOK, 2);
    EXPECT_EQ(outcome.dests.at(1).verifyBad, 1);
    EXPECT_EQ(outcome.dests.at(1).verifiedOK, 1);
    EXPECT_TRUE(outcome.dests.at(1).verifiedDone);
    // The work disk's copy of the first file is intact, but its key is withheld all the same
    // because the backup's copy is gone.
    EXPECT_EQ(ImportHistory::load(), historySet({ plan.at(1).historyKey }));
}

TEST_F(CopyRunTest, NothingToCheckWhenEveryCopyFailed)
{
    // Each write fails, whatever the path, so the run ends without a single placed copy.
    const FaultGuard guard(
        [](CopyStep step, const QString &, qint64) { return step == CopyStep::write ? EIO : 0; });
    bool turned = false;
    const CopyRunOutcome outcome
        = run({ card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3")) }, { m_work },
            true, [&turned](const CopyRunOutcome &) { turned = true; });
    // With no copies the run does not turn to checking: the callback is not called, and verified
    // stays without a value, so it cannot be mistaken for a passed check.
    EXPECT_FALSE(turned);
    EXPECT_FALSE(outcome.verified);
    EXPECT_EQ(outcome.dests.at(0).failed, 1);
    EXPECT_FALSE(outcome.dests.at(0).verifiedDone);
}

TEST_F(CopyRunTest, ACancelDuringTheFirstFileFailsItEverywhere)
{
    const QList<PlannedFile> plan {
        card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3"),
            int(VerifiedCopy::chunkSize) + 10),
        card(QStringLiteral("IMG_0002.CR3"), QStringLiteral("IMG_0002.CR3")),
    };
    const std::shared_ptr<IngestCancel> cancel = m_cancel;
    const FaultGuard guard([cancel](CopyStep step, const QString &, qint64 offset) {
        // This offset is where the second read begins, so the cancel arrives with the file partly
        // read and not between two files.
        if (step == CopyStep::readSource && offset == VerifiedCopy::chunkSize)
            cancel->setCancelled(true);
        return 0;
    });
    const CopyRunOutcome outcome = run(plan, { m_work, m_backup }, true);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.records.isEmpty());
    EXPECT_FALSE(outcome.verified);
    // Only the file under way counts as failed, once on each disk. The second file is not started
    // and adds neither a failure nor an error line.
    EXPECT_EQ(outcome.dests.at(0).failed, 1);
    EXPECT_EQ(outcome.dests.at(1).failed, 1);
    EXPECT_EQ(outcome.errors,
        (QStringList { QStringLiteral("IMG_0001.CR3 → IMG_0001.CR3: importación cancelada"),
            QStringLiteral("IMG_0001.CR3 → IMG_0001.CR3: importación cancelada") }));
    EXPECT_TRUE(filesBelow(m_work).isEmpty());
    EXPECT_TRUE(filesBelow(m_backup).isEmpty());
    EXPECT_TRUE(ImportHistory::load().isEmpty());
    // done still ends at the length of the plan, although the second file was not copied.
    EXPECT_EQ(m_progress->snapshot().done, 2);
}

TEST_F(CopyRunTest, ADamagedHistoryIsKeptAsideBeforeTheRunAddsItsKeys)
{
    const struct
    {
        const char *what;
        // Kept as raw bytes, because the copy set aside is compared with it byte for byte at the
        // end. The four contents are: no JSON at all, a list with an entry that is no string,
        // valid JSON of the wrong kind, and a list cut off in the middle.
        QByteArray content;
    } cases[] = {
        { "garbage", "importadas" },
        { "a non-string entry", "[\"IMG_0009.CR3|key\",{}]" },
        { "an object", "{\"keys\":[\"IMG_0009.CR3|key\"]}" },
        { "truncated", "[\"IMG_0009.CR3|key\",\"IMG_00" },
    };
    const QString support = AppPaths::appSupportDir();
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        ImportHistory::clear();
        // Copies kept aside by the case before would spoil the count of exactly one below.
        for (const QString &copy :
            QDir(support).entryList({ QStringLiteral("importadas-ilegible-*") }))
            QFile::remove(support + QLatin1Char('/') + copy);
        QFile history(ImportHistory::location());
        ASSERT_TRUE(history.open(QIODevice::WriteOnly));
        history.write(testCase.content);
        // Closing writes the buffered bytes out, so the run finds the whole damaged content on
        // disk.
        history.close();

        const PlannedFile file
            = card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3"));
        // Each case gets its own destination, named after it, so the copy of the case before is
        // not found there.
        const CopyRunOutcome outcome
            = run({ file }, { m_dir.mkdir(QString::fromLatin1(testCase.what)) });
        EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join('\n').toStdString();
        // Nothing is rescued from the damaged file: IMG_0009 can be read in some of the contents,
        // yet only the new key is in the history afterwards.
        EXPECT_EQ(ImportHistory::load(), historySet({ file.historyKey }));
        const QStringList copies
            = QDir(support).entryList({ QStringLiteral("importadas-ilegible-*") }, QDir::Files);
        ASSERT_EQ(copies.size(), 1);
        QFile copy(support + QLatin1Char('/') + copies.constFirst());
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), testCase.content);
    }
}

TEST_F(CopyRunTest, AHistoryThatCannotBeReadIsLeftAndTheRunSaysSo)
{
    // A folder in the history's place cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(ImportHistory::location() + QStringLiteral("/inside")));
    const CopyRunOutcome outcome
        = run({ card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.CR3")) }, { m_work });
    // The folder is removed before anything is checked: the ASSERT below can leave the test early,
    // and the folder would then stay in the history's place for the tests that follow.
    QDir(ImportHistory::location()).removeRecursively();
    EXPECT_EQ(outcome.copied, 1);
    ASSERT_EQ(outcome.errors.size(), 1);
    // Only the start of the message is fixed, as what follows the colon is not part of this test.
    // The copy itself still counts as made.
    EXPECT_TRUE(outcome.errors.constFirst().startsWith(
        QStringLiteral("Esta importación no queda anotada en el historial: ")));
}

TEST_F(CopyRunTest, TheTemporaryCopiesOfARunCutShortGoFromTheFoldersItWritesTo)
{
    // One file for each reason to delete or keep. The two stale ones, with a short random ending
    // and with a UUID, must go. The others must stay: one is recent, one is still open, and one
    // lacks the leading dot of the temporary names.
    struct Leftovers
    {
        QString stale;
        QString staleUuid;
        QString fresh;
        QString held;
        QString notOurs;
    };
    // Each destination's session folder, and the root beside it that the run does not write to.
    QList<Leftovers> leftovers;
    QStringList untouched;
    for (const QString &root : { m_work, m_backup }) {
        const QString folder = root + QStringLiteral("/2026/A");
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto write = [](const QString &path) {
            QFile file(path);
            // "cut short" is 9 bytes long, so a partial write counts as a failure. The file is
            // closed on return, before its dates are set back.
            return file.open(QIODevice::WriteOnly) && file.write("cut short") == 9;
        };
        Leftovers made { folder + QStringLiteral("/.kavlo-IMG_0001.CR3-a1B2c3.part"),
            folder + QStringLiteral("/.kavlo-6F9619FF-8B86-D011-B42D-00C04FC964FF.part"),
            folder + QStringLiteral("/.kavlo-E3B0C442-98FC-1C14-9AFB-F4C8996FB924.part"),
            folder + QStringLiteral("/.kavlo-IMG_0002.CR3-q1W2e3.part"),
            folder + QStringLiteral("/kavlo-IMG_0003.CR3-a1B2c3.part") };
        for (const QString &path :
            { made.stale, made.staleUuid, made.fresh, made.held, made.notOurs })
            ASSERT_TRUE(write(path));
        // All but the fresh one are set back. This has to come after the writing, which would give
        // them the current time again.
        for (const QString &path : { made.stale, made.staleUuid, made.held, made.notOurs })
            ASSERT_TRUE(makeOld(path));
        // Like the stale files in name and age, so the folder it lies in is the only thing that
        // can keep it.
        const QString beside = root + QStringLiteral("/.kavlo-IMG_0004.CR3-a1B2c3.part");
        ASSERT_TRUE(write(beside));
        ASSERT_TRUE(makeOld(beside));
        untouched << beside;
        leftovers.append(made);
    }
    // A copy this process still writes: old, but open.
    QFile work(leftovers.at(0).held);
    QFile backup(leftovers.at(1).held);
    ASSERT_TRUE(work.open(QIODevice::Append));
    ASSERT_TRUE(backup.open(QIODevice::Append));

    const CopyRunOutcome outcome
        = run({ card(QStringLiteral("IMG_0001.CR3"), QStringLiteral("2026/A/IMG_0001.CR3")) },
            { m_work, m_backup });
    EXPECT_EQ(outcome.copied, 2);
    for (const Leftovers &made : std::as_const(leftovers)) {
        EXPECT_FALSE(QFileInfo::exists(made.stale)) << made.stale.toStdString();
        EXPECT_FALSE(QFileInfo::exists(made.staleUuid)) << made.staleUuid.toStdString();
        EXPECT_TRUE(QFileInfo::exists(made.fresh)) << made.fresh.toStdString();
        EXPECT_TRUE(QFileInfo::exists(made.held)) << made.held.toStdString();
        EXPECT_TRUE(QFileInfo::exists(made.notOurs)) << made.notOurs.toStdString();
    }
    for (const QString &path : std::as_const(untouched))
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

} // namespace
