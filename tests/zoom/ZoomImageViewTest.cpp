// The zoomable image view: fit, clicks, panning, image swaps, focus targets and reports.

#include "ZoomTestSupport.h"

#include "model/PhotoMeta.h"
#include "platform/prefs/Preferences.h"
#include "zoom/ImagePixelSize.h"
#include "views/preview/OverlayScrollBar.h"
#include "views/preview/ZoomNavigator.h"

#include <QBackingStore>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// How far, in points of the view, the image's centre may lie from the view's. The image is placed
// on whole pixels, which can shift it by half a pixel; the rest is slack.
constexpr double kNear = 0.6;

// One view and image size with what they should give. The reported percentage and the
// magnification in use are kept apart because only the second is limited.
struct FitCase
{
    QSize view;
    QSize image;
    double fitPercent;
    double magnification;
};

} // namespace

TEST(ZoomImageView, FitsWithMarginUncappedInTheReportAndHeldToEightTimes)
{
    // Each side of the view gives up 16 points of margin, and the smaller of the two ratios wins.
    // In the second row 784 / 50 is 15.68 and 584 / 40 is 14.6, so 1460 % is reported while the
    // image is drawn at 8.0.
    const FitCase cases[] = {
        // (784 / 6000, 884 / 4000): the width decides.
        { QSize(800, 900), QSize(6000, 4000), 784.0 / 6000 * 100, 784.0 / 6000 },
        // A small image fitted above 800 % is shown at 8.0.
        { QSize(800, 600), QSize(50, 40), 584.0 / 40 * 100, 8.0 },
        // Enlarged, below the limit.
        { QSize(800, 600), QSize(200, 100), 3.92 * 100, 3.92 },
    };
    for (const FitCase &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.image.width()).arg(c.image.height()).toStdString());
        ZoomViewFixture f(c.view);
        f.view->setParams(f.params(ZoomViewFixture::picture(c.image)));
        // Reports are queued, never made from inside the update.
        EXPECT_TRUE(f.reports->empty());
        ZoomViewFixture::drain();
        ASSERT_FALSE(f.reports->empty());
        // A report carries the current zoom first and the fit second. At fit both are the uncapped
        // fit, even where the magnification is held to 8.
        EXPECT_NEAR(f.reports->back().first, c.fitPercent, 1e-6);
        EXPECT_NEAR(f.reports->back().second, c.fitPercent, 1e-6);
        EXPECT_NEAR(f.view->magnification(), c.magnification, 1e-9);
        // An empty percentage is how the view says that it is at fit; it is not an error or a
        // missing value.
        EXPECT_FALSE(f.view->zoomPercent());
        // A smaller document stays in the middle of the view.
        const QRectF shown = f.view->imageRect();
        EXPECT_NEAR(shown.center().x(), c.view.width() / 2.0, kNear);
        EXPECT_NEAR(shown.center().y(), c.view.height() / 2.0, kNear);
    }
}

TEST(ZoomImageView, ClickAtFitZoomsOnThePixelAndAgainReturnsToFitCentred)
{
    const struct
    {
        // The stored preference, if there is one, decides the percentage a click zooms to. Without
        // it the click goes to 100 %.
        std::optional<double> stored;
        double expected;
    } cases[] = { { std::nullopt, 100 }, { 200.0, 200 } };
    Preferences &prefs = Preferences::shared();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        // The preferences are shared by the whole process, so each case sets or removes the key
        // itself and doesn't rely on what ran before.
        if (c.stored)
            prefs.setValue(QStringLiteral("zoomKeyPercent"), *c.stored);
        else
            prefs.remove(QStringLiteral("zoomKeyPercent"));
        ZoomViewFixture f(QSize(800, 600));
        f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
        const QPointF click(300, 250);
        // The document point must be read before the click, since the click changes the mapping
        // from view to document.
        const QPointF pixel = f.documentPoint(click);
        f.mouse(QEvent::MouseButtonPress, click);
        f.mouse(QEvent::MouseButtonRelease, click);
        ASSERT_TRUE(f.view->zoomPercent());
        EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), c.expected);
        // The fit is 784 / 3000, about 0.261, so half a pixel of the view is about 1.91 document
        // points.
        EXPECT_DOUBLE_EQ(f.view->magnification(), c.expected / 100);
        // The image stands on whole pixels: half a pixel at fit is this many document points.
        const double near = 0.5 / f.view->fitMagnification() + 0.01;
        // The clicked pixel moves to the middle of the view; it doesn't stay under the pointer.
        // The click lands near document point (1117, 809), far enough from the edges for the view
        // to centre on it at both zooms.
        EXPECT_NEAR(f.visibleMiddle().x(), pixel.x(), near);
        EXPECT_NEAR(f.visibleMiddle().y(), pixel.y(), near);
        EXPECT_NEAR(f.documentPoint(QPointF(400, 300)).x(), pixel.x(), near);
        EXPECT_NEAR(f.documentPoint(QPointF(400, 300)).y(), pixel.y(), near);

        f.mouse(QEvent::MouseButtonPress, click);
        f.mouse(QEvent::MouseButtonRelease, click);
        EXPECT_FALSE(f.view->zoomPercent());
        EXPECT_DOUBLE_EQ(f.view->magnification(), f.view->fitMagnification());
        EXPECT_NEAR(f.view->visibleCenter().x(), 0.5, 1e-9);
        EXPECT_NEAR(f.view->visibleCenter().y(), 0.5, 1e-9);
        ZoomViewFixture::drain();
        ASSERT_FALSE(f.reports->empty());
        // Exact equality is meant: at fit, the reported zoom is the fit itself and not a value
        // computed apart from it.
        EXPECT_EQ(f.reports->back().first, f.reports->back().second);
    }
    // The key is removed again so that later tests in this process find the default.
    prefs.remove(QStringLiteral("zoomKeyPercent"));
}

