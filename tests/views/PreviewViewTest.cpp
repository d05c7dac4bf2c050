// The large preview: which image it shows, the keyed loads that fill it (a stale answer never
// lands on a newer photo), when the full image is asked for, the label circle's place and
// measures, the info bar and the banner.

#include "PreviewTestSupport.h"

#include "imaging/PerfMeter.h"
#include "model/PhotoMeta.h"
#include "platform/prefs/Preferences.h"
#include "views/common/SymbolDrawing.h"
#include "views/preview/InfoBar.h"
#include "views/preview/LabelCircle.h"
#include "views/preview/PreviewLoader.h"
#include "views/preview/PreviewView.h"
#include "views/preview/VideoPreview.h"
#include "views/preview/ZoomImageView.h"

#include <QAtomicInt>
#include <QLabel>
#include <QMouseEvent>

#include <optional>

namespace {

QString pathOf(const QString &name)
{
    return QStringLiteral("/fotos/") + name;
}

class PreviewTest : public ViewsTest
{
protected:
    void TearDown() override
    {
        m_view.reset();
        ViewsTest::TearDown();
    }

    PreviewView &makeView(QSize size = QSize(1400, 900))
    {
        m_view = std::make_unique<PreviewView>(*m_state, m_source);
        m_view->resize(size);
        m_view->show();
        QCoreApplication::processEvents();
        return *m_view;
    }

    static std::shared_ptr<Photo> sized(const QString &name, qint64 width, qint64 height)
    {
        auto made = photo(name);
        PhotoMeta meta;
        meta.width = width;
        meta.height = height;
        made->setMeta(meta);
        return made;
    }

    QImage shown() const { return m_view->zoomView()->params().image; }

    FakePreviewSource m_source;
    std::unique_ptr<PreviewView> m_view;
};

} // namespace

