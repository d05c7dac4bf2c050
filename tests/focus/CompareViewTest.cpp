// The compare view: the panes' arrangement, when a pane wants the full image, loads keyed by
// photo and rotation (late answers dropped), the active pane alone reporting its zoom, and a
// click on an inactive pane that only activates it.

#include "BurstTestSupport.h"
#include "support/InkBounds.h"

#include "model/ViewMode.h"
#include "views/compare/CompareView.h"
#include "views/preview/PreviewSource.h"
#include "views/preview/ZoomImageView.h"

#include <QHash>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using BurstTest::at;
using BurstTest::frame;

namespace {

// An image loader whose memory caches the test fills and whose answers the test gives.
class FakeSource final : public PreviewSource
{
public:
    // Both caches are keyed by the photo's preview path. A missing entry yields a null image,
    // which stands for "not in memory".
    QHash<QString, QImage> previews;
    QHash<QString, QImage> thumbs;
    // Gets one entry per call of full(), repeats included, so its size shows whether a pane asked
    // twice.
    QStringList fullAsks;

    QImage cachedPreview(const Photo &photo) override { return previews.value(photo.previewURL()); }
    QImage cachedThumbnail(const Photo &photo) override { return thumbs.value(photo.previewURL()); }
    bool hasPreview(const Photo &photo) const override
    {
        return previews.contains(photo.previewURL());
    }
    QFuture<QImage> thumbnail(const std::shared_ptr<Photo> &photo) override
    {
        return pending(m_thumbs, photo->previewURL());
    }
    QFuture<QImage> preview(const std::shared_ptr<Photo> &photo) override
    {
        return pending(m_previews, photo->previewURL());
    }
    // Reports no full image in memory, so a pane has to go through full(), where the request is
    // recorded.
    QImage loadedFull(const Photo &) override { return {}; }
    QFuture<QImage> full(const std::shared_ptr<Photo> &photo) override
    {
        fullAsks << photo->previewURL();
        return pending(m_fulls, photo->previewURL());
    }
    QImage rotatedFull(const QImage &image, const Photo &photo) override
    {
        // Turns only for odd quarter turns, where width and height swap; a half turn returns the
        // image as it is.
        return photo.rotation() % 2 ? image.transformed(QTransform().rotate(90)) : image;
    }
    int previewTarget() const override { return 2560; }
    void updateViewport(double, double) override { }

    // Like the two below, returns false when no request for the path is open. Asserting the result
    // therefore also proves that the pane asked.
    bool answerPreview(const QString &path, const QImage &image)
    {
        return answer(m_previews, path, image);
    }
    bool answerFull(const QString &path, const QImage &image)
    {
        return answer(m_fulls, path, image);
    }
    bool answerThumbnail(const QString &path, const QImage &image)
    {
        return answer(m_thumbs, path, image);
    }

    static QImage picture(int width, int height, QColor colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

private:
    using Promises = QHash<QString, std::shared_ptr<QPromise<QImage>>>;
    // Leaves a started promise under the path for the test to finish later. A second request for
    // the same path replaces the first, and a promise dropped unfinished cancels its future.
    static QFuture<QImage> pending(Promises &promises, const QString &path)
    {
        auto promise = std::make_shared<QPromise<QImage>>();
        promise->start();
        promises.insert(path, promise);
        return promise->future();
    }
    static bool answer(Promises &promises, const QString &path, const QImage &image)
    {
        // Taking the promise out makes each request answerable once; a second answer returns
        // false.
        const std::shared_ptr<QPromise<QImage>> promise = promises.take(path);
        if (!promise)
            return false;
        // The result has to be added before finish(), as a finished promise accepts no more
        // results.
        promise->addResult(image);
        promise->finish();
        return true;
    }
    Promises m_previews;
    Promises m_thumbs;
    Promises m_fulls;
};

PhotoMeta sized(int width, int height)
{
    PhotoMeta meta;
    meta.width = width;
    meta.height = height;
    return meta;
}

// A compare view on `count` photos shot one second apart, none of them in the source's memory. The
// view uses the state of the base and the source by reference, so it is declared last and
// destroyed first.
struct CompareFixture : BurstTest::StateFixture
{
    explicit CompareFixture(int count, int rating = 0)
    {
        for (int i = 0; i < count; ++i) {
            photos.append(frame(QStringLiteral("p%1.jpg").arg(i), at(i)));
            photos.constLast()->setRating(rating);
        }
        show(photos);
        view = std::make_unique<CompareView>(state, source);
        // 1203 leaves whole pixels around gaps of 3: 600 + 3 + 600 for two panes, and 399 + 3 +
        // 399 + 3 + 399 for three.
        view->resize(1203, 800);
        state.compare(photos);
    }
    ComparePane &pane(int index) { return *view->panes().at(index); }

