// The folder marks file against damage, odd entries, interrupted writes, continuous marking
// and size.

#include "MarksTestSupport.h"

#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/DamagedFile.h"
#include "platform/queue/SerialQueue.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kFormerFileOneRecord = R"({"app":"Tavik","marks":{"old":{"r":1}},"version":1})";

// Collects what the store hands to its error route.
class Route final
{
public:
    Route()
    {
        MarksStore::shared().setOnError([this](const QString &text) { m_texts.append(text); });
    }
    ~Route() { MarksStore::shared().setOnError({}); }
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
};

// The copies kept aside in a folder.
QStringList asideFiles(const QString &folder)
{
    return QDir(folder).entryList(
        { QStringLiteral(".kavlo-ilegible-*") }, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList hiddenEntries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isLink(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isFifo(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

void age(const QString &path, int seconds)
{
    const timespec when { ::time(nullptr) - seconds, 0 };
    const timespec times[2] = { when, when };
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

QStringList sortedKeys(const FolderMarks &marks)
{
    QStringList keys = marks.keys();
    keys.sort();
    return keys;
}

long maxResidentKiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(MarksFileSafety, ADamagedFileIsKeptAsideBeforeItIsReplacedAndWhatDecodesIsKept)
{
    const QByteArray head = R"({"app":"Kavlo","marks":{"a":{"r":2},)";
    const QByteArray tail = R"("c":{"c":3}},"version":1})";
    QByteArray utf16;
    for (const char c : QByteArray(head + tail))
        utf16 += QByteArray(1, c) + '\0';
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QStringList salvaged;
    };
    const QStringList both { QStringLiteral("a"), QStringLiteral("c") };
    const Case cases[] = {
        { "trailing bytes", head + tail + "\n}", both },
        { "cut short", head + R"("b":{"r")", { QStringLiteral("a") } },
        { "empty", "", {} },
        { "a number too large", head + R"("b":{"o":1e400},)" + tail, both },
        { "a Latin-1 byte", head + "\"b\":{\"k\":\"\xe9\"}," + tail, both },
        { "UTF-16", utf16, {} },
        { "nesting too deep",
            head + R"("b":{"z":)" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}," + tail,
            { QStringLiteral("a") } },
        { "one record that is not an object", head + R"("b":[1],)" + tail, both },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write(QStringLiteral(".kavlo.json"), c.bytes);
        dir.write(QStringLiteral(".tavik.json"), kFormerFileOneRecord);

        // What a load hands the book: the records that decode, never the former file's.
        MarksFile::ReadState state = MarksFile::ReadState::ok;
        const std::optional<MarksFile> loaded = MarksFile::load(dir.path(), &state);
        EXPECT_EQ(state, MarksFile::ReadState::damaged);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(sortedKeys(loaded->marks), c.salvaged);
        FolderMarks records = loaded->marks;
        records.insert(QStringLiteral("new"), rating(5));

        // By the time the new file takes its place, the copy holds the old bytes.
        QStringList asideAtRename;
        QByteArray asideBytes;
        AtomicFile::setBeforeRenameHookForTesting([&](const QString &) {
            asideAtRename = asideFiles(dir.path());
            if (asideAtRename.size() == 1)
                asideBytes = dir.read(asideAtRename.first());
            return true;
        });
        const MarksStore::WriteResult result
            = MarksStore::writeFile(records, std::nullopt, dir.path());
        AtomicFile::setBeforeRenameHookForTesting({});
        ASSERT_TRUE(result) << result.error.toStdString();
        ASSERT_EQ(asideAtRename.size(), 1);
        EXPECT_EQ(asideBytes, c.bytes);
        EXPECT_EQ(asideFiles(dir.path()), asideAtRename);
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\.kavlo-ilegible-\d{8}-\d{6}\.json$)"))
                        .match(asideAtRename.first())
                        .hasMatch())
            << asideAtRename.first().toStdString();
        EXPECT_EQ(QFileInfo(result.keptAside).fileName(), asideAtRename.first());
        EXPECT_EQ(dir.read(asideAtRename.first()), c.bytes);
        EXPECT_EQ(result.salvaged, c.salvaged.size());

        const std::optional<MarksFile> written = MarksFile::load(dir.path(), &state);
        EXPECT_EQ(state, MarksFile::ReadState::ok);
        ASSERT_TRUE(written);
        EXPECT_EQ(sortedKeys(written->marks), sortedKeys(records));
        // The former file was never read, so it stays.
        EXPECT_EQ(dir.read(QStringLiteral(".tavik.json")), kFormerFileOneRecord);

        // A sound file is replaced without a copy.
        ASSERT_TRUE(MarksStore::writeFile(records, std::nullopt, dir.path()));
        EXPECT_EQ(asideFiles(dir.path()).size(), 1);
    }
}

TEST(MarksFileSafety, AFileOverTheLimitIsKeptAsideWhole)
{
    TempDir dir;
    QByteArray big = R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})";
    big.append(QByteArray(MarksFile::maxBytes + 1 - big.size(), ' '));
    dir.write(QStringLiteral(".kavlo.json"), big);
    const QByteArray digest = QCryptographicHash::hash(big, QCryptographicHash::Sha256);
    big.clear();
    big.squeeze();

    const MarksStore::WriteResult result
        = MarksStore::writeFile({ { QStringLiteral("b"), rating(1) } }, std::nullopt, dir.path());
    ASSERT_TRUE(result) << result.error.toStdString();
    const QStringList aside = asideFiles(dir.path());
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(
        QCryptographicHash::hash(dir.read(aside.first()), QCryptographicHash::Sha256), digest);
    EXPECT_EQ(result.salvaged, 0);
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"b":{"r":1}},"version":1})");
}

