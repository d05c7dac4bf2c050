// The probe's people commands on the sample photos, checked with outside tools.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "focus/SharpnessCache.h"
#include "people/FaceDetection.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The probe with its settings, caches and data in the test's folder.
class ProbePeopleTest : public ::testing::Test
{
protected:
    // The exit code is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value. After a failed run the output is still parsed; text that is not JSON gives
    // a null document, which reads as an empty object or array in the callers.
    QJsonDocument probe(const QStringList &arguments)
    {
        const ToolResult result = runProbe(arguments, environment());
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out);
    }

    // These variables move the standard folders, so a run neither reads nor changes the settings,
    // cache and people of the user who runs the tests.
    QStringList environment() const
    {
        return { QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
            QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")) };
    }

    // The path has to agree with the XDG_CACHE_HOME given in environment().
    QString cacheFile() const { return home.filePath(QStringLiteral("cache/kavlo/caras-v1.json")); }

    // GoogleTest builds a new fixture for each test, so people and cached faces do not pass from
    // one test to another. Runs within one test share the folder, which the second folder pass
    // relies on.
    TempDir home;
};

TEST_F(ProbePeopleTest, faceRecordsAreCachedUnderTheFileKey)
{
    // Missing models or tools skip the test, since they say nothing about the code under test.
    if (!FaceDetection::available())
        GTEST_SKIP() << "face models missing";
    if (!hasTool(QStringLiteral("identify")))
        GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    const QString photo = dir.copy(fixturePath(QStringLiteral("faces/party.jpg")));
    const QString thumbs = dir.filePath(QStringLiteral("thumbs"));
    const QJsonObject answer
        = probe({ QStringLiteral("facerecords"), photo, QStringLiteral("--thumbs"), thumbs })
              .object();
    EXPECT_TRUE(answer.value(QLatin1String("available")).toBool());
    const QJsonArray faces = answer.value(QLatin1String("faces")).toArray();
    // With no faces the loops below would check nothing and pass, so the test stops here.
    ASSERT_FALSE(faces.isEmpty());
    for (int i = 0; i < faces.size(); ++i) {
        // The thumbnails are numbered like the faces in the answer: face 0 is in 0.jpg, face 1 in
        // 1.jpg.
        const ToolResult size = runTool(QStringLiteral("identify"),
            { QStringLiteral("-format"), QStringLiteral("%m %wx%h"),
                QDir(thumbs).filePath(QStringLiteral("%1.jpg").arg(i)) });
        EXPECT_EQ(size.out, QByteArray("JPEG 112x112")) << i;
    }
    QFile file(cacheFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cache = QJsonDocument::fromJson(file.readAll()).object();
    // The key is worked out here with the application's own function, and it has to be the only
    // one in the file.
    EXPECT_EQ(cache.keys(), QStringList { *fileCacheKey(photo) });
    const QJsonArray cached = cache.value(*fileCacheKey(photo)).toArray();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(cached.size(), faces.size());
    for (int i = 0; i < cached.size(); ++i) {
        // In the cache the thumbnail is base64 text inside the JSON. It is decoded here and handed
        // to identify on its standard input, which the "-" argument stands for.
        const QByteArray jpeg = QByteArray::fromBase64(
            cached[i].toObject().value(QLatin1String("thumb")).toString().toLatin1());
        const ToolResult size = runTool(QStringLiteral("identify"),
            { QStringLiteral("-format"), QStringLiteral("%m %wx%h"), QStringLiteral("-") }, jpeg);
        EXPECT_EQ(size.out, QByteArray("JPEG 112x112")) << i;
        // Equal x values at the same position show that the cache keeps the faces in the order of
        // the answer.
        EXPECT_EQ(cached[i].toObject().value(QLatin1String("x")),
            faces[i].toObject().value(QLatin1String("x")));
    }
}

// A copy of the probe alone, with no models beside it or in the data folders: faces are not
// available and nothing is cached.
TEST_F(ProbePeopleTest, withoutModelsNothingIsCached)
{
    TempDir alone;
    const QString program = alone.filePath(QStringLiteral("kavlo-probe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVLO_PROBE_PATH), program));
    // The copy must be executable by its owner, or it could not be started.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
    TempDir dir;
    const QString photo = dir.copy(fixturePath(QStringLiteral("faces/astronaut.jpg")));
    QStringList environment = this->environment();
    environment.append(QStringLiteral("XDG_DATA_DIRS="));
    // The copy is started by its path through runTool, with the fixture's folders still in the
    // environment.
    const ToolResult result
        = runTool(program, { QStringLiteral("facerecords"), photo }, {}, environment);
    // Having no models is an answer and not an error, so the exit code stays 0.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(result.out).object();
    // Compared with a JSON false, because toBool() would also give false when the key is absent.
    EXPECT_EQ(answer.value(QLatin1String("available")), QJsonValue(false));
    EXPECT_TRUE(answer.value(QLatin1String("faces")).toArray().isEmpty());
    QFile file(cacheFile());
    // Either outcome will do: no cache file at all, or one that holds an empty object.
    if (file.open(QIODevice::ReadOnly)) {
        EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).object().isEmpty());
    }
}

TEST_F(ProbePeopleTest, aFolderPassRecognisesAndGroups)
{
    if (!FaceDetection::available())
        GTEST_SKIP() << "face models missing";
    TempDir dir;
    for (const char *name : { "astronaut.jpg", "astronaut-mirrored.jpg", "astronaut-blurred.jpg",
             "couple.jpg", "party.jpg" })
        dir.copy(fixturePath(QStringLiteral("faces/") + QLatin1String(name)));
    // The sample has a folder of its own, so the pass below counts five photos and not six.
    TempDir samples;
    const QString sample = samples.copy(fixturePath(QStringLiteral("faces/astronaut-1024.jpg")));
    const QJsonArray people = probe(
        { QStringLiteral("people"), QStringLiteral("add"), QStringLiteral("Eileen"), sample })
                                  .array();
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].toObject().value(QLatin1String("samples")).toInt(), 1);
    EXPECT_TRUE(people[0].toObject().value(QLatin1String("thumb")).toBool());

    const QJsonObject pass = probe({ QStringLiteral("facepass"), dir.path() }).object();
    EXPECT_EQ(pass.value(QLatin1String("total")).toInt(), 5);
    // The progress list has a single entry, the full count of five.
    EXPECT_EQ(pass.value(QLatin1String("progress")).toArray(), QJsonArray { 5 });
    EXPECT_EQ(pass.value(QLatin1String("cached")).toInt(), 0);
    const QJsonObject named = pass.value(QLatin1String("people")).toObject();
    // The whole list is compared, so a name given twice or a second person would fail too.
    for (const char *name : { "astronaut.jpg", "astronaut-mirrored.jpg", "astronaut-blurred.jpg" })
        EXPECT_EQ(named.value(QLatin1String(name)).toArray(), QJsonArray { "Eileen" }) << name;
    for (const char *name : { "couple.jpg", "party.jpg" })
        EXPECT_TRUE(named.value(QLatin1String(name)).toArray().isEmpty()) << name;
    // The unnamed faces are grouped; none of them is one of the astronaut's.
    int grouped = 0;
    for (const QJsonValue &group : pass.value(QLatin1String("groups")).toArray()) {
        for (const QJsonValue &face : group.toArray()) {
            // A face is written as text that begins with its photo's file name, which is enough to
            // tell whose photo it came from.
            EXPECT_FALSE(face.toString().startsWith(QLatin1String("astronaut")))
                << face.toString().toStdString();
            ++grouped;
        }
    }
    const QJsonObject counts = pass.value(QLatin1String("faces")).toObject();
    // The groups together hold as many faces as the two photos without names. A face that
    // resembles no other must therefore be in a group of its own and not be left out.
    EXPECT_EQ(grouped,
        counts.value(QLatin1String("couple.jpg")).toInt()
            + counts.value(QLatin1String("party.jpg")).toInt());

    // A second pass takes every photo from the cache.
    EXPECT_EQ(probe({ QStringLiteral("facepass"), dir.path() })
                  .object()
                  .value(QLatin1String("cached"))
                  .toInt(),
        5);

    // Names into IPTC, read back by exiftool.
    if (!hasTool(QStringLiteral("exiftool")))
        return;
    // Only the three photos with a recognised person are written, out of the five in the folder.
    const QJsonObject written = probe({ QStringLiteral("people-iptc"), dir.path() }).object();
    EXPECT_EQ(written.value(QLatin1String("toast")).toString(),
        QStringLiteral("Datos IPTC guardados en 3 imágenes"));
    // The -s3 option prints the bare value without its tag name, so after trimming the line end
    // the output is just the name.
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-s3"), QStringLiteral("-XMP-iptcExt:PersonInImage"),
            dir.filePath(QStringLiteral("astronaut-mirrored.jpg")) });
    EXPECT_EQ(read.out.trimmed(), QByteArray("Eileen"));
}

} // namespace