TEST(ZoomImageView, AMoveOfThreePointsIsStillAClickBeyondThatAPan)
{
    // The distance is measured in a straight line and 3 still counts as a click. (2, 2) is 2.83
    // long and zooms, whereas (3, 1) is 3.16 long and pans; adding the two parts up would have
    // refused (2, 2).
    const struct
    {
        QPointF move;
        bool zooms;
    } cases[] = { { QPointF(3, 0), true }, { QPointF(2, 2), true }, { QPointF(3, 1), false },
        { QPointF(0, 4), false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.move.x()).arg(c.move.y()).toStdString());
        ZoomViewFixture f(QSize(800, 600));
        f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
        const QPointF start(400, 300);
        f.drag(start, start + c.move);
        EXPECT_EQ(f.view->zoomPercent().has_value(), c.zooms);
        // Qt sets this attribute while a widget has a cursor of its own, so a cursor set for the
        // drag must be gone after the release.
        EXPECT_FALSE(f.view->viewport()->testAttribute(Qt::WA_SetCursor));
    }
}

TEST(ZoomImageView, ADragOfFiftyPointsAtTwiceMovesTwentyFiveDocumentPoints)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    // At 200 % the view shows 400 x 300 of the 3000 x 2000 document points. Starting from the
    // middle leaves room to pan in every direction without meeting an edge.
    f.view->setZoom(200.0, QPointF(0.5, 0.5));
    const QPointF before = f.view->visibleRect().topLeft();
    f.drag(QPointF(400, 300), QPointF(450, 270));
    const QPointF after = f.view->visibleRect().topLeft();
    // The picture follows the pointer, so the visible part moves the other way: 50 points to the
    // right at twice the size take its left edge back by 25, and 30 points up take its top edge
    // down by 15.
    EXPECT_NEAR(after.x() - before.x(), -25, 1e-9);
    EXPECT_NEAR(after.y() - before.y(), 15, 1e-9);
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 200);
}

TEST(ZoomImageView, ASameSizeSwapChangesOnlyThePicture)
{
    ZoomViewFixture f(QSize(800, 600));
    const QSize logical(6000, 4000);
    // The picture has a quarter of the logical width and height. Layout and percentages follow the
    // logical size, which is why the full picture can take its place without moving anything.
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(1500, 1000), Qt::red), logical));
    f.view->setZoom(150.0, QPointF(0.3, 0.6));
    f.drag(QPointF(400, 300), QPointF(380, 310));
    // Reports still waiting from the zoom and the drag are delivered before counting, or they
    // would be mistaken for reports caused by the swap.
    ZoomViewFixture::drain();
    const size_t reported = f.reports->size();
    const QRectF visible = f.view->visibleRect();

    const QImage final = ZoomViewFixture::picture(logical, Qt::blue);
    f.view->setParams(f.params(final, logical));
    ZoomViewFixture::drain();
    EXPECT_EQ(f.reports->size(), reported);
    EXPECT_EQ(f.view->visibleRect(), visible);
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 150);
    // The cache key is shared by copies of one QImage, so this shows that the view took the new
    // picture and didn't merely keep the layout.
    EXPECT_EQ(f.view->params().image.cacheKey(), final.cacheKey());

    // A new size keeps the percentage and the relative place in the middle.
    const QPointF center = f.view->visibleCenter();
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000)), QSize(3000, 2000)));
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 150);
    EXPECT_NEAR(f.view->visibleCenter().x(), center.x(), 1e-3);
    EXPECT_NEAR(f.view->visibleCenter().y(), center.y(), 1e-3);
    ZoomViewFixture::drain();
    // The fit is now 784 / 3000 instead of 784 / 6000, so the owner has to be told even though the
    // percentage stayed at 150.
    EXPECT_GT(f.reports->size(), reported);
}

