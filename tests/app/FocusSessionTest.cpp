// The real application on an X server: opening a folder measures its photos into the sharpness
// cache file, C compares two photos in two panes, and a click on the active pane zooms both
// while linked and only it once S has freed them (which is stored).

#include "support/AppSession.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The width of a box "W H X Y"; 0 when there is none.
int widthOf(const QString &box)
{
    const QStringList parts = box.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() == 4 ? parts.first().toInt() : 0;
}

} // namespace

TEST(FocusSession, CacheFilledComparePanesTheLinkAndTheReportOnTheClipboard)
{
    if (!AppSession::screenToolsPresent() || !hasTool(QStringLiteral("xclip")))
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick, python3 or xclip is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    for (const auto &[name, colour] : { std::pair("IMG_1.jpg", QColor(0, 160, 0)),
             std::pair("IMG_2.jpg", QColor(255, 0, 255)) }) {
        QImage photo(3000, 2000, QImage::Format_RGB32);
        photo.fill(colour);
        QPainter(&photo).fillRect(QRect(1400, 900, 100, 100), QColor(255, 255, 0));
        ASSERT_TRUE(photo.save(dir + QLatin1Char('/') + QLatin1String(name), "JPEG", 95));
    }

    const ToolResult session = app.run(QStringLiteral("app/focus-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            app.home().filePath(QStringLiteral("cache/kavlo/nitidez-v10.json")) });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("cache_entries")), QStringLiteral("2"));
    // Two panes side by side, the same size.
    const QStringList left = seen.value(QStringLiteral("left_pane")).split(QLatin1Char(' '));
    const QStringList right = seen.value(QStringLiteral("right_pane")).split(QLatin1Char(' '));
    ASSERT_EQ(left.size(), 4);
    ASSERT_EQ(right.size(), 4);
    EXPECT_LT(left.at(2).toInt() + left.at(0).toInt(), right.at(2).toInt());
    EXPECT_NEAR(left.at(0).toInt(), right.at(0).toInt(), 2);
    // At fit the 100-pixel square is small; the click zooms both panes to 100 %.
    EXPECT_LT(widthOf(seen.value(QStringLiteral("fit_left_square"))), 60);
    EXPECT_NEAR(widthOf(seen.value(QStringLiteral("linked_left_square"))), 100, 10);
    EXPECT_NEAR(widthOf(seen.value(QStringLiteral("linked_right_square"))), 100, 10);
    // Freed: stored, and the click zooms the left pane alone.
    EXPECT_EQ(seen.value(QStringLiteral("stored_linked")), QStringLiteral("false"));
    EXPECT_NEAR(widthOf(seen.value(QStringLiteral("free_left_square"))), 100, 10);
    EXPECT_LT(widthOf(seen.value(QStringLiteral("free_right_square"))), 60);
    // Two photos: the header, then a blank line and two lines each (no final line break).
    EXPECT_EQ(seen.value(QStringLiteral("report_first_line")),
        QStringLiteral("Informe de enfoque de Kavlo · 2 imágenes"));
    EXPECT_EQ(seen.value(QStringLiteral("report_lines")), QStringLiteral("6"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
