// The grid tool and the loupe's state: switching tools, which presses open the loupe, dragging
// the magnified point, closing, the image that arrives for the photo still shown, and the hover
// reports of the thumbnail cells. Also the clearing of the "new" badges.

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/LoupeState.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include "MetaTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Builds a photo of a single file that is its own preview. The file need not exist for tests that
// never load it: the badge test uses paths it does not create.
std::shared_ptr<Photo> photoAt(const QString &url)
{
    ScannedItem item;
    item.url = url;
    item.previewURL = url;
    item.files = { url };
    return Photo::make(item);
}

// `inCell` is measured in the cell's own points, so with the default cell (50, 75) means a quarter
// across and half down. A null photo leaves the hit empty, which stands for a press on bare grid.
LoupeEvent press(QPointF windowPoint, const std::shared_ptr<Photo> &photo, QPointF inCell,
    QSizeF cell = QSizeF(200, 150))
{
    LoupeEvent event;
    event.kind = LoupeEvent::Kind::press;
    event.windowPoint = windowPoint;
    // The content area starts below a 30-point menu bar.
    event.contentPoint = windowPoint - QPointF(0, 30);
    // A press under another title, or none, is refused, so these events need the one the state
    // accepts.
    event.windowTitle = QStringLiteral("Kavlo");
    if (photo)
        event.hit = LoupeHit { photo, inCell, cell };
    return event;
}

// Carries no hit: once the loupe is open, drags and releases are followed by their window point,
// even outside the thumbnail.
LoupeEvent moved(LoupeEvent::Kind kind, QPointF windowPoint)
{
    LoupeEvent event;
    event.kind = kind;
    event.windowPoint = windowPoint;
    event.contentPoint = windowPoint - QPointF(0, 30);
    event.windowTitle = QStringLiteral("Kavlo");
    return event;
}

// LoupeState is one object shared by the whole process, while the state, preferences and pipeline
// are new for each test. TearDown therefore has to empty the shared object, or an open loupe, a
// hovered photo or a pointer to a destroyed pipeline would reach the next test.
class Loupe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_pipeline = std::make_unique<ImagePipeline>(*m_prefs);
        loupe().setPipeline(m_pipeline.get());
        // A real JPEG, since some tests wait for its decoded image; with unequal sides a quarter
        // turn can be seen in its size.
        m_photo = photoAt(jpeg(QStringLiteral("a.jpg"), QSize(90, 60)));
        // Only the extension makes this a video; the content is never a playable clip.
        m_video = photoAt(m_dir.write(QStringLiteral("clip.MOV"), QByteArray("not a video")));
        m_state->setPhotos({ m_photo, m_video });
        m_state->applyFilter(PhotoFilter());
        m_state->setGridTool(GridTool::loupe);
    }
    void TearDown() override
    {
        loupe().close();
        // leave() acts only when given the photo now hovered, so it is asked for that one.
        loupe().leave(loupe().hoverPhoto().get());
        m_pipeline->shutDown();
        // The loupe keeps a plain pointer, so it must let go before the fixture destroys the
        // pipeline.
        loupe().setPipeline(nullptr);
    }

    static LoupeState &loupe() { return LoupeState::shared(); }

    QString jpeg(const QString &name, QSize size) const
    {
        FixtureMaker::JpegOptions options;
        options.size = size;
        const QString path = m_dir.filePath(name);
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
        return path;
    }

    // Members are destroyed from last to first: the pipeline and the state go before the
    // preferences they were built with, and the folder goes last. Keep this order when adding
    // members.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<ImagePipeline> m_pipeline;
    std::shared_ptr<Photo> m_photo;
    std::shared_ptr<Photo> m_video;
};

} // namespace

TEST_F(Loupe, HoverReportsAreClampedAndIgnoredForAnEmptyCell)
{
    loupe().hover(m_photo, QPointF(50, 30), QSizeF(200, 150));
    EXPECT_EQ(loupe().hoverPhoto(), m_photo);
    // 50 / 200 = 0.25 across and 30 / 150 = 0.2 down.
    EXPECT_EQ(loupe().hoverFraction(), QPointF(0.25, 0.2));
    EXPECT_EQ(loupe().hoverSize(), QSizeF(200, 150));

    // Each axis is limited to 0..1 by itself: -10 becomes 0, and 400 / 150 becomes 1.
    loupe().hover(m_photo, QPointF(-10, 400), QSizeF(200, 150));
    EXPECT_EQ(loupe().hoverFraction(), QPointF(0, 1));
    // A NaN coordinate counts as 0 and leaves the other axis intact.
    loupe().hover(m_photo, QPointF(std::nan(""), 75), QSizeF(200, 150));
    EXPECT_EQ(loupe().hoverFraction(), QPointF(0, 0.5));

    // A zero or negative size changes nothing.
    loupe().hover(m_video, QPointF(10, 10), QSizeF(0, 150));
    loupe().hover(m_video, QPointF(10, 10), QSizeF(100, -1));
    EXPECT_EQ(loupe().hoverPhoto(), m_photo);
    EXPECT_EQ(loupe().hoverFraction(), QPointF(0, 0.5));

    // Leaving another cell keeps the hovered photo; leaving its own cell forgets it.
    loupe().leave(m_video.get());
    EXPECT_EQ(loupe().hoverPhoto(), m_photo);
    loupe().leave(m_photo.get());
    EXPECT_EQ(loupe().hoverPhoto(), nullptr);
}