TEST(ZoomImageView, AControlledZoomKeepsTheMiddleAndAReturnToFitCentres)
{
    ZoomViewFixture f(QSize(800, 600));
    ZoomImageView::Params p = f.params(ZoomViewFixture::picture(QSize(3000, 2000)));
    // In controlled mode the zoom comes from the owner through the params, and an empty zoom asks
    // for fit.
    p.controlled = true;
    p.zoom = 100;
    f.view->setParams(p);
    // This is document point (900, 1400). At 100 % the view needs 400 points to each side and 300
    // above and below, so no edge holds the centre back and the comparison below is exact.
    f.view->centerOn(QPointF(0.3, 0.7));
    const QPointF middle = f.view->visibleCenter();
    p.zoom = 250;
    f.view->setParams(p);
    EXPECT_NEAR(f.view->visibleCenter().x(), middle.x(), 1e-9);
    EXPECT_NEAR(f.view->visibleCenter().y(), middle.y(), 1e-9);
    ZoomViewFixture::drain();
    const size_t reported = f.reports->size();
    // The same value again does nothing.
    f.view->setParams(p);
    ZoomViewFixture::drain();
    EXPECT_EQ(f.reports->size(), reported);
    p.zoom.reset();
    f.view->setParams(p);
    EXPECT_NEAR(f.view->visibleCenter().x(), 0.5, 1e-9);
    EXPECT_NEAR(f.view->visibleCenter().y(), 0.5, 1e-9);
    ZoomViewFixture::drain();
    EXPECT_EQ(f.reports->back().first, f.reports->back().second);
}

TEST(ZoomImageView, ReportsQueuedInARowAllArriveInOrderWithTheValuesOfTheirMoment)
{
    ZoomViewFixture f(QSize(800, 600));
    ZoomImageView::Params p = f.params(ZoomViewFixture::picture(QSize(3000, 2000)));
    p.controlled = true;
    f.view->setParams(p);
    ZoomViewFixture::drain();
    // The report of the first fit is dropped, so that the list holds only what the following
    // changes cause.
    f.reports->clear();
    // Three zooms and a resize before anything is delivered.
    for (const double percent : { 44.0, 50.0, 200.0 }) {
        p.zoom = percent;
        f.view->setParams(p);
    }
    // The narrower view has its own fit, so the resize queues a report although the percentage
    // doesn't change.
    f.view->resize(600, 600);
    EXPECT_TRUE(f.reports->empty());
    ZoomViewFixture::drain();
    // Both fits are decided by the width: 784 / 3000 is about 26.1 % and 584 / 3000 about 19.5 %.
    const double wideFit = 784.0 / 3000 * 100;
    const double narrowFit = 584.0 / 3000 * 100;
    // The first three reports carry the wide fit although they are delivered after the resize. The
    // values are fixed when a report is queued; reading them at delivery would give four equal
    // reports.
    const std::vector<ZoomViewFixture::Report> expected { { 44, wideFit }, { 50, wideFit },
        { 200, wideFit }, { 200, narrowFit } };
    ASSERT_EQ(f.reports->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f.reports->at(i).first, expected[i].first, 1e-9);
        EXPECT_NEAR(f.reports->at(i).second, expected[i].second, 1e-9);
    }
}

TEST(ZoomImageView, AnOwnerFeedingTheZoomBackIsToldOfEveryReportAndSettlesOnTheLast)
{
    ZoomViewFixture f(QSize(800, 600));
    ZoomImageView::Params p = f.params(ZoomViewFixture::picture(QSize(3000, 2000)));
    p.controlled = true;
    f.view->setParams(p);
    ZoomViewFixture::drain();
    f.reports->clear();
    // An owner that feeds the zoom back at once, as the large view's state does.
    p.onZoom = [&f, &p, reports = f.reports](double current, double fit) {
        reports->emplace_back(current, fit);
        // A zoom less than half a percent from the fit is handed back as fit. With a fit near 26.1
        // %, the three percentages used here are all passed back as numbers.
        p.zoom = std::abs(current - fit) < 0.5 ? std::nullopt : std::optional<double>(current);
        f.view->setParams(p);
    };
    for (const double percent : { 44.0, 50.0, 200.0 }) {
        p.zoom = percent;
        f.view->setParams(p);
    }
    // Several rounds are run because a report caused by a value handed back would only arrive in a
    // later one. A single round could miss an endless exchange.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Each in order, and none again: the older values handed back were not applied.
    ASSERT_EQ(f.reports->size(), 3u);
    EXPECT_DOUBLE_EQ(f.reports->at(0).first, 44);
    EXPECT_DOUBLE_EQ(f.reports->at(1).first, 50);
    EXPECT_DOUBLE_EQ(f.reports->at(2).first, 200);
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 200);
    EXPECT_DOUBLE_EQ(f.view->magnification(), 2.0);
}

