// Applying camera clock offsets to a real folder through kavlo-probe: JPEGs dated and given
// their camera by exiftool, the order by corrected date, the offsets in ".kavlo.json" (of every
// folder shown), what is kept and dropped, and image files left byte for byte as they were.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Runs the probe on a folder of small dated JPEGs, hands it offsets as options, and compares the
// JSON it prints with what the folder's ".kavlo.json" holds afterwards. A later run without
// offsets shows what was really stored. The photos are dated once for the whole suite and copied
// for each test, and several tests compare their digests before and after. A camera's key joins
// make, model and, where the file has one, serial number with bars.
const QString kApplyCanonKey = QStringLiteral("Canon|Canon EOS R5");
const QString kApplySonyKey = QStringLiteral("SONY|ILCE-7M4|123");

struct Shot
{
    // A path relative to the test folder, so it may name a subfolder.
    const char *name;
    // Chooses between two cameras; only the Sony is given a serial number.
    bool sony;
    // The time on the camera's own clock, before any offset. All the shots share one day, so this
    // alone decides their order.
    const char *time;
};

// a1 to a3 from a Canon with the right time, b1 and b2 from a Sony whose clock ran an hour
// behind, and c1 from the Canon in a subfolder.
const Shot kShots[] = {
    { "a1.jpg", false, "14:00:00" },
    { "a2.jpg", false, "14:00:20" },
    { "a3.jpg", false, "14:01:00" },
    { "b1.jpg", true, "13:00:10" },
    { "b2.jpg", true, "13:00:50" },
    { "sub/c1.jpg", false, "14:00:40" },
};

