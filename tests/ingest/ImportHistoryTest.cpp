// The import history: where it lives, round trips through the file, lenient reading, a damaged
// file kept aside before it is replaced, changes from several threads at once, and clearing it.

#include "support/TempDir.h"

#include "ingest/ImportHistory.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

QSet<QString> keySet(const QStringList &keys)
{
    return QSet<QString>(keys.cbegin(), keys.cend());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys the file holds as JSON, read without the code under test; nothing unless it is a
// compact array of strings.
std::optional<QStringList> fileKeys(const QString &path)
{
    const QByteArray bytes = fileBytes(path);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray() || document.toJson(QJsonDocument::Compact) != bytes)
        return std::nullopt;
    QStringList keys;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        keys.append(value.toString());
    }
    return keys;
}

ino_t inodeOf(const QString &path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

QString file()
{
    return AppPaths::appSupportDir() + QStringLiteral("/importadas.json");
}

// The copies of damaged histories in the support folder, sorted.
QStringList asideCopies()
{
    return QDir(AppPaths::appSupportDir())
        .entryList({ QStringLiteral("importadas-ilegible-*") }, QDir::Files, QDir::Name);
}

void writeHistory(const QByteArray &bytes)
{
    AppPaths::ensureDir(AppPaths::appSupportDir());
    QFile out(file());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(out.write(bytes), bytes.size());
}

// Each test starts and ends without the support folder.
class NoSupportFolder final
{
public:
    NoSupportFolder() { QDir(AppPaths::appSupportDir()).removeRecursively(); }
    ~NoSupportFolder() { QDir(AppPaths::appSupportDir()).removeRecursively(); }
};

TEST(ImportHistory, LivesInTheSupportFolder)
{
    const NoSupportFolder noFolder;
    ASSERT_FALSE(QFileInfo::exists(AppPaths::appSupportDir()));
    EXPECT_EQ(ImportHistory::location(), file());
    EXPECT_TRUE(QFileInfo(AppPaths::appSupportDir()).isDir());
}

TEST(ImportHistory, RoundTrips)
{
    const NoSupportFolder noFolder;
    const QString a = QStringLiteral("IMG_0001.CR3|25000000|1714557600");
    const QString b = QStringLiteral("IMG_0001.JPG|8000000|1714557600");
    const QString c = QStringLiteral("Ñandú «1».jpg|0|-1");

    // Adding to a missing file makes the folder and a file of exactly the keys added.
    ImportHistory::add({ a, b });
    std::optional<QStringList> keys = fileKeys(file());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keySet(*keys), keySet({ a, b }));
    EXPECT_EQ(keys->size(), 2);
    EXPECT_EQ(ImportHistory::load(), keySet({ a, b }));

    // A key already there is written once.
    ImportHistory::add({ b, c, c });
    keys = fileKeys(file());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->size(), 3);
    EXPECT_EQ(ImportHistory::load(), keySet({ a, b, c }));

    // Removing ignores keys that are not there.
    ImportHistory::remove({ a, QStringLiteral("nothing|1|1") });
    EXPECT_EQ(ImportHistory::load(), keySet({ b, c }));

    // An empty list neither reads nor writes: the file is the very same one.
    const ino_t before = inodeOf(file());
    const QByteArray bytes = fileBytes(file());
    ImportHistory::add({});
    ImportHistory::remove({});
    EXPECT_EQ(inodeOf(file()), before);
    EXPECT_EQ(fileBytes(file()), bytes);

    EXPECT_TRUE(ImportHistory::clear());
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_TRUE(ImportHistory::load().isEmpty());
    // A history that is already gone is forgotten all the same.
    EXPECT_TRUE(ImportHistory::clear());
    EXPECT_FALSE(QFileInfo::exists(file()));
}

