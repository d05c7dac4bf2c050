/*
 * Checks how a photo's marks reach the disk: as entries of one JSON file per folder, and as
 * extended attributes on the photo's own files. The tests start with direct calls that write a
 * file or an attribute, go on to the shared store's delayed and immediate writes, and end with the
 * book and the application state that feed the store. The store and the rename hook outlive a
 * single test, so scheduled work is flushed, and hooks and error routes are taken back. Where a
 * test depends on user attributes, it probes the temporary folder first and skips or leaves out
 * those checks.
 */
#include "MarksTestSupport.h"

#include "model/Toast.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "platform/files/AtomicFile.h"
#include "platform/queue/SerialQueue.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cmath>

namespace {

// One camera offset and two entries under the former app name, so a test can see which parts are
// carried over. The migration test relies on img_1 holding c and r but no t, and on img_9
// belonging to a photo it does not mark.
const QByteArray kFormerFile
    = R"({"app":"Tavik","cameraOffsets":{"Nikon|D850":-30},"marks":{"img_1":{"c":2,"r":5},)"
      R"("img_9":{"t":true}},"version":1})";

// A missing attribute and a failed read both give "(none)", so a comparison with that text means
// only that no value could be read.
QString attribute(const QString &file, const QString &name)
{
    const ExtendedAttributes::Value value = ExtendedAttributes::get(file, name);
    return value.isOk() ? QString::fromUtf8(value.data) : QStringLiteral("(none)");
}

// Whether the temporary folder keeps user attributes.
bool attributesWork(const TempDir &dir)
{
    // Support depends on the file system under the temporary folder, so an attribute is really
    // set, on a file that must exist first.
    const QString probe = dir.write(QStringLiteral("probe"), "x");
    return ExtendedAttributes::set(probe, QStringLiteral("kavlo.probe"), "1")
        == ExtendedAttributes::Status::Ok;
}

// Counts the marks files written, by folder, while it lives.
class WriteCounter final
{
public:
    // The hook captures this object, so the destructor takes it back before the counts and the
    // mutex go. Another hook set while a counter lives would interfere with the counting.
    WriteCounter()
    {
        AtomicFile::setBeforeRenameHookForTesting([this](const QString &temp) {
            // The hook runs wherever the store writes, which need not be the thread that calls
            // count().
            std::lock_guard lock(m_mutex);
            // The temporary file of an atomic write lies in the folder of the file it will
            // replace, so its path gives the folder to count. The name prefix leaves out atomic
            // writes of other files. The count goes up before the rename, so it tells of writes
            // that got that far.
            if (QFileInfo(temp).fileName().startsWith(QLatin1String(".kavlo-.kavlo.json-")))
                ++m_counts[QFileInfo(temp).absolutePath()];
            // True lets the rename go ahead; false makes the write fail, as the test of a write
            // cut short uses it.
            return true;
        });
    }
    ~WriteCounter() { AtomicFile::setBeforeRenameHookForTesting({}); }
    int count(const QString &folder) const
    {
        // A folder never written gives 0. The path is cleaned so that a trailing slash does not
        // miss the stored key.
        std::lock_guard lock(m_mutex);
        return m_counts.value(QDir::cleanPath(folder));
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, int> m_counts;
};

// Collects what the store hands to its error route.
class ErrorRoute final
{
public:
    // An error can arrive after the call that failed has returned, so tests wait or process events
    // before they look at texts(). The handler captures this object and is taken back in the
    // destructor, since the store lives on.
    ErrorRoute()
    {
        MarksStore::shared().setOnError([this](const QString &text) { m_texts.append(text); });
    }
    ~ErrorRoute() { MarksStore::shared().setOnError({}); }
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

// A folder whose ".kavlo.json" is a non-empty folder, so that no file can take its place.
QString unwritableFolder(const TempDir &dir, const QString &name)
{
    // A folder in the way stops a root user as well, whom missing write permission would not. The
    // folder's own name matters to the callers: the error text quotes it.
    const QString folder = dir.mkdir(name);
    dir.write(name + QStringLiteral("/.kavlo.json/keep"), "x");
    return folder;
}

} // namespace

// Keys come out sorted, whatever order the fields were set in: c, r, t, o, k are written as c, k,
// o, r, t. A record without marks still gets its entry, as {}. The offsets given replace those of
// the former file, so its Nikon|D850 value does not appear beside Canon|R5|S.
TEST(MarksStoreFile, WritesTheBytesAndRemovesTheFormerFile)
{
    TempDir dir;
    dir.write(QStringLiteral(".tavik.json"), kFormerFile);
    Marks first;
    first.c = 3;
    first.r = 4;
    first.t = true;
    first.o = 1;
    first.k = CropSpec { 0.1, 0.2, 0.5, 0.6, 1.5 };
    const FolderMarks records { { QStringLiteral("img_0001"), first },
        { QStringLiteral("img_0002"), Marks() } };
    ASSERT_TRUE(MarksStore::writeFile(
        records, CameraOffsets { { QStringLiteral("Canon|R5|S"), 3600 } }, dir.path()));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"Canon|R5|S":3600},"marks":{"img_0001":{"c":3,)"
        R"("k":{"angle":1.5,"h":0.6,"w":0.5,"x":0.1,"y":0.2},"o":1,"r":4,"t":true},)"
        R"("img_0002":{}},"version":1})");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".tavik.json"))));
}

