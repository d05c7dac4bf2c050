// File operations on a disk that is full and in a folder that is read-only, both made real (a
// small tmpfs filled to the last byte, a read-only bind mount): a replacement keeps the file it
// would replace until the new one is whole, the Trash takes nothing it cannot describe, and a
// rename whose marks cannot follow the new name gives the photo its name back; copies made at once
// onto a nearly full disk arrive as they would one by one. Every failure is told, in Spanish.

#include "FileOpsTestSupport.h"

#include "support/SmallDisk.h"
#include "support/TempDir.h"

#include "fileops/BatchRename.h"
#include "fileops/FileJob.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/CancelFlag.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <iterator>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

// Ending of the message when a replacement fails while writing the new file; failures with no
// earlier file at the destination go without it.
const QString kOldStays = QStringLiteral("; el archivo anterior sigue en su sitio");

// Writes a file on a mount the test made (TempDir cannot reach it).
void writeOnDisk(const QString &path, const QByteArray &bytes)
{
    // QFile does not create missing folders, so the parents come first. The assertions leave only
    // this helper, not the test that called it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString &path)
{
    // A file that cannot be opened reads as empty, so a comparison with real content fails for a
    // missing file too.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The information files of the home trash and of the trash of the top folder `top`.
QStringList infoFilesOf(const QString &top)
{
    // A replaced file may go to either trash, depending on the disk it lies on, so both are
    // searched. Hidden names are included to catch half-written entries, and a trash folder that
    // does not exist adds nothing.
    QStringList found;
    const QString disk = top + QStringLiteral("/.Trash-") + QString::number(::getuid());
    for (const QString &trash : QStringList { trashFolder(), disk }) {
        const QDir info(trash + QStringLiteral("/info"));
        for (const QString &name : info.entryList(QDir::Files | QDir::Hidden))
            found.append(info.filePath(name));
    }
    return found;
}

// Runs each replacement where it has to fail and checks both ends: the old bytes are still at the
// destination, the new ones still at the source. A move must therefore not delete its source, nor
// a copy its target, before the new file is whole.
TEST(DiskFaults, AReplacementThatCannotBeWrittenLeavesTheOldFileInPlace)
{
    enum class Where { fullDisk, sameFullDisk, readOnly };
    struct Case
    {
        const char *name;
        FileOpKind kind;
        Where where;
        QString line;
    };
    const QString full = QStringLiteral("X.JPG: no queda espacio en el disco") + kOldStays;
    const QString readOnly = QStringLiteral("X.JPG: el disco es de solo lectura") + kOldStays;
    const QList<Case> cases {
        { "copy onto a full disk", FileOpKind::copy, Where::fullDisk, full },
        { "move onto a full disk", FileOpKind::move, Where::fullDisk, full },
        // The new file needs no room, but the old one's Trash information does.
        { "move within a full disk", FileOpKind::move, Where::sameFullDisk,
            QStringLiteral("X.JPG: no se pudo mover el archivo anterior a la Papelera (no queda "
                           "espacio en el disco); sigue en su sitio") },
        { "copy into a read-only folder", FileOpKind::copy, Where::readOnly, readOnly },
        { "move into a read-only folder", FileOpKind::move, Where::readOnly, readOnly },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Entries left in the home trash by an earlier case or test would be counted by
        // infoFilesOf below.
        emptyTrash();
        SmallDisk disk(1024 * 1024);
        if (!disk.isValid())
            GTEST_SKIP() << disk.error().toStdString();
        TempDir dir;
        // Declared outside the switch so that the read-only mount lasts through the checks, and
        // after `dir` so that it is gone before the folder under it is deleted.
        std::unique_ptr<ReadOnlyView> view;
        QString src = dir.write(QStringLiteral("a/X.JPG"), "new");
        QString dst;
        switch (c.where) {
        case Where::fullDisk:
        case Where::sameFullDisk:
            dst = disk.filePath(QStringLiteral("b/X.JPG"));
            writeOnDisk(dst, "old");
            // Source and destination share one disk here, so the source is written again on it.
            // This has to happen before fill(), which leaves no room for it.
            if (c.where == Where::sameFullDisk) {
                src = disk.filePath(QStringLiteral("a/X.JPG"));
                writeOnDisk(src, "new");
            }
            ASSERT_TRUE(disk.fill());
            break;
        case Where::readOnly:
            // The old file is written through the ordinary path while that is possible; the job
            // then gets the path through the view, where writing is refused.
            dir.write(QStringLiteral("b/X.JPG"), "old");
            view = std::make_unique<ReadOnlyView>(dir.filePath(QStringLiteral("b")));
            if (!view->isValid())
                GTEST_SKIP() << view->error().toStdString();
            dst = view->filePath(QStringLiteral("X.JPG"));
            break;
        }
        CancelFlag cancel;
        const FileJobsOutcome outcome
            = executeFileJobs({ FileJob { src, dst, true } }, c.kind, cancel);
        EXPECT_EQ(outcome.failures, QStringList { c.line });
        EXPECT_EQ(outcome.done, QList<bool> { false });
        EXPECT_EQ(bytesOf(dst), "old");
        EXPECT_EQ(bytesOf(src), "new");
        // The folder holds nothing but the old file: a partly written replacement under another
        // name must not stay behind.
        EXPECT_EQ(namesIn(QFileInfo(dst).absolutePath()), QStringList { "X.JPG" });
        // An information file without its trashed file would show up as a broken entry in the
        // Trash.
        EXPECT_EQ(infoFilesOf(disk.path()), QStringList());
    }
    emptyTrash();
}

TEST(DiskFaults, CopiesOntoANearlyFullDiskArriveAsTheyWouldOneByOne)
{
    SmallDisk disk(8 * 1024 * 1024);
    if (!disk.isValid())
        GTEST_SKIP() << disk.error().toStdString();
    TempDir dir;
    // Four files of 1 MiB and one of 4096 bytes, against 2.5 MiB of room. The first two leave
    // 524288 bytes: too little for the third and fourth, enough for the fifth. The job order thus
    // decides who gets the room, not which copy happens to run first.
    const qint64 sizes[] = { 1 << 20, 1 << 20, 1 << 20, 1 << 20, 4096 };
    QList<FileJob> jobs;
    for (qsizetype i = 0; i < qsizetype(std::size(sizes)); ++i) {
        const QString name = QStringLiteral("IMG_%1.JPG").arg(i);
        jobs.append(
            FileJob { dir.write(QStringLiteral("a/") + name, QByteArray(sizes[i], char('a' + i))),
                disk.filePath(QStringLiteral("b/") + name), false });
    }
    // The folder is created before the disk is filled, since a new folder may need room as well.
    ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("b"))));
    // Room for the first two and the small last one: copies made at once must not take the
    // room of the earlier jobs' files.
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(disk.release(5 * 512 * 1024));
    CancelFlag cancel;
    const FileJobsOutcome outcome = executeFileJobs(jobs, FileOpKind::copy, cancel);
    EXPECT_EQ(outcome.failures,
        (QStringList { QStringLiteral("IMG_2.JPG: no queda espacio en el disco"),
            QStringLiteral("IMG_3.JPG: no queda espacio en el disco") }));
    // The flags stand in the order of the jobs, so a failure in the middle does not shift the ones
    // after it.
    EXPECT_EQ(outcome.done, (QList<bool> { true, true, false, false, true }));
    EXPECT_EQ(namesIn(disk.filePath(QStringLiteral("b"))),
        (QStringList { "IMG_0.JPG", "IMG_1.JPG", "IMG_4.JPG" }));
    for (const int i : { 0, 1, 4 }) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytesOf(jobs.at(i).dst), bytesOf(jobs.at(i).src));
    }
}

