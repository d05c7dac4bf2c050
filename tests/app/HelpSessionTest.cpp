// The real application on an X server: Ctrl+? shows the help window on a light page at no less
// than its minimum size, Esc hides it, Ctrl+? brings it back, and its frame is kept in the
// preference file.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <gtest/gtest.h>

TEST(HelpSession, CtrlQuestionShowsTheHelpEscHidesItAndItComesBack)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/A.jpg"), {}));
    const ToolResult session = app.run(QStringLiteral("app/help-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("help")), QStringLiteral("shown"));
    const QStringList size = seen.value(QStringLiteral("size")).split(QLatin1Char('x'));
    ASSERT_EQ(size.size(), 2);
    EXPECT_GE(size.at(0).toInt(), 760);
    EXPECT_GE(size.at(1).toInt(), 520);
    // A white page with dark text; the application's own windows are dark.
    EXPECT_GE(seen.value(QStringLiteral("lightness")).toInt(), 75);
    EXPECT_EQ(seen.value(QStringLiteral("escape")), QStringLiteral("hidden"));
    EXPECT_EQ(seen.value(QStringLiteral("again")), QStringLiteral("shown"));
    EXPECT_FALSE(seen.contains(QStringLiteral("closed")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    EXPECT_EQ(seen.value(QStringLiteral("frame")), QStringLiteral("true"));
}
