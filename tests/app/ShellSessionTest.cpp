// The real application on an X server: a folder handed over by a second start, and a mark set
// just before SIGTERM that is on disk when the process has ended.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/Marks.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The test binaries' own list of leaks inside system libraries (support/TestMain.cpp).
extern "C" const char *__lsan_default_suppressions();
#endif

namespace {

QHash<QString, QString> keyValues(const QByteArray &output)
{
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

} // namespace

TEST(ShellSession, ASecondStartHandsOverItsFolderAndSIGTERMKeepsTheLastMark)
{
    for (const char *tool : {"xvfb-run", "xdotool", "jq"}) {
        if (!hasTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    TempDir home;
    const QString dir = home.mkdir(QStringLiteral("boda"));
    const QString dir2 = home.mkdir(QStringLiteral("preboda"));
    for (const QString &name : {QStringLiteral("A.jpg"), QStringLiteral("B.jpg")})
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QLatin1Char('/') + name, {}));
    const QString photo = dir2 + QStringLiteral("/C.jpg");
    ASSERT_TRUE(FixtureMaker::writeJpeg(photo, {}));
    for (const char *sub : {"config", "data", "cache", "runtime"})
        home.mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QStringList environment{
        QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
        QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
        QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime")),
        QStringLiteral("QT_QPA_PLATFORM=xcb"),
    };
#if defined(__SANITIZE_ADDRESS__)
    // The application built with the sanitizers ignores the same system-library leaks as the tests.
    environment << QStringLiteral("LSAN_OPTIONS=suppressions=")
                       + home.write(QStringLiteral("lsan.supp"), __lsan_default_suppressions());
#endif
    const ToolResult session = runTool(
        QStringLiteral("xvfb-run"),
        {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
         QStringLiteral(KAVLO_TESTS_DIR "/app/shell-session.sh"), QStringLiteral(KAVLO_BINARY_PATH),
         dir, dir2, home.filePath(QStringLiteral("config/kavlo/preferences.json"))},
        {}, environment, 180000);
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = keyValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_EQ(seen.value(QStringLiteral("second")), QStringLiteral("0"));
    EXPECT_EQ(seen.value(QStringLiteral("handedOver")), dir2);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // Alt+3 rated the current photo; quitting wrote the attribute and the folder's marks file.
    const ExtendedAttributes::Value attribute =
        ExtendedAttributes::get(photo, QStringLiteral("com.morvek.kavlo.marks"));
    ASSERT_TRUE(attribute.isOk()) << "no marks attribute on " << photo.toStdString();
    const std::optional<Marks> marks = Marks::decode(attribute.data);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->r, 3);
    const QJsonObject file =
        QJsonDocument::fromJson(home.read(QStringLiteral("preboda/.kavlo.json"))).object();
    const std::optional<Marks> stored =
        Marks::fromJson(file.value(QStringLiteral("marks")).toObject().value(QStringLiteral("c")));
    ASSERT_TRUE(stored) << QJsonDocument(file).toJson().toStdString();
    EXPECT_EQ(stored->r, 3);
}
