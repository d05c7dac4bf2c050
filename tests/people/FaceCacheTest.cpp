// The face cache: its file, its limits and its keys.

#include "PeopleTestSupport.h"
#include "support/TempDir.h"

#include "people/FaceCache.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kKey = QStringLiteral("0123456789abcdef01234567");

TEST(FaceCacheTest, storesRecordsAndEmptyListsAcrossLoads)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("caras-v1.json"));
    const FaceRecord face = PeopleTest::recordWith(PeopleTest::facePrint(0), 0.25);
    {
        // This block destroys the first cache before the second one is built on the same path, so
        // what the second returns has come through the file.
        FaceCache cache(path);
        EXPECT_FALSE(cache.lookup(kKey));
        cache.store(kKey, { face });
        cache.store(QStringLiteral("empty"), {});
        cache.save();
    }
    FaceCache loaded(path);
    EXPECT_EQ(loaded.lookup(kKey), QList<FaceRecord> { face });
    // An empty list is a result: the file was analysed and had no face.
    ASSERT_TRUE(loaded.lookup(QStringLiteral("empty")));
    EXPECT_TRUE(loaded.lookup(QStringLiteral("empty"))->isEmpty());
    const QJsonObject written
        = QJsonDocument::fromJson(dir.read(QStringLiteral("caras-v1.json"))).object();
    const QJsonObject member = written.value(kKey).toArray().first().toObject();
    // QJsonObject sorts its keys, so the expected list is alphabetical; a member added, dropped or
    // renamed in the file format fails here.
    EXPECT_EQ(member.keys(), (QStringList { "h", "print", "thumb", "w", "x", "y" }));
    EXPECT_EQ(member.value(QLatin1String("thumb")).toString(), QStringLiteral("anBlZw=="));
}

TEST(FaceCacheTest, damagedFilesLoadEmpty)
{
    const FaceRecord face = PeopleTest::recordWith(PeopleTest::facePrint(0));
    QJsonObject good = face.toJson();
    struct Case
    {
        const char *what;
        QByteArray text;
    };
    // Each variant copies the good face and spoils one member, so a failing case names the one
    // check that let it through.
    QJsonObject noThumb = good;
    noThumb.remove(QStringLiteral("thumb"));
    QJsonObject textX = good;
    textX.insert(QStringLiteral("x"), QStringLiteral("0.5"));
    QJsonObject badBase64 = good;
    badBase64.insert(QStringLiteral("print"), QStringLiteral("@@@"));
    auto file = [&](const QJsonObject &faceObject) {
        // The intact face under "k1" is what gives the count of 0 its meaning: one bad face under
        // "k2" discards the whole file, not just its own entry.
        return QJsonDocument(
            QJsonObject { { "k1", QJsonArray { good } }, { "k2", QJsonArray { faceObject } } })
            .toJson();
    };
    const Case cases[] = {
        { "a face without thumb", file(noThumb) },
        { "x as text", file(textX) },
        { "print not Base64", file(badBase64) },
        { "not JSON", "{\"k1\": [" },
        { "an array", "[]" },
        { "a face list that is an object", "{\"k1\": {}}" },
    };
    for (const Case &c : cases) {
        TempDir dir;
        const QString path = dir.write(QStringLiteral("caras-v1.json"), c.text);
        FaceCache cache(path);
        EXPECT_EQ(cache.count(), 0) << c.what;
        // The damaged file stays until a save replaces it.
        EXPECT_EQ(dir.read(QStringLiteral("caras-v1.json")), c.text) << c.what;
    }
}

TEST(FaceCacheTest, saveWritesOnlyAfterAChange)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("caras-v1.json"));
    FaceCache cache(path);
    // A new cache has no change to write, so saving it must not even create the file.
    cache.save();
    EXPECT_FALSE(QFileInfo::exists(path));
    cache.store(kKey, {});
    cache.save();
    ASSERT_TRUE(QFileInfo::exists(path));
    // Overwrites the file behind the cache's back. Nothing was stored since the last save, so the
    // next one must leave this text alone; a needless write would replace it with JSON.
    dir.write(QStringLiteral("caras-v1.json"), "sentinel");
    cache.save();
    EXPECT_EQ(dir.read(QStringLiteral("caras-v1.json")), QByteArray("sentinel"));
}

TEST(FaceCacheTest, moreThanTheCapEmptiesTheWholeCache)
{
    // Tests both sides of the limit: exactly maxEntries entries are all written, while one more
    // leaves none, rather than dropping just the surplus entry.
    for (const qsizetype count : { FaceCache::maxEntries, FaceCache::maxEntries + 1 }) {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("caras-v1.json"));
        FaceCache cache(path);
        // Distinct keys keep one store from replacing another. The lists are empty, so the cap
        // counts entries, not faces: a photo without a face uses up a place too.
        for (qsizetype i = 0; i < count; ++i)
            cache.store(QString::number(i), {});
        cache.save();
        const QJsonObject written
            = QJsonDocument::fromJson(dir.read(QStringLiteral("caras-v1.json"))).object();
        EXPECT_EQ(written.size(), count > FaceCache::maxEntries ? 0 : count) << count;
    }
}

TEST(FaceCacheTest, clearForgetsAndDeletesTheFile)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("caras-v1.json"));
    FaceCache cache(path);
    cache.store(kKey, {});
    cache.save();
    cache.clear();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(cache.lookup(kKey));
    // clear() must leave no pending change behind; otherwise this save would bring the deleted
    // file back.
    cache.save();
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