// The offsets argument has three meanings: std::nullopt keeps what the folder already has, an
// empty set removes it, and a filled set takes its place.
TEST(MarksStoreFile, KeepsTheFilesOffsetsUnlessOffsetsAreGiven)
{
    TempDir dir;
    // The former file's offsets are taken along when the folder moves to the current file.
    dir.write(QStringLiteral(".tavik.json"), kFormerFile);
    ASSERT_TRUE(
        MarksStore::writeFile({ { QStringLiteral("a"), rating(1) } }, std::nullopt, dir.path()));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"Nikon|D850":-30},"marks":{"a":{"r":1}},"version":1})");

    // This time the -30 comes from the current file, where the first write put it.
    ASSERT_TRUE(
        MarksStore::writeFile({ { QStringLiteral("a"), rating(2) } }, std::nullopt, dir.path()));
    EXPECT_TRUE(
        dir.read(QStringLiteral(".kavlo.json")).contains(R"("cameraOffsets":{"Nikon|D850":-30})"));

    // An empty set is not the same as std::nullopt: it drops the offsets, and the member leaves
    // the file altogether.
    ASSERT_TRUE(
        MarksStore::writeFile({ { QStringLiteral("a"), rating(2) } }, CameraOffsets(), dir.path()));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})");

    // Offsets alone keep the file.
    ASSERT_TRUE(
        MarksStore::writeFile({}, CameraOffsets { { QStringLiteral("X"), 1 } }, dir.path()));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"X":1},"marks":{},"version":1})");
}

TEST(MarksStoreFile, NoRecordAndNoOffsetRemovesTheFileAndTheFormerOne)
{
    TempDir dir;
    dir.write(
        QStringLiteral(".kavlo.json"), R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})");
    dir.write(QStringLiteral(".tavik.json"), kFormerFile);
    // CameraOffsets() rather than std::nullopt states that no offset is to be kept, so nothing is
    // left that would need a file.
    ASSERT_TRUE(MarksStore::writeFile({}, CameraOffsets(), dir.path()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".kavlo.json"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".tavik.json"))));
    // The cleared marks do not come back from the former file.
    EXPECT_FALSE(MarksFile::load(dir.path()));
    // Nothing to remove is no failure.
    EXPECT_TRUE(MarksStore::writeFile({}, std::nullopt, dir.path()));
}

// The former file may go only when its contents are known to be superseded. With a current file
// that cannot be parsed, the former one may be the only readable copy of the marks, so it stays
// whether or not there are records to write.
TEST(MarksStoreFile, ADamagedFileNeverLetsTheUnreadFormerFileGo)
{
    for (const bool withRecords : { true, false }) {
        SCOPED_TRACE(withRecords ? "records" : "no records");
        TempDir dir;
        dir.write(QStringLiteral(".kavlo.json"), "{damaged");
        dir.write(QStringLiteral(".tavik.json"), kFormerFile);
        const FolderMarks records
            = withRecords ? FolderMarks { { QStringLiteral("a"), rating(3) } } : FolderMarks();
        // The damage does not fail the write: the current file is replaced when there are records
        // and removed when there are none.
        ASSERT_TRUE(MarksStore::writeFile(records, CameraOffsets(), dir.path()));
        EXPECT_EQ(dir.read(QStringLiteral(".tavik.json")), kFormerFile);
        EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral(".kavlo.json"))), withRecords);
    }
}

// JSON has no way to write NaN or infinity. The write must find this out before it touches either
// file, or a bad number would cost the marks already stored.
TEST(MarksStoreFile, ANumberThatIsNotFiniteFailsTheWriteAndLeavesTheFile)
{
    TempDir dir;
    const QByteArray before = R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})";
    dir.write(QStringLiteral(".kavlo.json"), before);
    dir.write(QStringLiteral(".tavik.json"), kFormerFile);
    Marks cropped;
    cropped.k = CropSpec { 0.1, 0.1, 0.5, 0.5, std::nan("") };
    EXPECT_FALSE(
        MarksStore::writeFile({ { QStringLiteral("a"), cropped } }, CameraOffsets(), dir.path()));
    // Here the record is fine and only an offset is infinite: the whole write is refused, not just
    // the offset.
    EXPECT_FALSE(MarksStore::writeFile({ { QStringLiteral("a"), rating(1) } },
        CameraOffsets { { QStringLiteral("X"), INFINITY } }, dir.path()));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), before);
    EXPECT_EQ(dir.read(QStringLiteral(".tavik.json")), kFormerFile);
}

