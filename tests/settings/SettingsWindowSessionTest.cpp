// The real application on an X server: Ctrl+, opens the settings window at its fixed size and at
// the stored pane, a click on a pane button stores it and the window opens there again, Shift+Esc
// leaves the window open and Esc closes it.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(SettingsWindowSession, OpensAtTheStoredPaneAndClosesOnEscAlone)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("boda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/A.jpg"), {}));
    // The last pane of the list, chosen in an earlier run.
    const QString prefs = app.preferencesFile();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(prefs).path()));
    QFile file(prefs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"settingsTab": "acerca"})");
    file.close();

    const ToolResult session = app.run(QStringLiteral("settings/settings-session.sh"),
        { dir, prefs, QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("settings")), QStringLiteral("open"));
    EXPECT_EQ(seen.value(QStringLiteral("size")), QStringLiteral("1180x860"));

    // "Acerca de" is ten buttons below "General", each more than 30 high.
    bool ok = false;
    const int stored = seen.value(QStringLiteral("stored_row")).toInt(&ok);
    ASSERT_TRUE(ok);
    const int chosen = seen.value(QStringLiteral("chosen_row")).toInt(&ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(chosen, 60);
    EXPECT_GT(stored, chosen + 10 * 30);

    EXPECT_EQ(seen.value(QStringLiteral("stored")), QStringLiteral("general"));
    EXPECT_EQ(seen.value(QStringLiteral("afterShiftEsc")), QStringLiteral("open"));
    EXPECT_EQ(seen.value(QStringLiteral("afterEsc")), QStringLiteral("closed"));
    EXPECT_EQ(seen.value(QStringLiteral("reopened_row")), QString::number(chosen));
    EXPECT_FALSE(seen.contains(QStringLiteral("closedAgain")));
    EXPECT_EQ(seen.value(QStringLiteral("main")), QStringLiteral("open"));
    EXPECT_FALSE(seen.contains(QStringLiteral("closed")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