TEST(ZoomImageView, AFocusTargetAppliesOncePerIdentifierAndWaitsForASizedImage)
{
    // A view 800 points high on an image 2000 points high.
    const struct
    {
        // The face height is a fraction of the image height, so 0.1 stands for 200 of the 2000
        // points. With 0.5 the formula gives only 0.36 and the asked 250 % stands; with 0.02 it
        // gives 9.0, which is held to 400 %. The last row shows that this limit doesn't touch a
        // percentage asked for without a face.
        double percent;
        std::optional<double> faceHeight;
        double expected;
    } cases[] = {
        { 100, 0.1, 180 }, // 0.45 × 800 / 200 = 1.8
        { 250, 0.5, 250 }, // the face fills enough at the asked percentage
        { 100, 0.02, 400 }, // at most 400 % on the face's account
        { 500, std::nullopt, 500 }, // no face: the percentage as asked
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        ZoomViewFixture f(QSize(1000, 800));
        // The target is given together with an empty image first. It must be kept and not counted
        // as applied, or the sized image that follows would open at fit.
        ZoomImageView::Params p = f.params(QImage());
        p.focus = FocusTarget { QUuid::createUuid(), QPointF(0.4, 0.45), c.percent, c.faceHeight };
        f.view->setParams(p);
        EXPECT_FALSE(f.view->zoomPercent());
        p.image = ZoomViewFixture::picture(QSize(3000, 2000));
        p.logicalSize = p.image.size();
        f.view->setParams(p);
        ASSERT_TRUE(f.view->zoomPercent());
        EXPECT_NEAR(*f.view->zoomPercent(), c.expected, 1e-9);
        EXPECT_NEAR(f.view->visibleCenter().x(), 0.4, 1e-6);
        EXPECT_NEAR(f.view->visibleCenter().y(), 0.45, 1e-6);
        // The user's own zoom is not undone by the same target given again.
        f.view->setZoom(std::nullopt, QPointF(0.5, 0.5));
        f.view->setParams(p);
        EXPECT_FALSE(f.view->zoomPercent());
        // The place and percentage stay as they were. A new identifier alone is enough for the
        // target to be applied again.
        p.focus->id = QUuid::createUuid();
        f.view->setParams(p);
        EXPECT_TRUE(f.view->zoomPercent());
    }
}

TEST(ZoomImageView, ImagePixelSizeMatchesTheLongSides)
{
    PhotoMeta meta;
    meta.width = 6000;
    meta.height = 4000;
    // The long side of the picture is scaled to the long side of the metadata, and the short side
    // follows the picture's own proportion: 6000 / 1600 is 3.75, and 1067 x 3.75 is 4001.25, hence
    // 4001 and not 4000. Only the sizes matter here, so the pixels are left unset.
    const QImage landscape(1600, 1067, QImage::Format_RGB32);
    const QImage portrait(1067, 1600, QImage::Format_RGB32);
    const QImage full(6000, 4000, QImage::Format_RGB32);
    PhotoMeta empty;
    // The portrait picture gives a portrait size although the metadata is landscape, so the
    // picture decides the orientation. Missing or empty metadata leaves the picture's own size, a
    // full image counts as it is, and without any picture the size is zero whatever the metadata
    // says.
    const struct
    {
        QImage provisional;
        QImage full;
        std::optional<PhotoMeta> meta;
        QSize expected;
    } cases[] = {
        { landscape, QImage(), meta, QSize(6000, 4001) },
        { portrait, QImage(), meta, QSize(4001, 6000) },
        { landscape, QImage(), std::nullopt, QSize(1600, 1067) },
        { landscape, QImage(), empty, QSize(1600, 1067) },
        { landscape, full, meta, QSize(6000, 4000) },
        { QImage(), QImage(), meta, QSize(0, 0) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.expected.width()).arg(c.expected.height()).toStdString());
        EXPECT_EQ(imagePixelSize(c.provisional, c.full, c.meta), c.expected);
    }
}

