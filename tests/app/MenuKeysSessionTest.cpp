// The real application on an X server: the rating keys of the "Imágenes" menu and the colour
// keys its items name change the photos' marks on disk.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/Marks.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The test binaries' own list of leaks inside system libraries (support/TestMain.cpp).
extern "C" const char *__lsan_default_suppressions();
#endif

namespace {

QHash<QString, QString> sessionValues(const QByteArray &output)
{
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

std::optional<Marks> attributeMarks(const QString &path)
{
    const ExtendedAttributes::Value attribute
        = ExtendedAttributes::get(path, QStringLiteral("com.morvek.kavlo.marks"));
    if (!attribute.isOk())
        return std::nullopt;
    return Marks::decode(attribute.data);
}

} // namespace

TEST(MenuKeysSession, RatingAndColourKeysOfTheImagesMenuReachTheFiles)
{
    for (const char *tool : { "xvfb-run", "xdotool", "jq" }) {
        if (!hasTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    TempDir home;
    const QString dir = home.mkdir(QStringLiteral("boda"));
    for (const QString &name : { QStringLiteral("A.jpg"), QStringLiteral("B.jpg") })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QLatin1Char('/') + name, {}));
    for (const char *sub : { "config", "data", "cache", "runtime" })
        home.mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QStringList environment {
        QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
        QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
        QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime")),
        QStringLiteral("QT_QPA_PLATFORM=xcb"),
    };
#if defined(__SANITIZE_ADDRESS__)
    environment << QStringLiteral("LSAN_OPTIONS=suppressions=")
            + home.write(QStringLiteral("lsan.supp"), __lsan_default_suppressions());
#endif
    const ToolResult session = runTool(QStringLiteral("xvfb-run"),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
            QStringLiteral(KAVLO_TESTS_DIR "/app/menu-keys-session.sh"),
            QStringLiteral(KAVLO_BINARY_PATH), dir,
            home.filePath(QStringLiteral("config/kavlo/preferences.json")),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") },
        {}, environment, 180000);
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_FALSE(seen.contains(QStringLiteral("closed")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The attributes of both files.
    const std::optional<Marks> a = attributeMarks(dir + QStringLiteral("/A.jpg"));
    const std::optional<Marks> b = attributeMarks(dir + QStringLiteral("/B.jpg"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->r, 3);
    EXPECT_EQ(a->c, 5);
    EXPECT_EQ(b->r.value_or(0), 0);
    EXPECT_EQ(b->c, 2);

    // And the folder's marks file.
    const QJsonObject marks = QJsonDocument::fromJson(home.read(QStringLiteral("boda/.kavlo.json")))
                                  .object()
                                  .value(QStringLiteral("marks"))
                                  .toObject();
    const std::optional<Marks> storedA = Marks::fromJson(marks.value(QStringLiteral("a")));
    const std::optional<Marks> storedB = Marks::fromJson(marks.value(QStringLiteral("b")));
    ASSERT_TRUE(storedA) << QJsonDocument(marks).toJson().toStdString();
    ASSERT_TRUE(storedB) << QJsonDocument(marks).toJson().toStdString();
    EXPECT_EQ(storedA->r, 3);
    EXPECT_EQ(storedA->c, 5);
    EXPECT_EQ(storedB->r.value_or(0), 0);
    EXPECT_EQ(storedB->c, 2);
}
