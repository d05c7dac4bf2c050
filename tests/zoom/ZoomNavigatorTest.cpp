// The navigator of a zoomed-in view: its size and place, when it shows, its frame, its mouse
// and its fades and thumbnail.

#include "ZoomTestSupport.h"

#include "model/ZoomSyncGroup.h"
#include "views/preview/ZoomNavigator.h"

#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Positions are in the target's own coordinates; the global one is worked out from them. sendEvent
// delivers at once, so the effect of the event can be checked as soon as this returns.
void sendMouse(QWidget *target, QEvent::Type type, QPointF at)
{
    // No button causes a move, but the left one stays held during it. A release names the left
    // button as its cause and no longer counts it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Waits for the fades under way to end.
bool settle(ZoomNavigator *navigator)
{
    // The goal is read again at each poll: a wanted navigator must reach full opacity, an unwanted
    // one must be hidden. Being hidden comes at the end of a fade out, so a low opacity alone is
    // not enough.
    return ZoomViewFixture::waitUntil([navigator] {
        return navigator->isWanted() ? navigator->opacity() == 1.0 : navigator->isHidden();
    });
}

} // namespace

TEST(ZoomNavigator, IsSizedByTheImageShapeInTheBottomRightCorner)
{
    const struct
    {
        QSize image;
        // The long side of the thumbnail is 200 points, with 4 points around it: 3000 × 2000 gives
        // 208 by 133.3 + 8. Long thin images meet a minimum on the short side. 5000 × 1000 would
        // be 40 high but gets 60, hence 68, and 1000 × 5000 would be 40 wide but gets 80, hence
        // 88.
        QSizeF box;
    } cases[] = {
        { QSize(3000, 2000), QSizeF(208, 200.0 / 1.5 + 8) },
        { QSize(2000, 3000), QSizeF(200.0 / 1.5 + 8, 208) },
        { QSize(5000, 1000), QSizeF(208, 68) },
        { QSize(1000, 5000), QSizeF(88, 208) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.image.width()).arg(c.image.height()).toStdString());
        ZoomViewFixture f(QSize(900, 700));
        f.view->setParams(f.params(ZoomViewFixture::picture(c.image)));
        const QRectF box = f.view->navigator()->box();
        EXPECT_NEAR(box.width(), c.box.width(), 1e-9);
        EXPECT_NEAR(box.height(), c.box.height(), 1e-9);
        // The box keeps 14 points from the right and bottom edges, so its corner is at (886, 686)
        // whatever its shape.
        EXPECT_NEAR(box.right(), 900 - 14, 1e-9);
        EXPECT_NEAR(box.bottom(), 700 - 14, 1e-9);
    }
}

TEST(ZoomNavigator, ShowsOnlyWhilePartOfTheImageIsHiddenOutsideAGroup)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    // Declared outside the loop, so that the group outlives the view made for each case.
    ZoomSyncGroup group(prefs);
    // 600 × 400 in an 800 × 600 view.
    const struct
    {
        // No value means fit. At 802 / 6, or 133.67 percent, the image is 802 points wide and
        // about 535 high, so the 2 points hidden in width alone are enough to show the navigator.
        std::optional<double> percent;
        bool grouped;
        bool shown;
    } cases[] = {
        { std::nullopt, false, false },
        { 100, false, false },
        // 800.5 points wide: within a point of showing whole.
        { 800.5 / 6, false, false },
        { 802.0 / 6, false, true },
        { 400, false, true },
        { 400, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent.value_or(-1));
        ZoomViewFixture f(QSize(800, 600));
        ZoomImageView::Params p = f.params(ZoomViewFixture::picture(QSize(600, 400)));
        p.syncGroup = c.grouped ? &group : nullptr;
        f.view->setParams(p);
        f.view->setZoom(c.percent, QPointF(0.5, 0.5));
        // Whether it is wanted changes at once, while its visibility follows when the fade ends.
        // That is why the second check comes after the wait.
        EXPECT_EQ(f.view->navigator()->isWanted(), c.shown);
        ASSERT_TRUE(settle(f.view->navigator()));
        EXPECT_EQ(f.view->navigator()->isVisible(), c.shown);
    }
}