TEST_F(Loupe, TheToolSwitchesWithItsToastAndTheArrowClosesTheLoupe)
{
    // SetUp chose the loupe, so the arrow is set first to make the toggle go the way that opens
    // with a toast.
    m_state->setGridTool(GridTool::arrow);
    m_state->toggleGridTool();
    EXPECT_EQ(m_state->gridTool(), GridTool::loupe);
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->message,
        QStringLiteral("Lupa: mantén pulsado el clic sobre una miniatura (L: volver a la "
                       "flecha)"));

    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(100, 100), m_photo, QPointF(10, 10))));
    EXPECT_TRUE(loupe().photo());
    // No release is sent: switching to the arrow must close an open loupe by itself.
    m_state->toggleGridTool();
    EXPECT_EQ(m_state->gridTool(), GridTool::arrow);
    EXPECT_FALSE(loupe().photo());
    EXPECT_FALSE(loupe().start());
    EXPECT_EQ(m_state->toast()->message, QStringLiteral("Flecha: clic para seleccionar"));
}

TEST_F(Loupe, APressOpensOnlyOnAThumbnailOfThisGridWhenTheStateCanAct)
{
    // `change` spoils one thing, in the state or in the event, just before an otherwise valid
    // press.
    struct Case
    {
        const char *name;
        std::function<void(AppState &, LoupeEvent &)> change;
    };
    const Case refused[] = {
        { "arrow tool", [](AppState &s, LoupeEvent &) { s.setGridTool(GridTool::arrow); } },
        { "large view", [](AppState &s, LoupeEvent &) { s.setMode(ViewMode::preview); } },
        { "compare view", [](AppState &s, LoupeEvent &) { s.setMode(ViewMode::compare); } },
        { "another window",
            [](AppState &, LoupeEvent &e) { e.windowTitle = QStringLiteral("Ajustes"); } },
        { "no window", [](AppState &, LoupeEvent &e) { e.windowTitle.reset(); } },
        { "a sheet open", [](AppState &s, LoupeEvent &) { s.setActiveSheet(SheetKind::rename); } },
        { "an operation running", [](AppState &s, LoupeEvent &) { s.setProgress(OpProgress {}); } },
        { "empty grid space", [](AppState &, LoupeEvent &e) { e.hit.reset(); } },
        { "a video", [this](AppState &, LoupeEvent &e) { e.hit->photo = m_video; } },
        { "a drag with no loupe",
            [](AppState &, LoupeEvent &e) { e.kind = LoupeEvent::Kind::drag; } },
        { "a release with no loupe",
            [](AppState &, LoupeEvent &e) { e.kind = LoupeEvent::Kind::release; } },
        { "another event", [](AppState &, LoupeEvent &e) { e.kind = LoupeEvent::Kind::other; } },
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so that a mode, sheet or running operation set by one case
        // cannot be the reason the next is refused.
        AppState state(*m_prefs);
        state.setPhotos({ m_photo, m_video });
        state.applyFilter(PhotoFilter());
        state.setGridTool(GridTool::loupe);
        LoupeEvent event = press(QPointF(100, 100), m_photo, QPointF(10, 10));
        c.change(state, event);
        EXPECT_FALSE(state.handleLoupeEvent(event));
        EXPECT_FALSE(loupe().photo());
        EXPECT_FALSE(loupe().start());
    }
    // The same press with nothing spoiled opens the loupe, which shows that each refusal above
    // came from its own change. This state was given no photos: the photo comes from the event's
    // hit.
    AppState state(*m_prefs);
    state.setGridTool(GridTool::loupe);
    EXPECT_TRUE(state.handleLoupeEvent(press(QPointF(100, 100), m_photo, QPointF(10, 10))));
    EXPECT_EQ(loupe().photo(), m_photo);
}

