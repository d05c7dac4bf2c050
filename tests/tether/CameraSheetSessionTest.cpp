// The real application on an X server: with a folder open, Ctrl+Shift+T opens the camera window
// at 720 × 800, and Escape closes it.

#include "support/AppSession.h"

#include <gtest/gtest.h>

// Hands the photo folder, the preferences file and a window-closing script to a shell session,
// then reads what the session printed as named values, one for each stage from the window coming
// up to the exit code.
TEST(CameraSheetSession, TheKeyOpensTheWindow)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(300, 200)));

    const ToolResult session = app.run(QStringLiteral("tether/camera-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    // From here on a failed check also prints the session's output and the last 4000 characters of
    // its errors, since the stages themselves ran outside this process.
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_EQ(seen.value(QStringLiteral("camera")), QStringLiteral("shown"));
    EXPECT_EQ(seen.value(QStringLiteral("size")), QStringLiteral("720x800"));
    EXPECT_EQ(seen.value(QStringLiteral("escape")), QStringLiteral("hidden"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