TEST(ZoomImageView, PinchSettlesOnFitWithinOnePointAndOtherwiseKeepsItsZoom)
{
    // The fit is about 26.13 %. A factor of 1.005 ends about 0.13 percentage points above it and
    // settles on fit, while 1.5 ends near 39.2 % and is kept.
    const struct
    {
        double factor;
        bool fitted;
    } cases[] = { { 1.005, true }, { 1.5, false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        ZoomViewFixture f(QSize(800, 600));
        f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
        const double fit = f.view->fitMagnification();
        const QPointF at(400, 300);
        // The gesture's value is the change relative to the current size, so the factor goes in
        // less one.
        QNativeGestureEvent zoom(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
            at, at, f.view->viewport()->mapToGlobal(at), c.factor - 1, QPointF());
        QApplication::sendEvent(f.view->viewport(), &zoom);
        EXPECT_NEAR(f.view->magnification(), fit * c.factor, 1e-9);
        // During the pinch the stored zoom stays.
        EXPECT_FALSE(f.view->zoomPercent());
        // Only the end of the gesture stores a percentage or settles on fit. Until then the
        // magnification and the stored zoom disagree on purpose.
        QNativeGestureEvent end(Qt::EndNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
            at, at, f.view->viewport()->mapToGlobal(at), 0, QPointF());
        QApplication::sendEvent(f.view->viewport(), &end);
        EXPECT_EQ(!f.view->zoomPercent(), c.fitted);
        // A resize refits a fitted view only.
        f.view->resize(900, 700);
        // In the 900 x 700 view the fit is 884 / 3000. The fitted view takes it exactly, while the
        // other keeps its magnification of about 0.392.
        EXPECT_EQ(f.view->magnification() == f.view->fitMagnification(), c.fitted);
    }
}

TEST(ZoomImageView, TheFinalImageOfAFileReplacesItsStandInWithoutAGapAnotherFileAtOnce)
{
    ZoomViewFixture f(QSize(800, 600));
    const QSize logical(6000, 4000);
    // The repaint on each turn lets the view ask for the rendering it needs. The check on the
    // chain levels matters because nothing is pending before the first request either.
    const auto settled = [&f] {
        return ZoomViewFixture::waitUntil([&f] {
            f.view->viewport()->repaint();
            return f.view->chainLevels() > 0 && !f.view->renderingPending();
        });
    };
    const auto middle = [&f] { return f.view->viewport()->grab().toImage().pixelColor(400, 300); };
    ZoomImageView::Params p
        = f.params(ZoomViewFixture::picture(QSize(1500, 1000), Qt::red), logical);
    // The path tells the view whether a new image belongs to the same file. That decides between
    // keeping the earlier rendering on screen and dropping it.
    p.perfURL = QStringLiteral("/fotos/a.jpg");
    f.view->setParams(p);
    ASSERT_TRUE(settled());
    EXPECT_EQ(middle(), QColor(Qt::red));

    // The same file's final image: drawn from the stand-in's rendering until its own is made.
    p.image = ZoomViewFixture::picture(logical, QColor(250, 0, 0));
    f.view->setParams(p);
    EXPECT_EQ(middle(), QColor(Qt::red));
    ASSERT_TRUE(settled());
    EXPECT_EQ(middle(), QColor(250, 0, 0));

    // Another file of the same size shows at once.
    p.image = ZoomViewFixture::picture(logical, Qt::blue);
    p.perfURL = QStringLiteral("/fotos/b.jpg");
    f.view->setParams(p);
    // Read without waiting: the blue must show at once, since the red rendering belongs to another
    // file.
    EXPECT_EQ(middle(), QColor(Qt::blue));
    ASSERT_TRUE(settled());
    EXPECT_EQ(middle(), QColor(Qt::blue));
}

TEST(ZoomImageView, TheWheelScrollsAndWithCtrlStandsForAPinchEndedByAQuietTime)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    f.view->setZoom(200.0, QPointF(0.5, 0.5));
    // The pixel delta is empty and there is no scroll phase, as with a plain mouse wheel. The
    // angle alone decides the distance, and no event tells the view that the wheel has stopped.
    const auto wheel = [&f](QPoint angle, Qt::KeyboardModifiers modifiers) {
        const QPointF at(400, 300);
        QWheelEvent event(at, f.view->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
            modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view->viewport(), &event);
    };
    const QPointF before = f.view->visibleRect().topLeft();
    // One notch down: 60 points of the screen, 30 of the document at 200 %.
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_NEAR(f.view->visibleRect().top() - before.y(), 30, 1e-9);
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 200);

    const QPointF under = f.documentPoint(QPointF(400, 300));
    // Two notches of 120, each multiplying the zoom by 1.1: 200 % becomes 242 %.
    wheel(QPoint(0, 240), Qt::ControlModifier);
    EXPECT_NEAR(f.view->magnification(), 2.0 * 1.1 * 1.1, 1e-9);
    // The place under the pointer stays under it.
    EXPECT_NEAR(f.documentPoint(QPointF(400, 300)).x(), under.x(), 0.5);
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 200);
    // With no end event to wait for, the stored percentage changes only once the wheel has been
    // quiet for a while. Until then it stays at 200.
    ASSERT_TRUE(ZoomViewFixture::waitUntil([&f] { return *f.view->zoomPercent() != 200; }));
    EXPECT_NEAR(*f.view->zoomPercent(), 242, 1e-9);
}

namespace {

// An image and zoom in an 800 x 600 view, with the bars that should show. Each direction is judged
// on its own.
struct BarCase
{
    const char *name;
    QSize image;
    std::optional<double> zoom;
    bool horizontal;
    bool vertical;
};

} // namespace