TEST(ImportHistory, ClearingTellsWhenTheFileStaysBehind)
{
    const NoSupportFolder noFolder;
    // A folder in the history's place cannot be removed as a file.
    ASSERT_TRUE(QDir().mkpath(file() + QStringLiteral("/inside")));
    EXPECT_FALSE(ImportHistory::clear());
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST(ImportHistory, ClearingTellsWhenTheFolderRefusesTheRemoval)
{
    const NoSupportFolder noFolder;
    const QString a = QStringLiteral("IMG_0001.CR3|25000000|1714557600");
    ImportHistory::add({ a });
    const QString folder = AppPaths::appSupportDir();
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Some users (root) may change a folder whatever its mode says.
    const QString probe = folder + QStringLiteral("/probe");
    const bool modeHolds = !QFile(probe).open(QIODevice::WriteOnly);
    QFile::remove(probe);
    bool cleared = true;
    if (modeHolds)
        cleared = ImportHistory::clear();
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!modeHolds)
        GTEST_SKIP() << "this user can write into a read-only folder";
    EXPECT_FALSE(cleared);
    EXPECT_EQ(ImportHistory::load(), keySet({ a }));
}

TEST(ImportHistory, AnEmptyListMakesNoFolder)
{
    const NoSupportFolder noFolder;
    ImportHistory::add({});
    ImportHistory::remove({});
    EXPECT_FALSE(QFileInfo::exists(AppPaths::appSupportDir()));
}

TEST(ImportHistory, RemovingFromNothingWritesAnEmptyArray)
{
    const NoSupportFolder noFolder;
    ImportHistory::remove({ QStringLiteral("a|1|1") });
    EXPECT_EQ(fileBytes(file()), QByteArray("[]"));
}

TEST(ImportHistory, ReadsLeniently)
{
    const NoSupportFolder noFolder;
    const struct
    {
        const char *content;
        QSet<QString> keys;
    } cases[] = {
        { "[\"a|1|1\",\"b|2|2\"]", { QStringLiteral("a|1|1"), QStringLiteral("b|2|2") } },
        { " [ \"a|1|1\" , \"a|1|1\" ]\n", { QStringLiteral("a|1|1") } },
        { "[]", {} },
        { "", {} },
        { "not json", {} },
        { "[\"a|1|1\"", {} },
        { "{\"a|1|1\":true}", {} },
        { "42", {} },
        { "\"a|1|1\"", {} },
        { "[\"a|1|1\",7]", {} },
        { "[\"a|1|1\",null]", {} },
        { "[[\"a|1|1\"]]", {} },
    };
    AppPaths::ensureDir(AppPaths::appSupportDir());
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.content);
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(testCase.content);
        out.close();
        EXPECT_EQ(ImportHistory::load(), testCase.keys);
    }
    // An addition to a file that does not read replaces it with the keys added.
    ImportHistory::add({ QStringLiteral("z|9|9") });
    EXPECT_EQ(fileKeys(file()), QStringList { QStringLiteral("z|9|9") });
}

