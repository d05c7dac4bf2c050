// One folder marked by two processes at once (two accounts on a shared disk, two machines on a
// network folder): each write changes only the entries its process changed, under a lock that
// keeps the other's read, merge and write wholly before or after it, so that neither undoes the
// other's marks.

#include "MarksTestSupport.h"

#include "marks/MarksBook.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "platform/files/AtomicFile.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>
#include <thread>

namespace {

// Whether /proc/locks shows a process waiting for a flock() of the inode.
bool someoneWaitsForLock(ino_t inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray suffix = ':' + QByteArray::number(qulonglong(inode));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (!fields.contains("->") || !fields.contains("FLOCK"))
            continue;
        for (const QByteArray &field : fields) {
            if (field.count(':') == 2 && field.endsWith(suffix))
                return true;
        }
    }
    return false;
}

QStringList markArguments(const QString &file, const QStringList &options)
{
    return QStringList { QStringLiteral("marks"), QStringLiteral("set"), QStringLiteral("--files"),
        file }
    + options;
}

// The marks a `--loop` round of the probe stores.
Marks roundMarks(int round)
{
    Marks marks;
    marks.c = round % 8 + 1;
    marks.r = round % 5 + 1;
    return marks;
}

} // namespace

// Two processes mark a photo each, many times, at the same moments: at the end the folder's file
// holds the last marks of both.
TEST(MarksSharedFolder, TwoProcessesMarkingAtOnceKeepEachOthersMarks)
{
    TempDir dir;
    constexpr int rounds = 25;
    QList<std::shared_ptr<QProcess>> processes;
    for (const QString &name : { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_2.JPG") }) {
        const QString file = dir.filePath(name);
        ASSERT_TRUE(FixtureMaker::writeJpeg(file, {}));
        auto process = std::make_shared<QProcess>();
        process->setProgram(QStringLiteral(KAVLO_PROBE_PATH));
        process->setArguments(
            markArguments(file, { QStringLiteral("--loop"), QString::number(rounds) }));
        processes.append(process);
    }
    for (const std::shared_ptr<QProcess> &process : processes)
        process->start();
    for (const std::shared_ptr<QProcess> &process : processes) {
        ASSERT_TRUE(process->waitForFinished(300000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }

    const std::optional<MarksFile> file = MarksFile::load(dir.path());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->marks.value(QStringLiteral("img_1")), roundMarks(rounds - 1));
    EXPECT_EQ(file->marks.value(QStringLiteral("img_2")), roundMarks(rounds - 1));
}

// Four processes at once, many times over: two each change one field of one photo (its rating
// or its colour) while the other changes the other field of the same photo. Every write sets
// only its own field on the record the file holds, so the last change of each stands.
TEST(MarksSharedFolder, ProcessesChangingOtherFieldsOfOnePhotoKeepEachOthersChanges)
{
    TempDir dir;
    constexpr int rounds = 50;
    QList<std::shared_ptr<QProcess>> processes;
    for (const QString &name : { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_2.JPG") }) {
        const QString file = dir.filePath(name);
        ASSERT_TRUE(FixtureMaker::writeJpeg(file, {}));
        for (const QString &field : { QStringLiteral("rating"), QStringLiteral("color") }) {
            auto process = std::make_shared<QProcess>();
            process->setProgram(QStringLiteral(KAVLO_PROBE_PATH));
            process->setArguments(markArguments(file,
                { QStringLiteral("--loop"), QString::number(rounds), QStringLiteral("--vary"),
                    field }));
            processes.append(process);
        }
    }
    for (const std::shared_ptr<QProcess> &process : processes)
        process->start();
    for (const std::shared_ptr<QProcess> &process : processes) {
        ASSERT_TRUE(process->waitForFinished(300000));
        const QByteArray err = process->readAllStandardError();
        const QList<QByteArray> lines = process->readAllStandardOutput().trimmed().split('\n');
        // The photo's attribute holds the record of whichever process wrote it last, so each
        // finds the other's there; nothing else may fail, the folder's file least of all.
        const QJsonArray errors = QJsonDocument::fromJson(lines.last())
                                      .object()
                                      .value(QStringLiteral("errors"))
                                      .toArray();
        EXPECT_EQ(process->exitCode(), errors.isEmpty() ? 0 : 1) << err.toStdString();
        for (const QJsonValue &error : errors) {
            EXPECT_TRUE(error.toString().startsWith(
                QStringLiteral("No se pudieron guardar las marcas en el atributo de")))
                << error.toString().toStdString();
        }
    }

    const std::optional<MarksFile> file = MarksFile::load(dir.path());
    ASSERT_TRUE(file);
    for (const QString &key : { QStringLiteral("img_1"), QStringLiteral("img_2") }) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(file->marks.value(key), roundMarks(rounds - 1));
    }
}

// Between this process's read of the folder's file and its write, another process changed other
// fields of the same records, and one field this process then changes too: the write sets only
// the fields this process changed, so the other's fields stay and the later change of the
// shared field wins, whole.
TEST(MarksSharedFolder, AWriteSetsOnlyTheFieldsThisProcessChanged)
{
    TempDir dir;
    const std::shared_ptr<Photo> one = photoOf({ dir.filePath(QStringLiteral("IMG_1.JPG")) });
    const std::shared_ptr<Photo> two = photoOf({ dir.filePath(QStringLiteral("IMG_2.JPG")) });
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":1},"img_2":{"c":1,"r":2}},"version":1})");
    MarksBook book;
    book.setFolderMarks(dir.path(), MarksFile::load(dir.path())->marks);
    // Another process writes after this one read: a colour and a crop on the first photo, a
    // tag, a turn and a new rating on the second.
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"c":4,"k":{"angle":1.5,"h":0.5,"w":0.5,"x":0.1,)"
        R"("y":0.2},"r":1},"img_2":{"c":1,"o":2,"r":4,"t":true}},"version":1})");

    Marks first = book.marks(*one);
    first.r = 5;
    book.setMarks(first, *one, MarksBook::Save::yes);
    Marks second = book.marks(*two);
    second.r = 3;
    second.c = 6;
    book.setMarks(second, *two, MarksBook::Save::yes);
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"c":4,"k":{"angle":1.5,"h":0.5,"w":0.5,"x":0.1,)"
        R"("y":0.2},"r":5},"img_2":{"c":6,"o":2,"r":3,"t":true}},"version":1})");

    // A field cleared here is cleared there, and only that one.
    Marks cleared = book.marks(*two);
    cleared.c.reset();
    book.setMarks(cleared, *two, MarksBook::Save::yes);
    MarksStore::shared().flush();
    EXPECT_EQ(MarksFile::load(dir.path())->marks.value(QStringLiteral("img_2")), ([] {
        Marks marks;
        marks.r = 3;
        marks.o = 2;
        marks.t = true;
        return marks;
    }()));
}

