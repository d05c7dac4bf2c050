// The sharpness cache file, its limits and its keys.

#include "focus/SharpnessCache.h"
#include "platform/paths/AppPaths.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the cache against real files: store fills the memory, save writes one JSON object with an
// entry per key, a new object on the same path reads it back, and clear drops both the entries and
// the file. Most tests work in a temporary folder of their own and look at the file directly, so
// that an error shared by saving and loading cannot hide. One test sets clear against a save on
// another thread. The last ones cover the standard file's location and the keys, which depend on a
// file's path, modification time and size.
const SharpResult kFace { 412.7, 1.13, false, 0.31, 0.62, 0.35 };
// Face, eyesClosed and eyeOpen stay empty, so this entry must shrink to three keys on disk.
const SharpResult kTiles { 80.5, std::nullopt, std::nullopt, std::nullopt, 0.25, 0.75 };

// A missing file and malformed JSON both give an empty object, so callers must check for the keys
// they expect and not merely for the absence of an error.
QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(SharpnessCache, StoresSavesAndLoads)
{
    const TempDir dir;
    const QString path = dir.filePath(QStringLiteral("nitidez-v10.json"));
    {
        SharpnessCache cache(path);
        EXPECT_FALSE(cache.lookup(QStringLiteral("a")));
        cache.store(QStringLiteral("a"), kFace);
        cache.store(QStringLiteral("b"), kTiles);
        EXPECT_EQ(cache.lookup(QStringLiteral("a")), kFace);
        cache.save();
    }
    const QJsonObject saved = fileObject(path);
    EXPECT_EQ(saved.keys(), (QStringList { "a", "b" }));
    // Without a face: exactly best and the focus point.
    EXPECT_EQ(saved.value("b").toObject().keys(), (QStringList { "best", "focusX", "focusY" }));
    // The first cache is already destroyed, so these values can come from nothing but the file.
    const SharpnessCache loaded(path);
    EXPECT_EQ(loaded.lookup(QStringLiteral("a")), kFace);
    EXPECT_EQ(loaded.lookup(QStringLiteral("b")), kTiles);
}

TEST(SharpnessCache, DamagedFilesLoadEmpty)
{
    const TempDir dir;
    // One bad entry rejects the whole file: in the second row "a" is valid, yet the count is 0
    // because "b" has no "best".
    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        { "not json", "{\"a\": {\"best\": 1" },
        { "entry without best", R"({"a":{"best":1},"b":{"face":1.2}})" },
        { "best as text", R"({"a":{"best":"1"}})" },
        { "an array", R"([{"best":1}])" },
        { "an entry that is a number", R"({"a":3})" },
        { "empty", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const SharpnessCache cache(dir.write(QStringLiteral("cache.json"), c.content));
        EXPECT_EQ(cache.count(), 0);
    }
    EXPECT_EQ(SharpnessCache(dir.filePath(QStringLiteral("missing.json"))).count(), 0);
    // The counterpart of the rows above: a valid entry loads, and its unknown "x" does no harm.
    EXPECT_EQ(
        SharpnessCache(dir.write(QStringLiteral("one.json"), R"({"k":{"best":2,"x":1}})")).count(),
        1);
}

TEST(SharpnessCache, SavesOnlyWhenChangedAndClears)
{
    const TempDir dir;
    const QString path = dir.filePath(QStringLiteral("c.json"));
    SharpnessCache cache(path);
    cache.save();
    EXPECT_FALSE(QFile::exists(path)) << "nothing stored, nothing written";
    cache.store(QStringLiteral("a"), kTiles);
    cache.save();
    ASSERT_TRUE(QFile::exists(path));
    // A second save without a store leaves the file alone.
    ASSERT_TRUE(QFile::remove(path));
    // With the file removed, an unneeded write would show itself by bringing it back.
    cache.save();
    EXPECT_FALSE(QFile::exists(path));
    // Storing under an existing key counts as a change too, so the next save writes again.
    cache.store(QStringLiteral("a"), kFace);
    cache.save();
    EXPECT_TRUE(QFile::exists(path));

    cache.clear();
    EXPECT_FALSE(cache.lookup(QStringLiteral("a")));
    EXPECT_FALSE(QFile::exists(path));
    // Clearing twice must work without a file, and the emptied cache must not count as something
    // to save.
    cache.clear();
    cache.save();
    EXPECT_FALSE(QFile::exists(path));
}