TEST(ZoomNavigator, FrameIsTheVisiblePartAndNeverBelowSixPoints)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    f.view->setZoom(100, QPointF(0.5, 0.5));
    ZoomNavigator *navigator = f.view->navigator();
    // The visible part is in fractions of the image, not points: 800 of 3000 is about 0.267.
    const QRectF visible = navigator->visiblePart();
    EXPECT_NEAR(visible.width(), 800.0 / 3000, 1e-9);
    EXPECT_NEAR(visible.height(), 600.0 / 2000, 1e-9);
    const QRectF frame = navigator->frameRect();
    // The fraction is scaled to the 200 point thumbnail, giving about 53.3 points. The thumbnail
    // starts at 4, so a centred view puts the middle of the frame at 104.
    EXPECT_NEAR(frame.width(), 200 * 800.0 / 3000, 1e-6);
    EXPECT_NEAR(frame.center().x(), 4 + 100, 1e-6);

    // 100 × 75 points of 12000 × 8000: under 2 points of the thumbnail.
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(300, 200)), QSize(12000, 8000)));
    // At 800 percent the view covers 100 × 75 points, about 1.7 × 1.25 on the thumbnail, so both
    // sides of the frame are raised to 6. The requested centre is so near the right edge that the
    // visible part ends there.
    f.view->setZoom(800, QPointF(0.999, 0.001));
    const QRectF tiny = navigator->frameRect();
    EXPECT_DOUBLE_EQ(tiny.width(), 6);
    EXPECT_DOUBLE_EQ(tiny.height(), 6);
    // Centred on what is left of the visible part.
    EXPECT_NEAR(tiny.center().x(), 4 + 200 - 0.5 * 200 * navigator->visiblePart().width(), 0.01);
}

TEST(ZoomNavigator, AClickJumpsThereAndAGrabDragsWithoutAJump)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(4000, 3000))));
    // At 400 percent the view shows 200 × 150 of 4000 × 3000, a twentieth each way. The frame is
    // therefore 10 × 7.5 points, which decides below whether a press lands in it.
    f.view->setZoom(400, QPointF(0.5, 0.5));
    ZoomNavigator *navigator = f.view->navigator();
    ASSERT_TRUE(settle(navigator));
    const QRectF inner = QRectF(QPointF(4, 4), navigator->box().size() - QSizeF(8, 8));
    // Turns fractions of the image into navigator coordinates, past the 4 point border. With a 200
    // × 150 thumbnail, (0.8, 0.7) becomes (164, 109).
    const auto at = [&](double x, double y) {
        return QPointF(inner.x() + inner.width() * x, inner.y() + inner.height() * y);
    };
    sendMouse(navigator, QEvent::MouseButtonPress, at(0.8, 0.7));
    EXPECT_NEAR(f.view->visibleCenter().x(), 0.8, 1e-6);
    EXPECT_NEAR(f.view->visibleCenter().y(), 0.7, 1e-6);
    // The jump left the frame centred under the pointer, so the same press goes on as a drag and
    // the centre follows the pointer exactly.
    sendMouse(navigator, QEvent::MouseMove, at(0.7, 0.6));
    sendMouse(navigator, QEvent::MouseButtonRelease, at(0.7, 0.6));
    EXPECT_NEAR(f.view->visibleCenter().x(), 0.7, 1e-6);
    EXPECT_NEAR(f.view->visibleCenter().y(), 0.6, 1e-6);

    // Grabbed off its middle, the frame moves with the pointer.
    const QPointF before = f.view->visibleCenter();
    // This is 2 points right of and 3 below the middle of the frame, within its half size of 5 by
    // 3.75, so it counts as a grab.
    sendMouse(navigator, QEvent::MouseButtonPress, at(0.71, 0.62));
    EXPECT_EQ(f.view->visibleCenter(), before);
    sendMouse(navigator, QEvent::MouseMove, at(0.61, 0.52));
    sendMouse(navigator, QEvent::MouseButtonRelease, at(0.61, 0.52));
    // The offset of the grab is kept: the centre moves by the pointer's 0.1 and does not land on
    // 0.61.
    EXPECT_NEAR(f.view->visibleCenter().x(), before.x() - 0.1, 1e-6);
    EXPECT_NEAR(f.view->visibleCenter().y(), before.y() - 0.1, 1e-6);
    // The frame follows the view.
    EXPECT_NEAR(navigator->visiblePart().center().x(), f.view->visibleCenter().x(), 1e-9);

    // Dragging past the thumbnail stops at the image's edge.
    sendMouse(navigator, QEvent::MouseButtonPress, at(0.6, 0.5));
    // The frame was grabbed at its middle, now at (0.6, 0.5). Following the pointer to 1.5 would
    // leave the image, so the centre stops half a view short of the edge, at 0.975.
    sendMouse(navigator, QEvent::MouseMove, at(1.5, 0.5));
    sendMouse(navigator, QEvent::MouseButtonRelease, at(1.5, 0.5));
    EXPECT_NEAR(f.view->visibleRect().right(), f.view->documentSize().width(), 1e-6);
}