TEST(PreviewPlacement, LabelCircleBesideTheImage)
{
    struct Case
    {
        const char *name;
        QSizeF area;
        QSize logical;
        std::optional<double> zoom;
        double scale;
        double size;
        std::optional<QPointF> centre;
    };
    const Case cases[] = {
        // k = min(1384 / 3000, 884 / 2000) = 0.442: 1326 wide, a margin of 37.
        { "fitted landscape", { 1400, 900 }, { 6000, 4000 }, std::nullopt, 2, 110, std::nullopt },
        // k = 884 / 3000 = 0.2947: 589.3 wide, a margin of 405.3.
        { "fitted portrait", { 1400, 900 }, { 4000, 6000 }, std::nullopt, 2, 110,
            QPointF(405.33 / 2, 450) },
        // At 10 % the landscape photo is 300 points wide: a margin of 550.
        { "zoomed out", { 1400, 900 }, { 6000, 4000 }, 10.0, 2, 110, QPointF(275, 450) },
        // Zoomed in, the image fills the width: no margin.
        { "zoomed in", { 1400, 900 }, { 4000, 6000 }, 100.0, 2, 110, std::nullopt },
        // A margin of exactly the size and 24 is enough; a point less is not.
        { "margin just enough", { 1000, 900 }, { 1336, 2000 }, 50.0, 1, 142, QPointF(83, 450) },
        { "margin half a point short", { 1000, 900 }, { 1338, 2000 }, 50.0, 1, 142, std::nullopt },
        { "nothing shown", { 1400, 900 }, { 0, 0 }, std::nullopt, 2, 110, std::nullopt },
        { "small circle", { 1400, 900 }, { 6000, 4000 }, std::nullopt, 2, 12, QPointF(18.5, 450) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QPointF> centre
            = PreviewView::labelCirclePlacement(c.area, c.logical, c.zoom, c.scale, c.size);
        ASSERT_EQ(centre.has_value(), c.centre.has_value());
        if (centre) {
            EXPECT_NEAR(centre->x(), c.centre->x(), 0.01);
            EXPECT_NEAR(centre->y(), c.centre->y(), 0.01);
        }
    }
}

TEST(PreviewPlacement, LabelCircleMeasures)
{
    struct Case
    {
        double size;
        double column;
        double stars;
        double number;
        double gap;
    };
    const Case cases[] = {
        { 110, 110, 22, 50.6, 19.8 },
        { 40, 60, 11, 18.4, 7.2 },
        { 60, 60, 12, 27.6, 10.8 },
        { 200, 200, 40, 92, 36 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_DOUBLE_EQ(LabelCircle::columnWidth(c.size), c.column);
        EXPECT_DOUBLE_EQ(LabelCircle::starPoints(c.size), c.stars);
        EXPECT_NEAR(LabelCircle::numberPoints(c.size), c.number, 1e-9);
        EXPECT_NEAR(LabelCircle::gap(c.size), c.gap, 1e-9);
    }
}

TEST_F(PreviewTest, LabelCircleShowsTheMarksAndLetsClicksThrough)
{
    // A portrait photo leaves room beside it.
    auto labelled = sized(QStringLiteral("a.jpg"), 4000, 6000);
    labelled->setColorClass(ColorClass::c3);
    auto starred = sized(QStringLiteral("b.jpg"), 4000, 6000);
    starred->setRating(4);
    auto plain = sized(QStringLiteral("c.jpg"), 4000, 6000);
    for (const auto &p : { labelled, starred, plain })
        m_source.thumbCache.insert(p->previewURL(), FakePreviewSource::picture(40, 60, Qt::red));
    load({ labelled, starred, plain });
    PreviewView &view = makeView();

    LabelCircle *circle = view.labelCircle();
    ASSERT_NE(circle, nullptr);
    EXPECT_TRUE(circle->showsDisc());
    EXPECT_FALSE(circle->showsPill());
    EXPECT_TRUE(circle->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(circle->toolTip().isEmpty());
    // Centred in the band left of the image, halfway down the image area.
    const QRect area = view.zoomView()->geometry();
    EXPECT_NEAR(circle->geometry().center().y(), area.height() / 2.0, 1.0);
    EXPECT_LT(circle->geometry().right(), view.zoomView()->imageRect().left());
    EXPECT_DOUBLE_EQ(circle->discRect().width(), 110);

    // A click on the circle reaches the image beneath it.
    QWidget *under = view.childAt(view.mapFromGlobal(circle->mapToGlobal(circle->rect().center())));
    EXPECT_EQ(under, view.zoomView()->viewport());

    // Stars alone: the pill at the top of the column.
    m_state->setCurrentIndex(1);
    circle = view.labelCircle();
    ASSERT_NE(circle, nullptr);
    EXPECT_FALSE(circle->showsDisc());
    EXPECT_TRUE(circle->showsPill());
    EXPECT_DOUBLE_EQ(circle->pillRect().top(), 0);

    // No label and no stars: no circle; a mark given makes it appear at once.
    m_state->setCurrentIndex(2);
    EXPECT_EQ(view.labelCircle(), nullptr);
    plain->setRating(1);
    EXPECT_NE(view.labelCircle(), nullptr);

    // The setting turns it off.
    m_prefs->setValue(QStringLiteral("labelCircle"), false);
    EXPECT_EQ(view.labelCircle(), nullptr);
}

TEST(PreviewPlacement, NeedsFullAtItsBoundary)
{
    // A 6000 x 4000 photo shown from a 2560-pixel preview: 2688 pixels are there.
    ScannedItem item;
    item.url = QStringLiteral("/fotos/a.jpg");
    item.previewURL = item.url;
    auto photo = Photo::make(item);
    PhotoMeta meta;
    meta.width = 6000;
    meta.height = 4000;
    photo->setMeta(meta);
    const QImage preview = FakePreviewSource::picture(2560, 1707, Qt::gray);
    const QImage full = FakePreviewSource::picture(6000, 4000, Qt::gray);
    struct Case
    {
        const char *name;
        const Photo *photo;
        QImage displayed;
        QImage full;
        std::optional<double> zoom;
        bool needs;
    };
    const Case cases[] = {
        { "45 %: 2700 > 2688", photo.get(), preview, {}, 45.0, true },
        { "44 %: 2640", photo.get(), preview, {}, 44.0, false },
        { "44.8 %: exactly 2688", photo.get(), preview, {}, 44.8, false },
        { "fitted", photo.get(), preview, {}, std::nullopt, false },
        { "no image", photo.get(), {}, {}, 200.0, false },
        { "no photo", nullptr, preview, {}, 200.0, false },
        // With the full image its own size is the logical size.
        { "full at 50 %", photo.get(), preview, full, 50.0, true },
        { "full at 40 %", photo.get(), preview, full, 40.0, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewView::needsFull(c.photo, c.displayed, c.full, c.zoom), c.needs);
    }
}

TEST(PreviewPlacement, LogicalSizeFollowsTheMetadata)
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/a.jpg");
    auto photo = Photo::make(item);
    const QImage thumb = FakePreviewSource::picture(420, 280, Qt::gray);
    EXPECT_EQ(PreviewView::logicalSize(photo.get(), thumb, {}), QSize(420, 280));
    EXPECT_EQ(PreviewView::logicalSize(photo.get(), {}, {}), QSize(0, 0));
    PhotoMeta meta;
    meta.width = 6000;
    meta.height = 4000;
    photo->setMeta(meta);
    EXPECT_EQ(PreviewView::logicalSize(photo.get(), thumb, {}), QSize(6000, 4000));
    // A turned photo keeps the displayed image's shape with the metadata's long side.
    const QImage turned = FakePreviewSource::picture(280, 420, Qt::gray);
    EXPECT_EQ(PreviewView::logicalSize(photo.get(), turned, {}), QSize(4000, 6000));
    const QImage full = FakePreviewSource::picture(5990, 3990, Qt::gray);
    EXPECT_EQ(PreviewView::logicalSize(photo.get(), thumb, full), QSize(5990, 3990));
}

TEST_F(PreviewTest, StaleLoadsNeverPaintOverANewerPhoto)
{
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")),
        photo(QStringLiteral("c.jpg")) });
    PreviewView &view = makeView();
    const QString a = pathOf(QStringLiteral("a.jpg"));
    const QString b = pathOf(QStringLiteral("b.jpg"));
    const QString c = pathOf(QStringLiteral("c.jpg"));
    EXPECT_EQ(m_source.previewAsks, QStringList { a });
    EXPECT_EQ(m_source.thumbAsks, QStringList { a });

    // Quickly on to b and c; the answers for a and b come after.
    m_state->setCurrentIndex(1);
    m_state->setCurrentIndex(2);
    EXPECT_EQ(m_source.previewAsks, (QStringList { a, b, c }));
    ASSERT_TRUE(m_source.answerPreview(a, FakePreviewSource::picture(300, 200, Qt::red)));
    ASSERT_TRUE(m_source.answerThumbnail(a, FakePreviewSource::picture(30, 20, Qt::red)));
    ASSERT_TRUE(m_source.answerPreview(b, FakePreviewSource::picture(300, 200, Qt::green)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.loader().loaded().has_value());
    EXPECT_FALSE(view.loader().placeholder().has_value());
    EXPECT_TRUE(shown().isNull());

    // c's own preview is stored and shown.
    const QImage cPreview = FakePreviewSource::picture(300, 200, Qt::blue);
    ASSERT_TRUE(m_source.answerPreview(c, cPreview));
    ASSERT_TRUE(waitUntil([&] { return view.loader().loaded().has_value(); }));
    EXPECT_EQ(view.loader().loaded()->url, c);
    EXPECT_EQ(shown().cacheKey(), cPreview.cacheKey());
    EXPECT_TRUE(view.zoomView()->params().perfSharp);
}

TEST_F(PreviewTest, PrefetchedPreviewAtOnceWithoutPlaceholder)
{
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")) });
    const QString b = pathOf(QStringLiteral("b.jpg"));
    const QImage ready = FakePreviewSource::picture(300, 200, Qt::yellow);
    m_source.previewCache.insert(b, ready);
    m_source.sufficient.insert(b);
    PreviewView &view = makeView();

    m_state->setCurrentIndex(1);
    // No event was processed: the preview was taken from memory.
    ASSERT_TRUE(view.loader().loaded().has_value());
    EXPECT_EQ(view.loader().loaded()->url, b);
    EXPECT_EQ(shown().cacheKey(), ready.cacheKey());
    EXPECT_FALSE(m_source.thumbAsks.contains(b));
    EXPECT_FALSE(m_source.previewAsks.contains(b));
}

// A photo whose preview is already being made gets no thumbnail decoded as its placeholder, and
// the placeholder asked for a photo left is withdrawn when the next photo is shown.
TEST_F(PreviewTest, NoPlaceholderForAPreviewOnItsWayAndNoneLeftForAPhotoPassed)
{
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")),
        photo(QStringLiteral("c.jpg")) });
    const QString a = pathOf(QStringLiteral("a.jpg"));
    const QString b = pathOf(QStringLiteral("b.jpg"));
    const QString c = pathOf(QStringLiteral("c.jpg"));
    m_source.making.insert(b);
    PreviewView &view = makeView();
    ASSERT_TRUE(m_source.thumbAsks.contains(a));
    EXPECT_FALSE(m_source.thumbnailWithdrawn(a));

    // On to b, whose preview is on its way: a's placeholder is withdrawn, none is asked for b.
    m_state->setCurrentIndex(1);
    EXPECT_TRUE(m_source.previewAsks.contains(b));
    EXPECT_FALSE(m_source.thumbAsks.contains(b));
    EXPECT_TRUE(m_source.thumbnailWithdrawn(a));

    // On to c, not prefetched: its placeholder is asked as before, and shown when it comes.
    m_state->setCurrentIndex(2);
    ASSERT_TRUE(m_source.thumbAsks.contains(c));
    const QImage thumb = FakePreviewSource::picture(30, 20, Qt::darkGreen);
    ASSERT_TRUE(m_source.answerThumbnail(c, thumb));
    ASSERT_TRUE(waitUntil([&] { return view.loader().placeholder().has_value(); }));
    EXPECT_EQ(view.loader().placeholder()->url, c);
}