// The success case that matches the failures above: the new file crosses from one disk to the
// other, while the old one stays on its own disk and only changes folder, with no copy into the
// home trash.
TEST(DiskFaults, AReplacementOnAnotherDiskPutsTheOldFileInThatDisksTrash)
{
    SmallDisk disk(1024 * 1024);
    if (!disk.isValid())
        GTEST_SKIP() << disk.error().toStdString();
    TempDir dir;
    const QString src = dir.write(QStringLiteral("X.JPG"), "new");
    const QString dst = disk.filePath(QStringLiteral("b/X.JPG"));
    writeOnDisk(dst, "old");
    CancelFlag cancel;
    const FileJobsOutcome outcome
        = executeFileJobs({ FileJob { src, dst, true } }, FileOpKind::move, cancel);
    EXPECT_EQ(outcome.failures, QStringList());
    EXPECT_EQ(bytesOf(dst), "new");
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(namesIn(disk.filePath(QStringLiteral("b"))), QStringList { "X.JPG" });
    const QString trash = disk.filePath(QStringLiteral(".Trash-") + QString::number(::getuid()));
    EXPECT_EQ(bytesOf(trash + QStringLiteral("/files/X.JPG")), "old");
    // In the trash of a disk's top folder the path is written relative to that folder, hence
    // b/X.JPG and no mount point. Only the beginning is compared because the date varies.
    EXPECT_TRUE(bytesOf(trash + QStringLiteral("/info/X.JPG.trashinfo"))
                    .startsWith("[Trash Info]\nPath=b/X.JPG\nDeletionDate="));
}