// A clear while a save runs on another thread (the pass saves in the background while the
// settings pane clears) leaves no file behind: the save either wrote before the clear removed
// the file or found nothing left to write. The clear comes at a different moment of the save in
// each round, so that some land between its copy of the values and its write.
TEST(SharpnessCache, AClearIsNeverUndoneByASaveBesideIt)
{
    const TempDir dir;
    const QString path = dir.filePath(QStringLiteral("c.json"));
    SharpnessCache cache(path);
    for (int round = 0; round < 10; ++round) {
        // The clear of the round before emptied the cache, so it is filled again; thousands of
        // entries make the save last long enough to be interrupted.
        for (int i = 0; i < 4000; ++i)
            cache.store(QStringLiteral("k%1").arg(i), kFace);
        // Lets the delay below count from the moment the thread is running, since starting a
        // thread takes a varying time.
        std::atomic<bool> started = false;
        std::thread saver([&] {
            started = true;
            cache.save();
        });
        while (!started)
            std::this_thread::yield();
        // Round 0 clears at once and round 9 after 2250 microseconds.
        const auto until
            = std::chrono::steady_clock::now() + std::chrono::microseconds(250 * round);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        cache.clear();
        // The join comes before the check because the save may still write until it returns. It
        // also comes before the ASSERT, which leaves the function: destroying a thread that was
        // not joined ends the program.
        saver.join();
        ASSERT_FALSE(QFile::exists(path)) << "round " << round;
    }
}

TEST(SharpnessCache, MoreThanTheLimitEmptiesIt)
{
    const TempDir dir;
    const QString path = dir.filePath(QStringLiteral("c.json"));
    SharpnessCache cache(path);
    // The <= stores one entry more than maxEntries, 200001 in all. Storing does not enforce the
    // limit; the save does, dropping everything and writing an empty object.
    for (qsizetype i = 0; i <= SharpnessCache::maxEntries; ++i)
        cache.store(QString::number(i), kTiles);
    EXPECT_EQ(cache.count(), 200001);
    cache.save();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(dir.read(QStringLiteral("c.json")), QByteArray("{}"));
}

TEST(SharpnessCache, StandardFileRemovesSupersededFiles)
{
    const QString folder = AppPaths::cachesDir();
    QDir().mkpath(folder);
    // The files are empty, so removal must go by name and not by content. "otro.json" must
    // survive, which rules out sweeping the folder.
    for (const char *name :
        { "nitidez-v9.json", "nitidez-v8.json", "nitidez-v7.json", "nitidez-v6.json",
            "nitidez-v5.json", "nitidez-caras.json", "nitidez.json", "otro.json" }) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Asking for the path is what removes the old files, so the checks on them have to follow this
    // call.
    EXPECT_EQ(SharpnessCache::standardFilePath(), folder + QStringLiteral("/nitidez-v10.json"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez-v9.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez-v8.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez-v7.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez-v6.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez-v5.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez-caras.json")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/nitidez.json")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/otro.json")));
}

TEST(SharpnessCache, FileKeys)
{
    const TempDir dir;
    const QString path = dir.write(QStringLiteral("sub/IMG_1.jpg"), "image bytes");
    const std::optional<QString> key = fileCacheKey(path);
    ASSERT_TRUE(key);
    // 24 hexadecimal digits are the first 96 bits of the SHA-256 digest.
    EXPECT_EQ(key->size(), 24);
    EXPECT_EQ(*key, key->toLower());

    // Two spellings of one path give one key; a link keeps its own path and so its own key.
    EXPECT_EQ(fileCacheKey(dir.filePath(QStringLiteral("sub/../sub/./IMG_1.jpg"))), key);
    const QString link = dir.filePath(QStringLiteral("link.jpg"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_NE(fileCacheKey(link), key);
    EXPECT_FALSE(fileCacheKey(dir.filePath(QStringLiteral("missing.jpg"))));

    // Touching the file changes the key.
    struct timespec times[2] = { { 1700000000, 123456789 }, { 1700000000, 123456789 } };
    // The second entry is the modification time. The content stays the same 11 bytes, so the new
    // key is due to the time, not the size.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    const std::optional<QString> touched = fileCacheKey(path);
    EXPECT_NE(touched, key);

    // The same text and digest as python3 makes of the path, the time and the size.
    if (!hasTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    // normpath works on the text alone and does not follow links, which is why a link has its own
    // key. %r prints the shortest decimal that reads back as the same double; near 1.7e9 seconds
    // doubles lie about 0.24 microseconds apart, so the nanoseconds set above are rounded, and the
    // C++ text must round them identically.
    const ToolResult python = runTool(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import hashlib,os,sys\n"
                           "p=os.path.normpath(os.path.abspath(sys.argv[1]))\n"
                           "s=os.stat(p)\n"
                           "t='%s|%r|%d'%(p,s.st_mtime_ns/1e9,s.st_size)\n"
                           "print(hashlib.sha256(t.encode()).hexdigest()[:24])"),
            dir.filePath(QStringLiteral("sub/../sub/IMG_1.jpg")) });
    ASSERT_EQ(python.exitCode, 0) << python.err.constData();
    EXPECT_EQ(touched, QString::fromLatin1(python.out.trimmed()));
}