TEST(MarksFileSafety, TheUserIsToldOnceWhatWasSalvaged)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Boda García"));
    dir.write(QStringLiteral("Boda García/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":2},"img_2":{"c":3},"img_3":{"r":)");
    const std::shared_ptr<Photo> photo = photoOf({ folder + QStringLiteral("/IMG_9.JPG") });
    const Route route;
    MarksBook book;
    book.setFolderMarks(folder, MarksFile::load(folder)->marks);
    book.setMarks(rating(4), *photo, MarksBook::Save::yes);
    MarksStore::shared().flush();
    ASSERT_TRUE(waitUntil([&] { return !route.texts().isEmpty(); }));
    EXPECT_EQ(route.texts(),
        QStringList { QStringLiteral("El archivo de marcas de «Boda García» estaba dañado: "
                                     "se ha guardado aparte y se han recuperado 2 imágenes") });
    EXPECT_EQ(dir.read(QStringLiteral("Boda García/.kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":2},"img_2":{"c":3},"img_9":{"r":4}},)"
        R"("version":1})");

    // The file is sound now: later writes say nothing and keep nothing aside.
    book.setMarks(rating(5), *photo, MarksBook::Save::yes);
    MarksStore::shared().flush();
    QCoreApplication::processEvents();
    EXPECT_EQ(route.texts().size(), 1);
    EXPECT_EQ(asideFiles(folder).size(), 1);
}

TEST(MarksFileSafety, AnEntryThatIsNotAReadableRegularFileIsNeverReplaced)
{
    TempDir outside;
    const QString target = outside.write(
        QStringLiteral("elsewhere.json"), R"({"app":"Kavlo","marks":{"x":{"r":3}},"version":1})");
    const QByteArray targetBytes = outside.read(QStringLiteral("elsewhere.json"));

    for (const bool fifo : { false, true }) {
        SCOPED_TRACE(fifo ? "FIFO" : "link to a file outside the folder");
        TempDir dir;
        const QString entry = dir.filePath(QStringLiteral(".kavlo.json"));
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0644), 0);
        else
            ASSERT_TRUE(QFile::link(target, entry));

        // A FIFO without a writer would hold a blocking open forever.
        auto loading = std::async(std::launch::async, [&] {
            MarksFile::ReadState state = MarksFile::ReadState::ok;
            const std::optional<MarksFile> file = MarksFile::load(dir.path(), &state);
            return std::make_pair(state, file);
        });
        if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the load waits on the entry";
            const int writer = ::open(QFile::encodeName(entry).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        const auto [state, file] = loading.get();
        EXPECT_EQ(state, MarksFile::ReadState::unreadable);
        EXPECT_FALSE(file);

        const MarksStore::WriteResult result = MarksStore::writeFile(
            { { QStringLiteral("a"), rating(1) } }, std::nullopt, dir.path());
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.isEmpty());
        // Nor deleted when the folder has nothing left to hold.
        EXPECT_FALSE(MarksStore::writeFile({}, CameraOffsets(), dir.path()));
        EXPECT_EQ(fifo ? isFifo(entry) : isLink(entry), true);
        EXPECT_EQ(hiddenEntries(dir.path()), QStringList { QStringLiteral(".kavlo.json") });
        EXPECT_EQ(outside.read(QStringLiteral("elsewhere.json")), targetBytes);

        // Through the store, the failure reaches the user.
        const Route route;
        MarksStore::shared().scheduleSave({ { QStringLiteral("a"), rating(1) } }, dir.path());
        MarksStore::shared().flush();
        ASSERT_TRUE(waitUntil([&] { return !route.texts().isEmpty(); }));
        EXPECT_TRUE(route.texts().first().startsWith(
            QStringLiteral("No se pudieron guardar las marcas en «")));
    }
}