    FakeSource source;
    AppState::PhotoList photos;
    std::unique_ptr<CompareView> view;
};

// Zooms the pane's view and waits until the pane has heard of it.
void zoomTo(ComparePane &pane, double percent)
{
    pane.zoomView()->setZoom(percent, QPointF(0.5, 0.5));
    EXPECT_TRUE(QTest::qWaitFor(
        [&pane, percent] { return pane.paneZoom() && std::abs(*pane.paneZoom() - percent) < 0.01; },
        5000));
}

} // namespace

TEST(CompareView, Arrangement)
{
    struct Case
    {
        int count;
        QList<QRectF> rects;
    };
    // Four panes make two rows: (800 - 3) / 2 gives a height of 398.5, and the second row starts
    // at 398.5 + 3 = 401.5. Up to three stay side by side at full height, and no panes give an
    // empty list.
    const std::vector<Case> cases = {
        { 1, { QRectF(0, 0, 1203, 800) } },
        { 2, { QRectF(0, 0, 600, 800), QRectF(603, 0, 600, 800) } },
        { 3, { QRectF(0, 0, 399, 800), QRectF(402, 0, 399, 800), QRectF(804, 0, 399, 800) } },
        { 4,
            { QRectF(0, 0, 600, 398.5), QRectF(603, 0, 600, 398.5), QRectF(0, 401.5, 600, 398.5),
                QRectF(603, 401.5, 600, 398.5) } },
        { 0, {} },
    };
    for (const Case &test : cases)
        EXPECT_EQ(CompareView::paneRects(QSizeF(1203, 800), test.count), test.rects) << test.count;
}

TEST(CompareView, PanesFollowTheComparedPhotos)
{
    CompareFixture fixture(2);
    ASSERT_EQ(fixture.view->panes().size(), 2);
    EXPECT_EQ(fixture.pane(0).geometry(), QRect(0, 0, 600, 800));
    EXPECT_EQ(fixture.pane(1).geometry(), QRect(603, 0, 600, 800));
    EXPECT_EQ(fixture.pane(1).headerName(), QStringLiteral("p1.jpg"));

    CompareFixture four(4);
    ASSERT_EQ(four.view->panes().size(), 4);
    // The rectangle starts at 401.5, which whole-pixel widget geometry rounds to 402.
    EXPECT_EQ(four.pane(3).geometry().topLeft(), QPoint(603, 402));
    // A photo that left the folder leaves its pane; the others stay where they are.
    ComparePane *first = &four.pane(0);
    // Only the folder's photos change here, and compare() is not called again: the view has to
    // notice by itself that p3.jpg is gone.
    four.show({ four.photos.at(0), four.photos.at(1), four.photos.at(2) });
    ASSERT_EQ(four.view->panes().size(), 3);
    // The same object, not just an equal one: a pane built anew would have lost its loaded images
    // and zoom.
    EXPECT_EQ(&four.pane(0), first);
    EXPECT_EQ(four.pane(2).geometry(), QRect(804, 0, 399, 800));
}

TEST(CompareView, TheHeaderDrawsTheStarsInThePlatformsYellow)
{
    CompareFixture fixture(2, 4);
    fixture.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.view.get()));
    // The active pane's capsule is drawn unfaded: its glyphs' solid pixels carry the pen's colour.
    const QImage pane = fixture.pane(0).grab().toImage();
    EXPECT_GT(pixelsOf(pane, QColor(255, 214, 10)), 0);
    // Plain yellow must not appear at all. The source has answered nothing, so no picture could
    // bring either colour into the pane.
    EXPECT_EQ(pixelsOf(pane, QColor(255, 255, 0)), 0);
}

