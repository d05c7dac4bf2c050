// The real application on an X server: with a folder open, Ctrl+Alt+Shift+T opens the camera
// clock synchronisation window at its full size on a 1600 × 1000 screen, and Escape closes it.

#include "support/AppSession.h"

#include <gtest/gtest.h>

TEST(CameraSyncSession, TheKeyOpensTheWindowAtItsSize)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(300, 200)));

    const ToolResult session = app.run(QStringLiteral("app/camera-sync-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_EQ(seen.value(QStringLiteral("sync")), QStringLiteral("shown"));
    // 1600 × 1000 less 80 × 70 is held to the largest size, 1180 × 820.
    EXPECT_EQ(seen.value(QStringLiteral("size")), QStringLiteral("1180x820"));
    EXPECT_EQ(seen.value(QStringLiteral("escape")), QStringLiteral("hidden"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
