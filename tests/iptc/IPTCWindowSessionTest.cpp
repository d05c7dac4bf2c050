// The real application on an X server: with a folder open, Ctrl+E opens "Datos IPTC" on its
// photos tab (the current photo's thumbnail in its top row) and Escape closes it.

#include "support/AppSession.h"

#include <gtest/gtest.h>

namespace {

int widthOf(const QString &box)
{
    return box.section(QLatin1Char(' '), 0, 0).toInt();
}

TEST(IPTCWindowSession, ControlEOpensThePhotosTabAndEscapeClosesIt)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(900, 600)));
    const ToolResult session = app.run(QStringLiteral("app/iptc-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_GT(widthOf(seen.value(QStringLiteral("thumb"))), 20);
    // The last "iptc=" line: the window came up, then went.
    EXPECT_EQ(seen.value(QStringLiteral("iptc")), QStringLiteral("closed"));
    const int thumb = widthOf(seen.value(QStringLiteral("iptcthumb")));
    EXPECT_GE(thumb, 30);
    EXPECT_LE(thumb, 60);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}

} // namespace