TEST(CompareView, WhenTheFullImageIsWanted)
{
    struct Case
    {
        const char *title;
        std::optional<PhotoMeta> meta;
        int imageLong;
        std::optional<double> zoom;
        bool wanted;
    };
    // The full image is wanted once the drawn long side passes the loaded one by more than 5 %.
    // For 6000 pixels shown from 2560 the limit is 2560 x 1.05 = 2688: 44.8 % draws exactly 2688
    // and stays, 44.9 % draws 2694 and asks. Without a usable size in the metadata, the loaded
    // image's own long side takes its place.
    const std::vector<Case> cases = {
        { "at fit", std::nullopt, 1000, std::nullopt, false },
        { "no metadata, 105 %", std::nullopt, 1000, 105.0, false },
        { "no metadata, 106 %", std::nullopt, 1000, 106.0, true },
        { "6000 x 4000 from 2560, 44.8 %", sized(6000, 4000), 2560, 44.8, false },
        { "6000 x 4000 from 2560, 44.9 %", sized(6000, 4000), 2560, 44.9, true },
        { "metadata without a size", sized(0, 0), 1000, 106.0, true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        const std::shared_ptr<Photo> photo = frame(QStringLiteral("a.jpg"), at(0));
        // Replaces the metadata that frame() applied; an empty value leaves the photo with none.
        photo->setMeta(test.meta);
        const QImage image = FakeSource::picture(test.imageLong, test.imageLong * 2 / 3, Qt::gray);
        EXPECT_EQ(ComparePane::needsFull(*photo, image, test.zoom), test.wanted);
    }
    const std::shared_ptr<Photo> photo = frame(QStringLiteral("a.jpg"), at(0));
    // With nothing loaded yet there is no full image to want, even at 400 %.
    EXPECT_FALSE(ComparePane::needsFull(*photo, QImage(), 400.0));
}

// Takes one pane through its whole life: empty, preview, full image on zooming in, full image kept
// on zooming out, and a quarter turn that makes the full image stale.
TEST(CompareView, LoadsFullImagesAndDropsThemOnAQuarterTurn)
{
    CompareFixture fixture(2);
    const std::shared_ptr<Photo> &photo = fixture.photos.at(0);
    const QString path = photo->previewURL();
    ComparePane &pane = fixture.pane(0);
    // No preview in memory: nothing shown until the preview comes.
    EXPECT_TRUE(pane.image().isNull());
    ASSERT_TRUE(fixture.source.answerPreview(path, FakeSource::picture(1000, 600, Qt::red)));
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.image().isNull(); }, 30000));

    // The pane's own zoom view zooms: 105 % of a photo of unknown size wants nothing more.
    zoomTo(pane, 105);
    EXPECT_TRUE(fixture.source.fullAsks.isEmpty());
    zoomTo(pane, 200);
    // 200 % of a 1000-pixel preview passes the limit, and the pane must ask exactly once.
    ASSERT_EQ(fixture.source.fullAsks, QStringList { path });
    ASSERT_TRUE(fixture.source.answerFull(path, FakeSource::picture(4000, 2400, Qt::blue)));
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.full().isNull(); }, 30000));
    EXPECT_EQ(pane.zoomView()->params().image.width(), 4000);
    // Zooming back out keeps it.
    pane.zoomView()->setZoom(std::nullopt, QPointF(0.5, 0.5));
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.paneZoom(); }, 30000));
    EXPECT_EQ(pane.full().width(), 4000);
    // Still one request: the kept image spares a second load when the user zooms in again.
    EXPECT_EQ(fixture.source.fullAsks.size(), 1);

    // A quarter turn: the full image goes, the turned preview in memory is shown at once.
    fixture.source.previews.insert(path, FakeSource::picture(600, 1000, Qt::green));
    // The turned preview has to be in the cache before this line, because the pane looks there
    // during the change; the checks that follow don't wait.
    photo->setRotation(1);
    EXPECT_TRUE(pane.full().isNull());
    EXPECT_EQ(pane.image().size(), QSize(600, 1000));
    EXPECT_EQ(pane.zoomView()->params().image.size(), QSize(600, 1000));
}