// Changes of some fields laid over earlier ones before a write: the write carries all of them.
TEST(MarksSharedFolder, ChangesLaidOverEachOtherKeepTheirFields)
{
    using Change = MarksStore::MarksChange;
    Marks colour;
    colour.c = 3;
    Marks tagged;
    tagged.t = true;
    const struct
    {
        const char *name;
        Change earlier;
        Change later;
        std::optional<Marks> onDisk;
        std::optional<Marks> expected;
    } cases[] = {
        { "two fields", Change(colour, Marks::colorField), Change(rating(2), Marks::ratingField),
            tagged,
            [] {
                Marks marks;
                marks.c = 3;
                marks.r = 2;
                marks.t = true;
                return marks;
            }() },
        { "removal then a field", Change(std::nullopt), Change(rating(2), Marks::ratingField),
            tagged, rating(2) },
        { "a field then removal", Change(rating(2), Marks::ratingField), Change(std::nullopt),
            tagged, std::nullopt },
        { "a field then the whole record", Change(colour, Marks::colorField), Change(rating(4)),
            tagged, rating(4) },
        { "no entry on disk", Change(colour, Marks::colorField),
            Change(rating(2), Marks::ratingField), std::nullopt,
            [] {
                Marks marks;
                marks.c = 3;
                marks.r = 2;
                return marks;
            }() },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        FolderMarks records;
        if (entry.onDisk)
            records.insert(QStringLiteral("a"), *entry.onDisk);
        entry.earlier.followedBy(entry.later).applyTo(records, QStringLiteral("a"));
        if (entry.expected)
            EXPECT_EQ(records.value(QStringLiteral("a")), *entry.expected);
        else
            EXPECT_FALSE(records.contains(QStringLiteral("a")));
    }
}