// Keeps one template folder for the suite and gives each test its own copy, so the offsets one
// test stores are not there for the next.
class CameraSyncApplyTest : public ::testing::Test
{
protected:
    // Without exiftool this returns with the template still null, which SetUp() takes as the sign
    // to skip the test.
    static void SetUpTestSuite()
    {
        if (!hasTool(QStringLiteral("exiftool")))
            return;
        s_template = new TempDir;
        QDir().mkpath(s_template->filePath(QStringLiteral("sub")));
        // One exiftool run dates all the files, each with its own camera.
        QStringList arguments;
        for (const Shot &shot : kShots) {
            const QString path = s_template->filePath(QString::fromLatin1(shot.name));
            ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
            // "-execute" ends one command and begins the next, so it goes between two files and
            // not before the first. The options are repeated for each file because they hold for a
            // single command.
            if (!arguments.isEmpty())
                arguments << QStringLiteral("-execute");
            // Without "-overwrite_original" exiftool would leave a second copy of each file beside
            // it.
            arguments
                << QStringLiteral("-q") << QStringLiteral("-overwrite_original")
                << QStringLiteral("-DateTimeOriginal=2026:10:06 %1").arg(QLatin1String(shot.time));
            if (shot.sony) {
                arguments << QStringLiteral("-Make=SONY") << QStringLiteral("-Model=ILCE-7M4")
                          << QStringLiteral("-SerialNumber=123");
            } else {
                arguments << QStringLiteral("-Make=Canon") << QStringLiteral("-Model=Canon EOS R5");
            }
            arguments << path;
        }
        const ToolResult result = runTool(QStringLiteral("exiftool"), arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    }

    static void TearDownTestSuite()
    {
        // Does nothing where exiftool was missing, as the pointer is still null then.
        delete s_template;
        s_template = nullptr;
    }

    void SetUp() override
    {
        if (!s_template)
            GTEST_SKIP() << "exiftool is not installed";
        for (const Shot &shot : kShots) {
            const QString name = QString::fromLatin1(shot.name);
            // QFile::copy() creates no folders, so "sub" must exist before c1.jpg is copied into
            // it.
            QDir().mkpath(QFileInfo(m_dir.filePath(name)).path());
            ASSERT_TRUE(QFile::copy(s_template->filePath(name), m_dir.filePath(name)));
        }
    }

    // A failing exit is reported but does not end the test. Output that is no JSON object gives an
    // empty one, and the caller's own checks then fail on the missing values.
    QJsonObject probe(const QStringList &arguments)
    {
        const ToolResult result = runProbe(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        return QJsonDocument::fromJson(result.out).object();
    }

    // The folder goes right after the command and the options follow. With an empty list the
    // folder is just opened, with whatever offsets it has stored.
    QJsonObject sync(const QStringList &options)
    {
        return probe(QStringList { QStringLiteral("camerasync"), m_dir.path() } + options);
    }

    // The "cameraOffsets" of a folder's ".kavlo.json"; nothing without the file or the member.
    std::optional<QJsonObject> storedOffsets(const QString &folder = {}) const
    {
        // An empty name stands for the test folder itself.
        QFile file(QDir(m_dir.filePath(folder)).filePath(QStringLiteral(".kavlo.json")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        // A missing member is kept apart from an empty object, because removing the last offset
        // must remove the member and not leave "{}" behind.
        if (!object.contains(QStringLiteral("cameraOffsets")))
            return std::nullopt;
        return object.value(QStringLiteral("cameraOffsets")).toObject();
    }

    // Covers the listed photos only; ".kavlo.json" beside them is meant to change.
    QHash<QString, QByteArray> imageDigests() const
    {
        QHash<QString, QByteArray> digests;
        for (const Shot &shot : kShots) {
            QFile file(m_dir.filePath(QString::fromLatin1(shot.name)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            digests.insert(QString::fromLatin1(shot.name),
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
        }
        return digests;
    }

    static QJsonArray names(std::initializer_list<const char *> list)
    {
        QJsonArray array;
        for (const char *name : list)
            array.append(QString::fromLatin1(name));
        return array;
    }

    // Gives for instance "SONY|ILCE-7M4|123=3600". The seconds stay text, so that values such as
    // "-1e300" reach the probe exactly as written.
    static QString set(const QString &key, const char *seconds)
    {
        return key + QLatin1Char('=') + QLatin1String(seconds);
    }

    // Null until exiftool has been found; the tests only copy from it.
    static inline TempDir *s_template = nullptr;
    TempDir m_dir;
};

TEST_F(CameraSyncApplyTest, CamerasOfTheFolder)
{
    const QJsonArray cameras = probe({ QStringLiteral("cameras"), m_dir.path() })
                                   .value(QStringLiteral("cameras"))
                                   .toArray();
    ASSERT_EQ(cameras.size(), 2);
    const QJsonObject canon = cameras.at(0).toObject();
    EXPECT_EQ(canon.value(QStringLiteral("id")).toString(), kApplyCanonKey);
    EXPECT_EQ(canon.value(QStringLiteral("name")).toString(), QStringLiteral("Canon EOS R5"));
    // No serial was written for the Canon, and that shows as null, not as an empty string.
    EXPECT_TRUE(canon.value(QStringLiteral("serial")).isNull());
    EXPECT_EQ(canon.value(QStringLiteral("photos")).toInt(), 3);
    EXPECT_EQ(
        canon.value(QStringLiteral("first")).toString(), QStringLiteral("06/10/2026  14:00:00"));
    EXPECT_EQ(
        canon.value(QStringLiteral("last")).toString(), QStringLiteral("06/10/2026  14:01:00"));
    const QJsonObject sony = cameras.at(1).toObject();
    EXPECT_EQ(sony.value(QStringLiteral("id")).toString(), kApplySonyKey);
    // The name says "Sony" while the key above keeps the "SONY" of the file.
    EXPECT_EQ(sony.value(QStringLiteral("name")).toString(), QStringLiteral("Sony ILCE-7M4"));
    EXPECT_EQ(sony.value(QStringLiteral("serial")).toString(), QStringLiteral("123"));
    EXPECT_EQ(sony.value(QStringLiteral("photos")).toInt(), 2);

    // The photo in the subfolder is also from the Canon, so the cameras stay two and the Canon
    // goes from 3 photos to 4.
    const QJsonArray withSubfolders
        = probe({ QStringLiteral("cameras"), m_dir.path(), QStringLiteral("--subfolders") })
              .value(QStringLiteral("cameras"))
              .toArray();
    ASSERT_EQ(withSubfolders.size(), 2);
    EXPECT_EQ(withSubfolders.at(0).toObject().value(QStringLiteral("photos")).toInt(), 4);
}

TEST_F(CameraSyncApplyTest, DateOrderFollowsTheOffsetsAndTheyAreStored)
{
    const QHash<QString, QByteArray> before = imageDigests();
    const QJsonObject loaded = sync({ QStringLiteral("--sort"), QStringLiteral("date") });
    // By the cameras' own clocks the Sony's 13:00:10 and 13:00:50 come before everything the Canon
    // took from 14:00:00 on.
    EXPECT_EQ(loaded.value(QStringLiteral("order")).toArray(),
        names({ "b1.jpg", "b2.jpg", "a1.jpg", "a2.jpg", "a3.jpg" }));
    EXPECT_TRUE(loaded.value(QStringLiteral("toast")).isNull());

    const QJsonObject applied = sync({ QStringLiteral("--sort"), QStringLiteral("date"),
        QStringLiteral("--set"), set(kApplySonyKey, "3600") });
    EXPECT_EQ(applied.value(QStringLiteral("toast")).toString(),
        QStringLiteral("Hora de las cámaras sincronizada"));
    EXPECT_EQ(applied.value(QStringLiteral("offsets")).toObject(),
        (QJsonObject { { kApplySonyKey, 3600 } }));
    // An hour later b1 stands at 14:00:10, between a1 (14:00:00) and a2 (14:00:20), and b2 at
    // 14:00:50, between a2 and a3 (14:01:00).
    EXPECT_EQ(applied.value(QStringLiteral("order")).toArray(),
        names({ "a1.jpg", "b1.jpg", "a2.jpg", "b2.jpg", "a3.jpg" }));
    EXPECT_EQ(storedOffsets(), (QJsonObject { { kApplySonyKey, 3600 } }));

    // Opened again, the folder's offsets re-date its photos.
    const QJsonObject reopened = sync({ QStringLiteral("--sort"), QStringLiteral("date") });
    EXPECT_EQ(reopened.value(QStringLiteral("offsets")).toObject(),
        (QJsonObject { { kApplySonyKey, 3600 } }));
    EXPECT_EQ(reopened.value(QStringLiteral("order")).toArray(),
        applied.value(QStringLiteral("order")).toArray());

    EXPECT_EQ(imageDigests(), before);
}

TEST_F(CameraSyncApplyTest, TheEmptySetRemovesThem)
{
    const QHash<QString, QByteArray> before = imageDigests();
    sync({ QStringLiteral("--set"), set(kApplySonyKey, "3600") });
    // Ends the test if nothing was stored, since the removal below would then prove nothing.
    ASSERT_EQ(storedOffsets(), (QJsonObject { { kApplySonyKey, 3600 } }));
    const QJsonObject cleared
        = sync({ QStringLiteral("--sort"), QStringLiteral("date"), QStringLiteral("--clear") });
    EXPECT_EQ(
        cleared.value(QStringLiteral("toast")).toString(), QStringLiteral("Sin ajustes de hora"));
    EXPECT_TRUE(cleared.value(QStringLiteral("offsets")).toObject().isEmpty());
    // Back in the order of the uncorrected clocks.
    EXPECT_EQ(cleared.value(QStringLiteral("order")).toArray(),
        names({ "b1.jpg", "b2.jpg", "a1.jpg", "a2.jpg", "a3.jpg" }));
    EXPECT_EQ(storedOffsets(), std::nullopt);

    EXPECT_EQ(imageDigests(), before);
}

TEST_F(CameraSyncApplyTest, NameSortOnlyFiltersAgain)
{
    const QJsonObject applied = sync({ QStringLiteral("--sort"), QStringLiteral("name"),
        QStringLiteral("--set"), set(kApplySonyKey, "3600") });
    // The offset moves dates, which this order does not look at, so the Sony's photos stay last
    // although the offset is stored all the same.
    EXPECT_EQ(applied.value(QStringLiteral("order")).toArray(),
        names({ "a1.jpg", "a2.jpg", "a3.jpg", "b1.jpg", "b2.jpg" }));
    EXPECT_EQ(storedOffsets(), (QJsonObject { { kApplySonyKey, 3600 } }));
}

TEST_F(CameraSyncApplyTest, WhatIsKept)
{
    const QHash<QString, QByteArray> before = imageDigests();
    // Below half a second rounds to nothing; the rest keeps its fraction.
    const QJsonObject small = sync({ QStringLiteral("--set"), set(kApplyCanonKey, "0.3"),
        QStringLiteral("--set"), set(kApplySonyKey, "-3600.25") });
    // The Canon's 0.3 is dropped altogether, while the Sony keeps its quarter of a second.
    EXPECT_EQ(small.value(QStringLiteral("offsets")).toObject(),
        (QJsonObject { { kApplySonyKey, -3600.25 } }));
    EXPECT_EQ(small.value(QStringLiteral("toast")).toString(),
        QStringLiteral("Hora de las cámaras sincronizada"));

    // Only half a second or less everywhere: nothing is kept.
    const QJsonObject nothing = sync({ QStringLiteral("--set"), set(kApplyCanonKey, "0.3"),
        QStringLiteral("--set"), set(kApplySonyKey, "-0.49") });
    EXPECT_TRUE(nothing.value(QStringLiteral("offsets")).toObject().isEmpty());
    EXPECT_EQ(
        nothing.value(QStringLiteral("toast")).toString(), QStringLiteral("Sin ajustes de hora"));
    // The -0.49 takes the place of the -3600.25 stored by the run before and then counts as
    // nothing, so the folder ends up without the member.
    EXPECT_EQ(storedOffsets(), std::nullopt);

    EXPECT_EQ(imageDigests(), before);
}

TEST_F(CameraSyncApplyTest, BeyondTwoDaysIsHeldToTwoDays)
{
    const QHash<QString, QByteArray> before = imageDigests();
    // Held to 48 h, it survives the next opening (which drops larger offsets).
    const QJsonObject large = sync({ QStringLiteral("--set"), set(kApplySonyKey, "200000"),
        QStringLiteral("--set"), set(kApplyCanonKey, "-1e300") });
    // The limit is 48 × 3600 = 172800 seconds either way. 200000 is about 55.6 hours; -1e300 would
    // fit no integer type, so it has to be held to the limit while it is still a floating-point
    // number.
    EXPECT_EQ(large.value(QStringLiteral("offsets")).toObject(),
        (QJsonObject { { kApplySonyKey, 172800 }, { kApplyCanonKey, -172800 } }));
    EXPECT_EQ(
        storedOffsets(), (QJsonObject { { kApplySonyKey, 172800 }, { kApplyCanonKey, -172800 } }));
    const QJsonObject reopened = sync({});
    EXPECT_EQ(reopened.value(QStringLiteral("offsets")).toObject(),
        (QJsonObject { { kApplySonyKey, 172800 }, { kApplyCanonKey, -172800 } }));

    EXPECT_EQ(imageDigests(), before);
}

TEST_F(CameraSyncApplyTest, EveryFolderShownGetsTheSet)
{
    const QJsonObject applied = sync({ QStringLiteral("--subfolders"), QStringLiteral("--sort"),
        QStringLiteral("date"), QStringLiteral("--set"), set(kApplySonyKey, "3600") });
    // The subfolder's c1 at 14:00:40 falls between a2 (14:00:20) and the corrected b2 (14:00:50).
    EXPECT_EQ(applied.value(QStringLiteral("order")).toArray(),
        names({ "a1.jpg", "b1.jpg", "a2.jpg", "c1.jpg", "b2.jpg", "a3.jpg" }));
    EXPECT_EQ(storedOffsets(), (QJsonObject { { kApplySonyKey, 3600 } }));
    // The subfolder gets the Sony's offset although its only photo is from the Canon: the whole
    // set goes to each folder shown.
    EXPECT_EQ(storedOffsets(QStringLiteral("sub")), (QJsonObject { { kApplySonyKey, 3600 } }));
}

// The value is rounded to whole seconds before it is split: 59.5 becomes 60 and reads "+1 min"
// with no seconds, -0.5 becomes -1, and 0.4 becomes no offset. 7322 is 2 × 3600 + 2 × 60 + 2, with
// the minutes in two digits after the hours.
TEST(CameraSyncProbe, ClockOffsetTexts)
{
    const ToolResult result = runProbe({ QStringLiteral("clockoffset"), QStringLiteral("0.4"),
        QStringLiteral("90"), QStringLiteral("-45"), QStringLiteral("59.5"), QStringLiteral("-0.5"),
        QStringLiteral("7322") });
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    // The true minus sign, not the hyphen of the keyboard, so the texts differ from what was typed
    // as an argument.
    const QString minus(QChar(0x2212));
    EXPECT_EQ(QJsonDocument::fromJson(result.out).array(),
        (QJsonArray { QStringLiteral("sin ajuste"), QStringLiteral("+1 min 30 s"),
            QString(minus + QStringLiteral("45 s")), QStringLiteral("+1 min"),
            QString(minus + QStringLiteral("1 s")), QStringLiteral("+2 h 02 min 2 s") }));
    // "nan" must be refused with an exit code, not turned into a text.
    EXPECT_NE(runProbe({ QStringLiteral("clockoffset"), QStringLiteral("nan") }).exitCode, 0);
}

} // namespace