// The preview asked for a photo left is withdrawn when the next photo is shown, so that the loader
// may drop what still waits for it; while a held key outpaces the loader, a photo reached gets no
// placeholder decoded from its file either, and its own preview is still shown when it comes.
TEST_F(PreviewTest, APhotoLeftWithdrawsItsPreviewAndAnOutpacedStepNoPlaceholder)
{
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")),
        photo(QStringLiteral("c.jpg")) });
    const QString a = pathOf(QStringLiteral("a.jpg"));
    const QString b = pathOf(QStringLiteral("b.jpg"));
    const QString c = pathOf(QStringLiteral("c.jpg"));
    PreviewView &view = makeView();
    ASSERT_TRUE(m_source.previewAsks.contains(a));
    EXPECT_FALSE(m_source.previewWithdrawn(a));

    m_state->setCurrentIndex(1);
    ASSERT_TRUE(m_source.previewAsks.contains(b));
    EXPECT_TRUE(m_source.previewWithdrawn(a));
    EXPECT_FALSE(m_source.previewWithdrawn(b));
    EXPECT_TRUE(m_source.thumbAsks.contains(b));

    m_source.outpaced = true;
    m_state->setCurrentIndex(2);
    ASSERT_TRUE(m_source.previewAsks.contains(c));
    EXPECT_TRUE(m_source.previewWithdrawn(b));
    EXPECT_FALSE(m_source.previewWithdrawn(c));
    EXPECT_FALSE(m_source.thumbAsks.contains(c));

    const QImage cPreview = FakePreviewSource::picture(300, 200, Qt::blue);
    ASSERT_TRUE(m_source.answerPreview(c, cPreview));
    ASSERT_TRUE(waitUntil([&] { return view.loader().loaded().has_value(); }));
    EXPECT_EQ(view.loader().loaded()->url, c);
    EXPECT_EQ(shown().cacheKey(), cPreview.cacheKey());
}