// Opens an application state on photos kept on a small disk that each test fills when it is ready.
// The state has preferences of its own, but the marks mode is set in the shared ones and has to be
// undone afterwards.
class DiskFaultsState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves out the test body but still runs TearDown, which must cope with a
        // state that was not created; resetting an empty pointer does nothing.
        if (!m_disk.isValid())
            GTEST_SKIP() << m_disk.error().toStdString();
        emptyTrash();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        // The trash question is turned off so that moveToTrash goes straight to the disk.
        m_prefs->setValue(QStringLiteral("confirmTrash"), false);
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_disk.filePath(QStringLiteral("photos"));
    }
    void TearDown() override
    {
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        // The shared preferences outlive the test, so a storage mode left in them would change how
        // later tests save marks.
        Preferences::shared().remove(QStringLiteral("marksStorage"));
        emptyTrash();
    }
    std::shared_ptr<Photo> photo(const QString &name) const
    {
        for (const std::shared_ptr<Photo> &photo : m_state->photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }
    QString toast() const { return m_state->toast() ? m_state->toast()->message : QString(); }
    // Opens the folder, lets the load's writes end, then fills the disk.
    void openThenFill()
    {
        ASSERT_TRUE(openFolder(*m_state, m_folder));
        // A write still waiting at this point would meet the full disk and fail for a reason the
        // test is not about.
        flushMarkWrites();
        ASSERT_TRUE(m_disk.fill());
    }

    SmallDisk m_disk { 4 * 1024 * 1024 };
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
};