// A false from the hook stops the write after the temporary file is made and before it is renamed
// into place, the point where an interruption would matter most. The old file must still hold r 2,
// not the new 5.
TEST(MarksStoreFile, AWriteCutShortLeavesTheOldFileWhole)
{
    TempDir dir;
    const QByteArray before = R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})";
    dir.write(QStringLiteral(".kavlo.json"), before);
    AtomicFile::setBeforeRenameHookForTesting([](const QString &) { return false; });
    const MarksStore::WriteResult result
        = MarksStore::writeFile({ { QStringLiteral("a"), rating(5) } }, std::nullopt, dir.path());
    // Cleared before the checks, since the hook would otherwise make every later atomic write in
    // this process fail.
    AtomicFile::setBeforeRenameHookForTesting({});
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), before);
}

// Attributes keep their own key order, c, r, t, o, k with the crop as x, y, w, h, angle, unlike
// the sorted keys of the folder's file. Both files of the photo get the same text.
TEST(MarksStoreAttribute, HoldsTheRecordAndReplacesTheFormerOne)
{
    TempDir dir;
    if (!attributesWork(dir))
        GTEST_SKIP() << "no user attributes here";
    const QString raw = dir.write(QStringLiteral("IMG_1.CR3"), "raw");
    const QString jpeg = dir.write(QStringLiteral("IMG_1.JPG"), "jpeg");
    // Only the raw file has a former attribute, so the JPEG covers the case where there is none to
    // remove.
    ExtendedAttributes::set(raw, MarksStore::formerAttributeName(), R"({"c":1})");
    Marks marks;
    marks.c = 3;
    marks.r = 4;
    marks.t = true;
    marks.o = 1;
    marks.k = CropSpec { 0.1, 0.2, 0.5, 0.6, 1.5 };
    MarksStore::writeXattrs(marks, { raw, jpeg });
    const QString expected = QStringLiteral(
        R"({"c":3,"r":4,"t":true,"o":1,"k":{"x":0.1,"y":0.2,"w":0.5,"h":0.6,"angle":1.5}})");
    for (const QString &file : { raw, jpeg }) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(attribute(file, MarksStore::attributeName()), expected);
        EXPECT_EQ(attribute(file, MarksStore::formerAttributeName()), QStringLiteral("(none)"));
        EXPECT_EQ(MarksStore::readXattrWithLegacy(file), marks);
    }
    // An outside tool needs the full name with the "user." prefix, which the attribute calls here
    // leave out. This shows that the stored name and bytes are right as other programs see them.
    if (hasTool(QStringLiteral("getfattr"))) {
        const ToolResult read = runTool(QStringLiteral("getfattr"),
            { QStringLiteral("--only-values"), QStringLiteral("-n"),
                QStringLiteral("user.com.morvek.kavlo.marks"), jpeg });
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(read.out), expected);
    }

    // Clearing every mark removes both attributes.
    ExtendedAttributes::set(raw, MarksStore::formerAttributeName(), R"({"c":1})");
    // The former attribute was put back on the raw file, so here it has both to lose, while the
    // JPEG has only the current one. Empty marks leave no attribute, not one holding {}.
    MarksStore::writeXattrs(Marks(), { raw, jpeg });
    for (const QString &file : { raw, jpeg }) {
        EXPECT_EQ(
            ExtendedAttributes::list(file).names.filter(QStringLiteral("marks")), QStringList());
    }
}

// The record has to be encoded before anything is removed or replaced: a NaN in the crop must cost
// neither the current value nor the former one, even though its rating could have been written.
TEST(MarksStoreAttribute, ARecordThatCannotBeEncodedLeavesBothAttributesAndIsLogged)
{
    TempDir dir;
    if (!attributesWork(dir))
        GTEST_SKIP() << "no user attributes here";
    const QString file = dir.write(QStringLiteral("IMG_1.JPG"), "jpeg");
    ExtendedAttributes::set(file, MarksStore::attributeName(), R"({"r":4})");
    ExtendedAttributes::set(file, MarksStore::formerAttributeName(), R"({"c":1})");
    Marks broken;
    broken.r = 2;
    broken.k = CropSpec { 0.1, 0.1, 0.5, 0.5, std::nan("") };
    // Starts after the setup, so that the single message counted below comes from the write.
    const LogCapture log;
    MarksStore::writeXattrs(broken, { file });
    EXPECT_EQ(attribute(file, MarksStore::attributeName()), QStringLiteral(R"({"r":4})"));
    EXPECT_EQ(attribute(file, MarksStore::formerAttributeName()), QStringLiteral(R"({"c":1})"));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().contains(QStringLiteral("No se pudieron codificar")));
}