TEST(ZoomImageView, ScrollBarsLieOverTheEdgesOnlyWhileTheImageOverflowsThatWay)
{
    const BarCase cases[] = {
        { "at fit", QSize(3000, 2000), std::nullopt, false, false },
        { "at 100 %", QSize(3000, 2000), 100.0, true, true },
        { "a wide strip at 100 %", QSize(3000, 200), 100.0, true, false },
        { "a tall strip at 100 %", QSize(200, 3000), 100.0, false, true },
        { "a small image at 100 %", QSize(400, 300), 100.0, false, false },
    };
    for (const BarCase &c : cases) {
        SCOPED_TRACE(c.name);
        ZoomViewFixture f(QSize(800, 600));
        f.view->setParams(f.params(ZoomViewFixture::picture(c.image)));
        f.view->setZoom(c.zoom, QPointF(0.5, 0.5));
        const OverlayScrollBar *h = f.view->horizontalBar();
        const OverlayScrollBar *v = f.view->verticalBar();
        EXPECT_EQ(h->isVisible(), c.horizontal);
        EXPECT_EQ(v->isVisible(), c.vertical);
        // Over the image: the view keeps its whole area.
        EXPECT_EQ(f.view->viewport()->size(), QSize(800, 600));
        const int t = OverlayScrollBar::kThickness;
        if (c.horizontal) {
            EXPECT_EQ(h->parentWidget(), f.view->viewport());
            // Where both bars show, each stops one thickness short of the corner so that they
            // don't overlap there. A bar on its own runs the full length.
            EXPECT_EQ(h->geometry(), QRect(0, 600 - t, 800 - (c.vertical ? t : 0), t));
            // The range is the part of the image that doesn't fit, here 3000 - 800 = 2200, and a
            // page is what the view shows. At 100 % document points and screen points are the
            // same, so the visible rectangle can be compared with the bar's value directly.
            EXPECT_EQ(h->maximum(), c.image.width() - 800);
            EXPECT_EQ(h->pageStep(), 800);
            EXPECT_EQ(h->value(), int(std::lround(f.view->visibleRect().left())));
        }
        if (c.vertical) {
            EXPECT_EQ(v->geometry(), QRect(800 - t, 0, t, 600 - (c.horizontal ? t : 0)));
            EXPECT_EQ(v->maximum(), c.image.height() - 600);
            EXPECT_EQ(v->pageStep(), 600);
            EXPECT_EQ(v->value(), int(std::lround(f.view->visibleRect().top())));
        }
    }
}

TEST(ZoomImageView, TheScrollBarsAndTheViewMoveTogether)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000))));
    f.view->setZoom(200.0, QPointF(0.5, 0.5));
    ZoomViewFixture::drain();
    const size_t reported = f.reports->size();
    OverlayScrollBar *h = f.view->horizontalBar();
    OverlayScrollBar *v = f.view->verticalBar();
    // The bars count in points of the screen, so at 200 % the 3000 document points make 6000.
    EXPECT_EQ(h->maximum(), 6000 - 800);
    // Moving a bar scrolls the view: 1000 points of the screen are 500 of the document at 200 %.
    h->setValue(1000);
    EXPECT_NEAR(f.view->visibleRect().left(), 500, 1e-9);
    v->setValue(0);
    EXPECT_NEAR(f.view->visibleRect().top(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 200);
    // Scrolling the view moves the bars.
    f.view->centerOn(QPointF(1, 1));
    // The centre asked for is the image's corner, which the view can't put in its middle. It stops
    // at the edges, and the bars must stand exactly at their ends.
    EXPECT_EQ(h->value(), h->maximum());
    EXPECT_EQ(v->value(), v->maximum());
    // A zoom to fit hides them.
    f.view->setZoom(std::nullopt, QPointF(0.5, 0.5));
    EXPECT_FALSE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
    // Scrolling reports no zoom.
    ZoomViewFixture::drain();
    // The single new report comes from the return to fit. Moving the bars and centring must add
    // none.
    EXPECT_EQ(f.reports->size(), reported + 1);
}

TEST(ZoomImageView, AScrollBarDrawsOnlyItsKnobOverTheImageAndTakesItsClicks)
{
    ZoomViewFixture f(QSize(800, 600));
    f.view->setParams(f.params(ZoomViewFixture::picture(QSize(3000, 2000), QColor(40, 40, 40))));
    f.view->setZoom(100.0, QPointF(0.5, 0.5));
    OverlayScrollBar *h = f.view->horizontalBar();
    const QImage shot = f.view->grab().toImage();
    // The knob's rectangle is in the bar's coordinates and is moved into the viewport's, where the
    // picture is looked at.
    const QRect knob = h->knobRect().translated(h->pos());
    // The knob, light over the dark picture, is a page of the whole: 800 of 3000 points.
    EXPECT_NEAR(h->knobRect().width(), (800 - OverlayScrollBar::kThickness) * 800 / 3000, 1);
    EXPECT_GT(QColor(shot.pixel(knob.center().x(), 600 - 5)).lightness(), 100);
    // Beside it the picture shows through.
    const int beside = knob.left() > 60 ? knob.left() - 30 : knob.right() + 30;
    EXPECT_EQ(QColor(shot.pixel(beside, 600 - 5)), QColor(40, 40, 40));

    // A click beside the knob pages; it does not zoom the image.
    const int before = h->value();
    const QPoint side(h->knobRect().right() + 20, OverlayScrollBar::kThickness / 2);
    QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, side);
    // The bar starts at 1100, the centre of its range of 2200, so one page of 800 takes it to
    // 1900. The minimum covers a page that would run past the end.
    EXPECT_EQ(h->value(), std::min(h->maximum(), before + h->pageStep()));
    EXPECT_DOUBLE_EQ(*f.view->zoomPercent(), 100);
    // Dragging the knob scrolls one to one along the bar's free length.
    h->setValue(0);
    // The grip is read after the bar is set back to 0, because the knob has moved with the value.
    const QPoint grip = h->knobRect().center();
    QTest::mousePress(h, Qt::LeftButton, Qt::NoModifier, grip);
    // The move event is built by hand so that it carries the left button as held, which is what
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, grip + QPoint(100, 0),
        h->mapToGlobal(grip + QPoint(100, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h, &move);
    QTest::mouseRelease(h, Qt::LeftButton, Qt::NoModifier, grip + QPoint(100, 0));
    // The knob can travel the track less its own width, and that travel covers the whole range.
    // One point of dragging therefore scrolls several points of the image, and the tolerance
    // allows for rounding.
    const double free = h->width() - h->knobRect().width();
    EXPECT_NEAR(h->value(), 100 * h->maximum() / free, 2);
    EXPECT_NEAR(f.view->visibleRect().left(), h->value(), 1);
}

