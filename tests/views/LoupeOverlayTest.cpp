// The loupe's panel geometry with the design's numbers, and the mouse watch end to end: presses,
// drags and releases sent through a real window reach the loupe and never the grid under it.

#include "ViewsTestSupport.h"

#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/LoupeState.h"
#include "views/grid/LoupeMonitor.h"
#include "views/grid/LoupeOverlay.h"
#include "views/grid/LoupeTarget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

// A grid of two 100 x 75 thumbnails side by side, at the top of the widget, that counts the
// presses it receives.
class FakeGrid final : public QWidget, public LoupeTarget
{
    Q_OBJECT
    Q_INTERFACES(LoupeTarget)

public:
    FakeGrid(QList<std::shared_ptr<Photo>> photos, QWidget *parent)
        : QWidget(parent)
        , m_photos(std::move(photos))
    {
        setMinimumSize(400, 300);
    }

    std::optional<LoupeHit> loupeHitAt(QPoint point) const override
    {
        const int index = point.x() / 100;
        if (point.y() < 0 || point.y() >= 75 || point.x() < 0 || index >= m_photos.size())
            return std::nullopt;
        return LoupeHit { m_photos.at(index), QPointF(point.x() % 100, point.y()),
            QSizeF(100, 75) };
    }

    int presses = 0;
    int releases = 0;
    int doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent *) override { ++releases; }
    void mouseDoubleClickEvent(QMouseEvent *) override { ++doubleClicks; }

private:
    QList<std::shared_ptr<Photo>> m_photos;
};

class LoupeOverlayTest : public ViewsTest
{
protected:
    void TearDown() override
    {
        LoupeState::shared().close();
        LoupeState::shared().leave(LoupeState::shared().hoverPhoto().get());
        ImagePipeline::shared().thumbCache().clear();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }
};

// A press in the main window at (5, 5), on a 100-point cell of `shot`.
LoupeEvent pressOn(const std::shared_ptr<Photo> &shot)
{
    LoupeEvent press;
    press.kind = LoupeEvent::Kind::press;
    press.windowTitle = QStringLiteral("Kavlo");
    press.windowPoint = QPointF(5, 5);
    press.contentPoint = QPointF(5, 5);
    press.hit = LoupeHit { shot, QPointF(0, 0), QSizeF(100, 100) };
    return press;
}

} // namespace