TEST(MarksStoreAttribute, ValuesOfFourKibibytesOrEmptyAreNotRead)
{
    TempDir dir;
    if (!attributesWork(dir))
        GTEST_SKIP() << "no user attributes here";
    const QString file = dir.write(QStringLiteral("IMG_1.JPG"), "jpeg");
    const QString name = MarksStore::attributeName();
    ExtendedAttributes::set(file, name, QByteArray());
    EXPECT_FALSE(MarksStore::readXattr(file, name));
    // Valid JSON, but not an object, so it is no record.
    ExtendedAttributes::set(file, name, "[3]");
    EXPECT_FALSE(MarksStore::readXattr(file, name));
    // Only when the current attribute gives nothing does the former one count.
    ExtendedAttributes::set(file, MarksStore::formerAttributeName(), R"({"r":1})");
    // The current attribute still holds the unusable "[3]", so the former one answers.
    EXPECT_EQ(MarksStore::readXattrWithLegacy(file), rating(1));
    // An empty object is a readable record without marks. It counts as an answer and hides the
    // former r 1; otherwise cleared marks could come back.
    ExtendedAttributes::set(file, name, R"({})");
    EXPECT_EQ(MarksStore::readXattrWithLegacy(file), Marks());
    EXPECT_FALSE(MarksStore::readXattr(dir.filePath(QStringLiteral("missing")), name));

    // ext4 keeps no value of 4 KiB; memory file systems do.
    QByteArray value = R"({"r":3})";
    // Spaces after the object are valid JSON, so only the length is put to the test: 7 bytes of
    // record and 4088 spaces make 4095, the longest value still read.
    value.append(QByteArray(4095 - value.size(), ' '));
    QTemporaryDir memory(QStringLiteral("/dev/shm/kavlo-test-XXXXXX"));
    QString large = dir.write(QStringLiteral("IMG_2.JPG"), "jpeg");
    // When the temporary folder refuses a value this long, the test moves to a file in shared
    // memory, and skips only if that fails too.
    if (ExtendedAttributes::set(large, name, value) != ExtendedAttributes::Status::Ok
        && memory.isValid()) {
        large = memory.filePath(QStringLiteral("IMG_2.JPG"));
        // The attribute needs an existing file to hang on; opening for writing creates it.
        QFile(large).open(QIODevice::WriteOnly);
    }
    if (ExtendedAttributes::set(large, name, value) != ExtendedAttributes::Status::Ok)
        GTEST_SKIP() << "no file system here keeps an attribute value of 4 KiB";
    EXPECT_EQ(MarksStore::readXattr(large, name), rating(3));
    // One more space makes 4096 bytes. The file system takes it, so the empty result below comes
    // from the reader's limit and not from a failed set.
    ASSERT_EQ(ExtendedAttributes::set(large, name, value + ' '), ExtendedAttributes::Status::Ok);
    EXPECT_FALSE(MarksStore::readXattr(large, name));
}

// Each file is judged on its own, even when several share one record. What decides is the parsed
// record, not the bytes.
TEST(MarksStoreAttribute, MirrorWritesOnlyTheFilesThatDisagree)
{
    TempDir dir;
    if (!attributesWork(dir))
        GTEST_SKIP() << "no user attributes here";
    const QString agreeing = dir.write(QStringLiteral("A.JPG"), "a");
    const QString formerOnly = dir.write(QStringLiteral("B.JPG"), "b");
    const QString stale = dir.write(QStringLiteral("C.JPG"), "c");
    const QString cleared = dir.write(QStringLiteral("D.JPG"), "d");
    Marks tagged;
    tagged.r = 2;
    tagged.t = true;
    // The same record in another key order: equal, so left as it is.
    ExtendedAttributes::set(agreeing, MarksStore::attributeName(), R"({"t":true,"r":2})");
    // The right record, but only under the former name: this file still has to be written, and the
    // former attribute removed.
    ExtendedAttributes::set(formerOnly, MarksStore::formerAttributeName(), R"({"r":2,"t":true})");
    ExtendedAttributes::set(stale, MarksStore::attributeName(), R"({"r":5})");
    ExtendedAttributes::set(cleared, MarksStore::formerAttributeName(), R"({"r":5})");
    MarksStore::shared().mirrorToXattrs(
        { { tagged, { agreeing, formerOnly } }, { tagged, { stale } }, { Marks(), { cleared } } });
    // The attributes are written on their own queue, so the results can be read only once it has
    // run dry.
    MarksStore::xattrQueue().sync();
    // A rewrite would have put r before t, so the untouched key order shows that the file was left
    // alone.
    EXPECT_EQ(
        attribute(agreeing, MarksStore::attributeName()), QStringLiteral(R"({"t":true,"r":2})"));
    EXPECT_EQ(
        attribute(formerOnly, MarksStore::attributeName()), QStringLiteral(R"({"r":2,"t":true})"));
    EXPECT_EQ(attribute(formerOnly, MarksStore::formerAttributeName()), QStringLiteral("(none)"));
    EXPECT_EQ(attribute(stale, MarksStore::attributeName()), QStringLiteral(R"({"r":2,"t":true})"));
    EXPECT_EQ(attribute(cleared, MarksStore::formerAttributeName()), QStringLiteral("(none)"));
    EXPECT_EQ(attribute(cleared, MarksStore::attributeName()), QStringLiteral("(none)"));
}