TEST(MarksFileSafety, AFileTheUserCannotReadIsNeverWritten)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("ajena"));
    const QByteArray bytes = R"({"app":"Kavlo","marks":{"x":{"r":3}},"version":1})";
    const QString path = dir.write(QStringLiteral("ajena/.kavlo.json"), bytes);
    // The folder lets anyone replace the file; only the file itself cannot be read.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);

    // As root every file is readable: the check runs as an ordinary user in a child process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        MarksFile::ReadState state = MarksFile::ReadState::ok;
        MarksFile::load(folder, &state);
        if (state != MarksFile::ReadState::unreadable)
            ::_exit(4);
        const MarksStore::WriteResult result
            = MarksStore::writeFile({ { QStringLiteral("a"), rating(1) } }, std::nullopt, folder);
        ::_exit(result ? 1 : (result.error.isEmpty() ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod(QFile::encodeName(path).constData(), 0600);
    EXPECT_EQ(dir.read(QStringLiteral("ajena/.kavlo.json")), bytes);
    EXPECT_EQ(hiddenEntries(folder), QStringList { QStringLiteral(".kavlo.json") });
}

TEST(MarksFileSafety, UnknownTopLevelMembersAreWrittenBack)
{
    TempDir dir;
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","marks":{"a":{"r":2}},"sesiones":[{"n":"Boda","t":1.50}],)"
        R"("version":1,"zz":{"k":null}})");
    ASSERT_TRUE(MarksStore::writeFile({ { QStringLiteral("a"), rating(3) } },
        CameraOffsets { { QStringLiteral("C"), 60 } }, dir.path()));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","cameraOffsets":{"C":60},"marks":{"a":{"r":3}},)"
        R"("sesiones":[{"n":"Boda","t":1.50}],"version":1,"zz":{"k":null}})");
}

TEST(MarksFileSafety, TheWaitForAWriteIsBoundedWhileMarksKeepComing)
{
    using ms = std::chrono::milliseconds;
    const std::pair<ms, ms> cases[] = {
        { ms(0), ms(400) },
        { ms(150), ms(400) },
        { ms(600), ms(400) },
        { ms(700), ms(300) },
        { ms(950), ms(50) },
        { ms(1000), ms(0) },
        { ms(8000), ms(0) },
    };
    for (const auto &[waited, wait] : cases) {
        SCOPED_TRACE(waited.count());
        EXPECT_EQ(MarksStore::saveWait(waited), wait);
    }
}

TEST(MarksFileSafety, MarkingWithoutPauseReachesTheDiskWithinASecondOrSo)
{
    TempDir dir;
    MarksBook book;
    book.setFolderMarks(dir.path(), {});
    const QString file = dir.filePath(QStringLiteral(".kavlo.json"));
    // A key every 0.15 s for 3 s; at each key, every mark older than 1.5 s must be on disk.
    QList<std::pair<QString, qint64>> marked;
    QElapsedTimer clock;
    clock.start();
    QStringList late;
    QEventLoop loop;
    QTimer keys;
    keys.setTimerType(Qt::PreciseTimer);
    keys.setInterval(150);
    QObject::connect(&keys, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.elapsed();
        const std::optional<MarksFile> onDisk = MarksFile::load(dir.path());
        for (const auto &[key, at] : marked) {
            if (now - at > 1500 && !(onDisk && onDisk->marks.contains(key)))
                late.append(key);
        }
        if (now > 3000) {
            loop.quit();
            return;
        }
        const QString name = QStringLiteral("IMG_%1.JPG").arg(marked.size());
        book.setMarks(rating(3), *photoOf({ dir.filePath(name) }), MarksBook::Save::yes);
        marked.append({ MarksFile::fileKey(name), clock.elapsed() });
    });
    keys.start();
    loop.exec();
    keys.stop();
    MarksStore::shared().flush();
    EXPECT_GE(marked.size(), 10);
    EXPECT_TRUE(late.isEmpty()) << late.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(MarksFile::load(dir.path())->marks.size(), marked.size());
}