TEST_F(PreviewTest, AStepToAPrefetchedPreviewIsTimed)
{
    load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")) });
    const QString b = pathOf(QStringLiteral("b.jpg"));
    m_source.previewCache.insert(b, FakePreviewSource::picture(300, 200, Qt::yellow));
    m_source.sufficient.insert(b);
    m_state->switchMode(ViewMode::preview);
    makeView();
    PerfMeter &meter = PerfMeter::shared();
    meter.resetSamples();

    // The view shows the preview in memory while the index is set; that is the step's time.
    m_state->moveCurrent(1, false);
    EXPECT_EQ(shown().size(), QSize(300, 200));
    ASSERT_TRUE(waitUntil([&meter] { return !meter.hud().isEmpty(); }));
    EXPECT_EQ(meter.sharp().size(), 1);
    EXPECT_FALSE(meter.hud().startsWith(QStringLiteral("provisional")));
    meter.resetSamples();
}

TEST_F(PreviewTest, BestImageInMemoryWhileThePreviewLoads)
{
    auto a = photo(QStringLiteral("a.jpg"));
    load({ a });
    const QString path = a->previewURL();
    // A smaller preview in memory is shown as a preview at once, and no placeholder is fetched.
    const QImage small = FakePreviewSource::picture(200, 133, Qt::cyan);
    m_source.previewCache.insert(path, small);
    PreviewView &view = makeView();
    EXPECT_EQ(shown().cacheKey(), small.cacheKey());
    EXPECT_TRUE(view.displayedImage(a.get()).isPreview);
    EXPECT_TRUE(m_source.thumbAsks.isEmpty());

    // The larger one replaces it when it comes.
    const QImage large = FakePreviewSource::picture(600, 400, Qt::cyan);
    ASSERT_TRUE(m_source.answerPreview(path, large));
    ASSERT_TRUE(waitUntil([&] { return shown().cacheKey() == large.cacheKey(); }));

    // A quarter turn: the stored preview no longer belongs; the cache's is shown meanwhile.
    a->setRotation(1);
    EXPECT_FALSE(PreviewView::matches(view.loader().loaded(), a.get()));
    EXPECT_EQ(shown().cacheKey(), small.cacheKey());
}