TEST_F(DiskFaultsState, ACopyThatReplacesOntoAFullDiskKeepsTheOldFileAndSaysSo)
{
    // The file of the same name is replaced because of this policy, which leads the copy to the
    // step that runs out of room.
    m_prefs->setValue(QStringLiteral("conflictPolicy"), QStringLiteral("replace"));
    const QString src = m_dir.mkdir(QStringLiteral("src"));
    m_dir.write(
        QStringLiteral("src/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    writeOnDisk(m_disk.filePath(QStringLiteral("dst/IMG_1.JPG")), "theirs");
    ScriptedAnswers answers;
    ASSERT_TRUE(openFolder(*m_state, src));
    // The disk is filled only after the source folder has loaded and dst/IMG_1.JPG has been
    // written, so the copy is the first to lack room.
    ASSERT_TRUE(m_disk.fill());
    m_state->fileOps().transferPhotos(
        FileOpKind::copy, m_state->visible(), m_disk.filePath(QStringLiteral("dst")));
    ASSERT_TRUE(waitForOperation(*m_state));
    ASSERT_EQ(answers.summaries.size(), 1);
    EXPECT_EQ(answers.summaries.first().informativeText,
        QStringLiteral("IMG_1.JPG: no queda espacio en el disco") + kOldStays);
    EXPECT_EQ(bytesOf(m_disk.filePath(QStringLiteral("dst/IMG_1.JPG"))), "theirs");
    EXPECT_EQ(namesIn(m_disk.filePath(QStringLiteral("dst"))), QStringList { "IMG_1.JPG" });
    EXPECT_EQ(infoFilesOf(m_disk.path()), QStringList());
    // The failure is told once, in the summary; a toast beside it would announce a copy that did
    // not take place.
    EXPECT_TRUE(toast().isEmpty());
}

// Moving a file within its disk needs no room for its data, but the information file that records
// where it came from does. When that cannot be written the photo stays in its folder and in the
// grid.
TEST_F(DiskFaultsState, TrashingOnAFullDiskKeepsThePhotoAndSaysWhy)
{
    writeOnDisk(m_folder + QStringLiteral("/IMG_2.JPG"),
        fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
    openThenFill();
    ASSERT_EQ(m_state->visible().size(), 1);
    ScriptedAnswers answers;
    m_state->fileOps().moveToTrash(m_state->visible(), false);
    ASSERT_TRUE(waitForOperation(*m_state));
    ASSERT_EQ(answers.summaries.size(), 1);
    EXPECT_EQ(answers.summaries.first().message, QStringLiteral("Hubo 1 error"));
    EXPECT_EQ(answers.summaries.first().informativeText,
        QStringLiteral("IMG_2.JPG: no queda espacio en el disco"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("/IMG_2.JPG")));
    EXPECT_EQ(m_state->visible().size(), 1);
    EXPECT_EQ(infoFilesOf(m_disk.path()), QStringList());
    EXPECT_TRUE(toast().isEmpty());
}

// The rename itself would succeed on a full disk; saving the marks under the new name does not.
// Both storage modes must then end alike: old name on disk, old name in the Photo, and the marks
// file unchanged byte for byte.
TEST_F(DiskFaultsState, ARenameWhoseMarksCannotBeSavedKeepsItsNameInEitherMode)
{
    const QByteArray marks = R"({"app":"Kavlo","marks":{"img_7":{"r":4}},"version":1})";
    for (const QString &mode : QStringList { QStringLiteral("file"), QStringLiteral("xmp") }) {
        SCOPED_TRACE(mode.toStdString());
        Preferences::shared().setValue(QStringLiteral("marksStorage"), mode);
        // The second round starts over on the same disk. The old state is closed and its writes
        // are flushed before the folder is removed, so that none of them lands among the new
        // files.
        m_state.reset();
        flushMarkWrites();
        QDir(m_folder).removeRecursively();
        // Asks for far more than the 4 MiB of the disk, to give back what the previous round
        // filled; the files below need that room.
        m_disk.release(1024 * 1024 * 1024);
        writeOnDisk(m_folder + QStringLiteral("/IMG_7.JPG"),
            fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        writeOnDisk(m_folder + QStringLiteral("/.kavlo.json"), marks);
        m_state = std::make_unique<AppState>(*m_prefs);
        openThenFill();
        const std::shared_ptr<Photo> renamed = photo(QStringLiteral("IMG_7.JPG"));
        ASSERT_TRUE(renamed);
        std::optional<RenameReport> report;
        m_state->fileOps().renamePhotos(
            { RenameItem { renamed, QStringLiteral("Boda") } }, NameCase::keep, [](int, int) {},
            [&report](const RenameReport &result) { report = result; });
        // The report arrives through the callback after renamePhotos has returned, and the empty
        // optional tells that it is still to come.
        ASSERT_TRUE(waitUntil([&report] { return report.has_value(); }));
        EXPECT_FALSE(report->stopped);
        EXPECT_EQ(report->renamed, 0);
        EXPECT_EQ(report->failures,
            QStringList { QStringLiteral("IMG_7.JPG: no se pudieron guardar sus marcas con el "
                                         "nombre nuevo: no queda espacio en el disco") });
        // Marks still waiting to be written would change the folder after it was read, so they are
        // flushed before the disk is inspected.
        flushMarkWrites();
        EXPECT_EQ(visibleNames(m_folder), QStringList { "IMG_7.JPG" });
        EXPECT_EQ(bytesOf(m_folder + QStringLiteral("/.kavlo.json")), marks);
        EXPECT_EQ(renamed->name(), QStringLiteral("IMG_7.JPG"));
    }
}

} // namespace