TEST(MarksFileSafety, TemporariesOfInterruptedWritesAreCleared)
{
    TempDir dir;
    // A write killed before its rename leaves its temporary file.
    AtomicFile::setBeforeRenameHookForTesting([](const QString &) { return false; });
    EXPECT_FALSE(
        MarksStore::writeFile({ { QStringLiteral("a"), rating(1) } }, std::nullopt, dir.path()));
    AtomicFile::setBeforeRenameHookForTesting({});
    const QStringList left
        = QDir(dir.path())
              .entryList({ QStringLiteral(".kavlo-*.tmp") }, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    const QString old = dir.filePath(left.first());
    const QString fresh = dir.write(QStringLiteral(".kavlo-.kavlo.json-Ab12Cd.tmp"), "fresh");
    // Of other names or kinds, even old: left alone.
    const QString notes = dir.write(QStringLiteral(".kavlo-notas.txt"), "mine");
    const QString folder = dir.mkdir(QStringLiteral(".kavlo-x-Ab12Cd.tmp"));
    age(notes, 600);
    age(folder, 600);

    // Not stale yet: the load keeps it.
    MarksFile::load(dir.path());
    EXPECT_TRUE(QFile::exists(old));
    age(old, AtomicFile::staleSeconds + 5);
    MarksFile::load(dir.path());
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(notes));
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A write clears them as well.
    age(fresh, AtomicFile::staleSeconds + 5);
    ASSERT_TRUE(
        MarksStore::writeFile({ { QStringLiteral("a"), rating(1) } }, std::nullopt, dir.path()));
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(notes));
}

TEST(MarksFileSafety, AReadOnlyLoadReadsTheMarksAndLeavesTheFolderAsItWas)
{
    TempDir dir;
    dir.write(
        QStringLiteral(".kavlo.json"), R"({"app":"Kavlo","marks":{"img_1":{"r":4}},"version":1})");
    const QString stale = dir.write(QStringLiteral(".kavlo-.kavlo.json-Ab12Cd.tmp"), "cut short");
    age(stale, AtomicFile::staleSeconds + 600);

    MarksFile::ReadState state = MarksFile::ReadState::absent;
    const std::optional<MarksFile> read = MarksFile::loadReadOnly(dir.path(), &state);
    EXPECT_EQ(state, MarksFile::ReadState::ok);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->marks.value(QStringLiteral("img_1")).r, 4);
    EXPECT_TRUE(QFile::exists(stale));
    // Opening the folder as usual still clears it.
    EXPECT_EQ(MarksFile::load(dir.path()), read);
    EXPECT_FALSE(QFile::exists(stale));
}

TEST(MarksFileSafety, ALargeFileCostsInProportionToItsSize)
{
    TempDir dir;
    constexpr int count = 50000;
    QByteArray bytes = R"({"app":"Kavlo","marks":{)";
    for (int i = 0; i < count; ++i) {
        bytes += "\"img_" + QByteArray::number(i) + "\":";
        bytes += i % 3 == 0 ? QByteArray(R"({"r":2})") : QByteArray("{}");
        bytes += i + 1 < count ? "," : "";
    }
    bytes += R"(},"version":1})";
    dir.write(QStringLiteral(".kavlo.json"), bytes);
    const std::shared_ptr<Photo> photo = photoOf({ dir.filePath(QStringLiteral("IMG_7.JPG")) });

    const long residentBefore = maxResidentKiB();
    QElapsedTimer timer;
    timer.start();
    MarksBook book;
    book.setFolderMarks(dir.path(), MarksFile::load(dir.path())->marks);
    for (int stars = 1; stars <= 5; ++stars)
        book.setMarks(rating(stars), *photo, MarksBook::Save::yes);
    MarksStore::shared().flush();
    const qint64 elapsed = timer.elapsed();
    const long grownMiB = (maxResidentKiB() - residentBefore) / 1024;

    const std::optional<MarksFile> written = MarksFile::load(dir.path());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->marks.size(), count);
    EXPECT_EQ(written->marks.value(QStringLiteral("img_7")), rating(5));
    EXPECT_EQ(written->marks.value(QStringLiteral("img_9")), rating(2));
    // Generous bounds: a few seconds and some tens of megabytes under the sanitizers, where
    // copying or parsing the folder at every mark, or anything quadratic, takes minutes.
    EXPECT_LT(elapsed, 60000);
    EXPECT_LT(grownMiB, 1024);
}