// Marks set close together are gathered into one delayed write per folder. The photos alternate
// between the folders, so a change in one must not push out or split the pending write of the
// other.
TEST(MarksStoreSchedule, TenMarksAcrossTwoFoldersWriteEachFolderOnce)
{
    TempDir dir;
    const QString first = dir.mkdir(QStringLiteral("uno"));
    const QString second = dir.mkdir(QStringLiteral("dos"));
    QList<std::shared_ptr<Photo>> photos;
    for (int i = 0; i < 5; ++i) {
        for (const QString &folder : { first, second }) {
            const QString file = folder + QStringLiteral("/IMG_%1.JPG").arg(i);
            photos.append(photoOf({ file }));
        }
    }
    MarksBook book;
    book.setFolderMarks(first, {});
    book.setFolderMarks(second, {});
    const WriteCounter counter;
    for (int i = 0; i < photos.size(); ++i)
        book.setMarks(rating(i % 5 + 1), *photos.at(i), MarksBook::Save::yes);

    // No flush yet: the files have to appear through the delayed write itself.
    ASSERT_TRUE(waitUntil([&] {
        return QFile::exists(first + QStringLiteral("/.kavlo.json"))
            && QFile::exists(second + QStringLiteral("/.kavlo.json"));
    }));
    // Lets a write still running finish, then the flush brings out anything left over, so that a
    // second write of a folder would show in the counts.
    MarksStore::shared().queue().sync();
    MarksStore::shared().flush();
    EXPECT_EQ(counter.count(first), 1);
    EXPECT_EQ(counter.count(second), 1);
    const std::optional<MarksFile> written = MarksFile::load(second);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->marks.size(), 5);
    // The last photo has index 9, and 9 % 5 + 1 gives 5. Its neighbour at index 8, the img_4 of
    // the other folder, has 4, so a mix-up of the folders would show.
    EXPECT_EQ(written->marks.value(QStringLiteral("img_4")), rating(5));
}

TEST(MarksStoreSchedule, AFlushWritesAtOnceAndCancelsTheWaitingWrite)
{
    TempDir dir;
    const WriteCounter counter;
    MarksStore::shared().scheduleSave({ { QStringLiteral("a"), rating(2) } }, dir.path());
    EXPECT_TRUE(MarksStore::shared().queue().hasPendingDebounce(QStringLiteral("save")));
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})");
    EXPECT_FALSE(MarksStore::shared().queue().hasPendingDebounce(QStringLiteral("save")));
    // Nothing is pending any more, so this flush must not write the file again: the count stays at
    // 1.
    MarksStore::shared().flush();
    EXPECT_EQ(counter.count(dir.path()), 1);
}

// Both folders go out in the same flush, the failing one scheduled first, so its failure must not
// stop the other.
TEST(MarksStoreSchedule, AFailedWriteIsReportedOnceWithTheFolderName)
{
    TempDir dir;
    const QString folder = unwritableFolder(dir, QStringLiteral("Boda García"));
    const QString fine = dir.mkdir(QStringLiteral("bien"));
    const ErrorRoute route;
    MarksStore::shared().scheduleSave({ { QStringLiteral("a"), rating(2) } }, folder);
    MarksStore::shared().scheduleSave({ { QStringLiteral("b"), rating(3) } }, fine);
    MarksStore::shared().flush();
    ASSERT_TRUE(waitUntil([&] { return !route.texts().isEmpty(); }));
    // A second flush and a round of events give a repeated report the chance to arrive before the
    // texts are counted.
    MarksStore::shared().flush();
    QCoreApplication::processEvents();
    ASSERT_EQ(route.texts().size(), 1);
    EXPECT_TRUE(route.texts().first().startsWith(
        QStringLiteral("No se pudieron guardar las marcas en «Boda García»: ")));
    // Something has to follow the colon: the reason for the failure.
    EXPECT_GT(route.texts().first().size(),
        QStringLiteral("No se pudieron guardar las marcas en «Boda García»: ").size());
    // The other folder was written all the same.
    EXPECT_TRUE(MarksFile::load(fine));
}