// While this process is between reading the folder's file and renaming the new one into place,
// another process that marks waits for it, then applies its mark to what this one wrote.
TEST(MarksSharedFolder, AnotherProcessWaitsForAWriteUnderWay)
{
    TempDir dir;
    const QString first = dir.filePath(QStringLiteral("IMG_1.JPG"));
    const QString second = dir.filePath(QStringLiteral("IMG_2.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(first, {}));
    ASSERT_TRUE(FixtureMaker::writeJpeg(second, {}));
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_9":{"t":true}},"version":1})");
    struct stat folder = {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);

    std::thread other;
    std::atomic<bool> otherDone = false;
    ToolResult otherResult;
    bool otherWaited = false;
    bool otherFinishedFirst = false;
    std::atomic<int> hooks = 0;
    AtomicFile::setBeforeRenameHookForTesting([&](const QString &) {
        if (hooks++ > 0)
            return true;
        other = std::thread([&] {
            otherResult = runProbe(
                markArguments(second, { QStringLiteral("--rating"), QStringLiteral("3") }));
            otherDone = true;
        });
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            if (otherDone) {
                otherFinishedFirst = true;
                break;
            }
            if (someoneWaitsForLock(folder.st_ino)) {
                otherWaited = true;
                break;
            }
            // Neither condition can be waited on: looked at again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    });
    MarksStore::shared().scheduleMerge({ { QStringLiteral("img_1"), rating(5) } }, dir.path());
    MarksStore::shared().flush();
    AtomicFile::setBeforeRenameHookForTesting({});
    ASSERT_TRUE(other.joinable());
    other.join();

    EXPECT_EQ(otherResult.exitCode, 0) << otherResult.err.toStdString();
    EXPECT_TRUE(otherWaited);
    EXPECT_FALSE(otherFinishedFirst);
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":5},"img_2":{"r":3},"img_9":{"t":true}},)"
        R"("version":1})");
}

// A write changes only the entries this process changed: what another process wrote since this
// one read the file (entries, offsets, a member of a later version) stays.
TEST(MarksSharedFolder, AWriteChangesOnlyThisProcesssEntries)
{
    TempDir dir;
    const std::shared_ptr<Photo> one = photoOf({ dir.filePath(QStringLiteral("IMG_1.JPG")) });
    const std::shared_ptr<Photo> two = photoOf({ dir.filePath(QStringLiteral("IMG_2.JPG")) });
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":1},"img_2":{"r":2}},"version":1})");
    MarksBook book;
    book.setFolderMarks(dir.path(), MarksFile::load(dir.path())->marks);
    // Another process writes after this one read.
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","cameraOffsets":{"Otra":60},"marks":{"img_1":{"r":1},)"
        R"("img_2":{"c":4,"r":2},"img_3":{"t":true}},"later":[1],"version":1})");
    book.setMarks(rating(5), *one, MarksBook::Save::yes);
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"Otra":60},"later":[1],"marks":{)"
        R"("img_1":{"r":5},"img_2":{"c":4,"r":2},"img_3":{"t":true}},"version":1})");

    // A removal removes only its own entry.
    book.setMarks(std::nullopt, *two, MarksBook::Save::yes);
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"Otra":60},"later":[1],"marks":{)"
        R"("img_1":{"r":5},"img_3":{"t":true}},"version":1})");
}