TEST_F(Loupe, AStaleHoverDoesNotOpenTheLoupeOnEmptySpace)
{
    // The pointer was over the photo, then the grid scrolled: the press finds no thumbnail.
    loupe().hover(m_photo, QPointF(50, 50), QSizeF(200, 150));
    LoupeEvent event = press(QPointF(100, 100), nullptr, QPointF());
    EXPECT_FALSE(m_state->handleLoupeEvent(event));
    EXPECT_FALSE(loupe().photo());
    // The press also forgets the old hover, so no later step can fall back on it.
    EXPECT_EQ(loupe().hoverPhoto(), nullptr);

    // And a press on another thumbnail than the last reported opens on the one pressed.
    const std::shared_ptr<Photo> other = photoAt(jpeg(QStringLiteral("b.jpg"), QSize(60, 90)));
    // Hover is reported again because the refused press cleared it.
    loupe().hover(m_photo, QPointF(50, 50), QSizeF(200, 150));
    EXPECT_TRUE(m_state->handleLoupeEvent(press(QPointF(300, 100), other, QPointF(150, 0))));
    EXPECT_EQ(loupe().photo(), other);
    // The point comes from the press, 150 / 200 = 0.75, not from the (50, 50) reported for the
    // other photo.
    EXPECT_EQ(loupe().fraction(), QPointF(0.75, 0));
}

TEST_F(Loupe, PressDragAndReleaseMoveTheMagnifiedPointAcrossThePhoto)
{
    QSignalSpy photoChanged(&loupe(), &LoupeState::photoChanged);
    QSignalSpy fractionChanged(&loupe(), &LoupeState::fractionChanged);
    QSignalSpy locationChanged(&loupe(), &LoupeState::locationChanged);

    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(400, 300), m_photo, QPointF(50, 75))));
    EXPECT_EQ(loupe().photo(), m_photo);
    // The start holds the window point, fraction and cell size of the press, and each drag is
    // measured from it, not from the previous drag. At (500, 350) the x fraction is 0.25 + (500 -
    // 400) / 200 = 0.75.
    ASSERT_TRUE(loupe().start());
    EXPECT_EQ(loupe().start()->point, QPointF(400, 300));
    EXPECT_EQ(loupe().start()->fraction, QPointF(0.25, 0.5));
    EXPECT_EQ(loupe().start()->size, QSizeF(200, 150));
    EXPECT_EQ(loupe().fraction(), QPointF(0.25, 0.5));
    // The location is in content coordinates, 30 points above the window's: 300 - 30 = 270.
    EXPECT_EQ(loupe().location(), QPointF(400, 270));
    EXPECT_EQ(photoChanged.count(), 1);

    // Half a thumbnail to the right and a third of one down: half the photo across, a third
    // down (the window's y grows downwards like the fractions).
    EXPECT_TRUE(m_state->handleLoupeEvent(moved(LoupeEvent::Kind::drag, QPointF(500, 350))));
    EXPECT_DOUBLE_EQ(loupe().fraction().x(), 0.75);
    EXPECT_NEAR(loupe().fraction().y(), 0.5 + 1.0 / 3, 1e-12);
    EXPECT_EQ(loupe().location(), QPointF(500, 320));

    // Far beyond the thumbnail the point stays pinned to the photo's edges.
    EXPECT_TRUE(m_state->handleLoupeEvent(moved(LoupeEvent::Kind::drag, QPointF(5000, -900))));
    // Before limiting, x would be 0.25 + 4600 / 200 = 23.25 and y 0.5 - 1200 / 150 = -7.5.
    EXPECT_EQ(loupe().fraction(), QPointF(1, 0));
    EXPECT_TRUE(m_state->handleLoupeEvent(moved(LoupeEvent::Kind::drag, QPointF(-5000, 9000))));
    EXPECT_EQ(loupe().fraction(), QPointF(0, 1));

    // The same position again notifies nobody.
    fractionChanged.clear();
    locationChanged.clear();
    EXPECT_TRUE(m_state->handleLoupeEvent(moved(LoupeEvent::Kind::drag, QPointF(-5000, 9000))));
    EXPECT_EQ(fractionChanged.count(), 0);
    EXPECT_EQ(locationChanged.count(), 0);

    EXPECT_TRUE(m_state->handleLoupeEvent(moved(LoupeEvent::Kind::release, QPointF(0, 0))));
    EXPECT_FALSE(loupe().photo());
    EXPECT_FALSE(loupe().start());
    // The point, the location and the hover stay as they were.
    EXPECT_EQ(loupe().fraction(), QPointF(0, 1));
    // Still the last drag's, 9000 - 30 = 8970: the release at (0, 0) moves nothing.
    EXPECT_EQ(loupe().location(), QPointF(-5000, 8970));
    // No hover was reported in this test; the press itself set it.
    EXPECT_EQ(loupe().hoverPhoto(), m_photo);
    // With the loupe already closed, a second release is not taken.
    EXPECT_FALSE(m_state->handleLoupeEvent(moved(LoupeEvent::Kind::release, QPointF(0, 0))));
}