TEST(ZoomImageView, AtOneHundredPercentThePixelsShowAsTheyAreAndItsTilesGoWithTheImage)
{
    ZoomViewFixture f(QSize(800, 600));
    const QSize logical(3000, 2000);
    // Each pixel tells where it is, so that a tile drawn out of place shows.
    const auto patterned = [&logical](int seed) {
        QImage image(logical, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x]
                    = qRgb((x + seed) % 256, y % 256, (x / 256 * 16 + y / 256 * 40 + seed) % 256);
        }
        return image;
    };
    const auto shows = [&f](const QImage &image) {
        f.view->viewport()->repaint();
        const QImage shot
            = f.view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRectF placed = f.view->imageRect();
        // Scrolled into the image, its rectangle starts left of and above the viewport. The
        // negated position is the image pixel shown at the viewport's top left corner.
        const QPoint corner(int(std::lround(-placed.x())), int(std::lround(-placed.y())));
        // The scroll bars and the navigator lie over the bottom and right edges.
        const QRect checked(0, 0, shot.width() - 240, shot.height() - 180);
        // Pixels are compared one to one without scaling, which only makes sense at 100 %.
        return shot.copy(checked) == image.copy(checked.translated(corner));
    };
    const QImage first = patterned(0);
    f.view->setParams(f.params(first, logical));
    ASSERT_TRUE(ZoomViewFixture::waitUntil([&f] {
        f.view->viewport()->repaint();
        return f.view->chainLevels() > 0 && !f.view->renderingPending();
    }));
    f.view->setZoom(100.0, QPointF(0.37, 0.61));
    EXPECT_TRUE(shows(first));
    // The key names the image the tiles were cut from, and 0 means that there are none.
    EXPECT_EQ(f.view->tiledImageKey(), first.cacheKey());
    const int tiles = f.view->tileCount();
    EXPECT_GT(tiles, 0);
    // Panned by whole pixels, the tiles made before are drawn again beside new ones.
    f.view->centerOn(QPointF(0.45, 0.58));
    EXPECT_TRUE(shows(first));
    EXPECT_GE(f.view->tileCount(), tiles);

    // Another image of the same size: the tiles of the first go at once.
    const QImage second = patterned(97);
    f.view->setParams(f.params(second, logical));
    // Checked before anything is painted again: the tiles must go when the image is set, or the
    // next frame could mix the two pictures.
    EXPECT_EQ(f.view->tiledImageKey(), 0);
    EXPECT_EQ(f.view->tileCount(), 0);
    ASSERT_TRUE(ZoomViewFixture::waitUntil([&f] {
        f.view->viewport()->repaint();
        return f.view->chainLevels() > 0 && !f.view->renderingPending();
    }));
    EXPECT_TRUE(shows(second));
    EXPECT_EQ(f.view->tiledImageKey(), second.cacheKey());
}

namespace {

// Each pixel tells where it is, so that a part drawn out of place shows.
QImage placeMarked(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Blue rises by 16 from one 256-pixel column to the next and by 40 from row to row, so a part
    // shifted by exactly 256 pixels is noticed although red and green repeat.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 256 * 16 + y / 256 * 40) % 256);
    }
    return image;
}

