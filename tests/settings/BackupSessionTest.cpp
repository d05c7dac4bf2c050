// The real application on an X server: with a chosen copies folder and the last automatic copy
// a day old, the daily copy appears about 92 s after the window shows.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(BackupSession, TheDailyCopyComesAboutNinetyTwoSecondsAfterTheWindow)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/A.jpg"), {}));
    const QString copies = home.filePath(QStringLiteral("copias"));
    const double dayAgo = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - 86400;
    const QJsonObject preferences { { QStringLiteral("backup.folder"), copies },
        { QStringLiteral("backup.lastAuto"), dayAgo } };
    home.write(
        app.preferencesFile().mid(home.path().size() + 1), QJsonDocument(preferences).toJson());

    const ToolResult session = app.run(QStringLiteral("settings/backup-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            copies });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    ASSERT_NE(seen.value(QStringLiteral("copy"), QStringLiteral("none")), QStringLiteral("none"));
    // 2 s for the start-up offer, then 90 s: wide margins for a loaded machine.
    const int seconds = seen.value(QStringLiteral("seconds")).toInt();
    EXPECT_GE(seconds, 85);
    EXPECT_LE(seconds, 150);
    EXPECT_EQ(seen.value(QStringLiteral("lastSize")), seen.value(QStringLiteral("size")));
    EXPECT_EQ(seen.value(QStringLiteral("plist")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
