// The real application on an X server: when the IPTC window, the contact sheet, the map or the
// help window closes, the keyboard focus is back in the main window, so that the next culling
// key lands on the photo instead of being lost.

#include "support/AppSession.h"

#include <gtest/gtest.h>

TEST(FocusReturnSession, TheMainWindowHasTheKeysAgainWhenAWindowCloses)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(600, 400)));
    const ToolResult session = app.run(QStringLiteral("app/focus-return-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            dir + QStringLiteral("/IMG_1.jpg") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    for (const QString &name : { QStringLiteral("iptc"), QStringLiteral("contacts"),
             QStringLiteral("map"), QStringLiteral("help") }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(seen.value(name), QStringLiteral("shown"));
        EXPECT_EQ(seen.value(name + QStringLiteral("_closed")), QStringLiteral("yes"));
        EXPECT_EQ(seen.value(name + QStringLiteral("_focus")), QStringLiteral("main"));
        EXPECT_EQ(seen.value(name + QStringLiteral("_key")), QStringLiteral("landed"));
    }
    EXPECT_FALSE(seen.contains(QStringLiteral("closed")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