TEST(ZoomNavigator, AFadeOutOvertakenByAFadeInLeavesItShown)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    ZoomNavigator *navigator = f.view->navigator();
    f.view->setZoom(200, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(navigator));
    ASSERT_TRUE(navigator->isVisible());

    // Made after the first fade in has ended, so that its signal is not taken for one of those
    // below.
    QSignalSpy faded(navigator, &ZoomNavigator::faded);
    f.view->setZoom(std::nullopt, QPointF(0.5, 0.5));
    EXPECT_FALSE(navigator->isWanted());
    // Part way out, it is asked back.
    ASSERT_TRUE(ZoomViewFixture::waitUntil([&] { return navigator->opacity() < 0.9; }));
    f.view->setZoom(200, QPointF(0.5, 0.5));
    ASSERT_TRUE(faded.wait(30000));
    // If the overtaken fade out still ended late, it would hide the navigator. The extra wait
    // gives that a chance to happen before the checks.
    QTest::qWait(200);
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_DOUBLE_EQ(navigator->opacity(), 1.0);

    // The same fade out, now left to finish, must still hide the navigator.
    f.view->setZoom(std::nullopt, QPointF(0.5, 0.5));
    ASSERT_TRUE(settle(navigator));
    EXPECT_FALSE(navigator->isVisible());
    EXPECT_DOUBLE_EQ(navigator->opacity(), 0.0);
}

TEST(ZoomNavigator, AThumbnailOfAnImageLeftBehindIsDropped)
{
    ZoomViewFixture f(QSize(800, 600));
    const QImage slow = ZoomViewFixture::picture(QSize(6000, 4000), Qt::red);
    const QImage quick = ZoomViewFixture::picture(QSize(600, 400), Qt::blue);
    f.view->setParams(f.params(slow));
    f.view->setZoom(200, QPointF(0.5, 0.5));
    // Set without running events in between, so the work for the large image can still be under
    // way or its result undelivered.
    f.view->setParams(f.params(quick));
    ASSERT_TRUE(f.view->navigator()->isWanted());
    // The workers must finish before the events are drained, or a late result could still arrive
    // after the check.
    QThreadPool::globalInstance()->waitForDone();
    ZoomViewFixture::drain();
    const QImage thumb = f.view->navigator()->thumb();
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), QSize(480, 320));
    // The large image has the same 3:2 shape and would also give 480 × 320, so the colour is what
    // tells the two apart.
    EXPECT_EQ(thumb.pixelColor(10, 10), QColor(Qt::blue));

    // No more than 480 pixels on the long side.
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(1200, 2400), Qt::green)));
    QThreadPool::globalInstance()->waitForDone();
    ZoomViewFixture::drain();
    // The scale is 480 / 2400 = 0.2, so the width becomes 240.
    EXPECT_EQ(f.view->navigator()->thumb().size(), QSize(240, 480));
}

TEST(ZoomNavigator, TheWheelOverItScrollsTheView)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    f.view->setZoom(100, QPointF(0.5, 0.5));
    ZoomNavigator *navigator = f.view->navigator();
    const QPointF before = f.view->visibleRect().topLeft();
    const QPointF at(20, 20);
    // One wheel notch down, with no pixel delta, sent to the navigator and not to the view.
    QWheelEvent event(at, navigator->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(navigator, &event);
    // At 100 percent a view point is a document point. The view starts centred with its top at
    // 700, so there is room to move the full 60.
    EXPECT_NEAR(f.view->visibleRect().top() - before.y(), 60, 1e-9);
}

TEST(ZoomNavigator, CtrlWheelOverItZoomsAroundThePlaceUnderThePointer)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    f.view->setZoom(100, QPointF(0.5, 0.5));
    ZoomNavigator *navigator = f.view->navigator();
    const QPointF at(20, 20);
    const QPointF under = navigator->mapTo(f.view->viewport(), at);
    // The document point under a viewport point, before the frame is put on whole pixels.
    const auto documentPoint = [&f](QPointF point) {
        // At magnification 1 with the top left at (1100, 700), viewport point (600, 460) is
        // document point (1700, 1160). At 1.1 the same x lies 545.45 from the left, so the left
        // edge must move to 1154.55 to keep it in place.
        return f.view->visibleRect().topLeft() + point / f.view->magnification();
    };
    const QPointF before = documentPoint(under);
    const double magnification = f.view->magnification();
    QWheelEvent event(at, navigator->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(navigator, &event);
    // One notch up with Ctrl held multiplies the magnification by 1.1.
    EXPECT_NEAR(f.view->magnification(), magnification * 1.1, 1e-9);
    const QPointF after = documentPoint(under);
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);
}