// Offsets handed to the store outrank those in the file, unlike a plain writeFile() without
// offsets, which keeps what the file holds. Here Other 5 gives way to Canon|R5 3600.
TEST(MarksStoreSchedule, StoredOffsetsGoIntoEveryLaterWriteOfTheFolder)
{
    TempDir dir;
    MarksStore::shared().setOffsets(dir.path(), { { QStringLiteral("Canon|R5"), 3600 } });
    // Changed on disk in between: the stored offsets win.
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","cameraOffsets":{"Other":5},"marks":{},"version":1})");
    // The trailing slash still means the same folder: the offsets stored under the plain path have
    // to be found for this write.
    MarksStore::shared().scheduleSave(
        { { QStringLiteral("a"), rating(1) } }, dir.path() + QStringLiteral("/"));
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"Canon|R5":3600},"marks":{"a":{"r":1}},"version":1})");
    EXPECT_EQ(MarksStore::shared().offsets(dir.path()),
        (CameraOffsets { { QStringLiteral("Canon|R5"), 3600 } }));
}

// A merge adds to what the file holds: entries and cameras not named in the call stay as they are.
TEST(MarksStoreMerge, MergesRecordsAndOffsetsIntoTheFolderFile)
{
    TempDir dir;
    const QByteArray before
        = R"({"app":"Kavlo","cameraOffsets":{"A":10},"marks":{"a":{"r":1},"b":{"r":2}},)"
          R"("version":1})";
    dir.write(QStringLiteral(".kavlo.json"), before);
    const QDateTime written = QFileInfo(dir.filePath(QStringLiteral(".kavlo.json"))).lastModified();

    // With neither records nor offsets there is nothing to merge, so the file is not written at
    // all. The bytes alone could not tell that from a rewrite with equal contents, hence the
    // modification time.
    MarksStore::shared().mergeNow({}, dir.path(), {});
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), before);
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral(".kavlo.json"))).lastModified(), written);

    // B joins A 10, where writeFile() would have put the given offsets in place of the old ones.
    MarksStore::shared().mergeNow({}, dir.path(), { { QStringLiteral("B"), -20 } });
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"A":10,"B":-20},"marks":{"a":{"r":1},"b":{"r":2}},)"
        R"("version":1})");

    // The rating of b goes from 2 to 5 and a is kept. An empty record for c still adds an entry,
    // {}; it is std::nullopt that takes an entry out.
    MarksStore::shared().mergeNow(
        { { QStringLiteral("b"), rating(5) }, { QStringLiteral("c"), Marks() } }, dir.path(), {});
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"A":10,"B":-20},"marks":{"a":{"r":1},"b":{"r":5},)"
        R"("c":{}},"version":1})");
}

TEST(MarksStoreMerge, AFailedMergeIsReported)
{
    TempDir dir;
    const QString folder = unwritableFolder(dir, QStringLiteral("Destino"));
    const ErrorRoute route;
    MarksStore::shared().mergeNow({ { QStringLiteral("a"), rating(2) } }, folder, {});
    // mergeNow() has no result to check here; the failure arrives through the error route,
    // possibly later.
    ASSERT_TRUE(waitUntil([&] { return !route.texts().isEmpty(); }));
    EXPECT_TRUE(route.texts().first().startsWith(
        QStringLiteral("No se pudieron guardar las marcas en «Destino»: ")));
}

// The setting has to match "xmp" exactly. Other case, a trailing space, an empty text or a number
// instead of a text all mean the folder's file, as does no setting.
TEST(MarksStoreStorage, OnlyXmpSelectsSidecars)
{
    EXPECT_FALSE(MarksStore::usesXMP());
    const std::pair<const char *, bool> cases[] = { { "xmp", true }, { "folderFile", false },
        { "", false }, { "XMP", false }, { "xmp ", false } };
    for (const auto &[value, xmp] : cases) {
        SCOPED_TRACE(value);
        const PreferenceScope storage(QStringLiteral("marksStorage"), QString::fromLatin1(value));
        EXPECT_EQ(MarksStore::usesXMP(), xmp);
    }
    const PreferenceScope notText(QStringLiteral("marksStorage"), 1);
    EXPECT_FALSE(MarksStore::usesXMP());
}