TEST_F(Loupe, TheFullImageArrivesTurnedForThePhotoStillShown)
{
    m_photo->setRotation(1);
    QSignalSpy imageChanged(&loupe(), &LoupeState::imageChanged);
    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(10, 10), m_photo, QPointF(1, 1))));
    // The load runs in the background, so nothing is shown straight after the first press.
    EXPECT_TRUE(loupe().image().isNull());
    ASSERT_TRUE(MetaTest::waitUntil([] { return !loupe().image().isNull(); }));
    // A 90 x 60 JPEG turned a quarter.
    EXPECT_EQ(loupe().image().size(), QSize(60, 90));
    EXPECT_EQ(imageChanged.count(), 1);

    // Opened again while the loader holds the image: at once, no load.
    m_state->handleLoupeEvent(moved(LoupeEvent::Kind::release, QPointF()));
    // Closing clears the image, so the one seen next must have been set by the second press.
    EXPECT_TRUE(loupe().image().isNull());
    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(10, 10), m_photo, QPointF(1, 1))));
    // Checked without waiting, since an image the loader still holds has to be there when the
    // press returns.
    EXPECT_EQ(loupe().image().size(), QSize(60, 90));
}

TEST_F(Loupe, ALateImageIsDroppedWhenTheLoupeClosedOrMovedOn)
{
    // The size differs from the first photo's 90 x 60, so it tells which image is shown.
    const std::shared_ptr<Photo> other = photoAt(jpeg(QStringLiteral("b.jpg"), QSize(40, 80)));
    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(10, 10), m_photo, QPointF(1, 1))));
    m_state->handleLoupeEvent(moved(LoupeEvent::Kind::release, QPointF()));
    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(10, 10), other, QPointF(1, 1))));
    // The first photo's decode finishes first or later; either way only the second's image
    // may be shown.
    ASSERT_TRUE(MetaTest::waitUntil([] { return !loupe().image().isNull(); }));
    EXPECT_EQ(loupe().image().size(), QSize(40, 80));
    // Asking for the first photo again and waiting ensures that its decode is over before the
    // check.
    QFuture<QImage> first = m_pipeline->full(m_photo);
    ASSERT_TRUE(MetaTest::waitUntil([&] { return first.isFinished(); }));
    // Runs the event loop for a moment, so that a late delivery still queued would arrive before
    // the size is read.
    QTest::qWait(20);
    EXPECT_EQ(loupe().image().size(), QSize(40, 80));

    // Closed before its image came: nothing is shown, nothing stays.
    m_state->handleLoupeEvent(moved(LoupeEvent::Kind::release, QPointF()));
    // Drops the held images. Otherwise the next press would show the photo at once and there would
    // be no late image to drop.
    m_pipeline->purge();
    ASSERT_TRUE(m_state->handleLoupeEvent(press(QPointF(10, 10), m_photo, QPointF(1, 1))));
    m_state->handleLoupeEvent(moved(LoupeEvent::Kind::release, QPointF()));
    QFuture<QImage> again = m_pipeline->full(m_photo);
    ASSERT_TRUE(MetaTest::waitUntil([&] { return again.isFinished(); }));
    QTest::qWait(20);
    EXPECT_TRUE(loupe().image().isNull());
}

TEST(NewMarks, ClearingTheBadgesSwitchesTheNewOnlyFilterOff)
{
    TempDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    const std::shared_ptr<Photo> a = photoAt(QStringLiteral("/f/a.jpg"));
    const std::shared_ptr<Photo> b = photoAt(QStringLiteral("/f/b.jpg"));
    const std::shared_ptr<Photo> c = photoAt(QStringLiteral("/f/c.jpg"));
    b->setNew(true);
    c->setNew(true);
    state.setPhotos({ a, b, c });
    // Set by hand to agree with the two photos marked above, which are flagged one by one.
    state.setNewCount(2);
    PhotoFilter filter;
    filter.newOnly = true;
    filter.minRating = 0;
    state.applyFilter(filter);
    ASSERT_EQ(state.visible().size(), 2);

    // One call has to clear the marks, the count and the filter together. A filter left on would
    // hide every photo, since none is new any more.
    state.clearNewMarks();
    EXPECT_FALSE(b->isNew());
    EXPECT_FALSE(c->isNew());
    EXPECT_EQ(state.newCount(), 0);
    EXPECT_FALSE(state.filter().newOnly);
    EXPECT_EQ(state.visible().size(), 3);

    // Without the filter the filter is left alone.
    PhotoFilter rated;
    rated.minRating = 2;
    state.applyFilter(rated);
    // Attached after applyFilter, so the change made by the test itself is not counted.
    QSignalSpy filterChanged(&state, &AppState::filterChanged);
    state.clearNewMarks();
    EXPECT_EQ(filterChanged.count(), 0);
    EXPECT_EQ(state.filter(), rated);
}