// How many pixels of the view's window, as painted, differ from the image placed as the view
// places it, outside the knobs of the scroll bars and the navigator.
int pixelsOffTheImage(const ZoomImageView &view, const QImage &image)
{
    // The window's backing store holds what was really painted, frame by frame. Grabbing the
    // widget would paint it afresh and hide strips left over from a partial repaint.
    const QPaintDevice *device = view.backingStore()->paintDevice();
    // Without an image behind the window the pixels can't be read. The -1 makes a comparison with
    // 0 fail, so the check can't pass unnoticed.
    if (device->devType() != QInternal::Image)
        return -1;
    const QImage screen
        = static_cast<const QImage *>(device)->convertToFormat(QImage::Format_RGB32);
    const QWidget *viewport = view.viewport();
    // The backing store belongs to the whole window, so viewport points need this offset before
    // they are looked up in it.
    const QPoint at = viewport->mapTo(view.window(), QPoint(0, 0));
    QList<QRect> covered;
    // Only the knobs are left out, not the whole bars. The picture has to show through the rest of
    // a bar and is checked there too.
    for (const OverlayScrollBar *bar : { view.horizontalBar(), view.verticalBar() }) {
        if (bar->isVisible())
            covered.append(bar->knobRect().translated(bar->pos()));
    }
    if (view.navigator()->isVisible())
        covered.append(view.navigator()->geometry());
    const QRectF placed = view.imageRect();
    const QPoint corner(int(std::lround(placed.x())), int(std::lround(placed.y())));
    int wrong = 0;
    for (int y = 0; y < viewport->height(); ++y) {
        for (int x = 0; x < viewport->width(); ++x) {
            const QPoint p(x, y);
            if (std::any_of(covered.cbegin(), covered.cend(),
                    [&p](const QRect &r) { return r.contains(p); }))
                continue;
            // This needs a view at 100 % whose image overflows it both ways. Otherwise p - corner
            // would fall outside the image, or the pixels would not match one to one.
            if (screen.pixel(p + at) != image.pixel(p - corner))
                ++wrong;
        }
    }
    return wrong;
}

} // namespace

TEST(ZoomImageView, PannedAtOneHundredPercentEveryFrameOnScreenIsTheImageBesideTheBarsKnobs)
{
    ZoomViewFixture f(QSize(800, 600));
    const QImage image = placeMarked(QSize(3000, 2000));
    f.view->setParams(f.params(image));
    ASSERT_TRUE(ZoomViewFixture::waitUntil([&f] {
        f.view->viewport()->repaint();
        return f.view->chainLevels() > 0 && !f.view->renderingPending();
    }));
    f.view->setZoom(100.0, QPointF(0.3, 0.3));
    f.view->viewport()->repaint();
    // Without visible bars the strips under them would never be repainted apart, and the test
    // would prove nothing.
    ASSERT_TRUE(f.view->horizontalBar()->isVisible());
    ASSERT_TRUE(f.view->verticalBar()->isVisible());
    EXPECT_EQ(pixelsOffTheImage(*f.view, image), 0);
    // Each step moves the bars' knobs and the navigator's frame too, so that the strips under
    // them are painted again apart from the rest of the view.
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        // A step is 39 pixels to the right and 18 down, both whole, so the image stays on the
        // pixel grid and can be compared exactly.
        f.view->centerOn(QPointF(0.3 + i * 0.013, 0.3 + i * 0.009));
        f.view->viewport()->repaint();
        EXPECT_EQ(pixelsOffTheImage(*f.view, image), 0);
        // Half way, the navigator fades in over its corner.
        if (i == 4) {
            // The remaining steps are made with the navigator fully shown, so that its moving
            // frame takes part in the partial repaints.
            EXPECT_TRUE(
                ZoomViewFixture::waitUntil([&f] { return f.view->navigator()->opacity() == 1; }));
        }
    }
}

TEST(ZoomImageView, WorkAskedForAnImageLeftBeforeItStartsGivesWayToTheImageShown)
{
    ZoomViewFixture f(QSize(800, 600));
    // Shown on screen first, so that a repaint paints at once.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.view.get()));
    ZoomImageView::Params p = f.params(ZoomViewFixture::picture(QSize(3000, 2000), Qt::red));
    p.perfURL = QStringLiteral("/fotos/a.jpg");
    f.view->setParams(p);
    // The repaint asks for the red picture's rendering. The event loop doesn't run between here
    // and the next setParams, so that work is still waiting when the file changes.
    f.view->viewport()->repaint();
    EXPECT_TRUE(f.view->renderingPending());
    // Another file before the event loop has run.
    p = f.params(ZoomViewFixture::picture(QSize(800, 600), Qt::blue));
    p.perfURL = QStringLiteral("/fotos/b.jpg");
    f.view->setParams(p);
    // Waiting until nothing is pending also gives a late result for the red picture its chance to
    // arrive and do harm before the checks.
    ASSERT_TRUE(ZoomViewFixture::waitUntil([&f] {
        f.view->viewport()->repaint();
        return f.view->chainLevels() > 0 && !f.view->renderingPending();
    }));
    // 800, 400, 200 and 100 pixels wide: the halvings of the blue picture, not of the red one.
    EXPECT_EQ(f.view->chainLevels(), 4);
    EXPECT_EQ(f.view->viewport()->grab().toImage().pixelColor(400, 300), QColor(Qt::blue));
}
