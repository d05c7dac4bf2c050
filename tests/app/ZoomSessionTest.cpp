// The real application on an X server, zooming a large photo with the mouse and the zoom key:
// a click at fit shows the clicked place at 100 % in the middle of the view with the navigator
// in the corner, a second click returns to fit without it, and Z zooms to 100 % again.

#include "support/AppSession.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct Box
{
    int w = 0;
    int h = 0;
    int x = 0;
    int y = 0;

    double centreX() const { return x + w / 2.0; }
    double centreY() const { return y + h / 2.0; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

Box boxOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    return { parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt() };
}

} // namespace

TEST(ZoomSession, ClickZoomsOnTheSquareWithTheNavigatorAndBackAndTheZoomKey)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("fotos"));
    // Magenta, with a yellow square of 200 pixels around (0.25, 0.3).
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(255, 0, 255));
    QPainter(&photo).fillRect(QRect(1400, 1100, 200, 200), QColor(255, 255, 0));
    ASSERT_TRUE(photo.save(dir + QStringLiteral("/IMG_1.jpg"), "JPEG", 95));

    const ToolResult session = app.run(QStringLiteral("app/zoom-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    const Box fitView = boxOf(seen.value(QStringLiteral("fit_view")));
    const Box fitSquare = boxOf(seen.value(QStringLiteral("fit_square")));
    ASSERT_GT(fitView.w, 500);
    // At fit the square is as much smaller as the photo.
    EXPECT_NEAR(fitSquare.w, 200.0 * fitView.w / 6000, 3);

    // At 100 % the square is 200 pixels wide in the middle of the view, and the navigator
    // stands in its bottom-right corner.
    const Box view = boxOf(seen.value(QStringLiteral("zoom_view")));
    const Box square = boxOf(seen.value(QStringLiteral("zoom_square")));
    EXPECT_NEAR(square.w, 200, 4);
    EXPECT_NEAR(square.h, 200, 4);
    // The click lands on a whole pixel of the fitted photo: up to one of them away (about 8
    // pixels of the photo) from the square's centre.
    const double clickError = 6000.0 / fitView.w + 1;
    EXPECT_NEAR(square.centreX(), view.centreX(), clickError);
    EXPECT_NEAR(square.centreY(), view.centreY(), clickError);
    const Box navigator = boxOf(seen.value(QStringLiteral("zoom_navigator")));
    // Its darkened thumbnail: 200 × 133 inside a box of 208 × 141, 14 from the edges.
    EXPECT_NEAR(navigator.right(), view.right() - 16, 4);
    EXPECT_NEAR(navigator.bottom(), view.bottom() - 16, 4);
    EXPECT_NEAR(navigator.w, 204, 6);
    EXPECT_NEAR(navigator.h, 137, 6);

    // Again: fit, no navigator.
    EXPECT_NEAR(boxOf(seen.value(QStringLiteral("fit_again_square"))).w, fitSquare.w, 2);
    EXPECT_EQ(seen.value(QStringLiteral("fit_again_navigator")), QStringLiteral("gone"));

    // Z: 100 % with the navigator, on the focus point the folder's sharpness pass found: the
    // square, the photo's only detail, is in sight at full size.
    const Box keyNavigator = boxOf(seen.value(QStringLiteral("key_navigator")));
    EXPECT_NEAR(keyNavigator.right(), view.right() - 16, 4);
    const Box keyView = boxOf(seen.value(QStringLiteral("key_view")));
    EXPECT_EQ(keyView.w, view.w);
    EXPECT_NEAR(boxOf(seen.value(QStringLiteral("key_square"))).w, 200, 4);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