TEST_F(LoupeOverlayTest, PanelSizesForTheChoiceTheRatioAndTheRoomGiven)
{
    const QSizeF large(3000, 2000);
    const struct
    {
        const char *name;
        qint64 choice;
        std::optional<double> ratio;
        QSizeF available;
        QSize panel;
    } cases[] = {
        { "square", 1, 1.0, large, { 960, 960 } },
        { "3:2 landscape", 1, 1.5, large, { 960, 640 } },
        { "1:3 portrait held at 1:2", 1, 1.0 / 3, large, { 480, 960 } },
        { "2:3 portrait", 1, 2.0 / 3, large, { 640, 960 } },
        { "3:1 panorama held at 2:1", 1, 3.0, large, { 960, 480 } },
        { "exactly 2:1", 1, 2.0, large, { 960, 480 } },
        { "no ratio", 1, std::nullopt, large, { 960, 640 } },
        { "small", 0, 1.5, large, { 640, 427 } },
        { "large", 2, 1.5, large, { 1280, 853 } },
        { "a stored 7 counts as large", 7, 1.0, large, { 1280, 1280 } },
        { "a stored -3 counts as small", -3, 1.0, large, { 640, 640 } },
        { "700 high: room enough", 1, 1.5, QSizeF(1200, 700), { 960, 640 } },
        { "640 high: shrunk by 620/640", 1, 1.5, QSizeF(1200, 640), { 930, 620 } },
        { "narrow", 1, 1.0, QSizeF(500, 2000), { 480, 480 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoupeOverlay::loupeFrame(c.choice, c.ratio, c.available), c.panel);
    }
}

TEST_F(LoupeOverlayTest, TheCropFollowsTheZoomTheDisplayAndThePoint)
{
    const QSize image(6000, 4000);
    const QSizeF panel(960, 640);
    // 100 % on a display of scale 2: 1920 x 1280 image pixels.
    EXPECT_EQ(LoupeOverlay::cropRect(image, panel, QPointF(0.5, 0.5), 100, 2),
        QRect(2040, 1360, 1920, 1280));
    // 200 %: 960 x 640, one image pixel per display pixel... twice over.
    EXPECT_EQ(LoupeOverlay::cropRect(image, panel, QPointF(0.5, 0.5), 200, 2),
        QRect(2520, 1680, 960, 640));
    // The point (0, 0) puts the image's corner at the panel's corner, not at its centre.
    EXPECT_EQ(LoupeOverlay::cropRect(image, panel, QPointF(0, 0), 100, 2), QRect(0, 0, 1920, 1280));
    EXPECT_EQ(
        LoupeOverlay::cropRect(image, panel, QPointF(1, 1), 100, 2), QRect(4080, 2720, 1920, 1280));
    // An image smaller than the crop is used whole in that direction.
    EXPECT_EQ(LoupeOverlay::cropRect(QSize(800, 3000), panel, QPointF(0.9, 0.5), 100, 2),
        QRect(0, 860, 800, 1280));
    // Fractional edges grow to whole pixels.
    EXPECT_EQ(
        LoupeOverlay::cropRect(QSize(1001, 1001), QSizeF(100, 100), QPointF(0.5, 0.5), 100, 1),
        QRect(450, 450, 101, 101));
}

TEST_F(LoupeOverlayTest, ThePanelFollowsThePointerTenPointsInsideTheEdges)
{
    const QSizeF area(1400, 900);
    const QSizeF panel(960, 640);
    EXPECT_EQ(LoupeOverlay::panelCentre(panel, QPointF(700, 450), area), QPointF(700, 450));
    // Near the left edge the panel's left side stays 10 points in.
    EXPECT_EQ(LoupeOverlay::panelCentre(panel, QPointF(3, 450), area), QPointF(490, 450));
    EXPECT_EQ(LoupeOverlay::panelCentre(panel, QPointF(1399, 899), area), QPointF(910, 570));
}

TEST_F(LoupeOverlayTest, TheRatioComesFromTheImageThenTheCachedThumbnailThenTheMetadata)
{
    const std::shared_ptr<Photo> shot = photo("r.jpg");
    EXPECT_EQ(LoupeOverlay::aspectRatio(QImage(), *shot), std::nullopt);
    PhotoMeta meta;
    meta.width = 4000;
    meta.height = 6000;
    shot->setMeta(meta);
    EXPECT_DOUBLE_EQ(*LoupeOverlay::aspectRatio(QImage(), *shot), 4000.0 / 6000);
    QImage thumbnail(300, 100, QImage::Format_RGB32);
    ImagePipeline::shared().thumbCache().insert(
        shot->previewURL(), std::make_shared<ImageBox>(thumbnail, 0), thumbnail.sizeInBytes());
    EXPECT_DOUBLE_EQ(*LoupeOverlay::aspectRatio(QImage(), *shot), 3.0);
    shot->setRotation(1);
    EXPECT_DOUBLE_EQ(*LoupeOverlay::aspectRatio(QImage(), *shot), 1.0 / 3);
    EXPECT_DOUBLE_EQ(*LoupeOverlay::aspectRatio(QImage(50, 100, QImage::Format_RGB32), *shot), 0.5);
}

TEST_F(LoupeOverlayTest, PressDragAndReleaseThroughTheWindowNeverReachTheGrid)
{
    const std::shared_ptr<Photo> first = photo("a.jpg");
    const std::shared_ptr<Photo> clip = photo("clip.mp4");
    load({ first, clip });

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavlo"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 40, 0, 0);
    auto *content = new QWidget(&window);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new FakeGrid({ first, clip }, content);
    contentLayout->addWidget(grid);
    layout->addWidget(content);
    auto *overlay = new LoupeOverlay(*m_state, content);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWindow *handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    LoupeState &loupe = LoupeState::shared();

    // The arrow tool: the grid gets the click.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(grid->presses, 1);
    EXPECT_FALSE(loupe.photo());

    // The loupe tool: the press on the first thumbnail opens the loupe there.
    m_state->setGridTool(GridTool::loupe);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(25, 70));
    EXPECT_EQ(grid->presses, 1);
    ASSERT_EQ(loupe.photo(), first);
    EXPECT_EQ(loupe.fraction(), QPointF(0.25, 30.0 / 75));
    // In the content area, below the window's 40-point header.
    EXPECT_EQ(loupe.location(), QPointF(25, 30));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_FALSE(overlay->panelRect().isEmpty());

    // Half a thumbnail right: half the photo further.
    QTest::mouseMove(handle, QPoint(75, 70));
    EXPECT_DOUBLE_EQ(loupe.fraction().x(), 0.75);
    QTest::mouseMove(handle, QPoint(700, 500));
    EXPECT_EQ(loupe.fraction(), QPointF(1, 1));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(700, 500));
    EXPECT_FALSE(loupe.photo());
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(grid->presses, 1);
    EXPECT_EQ(grid->releases, 1);

    // A video, or empty grid space, is an ordinary click.
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(150, 60));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(150, 60));
    EXPECT_FALSE(loupe.photo());
    EXPECT_EQ(grid->presses, 2);
    loupe.hover(first, QPointF(10, 10), QSizeF(100, 75));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(50, 300));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(50, 300));
    EXPECT_FALSE(loupe.photo());
    EXPECT_EQ(grid->presses, 3);

    // A double click whose second press opened the loupe does not reach the grid either.
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(25, 70));
    EXPECT_EQ(grid->doubleClicks, 0);
    EXPECT_FALSE(loupe.photo());

    // Another window than the main one is left alone.
    window.setWindowTitle(QStringLiteral("Ajustes"));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(25, 70));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(25, 70));
    EXPECT_FALSE(loupe.photo());
    EXPECT_EQ(grid->presses, 4);
}

