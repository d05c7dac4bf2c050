// The real application on an X server, searching by typing: Ctrl+F, part of one photo's name and
// Return leave that photo alone in the grid, and the label key marks it on disk.

#include "support/AppSession.h"

#include <QImage>

#include <gtest/gtest.h>

TEST(SearchSession, CtrlFTypingReturnThenThreeLabelsTheFoundPhoto)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    const auto write = [&dir](const QString &name, const QColor &colour) {
        QImage photo(600, 400, QImage::Format_RGB32);
        photo.fill(colour);
        return photo.save(dir + QLatin1Char('/') + name, "JPEG", 95);
    };
    ASSERT_TRUE(write(QStringLiteral("boda_1.jpg"), QColor(255, 0, 255)));
    ASSERT_TRUE(write(QStringLiteral("boda_2.jpg"), QColor(255, 0, 255)));
    ASSERT_TRUE(write(QStringLiteral("playa.jpg"), QColor(0, 160, 0)));

    const ToolResult session = app.run(QStringLiteral("app/search-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_FALSE(seen.value(QStringLiteral("before_magenta")).isEmpty());
    EXPECT_EQ(seen.value(QStringLiteral("filtered")), QStringLiteral("gone"));
    EXPECT_FALSE(seen.value(QStringLiteral("green")).isEmpty());
    EXPECT_EQ(seen.value(QStringLiteral("label")), QStringLiteral("3"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    // Only the found photo was labelled.
    EXPECT_EQ(seen.value(QStringLiteral("marks")), QStringLiteral("{\"playa\":{\"c\":3}}"));
}