// Changes the pane's photo while the first one's preview is still loading, then answers the old
// request before the new one.
TEST(CompareView, LateAnswersForAnotherPhotoAreDropped)
{
    CompareFixture fixture(2);
    ComparePane &pane = fixture.pane(0);
    const QString oldPath = fixture.photos.at(0)->previewURL();
    const std::shared_ptr<Photo> other = frame(QStringLiteral("other.jpg"), at(50));
    fixture.source.thumbs.insert(other->previewURL(), FakeSource::picture(420, 280, Qt::yellow));
    pane.setPhoto(other);
    // The thumbnail in memory shows while the preview loads.
    EXPECT_EQ(pane.image().size(), QSize(420, 280));
    ASSERT_TRUE(fixture.source.answerPreview(oldPath, FakeSource::picture(1000, 600, Qt::red)));
    // An answer may arrive through the event loop, so both calls give the old one its chance to do
    // harm. Without them the check below could pass merely because nothing had been delivered yet.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane.image().size(), QSize(420, 280));
    ASSERT_TRUE(
        fixture.source.answerPreview(other->previewURL(), FakeSource::picture(900, 600, Qt::red)));
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return pane.image().width() == 900; }, 30000));
}

TEST(CompareView, OnlyTheActivePaneReportsAndAClickActivates)
{
    CompareFixture fixture(3);
    ASSERT_EQ(fixture.state.compareActive(), 0);
    fixture.pane(1).reportZoom(250, 50);
    // The pane keeps its own 250 % all the same; only the state's zoom is reserved for the active
    // pane.
    EXPECT_EQ(fixture.state.zoom(), std::nullopt);
    EXPECT_EQ(fixture.pane(1).paneZoom(), 250.0);
    fixture.pane(0).reportZoom(300, 50);
    EXPECT_EQ(fixture.state.zoom(), 300.0);

    // A click on an inactive pane makes it active and does not zoom; then it zooms.
    const std::function<bool()> click = fixture.pane(2).zoomView()->params().beforeClickZoom;
    ASSERT_TRUE(click);
    // False tells the zoom view to leave this click alone. Activation has already happened inside
    // the call, as the next checks show.
    EXPECT_FALSE(click());
    EXPECT_EQ(fixture.state.compareActive(), 2);
    EXPECT_EQ(fixture.state.current(), fixture.photos.at(2));
    EXPECT_TRUE(fixture.pane(2).zoomView()->params().isActive);
    EXPECT_FALSE(fixture.pane(0).zoomView()->params().isActive);
    // Read afresh from the view rather than from `click`, so it checks what the view holds after
    // the activation.
    EXPECT_TRUE(fixture.pane(2).zoomView()->params().beforeClickZoom());

    // Back in the grid, a late report of the active pane (its full image arriving) leaves the
    // zoom cleared.
    fixture.pane(2).reportZoom(300, 50);
    // Makes sure there is a zoom to clear; otherwise the checks after showGrid() would prove
    // nothing.
    ASSERT_EQ(fixture.state.zoom(), 300.0);
    fixture.state.showGrid();
    ASSERT_EQ(fixture.state.zoom(), std::nullopt);
    fixture.pane(2).reportZoom(100, 50);
    EXPECT_EQ(fixture.state.zoom(), std::nullopt);
}

// A 300-pixel preview at 300 % would ask an ordinary photo's full image. Here the thumbnail has to
// be requested instead, and full() never called.
TEST(CompareView, OfflinePhotosTakeTheirThumbnailForTheFullImage)
{
    CompareFixture fixture(2);
    const std::shared_ptr<Photo> &photo = fixture.photos.at(1);
    // Set after the fixture has opened the view, so the preview request is already open and can be
    // answered as usual.
    photo->setOffline(true);
    ComparePane &pane = fixture.pane(1);
    ASSERT_TRUE(
        fixture.source.answerPreview(photo->previewURL(), FakeSource::picture(300, 200, Qt::red)));
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return !pane.image().isNull(); }, 30000));
    zoomTo(pane, 300);
    EXPECT_TRUE(fixture.source.fullAsks.isEmpty());
    ASSERT_TRUE(fixture.source.answerThumbnail(
        photo->previewURL(), FakeSource::picture(420, 280, Qt::red)));
    ASSERT_TRUE(QTest::qWaitFor([&pane] { return pane.full().width() == 420; }, 30000));
}
