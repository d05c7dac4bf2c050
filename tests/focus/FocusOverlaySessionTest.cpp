// The real application on an X server: in the large preview, J draws the clipping colours and P
// the focus peaking over the photo, and J again takes the clipping colours away.

#include "support/AppSession.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

int widthOf(const QString &box)
{
    return box.section(QLatin1Char(' '), 0, 0).toInt();
}

// A photo in three bands: green (to find it), white (clipped highlights) and grey stripes (sharp
// edges, no clipping).
bool writeBandsPhoto(const QString &path)
{
    QImage image(900, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 900, 200, QColor(0, 160, 0));
    painter.fillRect(0, 200, 900, 200, Qt::white);
    for (int x = 0; x < 900; x += 12) {
        painter.fillRect(x, 400, 6, 200, QColor(128, 128, 128));
        painter.fillRect(x + 6, 400, 6, 200, QColor(70, 70, 70));
    }
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

TEST(FocusOverlaySession, KeysDrawTheOverlay)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeBandsPhoto(dir + QStringLiteral("/IMG_1.png")));

    const ToolResult session = app.run(QStringLiteral("focus/focus-overlay-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_GT(widthOf(seen.value(QStringLiteral("preview"))), 500);
    EXPECT_EQ(seen.value(QStringLiteral("red_before")), QStringLiteral("gone"));
    EXPECT_EQ(seen.value(QStringLiteral("green_before")), QStringLiteral("gone"));
    // The marks cover the bands across the width of the shown photo.
    EXPECT_GT(widthOf(seen.value(QStringLiteral("clipping"))), 300);
    EXPECT_GT(widthOf(seen.value(QStringLiteral("peaking"))), 300);
    EXPECT_EQ(seen.value(QStringLiteral("red_after")), QStringLiteral("gone"));
    EXPECT_GT(widthOf(seen.value(QStringLiteral("green_after"))), 300);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