TEST_F(LoupeOverlayTest, TheOverlayShowsItselfOnlyWhileTheLoupeIsOpen)
{
    QWidget content;
    content.resize(1200, 800);
    LoupeOverlay overlay(*m_state, &content);
    content.show();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));

    const std::shared_ptr<Photo> shot = photo("b.jpg");
    const LoupeEvent press = pressOn(shot);
    m_state->setGridTool(GridTool::loupe);
    ASSERT_TRUE(m_state->handleLoupeEvent(press));
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), content.rect());
    // No ratio yet: 960 x 640, pinned 10 points from the top-left corner.
    EXPECT_EQ(overlay.panelRect(), QRect(10, 10, 960, 640));
    m_prefs->setValue(QStringLiteral("loupeSize"), qint64(0));
    EXPECT_EQ(overlay.panelRect(), QRect(10, 10, 640, 427));
    LoupeState::shared().close();
    EXPECT_FALSE(overlay.isVisible());
}

// Until the image comes, the cached thumbnail fills the panel blurred by 2 points: across a
// sharp edge in it the panel shows the ramp of a Gaussian of about that deviation, the same for
// a thumbnail of the pipeline's size (enlarged, which softens a little more) as for one of the
// panel's own size.
TEST_F(LoupeOverlayTest, ThePlaceholderBlursTheThumbnailByTwoPoints)
{
    QWidget content;
    content.resize(1200, 800);
    LoupeOverlay overlay(*m_state, &content);
    content.show();
    m_state->setGridTool(GridTool::loupe);
    constexpr int dark = 40;
    constexpr int light = 220;
    // The share of the step that a Gaussian edge of deviation `sigma` leaves at the pixel whose
    // centre lies `distance` + 0.5 points from the edge.
    const auto left = [](int distance, double sigma) {
        return 0.5 * std::erfc((distance + 0.5) / (sigma * std::sqrt(2.0)));
    };
    // A level and a half of rounding either way.
    constexpr double slack = 1.5 / (light - dark);

    for (const int width : { ImagePipeline::thumbPixels, 960 }) {
        SCOPED_TRACE(width);
        // Dark on the left half, light on the right.
        QImage thumbnail(width, width * 2 / 3, QImage::Format_RGB32);
        thumbnail.fill(QColor(dark, dark, dark));
        {
            QPainter painter(&thumbnail);
            painter.fillRect(
                QRect(width / 2, 0, width / 2, thumbnail.height()), QColor(light, light, light));
        }
        const std::shared_ptr<Photo> shot = photo(QStringLiteral("edge%1.jpg").arg(width));
        ImagePipeline::shared().thumbCache().insert(
            shot->previewURL(), std::make_shared<ImageBox>(thumbnail, 0), thumbnail.sizeInBytes());

        const LoupeEvent press = pressOn(shot);
        ASSERT_TRUE(m_state->handleLoupeEvent(press));
        ASSERT_TRUE(LoupeState::shared().image().isNull());
        const QRect panel = overlay.panelRect();
        ASSERT_EQ(panel, QRect(10, 10, 960, 640));

        // Along a line a quarter down the panel, clear of the spinner and the label.
        const QImage drawn = overlay.grab().toImage();
        const int edge = panel.left() + panel.width() / 2;
        const int row = panel.top() + panel.height() / 4;
        for (const int distance : { 0, 1, 2, 3, 4, 6, 10 }) {
            SCOPED_TRACE(distance);
            const double least = left(distance, 1.8) - slack;
            const double most = left(distance, 2.5) + slack;
            const double intoDark
                = (qGray(drawn.pixel(edge - 1 - distance, row)) - dark) / double(light - dark);
            const double intoLight
                = (light - qGray(drawn.pixel(edge + distance, row))) / double(light - dark);
            EXPECT_GE(intoDark, least);
            EXPECT_LE(intoDark, most);
            EXPECT_GE(intoLight, least);
            EXPECT_LE(intoLight, most);
        }
        LoupeState::shared().close();
    }
}