// The changes of a write that failed are not lost: the folder's next write carries them.
TEST(MarksSharedFolder, AFailedWriteKeepsItsChangesForTheNextOne)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    const std::shared_ptr<Photo> one = photoOf({ folder + QStringLiteral("/IMG_1.JPG") });
    const std::shared_ptr<Photo> two = photoOf({ folder + QStringLiteral("/IMG_2.JPG") });
    // A folder entry where the file should be: it cannot be read, so it is not replaced.
    const QString blocker = dir.mkdir(QStringLiteral("Boda/.kavlo.json"));
    MarksBook book;
    book.setFolderMarks(folder, {});
    book.setMarks(rating(4), *one, MarksBook::Save::yes);
    MarksStore::shared().flush();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/.kavlo.json/x")));
    ASSERT_TRUE(QDir(blocker).removeRecursively());

    book.setMarks(rating(2), *two, MarksBook::Save::yes);
    MarksStore::shared().flush();
    EXPECT_EQ(dir.read(QStringLiteral("Boda/.kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4},"img_2":{"r":2}},"version":1})");
}

// What a reread of the folder's file brings into the book: the entries another process changed,
// never over a change of this process that is not on disk yet.
TEST(MarksSharedFolder, ARereadTakesOnlyWhatThisProcessHasNotChanged)
{
    TempDir dir;
    const auto photo
        = [&dir](const char *name) { return photoOf({ dir.filePath(QString::fromLatin1(name)) }); };
    MarksBook book;
    book.setFolderMarks(dir.path(),
        { { QStringLiteral("same"), rating(1) }, { QStringLiteral("theirs"), rating(1) },
            { QStringLiteral("unsaved"), rating(1) }, { QStringLiteral("saved"), rating(1) },
            { QStringLiteral("late"), rating(1) }, { QStringLiteral("gone"), rating(1) } });
    // Handed to the store (a read for a reread lays it over the file), then one kept back.
    book.setMarks(rating(2), *photo("saved.jpg"), MarksBook::Save::yes);
    book.setMarks(rating(2), *photo("unsaved.jpg"), MarksBook::Save::no);

    const FolderMarks stored
        = { { QStringLiteral("same"), rating(1) }, { QStringLiteral("theirs"), rating(4) },
              { QStringLiteral("new"), rating(4) }, { QStringLiteral("unsaved"), rating(4) },
              { QStringLiteral("saved"), rating(2) }, { QStringLiteral("late"), rating(4) } };
    // Changed here after the reread began (which hands the change kept back to the store too).
    const quint64 readAt = book.editCount();
    book.setMarks(rating(2), *photo("late.jpg"), MarksBook::Save::yes);
    FolderMarks taken = book.takeStoredMarks(dir.path(), stored, readAt);
    EXPECT_EQ(taken,
        (FolderMarks { { QStringLiteral("theirs"), rating(4) },
            { QStringLiteral("new"), rating(4) }, { QStringLiteral("unsaved"), rating(4) } }));
    EXPECT_EQ(book.folderMarks(dir.path()).value(QStringLiteral("late")), rating(2));

    // A change kept back is never taken over, whenever the reread began.
    book.setMarks(rating(3), *photo("unsaved.jpg"), MarksBook::Save::no);
    FolderMarks later = stored;
    later.insert(QStringLiteral("late"), rating(2));
    taken = book.takeStoredMarks(dir.path(), later, book.editCount());
    EXPECT_TRUE(taken.isEmpty());

    const FolderMarks records = book.folderMarks(dir.path());
    const std::pair<const char *, int> expected[] = {
        { "same", 1 },
        { "theirs", 4 },
        { "new", 4 },
        { "unsaved", 3 },
        { "saved", 2 },
        { "late", 2 },
        { "gone", 1 },
    };
    for (const auto &[key, stars] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(records.value(QString::fromLatin1(key)), rating(stars));
    }
    // A folder not in memory takes nothing.
    TempDir elsewhere;
    EXPECT_TRUE(book.takeStoredMarks(elsewhere.path(), stored, readAt).isEmpty());
    MarksStore::shared().flush();
}

// The store's own reading for a reread: the file with the changes not written yet laid over it.
TEST(MarksSharedFolder, AReadForARereadIncludesChangesNotWrittenYet)
{
    TempDir dir;
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"a":{"r":1},"b":{"r":1}},"version":1})");
    MarksStore::shared().scheduleMerge(
        { { QStringLiteral("b"), rating(3) }, { QStringLiteral("c"), std::nullopt } }, dir.path());
    const std::optional<FolderMarks> read = MarksStore::shared().readWithPending(dir.path());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read,
        (FolderMarks { { QStringLiteral("a"), rating(1) }, { QStringLiteral("b"), rating(3) } }));
    MarksStore::shared().flush();

    dir.write(QStringLiteral(".kavlo.json"), R"({"app":"Kavlo","marks":{"a":)");
    EXPECT_FALSE(MarksStore::shared().readWithPending(dir.path()));
}
