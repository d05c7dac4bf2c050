// The real application on an X server: Ctrl+, opens the settings window, Shift+Esc leaves it
// open and Esc closes it, the main window staying.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <gtest/gtest.h>

// Drives the application through a shell script that gets the photo folder, the preferences file
// and the window-closing helper, then compares the values parsed from its output with the expected
// ones. The checks start after the script has returned, so they judge what it reported at each
// step and not a live window.
TEST(SettingsSession, CtrlCommaOpensTheSettingsAndEscAloneClosesThem)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/A.jpg"), {}));
    const ToolResult session = app.run(QStringLiteral("app/settings-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    // A script that could not be started has no values to compare, so the test ends here.
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("settings")), QStringLiteral("open"));
    EXPECT_EQ(seen.value(QStringLiteral("marker")), QStringLiteral("seen"));
    EXPECT_EQ(seen.value(QStringLiteral("afterShiftEsc")), QStringLiteral("open"));
    EXPECT_EQ(seen.value(QStringLiteral("afterEsc")), QStringLiteral("closed"));
    EXPECT_EQ(seen.value(QStringLiteral("main")), QStringLiteral("open"));
    // This is a key and not the value "closed" that afterEsc carries; value() would give an empty
    // string for an absent key, so contains() is asked.
    EXPECT_FALSE(seen.contains(QStringLiteral("closed")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