// The magnification sits in the panel's bottom-right corner in bold 10.5-point type: the white
// ink of "150 %" drawn there is that of the label set at that size.
TEST_F(LoupeOverlayTest, TheMagnificationLabelIsSetAtTenAndAHalfPointsBold)
{
    QWidget content;
    content.resize(1200, 800);
    LoupeOverlay overlay(*m_state, &content);
    content.show();
    // Truncated to a whole number.
    m_prefs->setValue(QStringLiteral("loupeZoom"), 150.7);

    const LoupeEvent press = pressOn(photo("c.jpg"));
    m_state->setGridTool(GridTool::loupe);
    ASSERT_TRUE(m_state->handleLoupeEvent(press));
    const QRect panel = overlay.panelRect();
    ASSERT_EQ(panel, QRect(10, 10, 960, 640));

    // The white pixels of a region.
    const auto inkBounds = [](const QImage &image, const QRect &area) {
        QRect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qGray(image.pixel(x, y)) > 160 && qAlpha(image.pixel(x, y)) > 160)
                    bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    };
    // The placeholder is black until the image comes (it never does for this photo), so only
    // the label's text is white in the corner, inside the panel's border.
    const QImage drawn = overlay.grab().toImage();
    const QRect corner(panel.right() - 8 - 140, panel.bottom() - 8 - 50, 140, 50);
    const QRect ink = inkBounds(drawn, corner);
    ASSERT_FALSE(ink.isEmpty());

    QFont font = overlay.font();
    font.setPointSizeF(10.5);
    font.setBold(true);
    QImage expected(200, 60, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(Qt::white));
    painter.setFont(font);
    painter.drawText(expected.rect(), Qt::AlignCenter, QStringLiteral("150 %"));
    painter.end();
    const QRect reference = inkBounds(expected, expected.rect());
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_NEAR(ink.width(), reference.width(), 1);
    EXPECT_NEAR(ink.height(), reference.height(), 1);
    // Within its capsule, 8 points from the panel's corner: 6 points of padding at the right,
    // and the text centred in its line with 2 points above and below.
    const QFontMetricsF metrics(font);
    EXPECT_NEAR(ink.right(), panel.right() - 8 - 6, 2);
    EXPECT_GE(ink.bottom(), panel.bottom() - 8 - 2 - metrics.height());
    EXPECT_LE(ink.bottom(), panel.bottom() - 8 - 2);
}

#include "LoupeOverlayTest.moc"
