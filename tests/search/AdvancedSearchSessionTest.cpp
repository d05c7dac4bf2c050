// The real application on an X server: with a folder open, Ctrl+Alt+F shows the advanced search
// window at its full size with its sections drawn, and Escape closes it.

#include "support/AppSession.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(AdvancedSearchSession, CtrlAltFShowsTheSheetAndEscapeClosesIt)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("Boda"));
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(QColor(120, 120, 120));
    ASSERT_TRUE(photo.save(dir + QStringLiteral("/uno.jpg"), "JPEG", 90));

    const ToolResult session = app.run(QStringLiteral("app/advanced-search-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("size")), QStringLiteral("1200x820"));
    // The accent runs from the side column's headings (left) to the selected scope tile, past
    // the side column's 260 points: both sides of the sheet are drawn.
    const QStringList accent = seen.value(QStringLiteral("accent")).split(QLatin1Char(' '));
    ASSERT_EQ(accent.size(), 4);
    const int sheetX = seen.value(QStringLiteral("sheet_x")).toInt();
    EXPECT_LT(accent[2].toInt() - sheetX, 60);
    EXPECT_GT(accent[0].toInt(), 400);
    EXPECT_EQ(seen.value(QStringLiteral("closed")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