TEST(ImportHistory, ADamagedFileIsKeptAsideBeforeAChangeReplacesIt)
{
    const struct
    {
        const char *what;
        QByteArray content;
        bool add;
    } cases[] = {
        { "garbage", "not json at all", true },
        { "a non-string entry", "[\"IMG_0001.CR3|25000000|1714557600\",7]", true },
        { "a null entry", "[\"a|1|1\",null]", false },
        { "an object", "{\"IMG_0001.CR3|25000000|1714557600\":true}", true },
        { "a string", "\"a|1|1\"", false },
        { "a number", "42", true },
        { "truncated", "[\"IMG_0001.CR3|25000000|1714557600\",\"IMG_00", true },
        { "binary", QByteArray("\x00\xff[\"a", 5), false },
    };
    const QString key = QStringLiteral("IMG_0002.CR3|25000000|1714557600");
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const NoSupportFolder noFolder;
        writeHistory(testCase.content);
        const ImportHistory::Contents read = ImportHistory::read();
        EXPECT_TRUE(read.damaged);
        EXPECT_TRUE(read.keys.isEmpty());

        const ImportHistory::Change change
            = testCase.add ? ImportHistory::add({ key }) : ImportHistory::remove({ key });
        EXPECT_TRUE(change.error.isEmpty()) << change.error.toStdString();
        // The damaged bytes are kept, byte for byte, beside the file that replaces them.
        ASSERT_EQ(asideCopies().size(), 1);
        EXPECT_EQ(QFileInfo(change.keptAside).fileName(), asideCopies().constFirst());
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^importadas-ilegible-\d{8}-\d{6}\.json$)"))
                        .match(asideCopies().constFirst())
                        .hasMatch());
        EXPECT_EQ(fileBytes(change.keptAside), testCase.content);
        EXPECT_EQ(fileKeys(file()), testCase.add ? QStringList { key } : QStringList());
        EXPECT_FALSE(ImportHistory::read().damaged);

        // The file reads now: the next change keeps no further copy.
        const ImportHistory::Change next = ImportHistory::add({ QStringLiteral("b|2|2") });
        EXPECT_TRUE(next.keptAside.isEmpty());
        EXPECT_EQ(asideCopies().size(), 1);
    }
}

TEST(ImportHistory, AFileThatReadsOrIsMissingOrEmptyIsNoDamage)
{
    const NoSupportFolder noFolder;
    for (const QByteArray &content :
        { QByteArray(), QByteArray("[]"), QByteArray("[\"a|1|1\"]") }) {
        SCOPED_TRACE(content.toStdString());
        writeHistory(content);
        EXPECT_FALSE(ImportHistory::read().damaged);
        EXPECT_TRUE(ImportHistory::add({ QStringLiteral("b|2|2") }).keptAside.isEmpty());
    }
    ASSERT_TRUE(ImportHistory::clear());
    EXPECT_FALSE(ImportHistory::read().damaged);
    EXPECT_TRUE(ImportHistory::add({ QStringLiteral("b|2|2") }).keptAside.isEmpty());
    EXPECT_TRUE(asideCopies().isEmpty());
}

TEST(ImportHistory, AFileThatCannotBeReadIsNeverReplaced)
{
    const NoSupportFolder noFolder;
    // A folder in the history's place cannot be read as a file.
    ASSERT_TRUE(QDir().mkpath(file() + QStringLiteral("/inside")));
    EXPECT_FALSE(ImportHistory::read().damaged);
    const ImportHistory::Change change = ImportHistory::add({ QStringLiteral("a|1|1") });
    EXPECT_FALSE(change.error.isEmpty());
    EXPECT_TRUE(change.keptAside.isEmpty());
    EXPECT_TRUE(QFileInfo(file() + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(asideCopies().isEmpty());
}

TEST(ImportHistory, ChangesFromManyThreadsKeepEveryKey)
{
    const NoSupportFolder noFolder;
    // Each thread adds its own keys one call at a time while the others do the same and one
    // removes a key that was there before; without one lock around each read-modify-write, a
    // write made from a stale read drops the keys another thread added meanwhile.
    const QString old = QStringLiteral("old|1|1");
    ImportHistory::add({ old, QStringLiteral("kept|1|1") });
    constexpr int threadCount = 6;
    constexpr int keysPerThread = 8;
    std::vector<std::thread> threads;
    QSet<QString> expected { QStringLiteral("kept|1|1") };
    for (int t = 0; t < threadCount; ++t) {
        QStringList keys;
        for (int k = 0; k < keysPerThread; ++k)
            keys.append(QStringLiteral("T%1_%2.JPG|%3|0").arg(t).arg(k).arg(k * 100));
        expected.unite(keySet(keys));
        threads.emplace_back([keys] {
            for (const QString &key : keys)
                ImportHistory::add({ key });
        });
    }
    threads.emplace_back([old] { ImportHistory::remove({ old }); });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(ImportHistory::load(), expected);
}

} // namespace