TEST_F(PreviewTest, ThumbnailAfterThePreviewDoesNotReplaceIt)
{
    auto a = photo(QStringLiteral("a.jpg"));
    load({ a });
    PreviewView &view = makeView();
    const QString path = a->previewURL();
    EXPECT_TRUE(view.zoomView()->params().image.isNull());
    const QImage preview = FakePreviewSource::picture(300, 200, Qt::magenta);
    ASSERT_TRUE(m_source.answerPreview(path, preview));
    ASSERT_TRUE(waitUntil([&] { return view.loader().loaded().has_value(); }));
    ASSERT_TRUE(m_source.answerThumbnail(path, FakePreviewSource::picture(30, 20, Qt::black)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.loader().placeholder().has_value());
    EXPECT_EQ(shown().cacheKey(), preview.cacheKey());
}

TEST_F(PreviewTest, PlaceholderUntilThePreviewComes)
{
    auto a = photo(QStringLiteral("a.jpg"));
    load({ a });
    PreviewView &view = makeView();
    const QString path = a->previewURL();
    const QImage thumb = FakePreviewSource::picture(30, 20, Qt::darkGreen);
    ASSERT_TRUE(m_source.answerThumbnail(path, thumb));
    ASSERT_TRUE(waitUntil([&] { return shown().cacheKey() == thumb.cacheKey(); }));
    EXPECT_FALSE(view.zoomView()->params().perfSharp);
    EXPECT_FALSE(view.displayedImage(a.get()).isPreview);
}

TEST_F(PreviewTest, FullImageOnceWhenZoomedBeyondThePreview)
{
    auto a = sized(QStringLiteral("a.jpg"), 6000, 4000);
    load({ a });
    const QString path = a->previewURL();
    m_source.previewCache.insert(path, FakePreviewSource::picture(2560, 1707, Qt::gray));
    m_source.sufficient.insert(path);
    PreviewView &view = makeView();
    EXPECT_TRUE(m_source.fullAsks.isEmpty());

    m_state->setZoom(44.0);
    EXPECT_TRUE(m_source.fullAsks.isEmpty());
    m_state->setZoom(50.0);
    EXPECT_EQ(m_source.fullAsks, QStringList { path });
    m_state->setZoom(200.0);
    EXPECT_EQ(m_source.fullAsks.size(), 1);

    const QImage full = FakePreviewSource::picture(6000, 4000, Qt::gray);
    ASSERT_TRUE(m_source.answerFull(path, full));
    ASSERT_TRUE(waitUntil([&] { return view.loader().full().has_value(); }));
    EXPECT_EQ(shown().cacheKey(), full.cacheKey());
    EXPECT_EQ(view.zoomView()->params().logicalSize, QSize(6000, 4000));

    // Back to fitted and in again: the stored full image serves.
    m_state->setZoom(std::nullopt);
    EXPECT_EQ(shown().cacheKey(), full.cacheKey());
    m_state->setZoom(80.0);
    EXPECT_EQ(m_source.fullAsks.size(), 1);
}

TEST_F(PreviewTest, FullImageAbandonedWhenZoomedBackOut)
{
    auto a = sized(QStringLiteral("a.jpg"), 6000, 4000);
    load({ a });
    const QString path = a->previewURL();
    m_source.previewCache.insert(path, FakePreviewSource::picture(2560, 1707, Qt::gray));
    m_source.sufficient.insert(path);
    PreviewView &view = makeView();
    m_state->setZoom(100.0);
    m_state->setZoom(std::nullopt);
    ASSERT_TRUE(m_source.answerFull(path, FakePreviewSource::picture(6000, 4000, Qt::gray)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.loader().full().has_value());
}

TEST_F(PreviewTest, OverlayOnlyFromThePreview)
{
    auto a = photo(QStringLiteral("a.jpg"));
    load({ a });
    const QString path = a->previewURL();
    QAtomicInt made;
    QList<QSize> sizes;
    std::mutex lock;
    PreviewView &view = makeView();
    view.loader().setOverlayMaker([&](const QImage &image, bool, bool) {
        {
            std::lock_guard locker(lock);
            sizes << image.size();
        }
        made.ref();
        QImage overlay(image.size(), QImage::Format_ARGB32);
        overlay.fill(Qt::transparent);
        return overlay;
    });

    // Both off: nothing is made. Clipping on over a placeholder: nothing either.
    ASSERT_TRUE(m_source.answerThumbnail(path, FakePreviewSource::picture(30, 20, Qt::white)));
    ASSERT_TRUE(waitUntil([&] { return view.loader().placeholder().has_value(); }));
    m_prefs->setValue(QStringLiteral("showClipping"), true);
    QCoreApplication::processEvents();
    EXPECT_EQ(made.loadRelaxed(), 0);

    // The preview comes: the overlay is made from it, once, off the main thread.
    ASSERT_TRUE(m_source.answerPreview(path, FakePreviewSource::picture(300, 200, Qt::white)));
    ASSERT_TRUE(waitUntil([&] { return view.loader().overlay().has_value(); }));
    EXPECT_EQ(made.loadRelaxed(), 1);
    {
        std::lock_guard locker(lock);
        EXPECT_EQ(sizes, QList<QSize> { QSize(300, 200) });
    }
    EXPECT_FALSE(view.zoomView()->params().overlay.isNull());

    // Switched off, the stored overlay is not passed.
    m_prefs->setValue(QStringLiteral("showClipping"), false);
    EXPECT_TRUE(view.zoomView()->params().overlay.isNull());
    EXPECT_EQ(made.loadRelaxed(), 1);
}

TEST_F(PreviewTest, TheViewportIsToldInDevicePixels)
{
    load({ photo(QStringLiteral("a.jpg")) });
    m_source.target = 2048;
    PreviewView &view = makeView(QSize(1000, 700));
    ASSERT_FALSE(m_source.viewports.isEmpty());
    const double scale = PreviewView::backingScale();
    EXPECT_DOUBLE_EQ(m_source.viewports.last().width(), view.zoomView()->width() * scale);
    EXPECT_EQ(view.loader().viewPx(), 2048);
    const qsizetype asks = m_source.previewAsks.size();

    // Resizing with the same target restarts nothing; a new target asks again.
    view.resize(1100, 700);
    EXPECT_EQ(m_source.previewAsks.size(), asks);
    m_source.target = 3072;
    view.resize(1200, 700);
    EXPECT_EQ(view.loader().viewPx(), 3072);
    EXPECT_EQ(m_source.previewAsks.size(), asks + 1);
}

TEST_F(PreviewTest, InfoBarBannerAndVideo)
{
    auto still = photo(QStringLiteral("a.jpg"));
    auto offline = photo(QStringLiteral("b.jpg"));
    offline->setOffline(true);
    auto video = photo(QStringLiteral("c.mp4"));
    load({ still, offline, video });
    PreviewView &view = makeView();

    ASSERT_NE(view.infoBar(), nullptr);
    EXPECT_EQ(view.infoBar()->text(InfoBar::Item::position), QStringLiteral("1 / 3"));
    EXPECT_TRUE(view.bannerText().isEmpty());

    struct Case
    {
        const char *name;
        bool infoBar;
        bool perf;
        bool shown;
    };
    const Case cases[] = {
        { "both off", false, false, false },
        { "readout alone", false, true, true },
        { "bar alone", true, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs->setValue(QStringLiteral("showInfoBar"), c.infoBar);
        m_prefs->setValue(QStringLiteral("perfHUD"), c.perf);
        EXPECT_EQ(view.infoBar() != nullptr, c.shown);
    }

    // An offline photo with no disk name.
    m_state->setCurrentIndex(1);
    EXPECT_EQ(view.bannerText(), QStringLiteral("Disco «» no conectado · ") + offline->dirPath());
    offline->setVolumeName(QStringLiteral("Tarjeta"));
    m_state->setCurrentIndex(0);
    m_state->setCurrentIndex(1);
    EXPECT_TRUE(view.bannerText().startsWith(QStringLiteral("Disco «Tarjeta» no conectado · ")));
    const auto *bannerLabel = view.findChild<QWidget *>(QStringLiteral("PreviewBannerText"));
    ASSERT_NE(bannerLabel, nullptr);
    EXPECT_DOUBLE_EQ(bannerLabel->font().pointSizeF(), 12);
    EXPECT_EQ(bannerLabel->font().weight(), QFont::Medium);
    // The disk symbol before the text is drawn at the text's size.
    const auto *bannerSymbol = view.findChild<QLabel *>(QStringLiteral("PreviewBannerSymbol"));
    ASSERT_NE(bannerSymbol, nullptr);
    const int symbolPx = SymbolDrawing::pixels(bannerLabel->font().pointSizeF());
    EXPECT_EQ(bannerSymbol->pixmap().deviceIndependentSize().toSize(), QSize(symbolPx, symbolPx));

    // A video: the player, no info bar, no image view.
    m_state->setCurrentIndex(2);
    ASSERT_NE(view.videoPreview(), nullptr);
    EXPECT_EQ(view.videoPreview()->url(), video->url());
    EXPECT_EQ(view.infoBar(), nullptr);
    EXPECT_FALSE(view.zoomView()->isVisible());

    // Back to a photo: the player is gone.
    m_state->setCurrentIndex(0);
    EXPECT_EQ(view.videoPreview(), nullptr);
    EXPECT_TRUE(view.zoomView()->isVisible());
}

TEST_F(PreviewTest, ALongBannerGivesUpTheMiddleOfItsPath)
{
    const QString folders = QStringLiteral("Archivo/2026/Viajes por el norte de la península/"
                                           "Semana de montaña con los amigos de siempre/Día 3");
    auto offline = photo(folders + QStringLiteral("/a.jpg"));
    offline->setOffline(true);
    offline->setVolumeName(QStringLiteral("Tarjeta"));
    load({ offline });
    const QString whole = QStringLiteral("Disco «Tarjeta» no conectado · /fotos/") + folders;

    struct Case
    {
        const char *name;
        int width;
        bool shortened;
    };
    const Case cases[] = {
        { "wide", 1800, false },
        { "narrow", 500, true },
        { "narrower", 300, true },
    };
    PreviewView &view = makeView(QSize(1800, 900));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view.resize(c.width, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(view.bannerText(), whole);
        const QString shown = view.bannerShown();
        if (!c.shortened) {
            EXPECT_EQ(shown, whole);
            continue;
        }
        // One line, its start and the end of the path kept around "…".
        EXPECT_NE(shown, whole);
        EXPECT_EQ(shown.count(QChar(0x2026)), 1) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Disco «"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("a 3"))) << shown.toStdString();
    }
}

TEST_F(PreviewTest, ZoomIsReportedToTheState)
{
    auto a = sized(QStringLiteral("a.jpg"), 6000, 4000);
    load({ a });
    m_source.previewCache.insert(a->previewURL(), FakePreviewSource::picture(600, 400, Qt::gray));
    m_source.sufficient.insert(a->previewURL());
    PreviewView &view = makeView(QSize(1400, 900));
    const double expected = view.zoomView()->fitMagnification() * 100;
    ASSERT_GT(expected, 0);
    ASSERT_TRUE(waitUntil([&] { return std::abs(m_state->zoomFit() - expected) < 0.01; }));
    EXPECT_FALSE(m_state->zoom().has_value());
}

TEST_F(PreviewTest, AHiddenLargeViewLeavesTheZoomToTheShownView)
{
    auto a = sized(QStringLiteral("a.jpg"), 6000, 4000);
    auto b = sized(QStringLiteral("b.jpg"), 4000, 6000);
    load({ a, b });
    for (const auto &photo : { a, b }) {
        m_source.previewCache.insert(
            photo->previewURL(), FakePreviewSource::picture(600, 400, Qt::gray));
        m_source.sufficient.insert(photo->previewURL());
    }
    PreviewView &view = makeView(QSize(1400, 900));
    const double fitA = view.zoomView()->fitMagnification() * 100;
    ASSERT_TRUE(waitUntil([&] { return std::abs(m_state->zoomFit() - fitA) < 0.01; }));

    // Behind the compare view, whose active pane reports 100 % of its own fit; then another
    // photo becomes current. The hidden view's reports, had it made any, are delivered by now.
    view.hide();
    const struct
    {
        const char *step;
        std::function<void()> act;
    } steps[] = {
        { "a compare pane reports", [&] { m_state->reportZoom(100, 72); } },
        { "another photo is current", [&] { m_state->setCurrentIndex(1); } },
        { "the pane zooms further", [&] { m_state->reportZoom(150, 72); } },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.act();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(m_state->zoomFit(), 72);
    }
    EXPECT_EQ(m_state->zoom(), std::optional<double>(150));

    // Shown again, it reports the fit of what it shows.
    view.show();
    const double fitB = view.zoomView()->fitMagnification() * 100;
    ASSERT_GT(std::abs(fitB - 72), 1);
    EXPECT_TRUE(waitUntil([&] { return std::abs(m_state->zoomFit() - fitB) < 0.01; }))
        << m_state->zoomFit();
    EXPECT_EQ(m_state->zoom(), std::optional<double>(150));
}