TEST(MarksBookTest, MemoryOnlyAnswersForFoldersItHolds)
{
    TempDir dir;
    dir.write(
        QStringLiteral(".kavlo.json"), R"({"app":"Kavlo","marks":{"img_1":{"r":4}},"version":1})");
    const std::shared_ptr<Photo> photo = photoOf({ dir.filePath(QStringLiteral("IMG_1.JPG")) });
    MarksBook book;
    // The file beside the photo says r 4, but the book does not read the disk by itself: until
    // setFolderMarks() hands it the records, it answers with empty marks.
    EXPECT_EQ(book.marks(*photo), Marks());
    EXPECT_TRUE(book.folderMarks(dir.path()).isEmpty());
    book.setFolderMarks(dir.path(), MarksFile::load(dir.path())->marks);
    EXPECT_EQ(book.marks(*photo), rating(4));
    // "/." at the end names the same folder, so lookups must not depend on how the path is
    // spelled.
    EXPECT_EQ(book.folderMarks(dir.path() + QStringLiteral("/.")).size(), 1);
}

TEST(MarksBookTest, ClearedMarksStayAsEmptyEntriesAndRemovedEntriesEmptyTheFile)
{
    TempDir dir;
    if (!attributesWork(dir))
        GTEST_SKIP() << "no user attributes here";
    const QString first = dir.write(QStringLiteral("IMG_1.JPG"), "1");
    const QString second = dir.write(QStringLiteral("IMG_2.JPG"), "2");
    dir.write(QStringLiteral(".tavik.json"),
        R"({"app":"Tavik","cameraOffsets":{"N":0.5},"marks":{"img_1":{"r":1}},"version":1})");
    AppState state(Preferences::shared());
    const std::shared_ptr<Photo> one = photoOf({ first });
    const std::shared_ptr<Photo> two = photoOf({ second });
    // The book starts empty although the former file holds a mark for img_1. What the test stores
    // therefore comes from the photos, and only the offset N 0.5 is taken from that file.
    state.book().setFolderMarks(dir.path(), {});
    one->setRating(3);
    two->setTagged(true);
    state.storeMarks(one);
    state.storeMarks(two);
    flushMarkWrites();
    ASSERT_TRUE(MarksFile::load(dir.path()));

    // A rating of 0 and no tag leave a photo without marks. Storing that keeps {} entries in the
    // folder's file, while the attributes are removed.
    one->setRating(0);
    two->setTagged(false);
    state.storeMarks(one);
    state.storeMarks(two);
    flushMarkWrites();
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral(".kavlo.json"))),
        R"({"app":"Kavlo","cameraOffsets":{"N":0.5},"marks":{"img_1":{},"img_2":{}},)"
        R"("version":1})");
    EXPECT_EQ(ExtendedAttributes::list(first).names.filter(QStringLiteral("marks")), QStringList());

    // Clearing the photos from the book (they left the folder) leaves no marks file at all,
    // and the former file goes with it.
    MarksStore::shared().setOffsets(dir.path(), {});
    // Save::no changes only the book; the save asked for by the next call has to carry this
    // removal too. Were img_1 left behind, the file would stay.
    state.book().setMarks(std::nullopt, *one, MarksBook::Save::no);
    state.book().setMarks(std::nullopt, *two, MarksBook::Save::yes);
    flushMarkWrites();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".kavlo.json"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".tavik.json"))));
}

TEST(MarksBookTest, MarksOfAFolderNotInMemoryAreMergedIntoItsFile)
{
    TempDir dir;
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4},"img_2":{"c":2},"img_3":{"t":true}},)"
        R"("version":1})");
    // IMG_2.NEF finds the entry img_2: the key is the file name in lower case without its
    // extension.
    const std::shared_ptr<Photo> two = photoOf({ dir.filePath(QStringLiteral("IMG_2.NEF")) });
    const std::shared_ptr<Photo> three = photoOf({ dir.filePath(QStringLiteral("img_3.jpg")) });
    MarksBook book;
    book.setMarks(rating(1), *two, MarksBook::Save::yes);
    // std::nullopt removes img_3 from the file, although the book never held the folder's records.
    book.setMarks(std::nullopt, *three, MarksBook::Save::yes);
    // The book answers with the mark just set even though it does not count the folder as held.
    EXPECT_EQ(book.marks(*two), rating(1));
    EXPECT_FALSE(book.hasFolder(dir.path()));
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4},"img_2":{"r":1}},"version":1})");

    // The folder's records read later get the marks set meanwhile laid over them.
    book.setMarks(rating(5), *two, MarksBook::Save::no);
    book.setFolderMarks(dir.path(), MarksFile::load(dir.path())->marks);
    EXPECT_EQ(book.folderMarks(dir.path()).value(QStringLiteral("img_2")), rating(5));
    EXPECT_EQ(book.folderMarks(dir.path()).value(QStringLiteral("img_1")), rating(4));
    // The rating 5 was set with Save::no, so nothing has been scheduled for it; without this call
    // the file would keep r 1.
    book.saveFolder(dir.path());
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4},"img_2":{"r":5}},"version":1})");
}

