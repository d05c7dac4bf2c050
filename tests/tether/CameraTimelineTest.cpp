// The timeline's geometry as drawn: lanes 34 high, ticks placed on a time axis of at least a
// minute, and the palette repeating after six cameras.

#include "CameraSyncTestSupport.h"
#include "tether/CameraOffsets.h"
#include "tether/ui/CameraTimeline.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace CameraSyncTest;

CameraInfo cameraWith(const QString &id, const QList<double> &seconds)
{
    CameraInfo camera;
    camera.id = id;
    camera.name = id;
    for (double value : seconds)
        camera.rawDates.append(at(value));
    return camera;
}

// The timeline drawn into an opaque black image `width` wide.
QImage rendered(CameraTimeline &timeline, int width)
{
    timeline.resize(width, timeline.height());
    QImage image(timeline.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // The canvas alone, over black: not the window's background colour.
    timeline.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A tick's pixel: far brighter than the faint lane line and the dark background.
bool isTick(const QImage &image, int x, int y)
{
    const QColor colour = image.pixelColor(x, y);
    return std::max({ colour.red(), colour.green(), colour.blue() }) > 60;
}

// The first and last row of tick pixels in a column; {-1, -1} without any.
std::pair<int, int> tickRows(const QImage &image, int x)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (isTick(image, x, y)) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return { first, last };
}

int lastTickColumn(const QImage &image)
{
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (isTick(image, x, y))
                last = x;
        }
    }
    return last;
}

TEST(CameraTimelineGeometry, LanesAreCentredAt17And51)
{
    CameraTimeline timeline;
    timeline.setCameras(
        { cameraWith(QStringLiteral("A"), { 0 }), cameraWith(QStringLiteral("B"), { 30 }) }, {});
    EXPECT_EQ(timeline.height(), 68);
    const QImage image = rendered(timeline, 606);
    // A's tick at x = 3, B's at 3 + 30 / 60 × 600 = 303; each 12 high around its lane's centre.
    const auto [aTop, aBottom] = tickRows(image, 3);
    EXPECT_NEAR((aTop + aBottom + 1) / 2.0, 17, 1);
    EXPECT_NEAR(aBottom - aTop + 1, 12, 1);
    const auto [bTop, bBottom] = tickRows(image, 303);
    EXPECT_NEAR((bTop + bBottom + 1) / 2.0, 51, 1);
    EXPECT_EQ(tickRows(image, 150).first, -1);
}

TEST(CameraTimelineGeometry, TwentySecondsFillTheLeftThird)
{
    CameraTimeline timeline;
    timeline.setCameras(
        { cameraWith(QStringLiteral("A"), { 0, 5, 20 }), cameraWith(QStringLiteral("B"), { 10 }) },
        {});
    const QImage image = rendered(timeline, 606);
    // The range is a minute: 20 s end at 3 + 600 / 3 = 203, and the tick reaches 2 further.
    EXPECT_NEAR(lastTickColumn(image), 204, 1);

    // An hour's span fills the width: the last tick is centred 3 from the right edge.
    CameraTimeline wide;
    wide.setCameras({ cameraWith(QStringLiteral("A"), { 0, 3600 }) }, {});
    EXPECT_NEAR(lastTickColumn(rendered(wide, 606)), 604, 1);
}

TEST(CameraTimelineGeometry, WorkingOffsetsMoveTheTicks)
{
    // B's clock an hour behind: its tick sits at the left; with +1 h it joins A's.
    const QList<CameraInfo> cameras { cameraWith(QStringLiteral("A"), { 3600 }),
        cameraWith(QStringLiteral("B"), { 0 }) };
    CameraTimeline timeline;
    timeline.setCameras(cameras, {});
    EXPECT_EQ(timeline.earliest(), at(0));
    QImage image = rendered(timeline, 606);
    EXPECT_NE(tickRows(image, 3).first, -1);
    timeline.setCameras(cameras, { { QStringLiteral("B"), 3600 } });
    EXPECT_EQ(timeline.earliest(), at(3600));
    EXPECT_EQ(timeline.latest(), at(3600));
    image = rendered(timeline, 606);
    const auto [top, bottom] = tickRows(image, 3);
    EXPECT_LT(top, 34);
    EXPECT_GT(bottom, 34);
}

TEST(CameraTimelineGeometry, SeventhCameraTakesTheFirstColour)
{
    QList<CameraInfo> cameras;
    for (int i = 0; i < 7; ++i)
        cameras.append(cameraWith(QString::number(i), { double(i * 10) }));
    // An undated camera keeps its lane and its place in the palette.
    cameras.insert(3, cameraWith(QStringLiteral("undated"), {}));
    cameras.removeAt(4);
    CameraTimeline timeline;
    timeline.setCameras(cameras, {});
    EXPECT_EQ(timeline.height(), 7 * 34);
    const QImage image = rendered(timeline, 606);
    const auto tickColour = [&image](int lane, double seconds) {
        const int x = int(std::lround(3 + seconds / 60.0 * 600));
        return image.pixelColor(x, lane * 34 + 17);
    };
    EXPECT_EQ(tickColour(6, 60), tickColour(0, 0));
    EXPECT_NE(tickColour(1, 10), tickColour(0, 0));
    EXPECT_FALSE(isTick(image, int(std::lround(3 + 30 / 60.0 * 600)), 3 * 34 + 17));
    const QColor first = tickColour(0, 0);
    const QColor expected = cameraPalette().at(0);
    EXPECT_NEAR(first.redF(), expected.redF() * 0.75, 0.02);
    EXPECT_NEAR(first.greenF(), expected.greenF() * 0.75, 0.02);
    EXPECT_NEAR(first.blueF(), expected.blueF() * 0.75, 0.02);
}

} // namespace