TEST(MarksMigration, FormerFileAndAttributesGiveWayToTheCurrentOnes)
{
    TempDir dir;
    // Without user attributes the test still runs and checks the folder's file; only the attribute
    // checks are left out.
    const bool attributes = attributesWork(dir);
    const QString file = dir.write(QStringLiteral("IMG_1.CR2"), "raw");
    const QString other = dir.write(QStringLiteral("IMG_9.JPG"), "jpg");
    dir.write(QStringLiteral(".tavik.json"), kFormerFile);
    if (attributes)
        ExtendedAttributes::set(other, MarksStore::formerAttributeName(), R"({"t":true})");

    // What a load does: the folder's file (here the former one) into the book.
    AppState state(Preferences::shared());
    state.book().setFolderMarks(dir.path(), MarksFile::load(dir.path())->marks);
    const std::shared_ptr<Photo> photo = photoOf({ file });
    // The photo needs the stored marks before it is tagged. storeMarks() then saves c 2 and r 5
    // together with the new t.
    photo->applyMarks(state.book().marks(*photo));
    EXPECT_EQ(photo->rating(), 5);
    photo->setTagged(true);
    state.storeMarks(photo);
    // Whether the load finds the former file or one already written, img_9 holds the same tag in
    // both, so the delayed write may run before or after this.
    if (attributes)
        MarksStore::shared().mirrorToXattrs(
            { { MarksFile::load(dir.path())->marks.value(QStringLiteral("img_9")), { other } } });
    // Both the folder's file and the attributes are read below, so the writes of both have to be
    // finished.
    flushMarkWrites();

    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"Nikon|D850":-30},"marks":{"img_1":{"c":2,"r":5,)"
        R"("t":true},"img_9":{"t":true}},"version":1})");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral(".tavik.json"))));
    if (attributes) {
        EXPECT_EQ(attribute(file, MarksStore::attributeName()),
            QStringLiteral(R"({"c":2,"r":5,"t":true})"));
        EXPECT_EQ(attribute(other, MarksStore::attributeName()), QStringLiteral(R"({"t":true})"));
        EXPECT_EQ(attribute(other, MarksStore::formerAttributeName()), QStringLiteral("(none)"));
    }
}

TEST(MarksErrorRoute, FailuresReachTheToast)
{
    TempDir dir;
    const QString folder = unwritableFolder(dir, QStringLiteral("Solo lectura"));
    AppState state(Preferences::shared());
    state.installMarksErrorRoute();
    MarksStore::shared().scheduleSave({ { QStringLiteral("a"), rating(1) } }, folder);
    MarksStore::shared().flush();
    ASSERT_TRUE(waitUntil([&] { return state.toast().has_value(); }));
    EXPECT_TRUE(state.toast()->message.startsWith(
        QStringLiteral("No se pudieron guardar las marcas en «Solo lectura»: ")));
    EXPECT_TRUE(state.toast()->reveal.isEmpty());
    // The store outlives this test's state, so the route to its toast is taken back before the
    // state goes.
    MarksStore::shared().setOnError({});
}

TEST(MarksStoreAttribute, FileSystemsWithoutUserAttributesAreNoError)
{
    // /proc keeps no user attributes, as a FAT memory card does not.
    const QString file = QStringLiteral("/proc/self/status");
    ASSERT_EQ(ExtendedAttributes::get(file, MarksStore::attributeName()).status,
        ExtendedAttributes::Status::NotSupported);
    // Returns without a result to check: the lack of support is simply passed over, and the read
    // below finds no record.
    MarksStore::writeXattrs(rating(2), { file });
    EXPECT_FALSE(MarksStore::readXattrWithLegacy(file));

    TempDir dir;
    const ErrorRoute route;
    AppState state(Preferences::shared());
    const std::shared_ptr<Photo> photo = photoOf({ dir.filePath(QStringLiteral("IMG_1.JPG")) });
    // The photo keeps its place in the temporary folder while its file is now the one in /proc. So
    // the folder's file can be written and the attribute cannot, as on a card without attributes.
    photo->setFiles({ file });
    state.book().setFolderMarks(dir.path(), {});
    photo->setRating(2);
    state.storeMarks(photo);
    flushMarkWrites();
    // An error waiting to be delivered gets its chance here; without this the empty list below
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":2}},"version":1})");
    EXPECT_TRUE(route.texts().isEmpty());
}
