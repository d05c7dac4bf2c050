// The second-screen window: where it goes, how it opens and closes, what it shows, and that a
// photo whose decode fails never shows the photo before it.

#include "MenuTestSupport.h"

#include "support/FixtureMaker.h"
#include "support/InkBounds.h"
#include "support/Tools.h"

#include "app/SecondScreen.h"
#include "app/SecondScreenView.h"
#include "app/SecondScreenWindow.h"
#include "imaging/ImagePipeline.h"
#include "model/Appearance.h"
#include "model/Photo.h"
#include "views/common/EqualDigits.h"
#include "views/preview/VideoPreview.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// Waits for the view's picture to settle on something that passes `done`.
bool waitForImage(SecondScreenView &view, const std::function<bool(const QImage &)> &done)
{
    // One limit of 30 seconds covers the whole wait, however many pictures arrive that `done`
    // turns down.
    QDeadlineTimer deadline(30000);
    while (!done(view.image())) {
        QSignalSpy changed(&view, &SecondScreenView::imageChanged);
        // An expired deadline has 0 ms left, so at least 1 ms is asked for. After a timeout the
        // picture gets one last look instead of failing outright.
        if (!changed.wait(int(std::max<qint64>(1, deadline.remainingTime()))))
            return done(view.image());
    }
    return true;
}

// Deleting what deleteLater() left behind.
void dropDeleted()
{
    // The tests check their QPointers without returning to the main event loop, which would
    // otherwise carry out these deletions, so the pending ones are forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop until the future ends and gives its image, or a null image after 30 seconds.
QImage resultOf(const QFuture<QImage> &future)
{
    QFutureWatcher<QImage> watcher;
    // The spy and the watcher are connected before the future is set, so the finished signal
    // cannot come too early to be seen.
    QSignalSpy finished(&watcher, &QFutureWatcher<QImage>::finished);
    watcher.setFuture(future);
    if (!watcher.isFinished() && !finished.wait(30000))
        return {};
    return future.result();
}

QColor centre(const QImage &image)
{
    // The sample is taken three quarters of the way across and down: an 80 by 60 image is read at
    // (60, 45). The image must not be null.
    return image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
}

} // namespace

TEST(SecondScreenPlace, TheTargetIsAnotherDisplayAndTheTitledWindowIsInset)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    QScreen *only = screens.first();
    // The main window's own display is never the target, so with no other there is none. When the
    // main window's display is not known, as in the next line, the first one serves.
    EXPECT_EQ(SecondScreen::targetScreen({ only }, only), nullptr);
    EXPECT_EQ(SecondScreen::targetScreen({ only }, nullptr), only);
    EXPECT_EQ(SecondScreen::targetScreen({}, nullptr), nullptr);

    // The inset is 120 on the left and right and 80 at the top and bottom: 1920 - 240 = 1680 wide,
    // 1050 - 160 = 890 high, starting at (0 + 120, 30 + 80).
    EXPECT_EQ(SecondScreen::titledGeometry(QRect(0, 30, 1920, 1050)), QRect(120, 110, 1680, 890));
    // The display's own offset is kept, 1920 + 120 = 2040, so the window opens on that display and
    // not on the first.
    EXPECT_EQ(SecondScreen::titledGeometry(QRect(1920, 0, 1280, 800)), QRect(2040, 80, 1040, 640));
    // Without a display to measure, a fixed rectangle is used.
    EXPECT_EQ(SecondScreen::titledGeometry(std::nullopt), QRect(120, 80, 1160, 740));
}

TEST_F(MenuTest, WithOneDisplayTheLargeViewIsATitledWindowThatClosesBothWays)
{
    // The kind of window depends on the number of displays, so this case means nothing with a
    // second one attached.
    ASSERT_EQ(QGuiApplication::screens().size(), 1);
    QMainWindow main;
    main.setObjectName(QStringLiteral("main"));
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    choose(QStringLiteral("Visualización/Vista grande en la segunda pantalla"));
    // A QPointer turns null when the window is destroyed, which the end of each half of this test
    // relies on.
    QPointer<SecondScreenWindow> first = SecondScreen::shared().window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(m_state->secondScreenOn());
    EXPECT_EQ(first->kind(), SecondScreenWindow::Kind::titled);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Kavlo · vista grande"));
    EXPECT_FALSE(first->windowFlags() & Qt::FramelessWindowHint);
    // Without this attribute the large view does not count as a last window, so leaving it open
    // does not keep the application from quitting when the main window closes.
    EXPECT_FALSE(first->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    // In front of the main window, which keeps the keyboard.
    EXPECT_EQ(first->parentWidget(), &main);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(first->geometry(), SecondScreen::titledGeometry(main.screen()->availableGeometry()));
    // The menu entry changes its title with the state, and the next choice looks it up by the new
    // title, so the commands are brought up to date first.
    m_commands->update();

    // The toggle closes it and drops it.
    choose(QStringLiteral("Visualización/Cerrar la vista grande de la segunda pantalla"));
    EXPECT_FALSE(m_state->secondScreenOn());
    EXPECT_FALSE(SecondScreen::shared().window());
    // The shared object has already let go of the window; the window itself is destroyed only once
    // its deferred deletion has run.
    dropDeleted();
    EXPECT_TRUE(first.isNull());

    // A third toggle builds a new window; its close button turns the state off.
    SecondScreen::shared().toggle(*m_state);
    QPointer<SecondScreenWindow> second = SecondScreen::shared().window();
    ASSERT_TRUE(second);
    EXPECT_TRUE(m_state->secondScreenOn());
    // Closing through the window must end in the same state as the toggle: the flag off, no window
    // held and the object deleted.
    EXPECT_TRUE(second->close());
    EXPECT_FALSE(m_state->secondScreenOn());
    EXPECT_FALSE(SecondScreen::shared().window());
    dropDeleted();
    EXPECT_TRUE(second.isNull());
}

TEST_F(MenuTest, WithTwoDisplaysTheLargeViewCoversTheOtherWithoutTakingTheKeyboard)
{
    // The test runs itself again on two offscreen displays side by side.
    const QRect other(1600, 0, 1280, 800);
    if (QGuiApplication::screens().size() < 2) {
        // The variable is set only for the second run. If that run still sees one display, the
        // test fails here instead of starting itself again without end.
        ASSERT_FALSE(qEnvironmentVariableIsSet("KAVLO_TEST_PLATFORM")) << "one display only";
        const QString config = m_dir.write(QStringLiteral("screens.json"),
            QStringLiteral("{\"screens\": ["
                           "{\"name\": \"main\", \"x\": 0, \"y\": 0, \"width\": 1600, "
                           "\"height\": 1000, \"logicalDpi\": 96}, "
                           "{\"name\": \"other\", \"x\": %1, \"y\": %2, \"width\": %3, "
                           "\"height\": %4, \"logicalDpi\": 96}]}")
                .arg(QString::number(other.x()), QString::number(other.y()),
                    QString::number(other.width()), QString::number(other.height()))
                .toUtf8());
        // The filter spells out this test's full name, so renaming the test means changing the
        // string too.
        const ToolResult run = runTool(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=MenuTest."
                             "WithTwoDisplaysTheLargeViewCoversTheOtherWithoutTakingTheKeyboard") },
            {}, { QStringLiteral("KAVLO_TEST_PLATFORM=offscreen:configfile=") + config }, 120000);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        // GoogleTest can also exit with 0 when the filter matches nothing, so the output must show
        // that one test really ran and passed.
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
        // The first run ends here; everything below is for the run with two displays.
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QMainWindow main;
    main.setObjectName(QStringLiteral("main"));
    // The position puts the main window inside the first display, which leaves the second,
    // starting at x = 1600, as the target.
    main.setGeometry(100, 100, 800, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_EQ(main.screen(), screens.at(0));

    choose(QStringLiteral("Visualización/Vista grande en la segunda pantalla"));
    QPointer<SecondScreenWindow> window = SecondScreen::shared().window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(m_state->secondScreenOn());
    EXPECT_EQ(window->kind(), SecondScreenWindow::Kind::fullDisplay);
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->screen(), screens.at(1));
    // The window covers the display's whole rectangle, with none of the inset that the titled kind
    // has.
    EXPECT_EQ(window->geometry(), other);
    EXPECT_TRUE(window->isVisible());
    // The main window keeps the keyboard.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_EQ(QApplication::activeWindow(), &main);
    m_commands->update();

    // It has no close control: the toggle closes it.
    choose(QStringLiteral("Visualización/Cerrar la vista grande de la segunda pantalla"));
    EXPECT_FALSE(m_state->secondScreenOn());
    EXPECT_FALSE(SecondScreen::shared().window());
    dropDeleted();
    EXPECT_TRUE(window.isNull());
}

TEST(SecondScreenWindowKinds, TheFullDisplayWindowIsFramelessAndTakesNoKeyboard)
{
    TempDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(preferences);
    // The window is built directly, without SecondScreen choosing a display, so the flags of this
    // kind can be checked on a single display.
    SecondScreenWindow window(state, SecondScreenWindow::Kind::fullDisplay);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_NE(window.windowTitle(), QStringLiteral("Kavlo"));
}

TEST_F(MenuTest, TheViewFollowsTheCurrentPhotoAndItsMarks)
{
    SecondScreenView view(*m_state);
    EXPECT_TRUE(view.nameText().isEmpty());
    EXPECT_TRUE(view.positionText().isEmpty());
    // A view just built, neither resized nor shown, reports 3000 pixels. Once it is shown its real
    // size counts.
    EXPECT_EQ(view.screenPx(), 3000);
    view.resize(800, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The 800 points of width are multiplied by the pixel ratio, which never counts as less than
    // 1: 800 pixels at a ratio of 1, 1600 at 2.
    EXPECT_EQ(view.screenPx(),
        int(800 * std::max(1.0, QGuiApplication::primaryScreen()->devicePixelRatio())));

    QStringList names;
    for (int i = 1; i <= 6; ++i)
        names.append(QStringLiteral("%1.jpg").arg(i));
    ASSERT_TRUE(load(folder(QStringLiteral("v"), names)));
    // The argument is a step, not an index: from the first photo, 4 steps lead to the fifth.
    m_state->moveCurrent(4, false);
    EXPECT_EQ(view.nameText(), QStringLiteral("5.jpg"));
    EXPECT_EQ(view.positionText(), QStringLiteral("5 / 6"));
    EXPECT_TRUE(view.starsText().isEmpty());
    ASSERT_TRUE(waitForImage(view, [](const QImage &image) { return !image.isNull(); }));

    // Stars redraw the bar only; a turn loads the picture again, turned.
    const QSize upright = view.image().size();
    // The spy starts after the first picture has arrived, so that picture is not mistaken for an
    // effect of the stars.
    QSignalSpy changed(&view, &SecondScreenView::imageChanged);
    m_state->current()->setRating(3);
    EXPECT_EQ(view.starsText(), QStringLiteral("★★★"));
    EXPECT_EQ(changed.count(), 0);
    m_state->current()->setRotation(1);
    // One quarter turn swaps width and height. The check can tell the turned picture from the old
    // one only because the photo is not square.
    ASSERT_TRUE(waitForImage(
        view, [upright](const QImage &image) { return image.size() == upright.transposed(); }));
    EXPECT_FALSE(view.showsVideo());
}

// The position is in the UI font at 13 points, like the name beside it, and its digits are of one
// width: the bar is as wide as its name and position in those fonts, 10 points apart, with 14
// points on either side.
TEST_F(MenuTest, TheBarWritesThePositionInTheUIFontWithDigitsOfOneWidth)
{
    QStringList names;
    for (int i = 1; i <= 10; ++i)
        names.append(QStringLiteral("%1.jpg").arg(i));
    ASSERT_TRUE(load(folder(QStringLiteral("ten"), names)));
    SecondScreenView view(*m_state);
    QFont digits = view.infoBar()->font();
    // QFontInfo gives the font really found on the machine, so two requests that resolve to the
    // same family compare equal.
    EXPECT_EQ(QFontInfo(digits).family(), QFontInfo(QApplication::font()).family());
    digits.setPointSizeF(13);
    QFont name = digits;
    name.setWeight(QFont::Medium);
    EXPECT_TRUE(EqualDigits::holds(digits));

    for (const int index : { 0, 9 }) {
        SCOPED_TRACE(index);
        // The values work both as steps and as indices only because the first is 0: 0 + 0, then 0
        // + 9. With { 0, 4, 9 } the last step would aim at index 13 of 10 photos.
        m_state->moveCurrent(index, false);
        // Stars would widen the bar, and the sum below has no term for them.
        ASSERT_TRUE(view.starsText().isEmpty());
        ASSERT_EQ(view.positionText(), QStringLiteral("%1 / 10").arg(index + 1));
        EXPECT_EQ(view.infoBar()->sizeHint().width(),
            14 + QFontMetrics(name).horizontalAdvance(view.nameText()) + 10
                + QFontMetrics(digits).horizontalAdvance(view.positionText()) + 14);
    }
}

TEST_F(MenuTest, TheBarDrawsTheStarsInThePlatformsYellow)
{
    ASSERT_TRUE(load(folder(QStringLiteral("stars"), { QStringLiteral("1.jpg") })));
    m_state->current()->setRating(4);
    SecondScreenView view(*m_state);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.starsText(), QStringLiteral("★★★★"));

    const QImage bar = view.grab(view.infoBar()->geometry()).toImage();
    // The glyphs' solid pixels carry the pen's colour unblended.
    EXPECT_GT(pixelsOf(bar, QColor(255, 214, 10)), 0);
    // Pure yellow, with full green and no blue, must not appear anywhere in the bar.
    EXPECT_EQ(pixelsOf(bar, QColor(255, 255, 0)), 0);
}

TEST_F(MenuTest, TheBarsDotTakesALabelsNewColourAtOnce)
{
    ASSERT_TRUE(load(folder(QStringLiteral("dot"), { QStringLiteral("1.jpg") })));
    m_state->current()->setColorClass(ColorClass::c1);
    SecondScreenView view(*m_state);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Appearance is shared by the whole process, so the colours are kept here to be put back for
    // the tests that follow.
    const QStringList hexes = Appearance::shared().hexes();
    const QColor before = Appearance::shared().labelColor(1);
    const QColor after(16, 224, 240);
    ASSERT_NE(before, after);
    EXPECT_GT(pixelsOf(view.grab(view.infoBar()->geometry()).toImage(), before), 0);

    QStringList changed = hexes;
    // Entry 1 of the list is the colour of label 1, the one given to the photo above.
    changed[1] = after.name();
    Appearance::shared().setHexes(changed);
    // No events are processed between the change and this grab, so the bar has to use the new
    // colour the very next time it is painted.
    const QImage bar = view.grab(view.infoBar()->geometry()).toImage();
    // The old colours return before the checks, so a failed check cannot leave the altered list
    // behind.
    Appearance::shared().setHexes(hexes);
    EXPECT_GT(pixelsOf(bar, after), 0);
    EXPECT_EQ(pixelsOf(bar, before), 0);
}

TEST_F(MenuTest, AFailedDecodeShowsNoPictureRatherThanThePhotoBefore)
{
    const QString path = folder(QStringLiteral("bad"), { QStringLiteral("1.jpg") });
    // A photo whose file is not an image at all.
    QFile broken(path + QStringLiteral("/2.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The bytes begin as a JPEG file does but hold no picture. The length is given outright: 4
    // marker bytes and 18 of text.
    broken.write(QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 22));
    broken.close();
    ASSERT_TRUE(load(path));
    ASSERT_EQ(m_state->visible().size(), 2);
    // Emptying the caches makes the view read the files and not pictures kept from earlier tests.
    ImagePipeline::shared().purge();

    SecondScreenView view(*m_state);
    view.resize(400, 300);
    // The first photo must be on screen before the move; otherwise an empty view at the end would
    // prove nothing.
    ASSERT_TRUE(waitForImage(view, [](const QImage &image) { return !image.isNull(); }));
    EXPECT_EQ(view.nameText(), QStringLiteral("1.jpg"));

    QSignalSpy changed(&view, &SecondScreenView::imageChanged);
    m_state->moveCurrent(1, false);
    EXPECT_EQ(view.nameText(), QStringLiteral("2.jpg"));
    // The wait needs a change that arrives after moveCurrent has returned, which is how the failed
    // decode makes itself known.
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_TRUE(view.image().isNull());
}

TEST_F(MenuTest, TheViewShowsTheCachedPictureAtOnceAndKeepsItWhenTheDecodeFails)
{
    const QString path = folder(QStringLiteral("cached"), { QStringLiteral("1.jpg") });
    FixtureMaker::JpegOptions red;
    red.size = QSize(80, 60);
    // Green is what the last check of this test looks for in the picture.
    red.fill = QColor(0, 200, 0);
    ASSERT_TRUE(FixtureMaker::writeJpeg(path + QStringLiteral("/2.jpg"), red));
    ASSERT_TRUE(load(path));
    const std::shared_ptr<Photo> second = m_state->visible().at(1);
    // Its thumbnail is in the memory cache; then the file goes bad.
    const QImage thumbnail = resultOf(ImagePipeline::shared().thumbnail(second));
    ASSERT_FALSE(thumbnail.isNull());
    // Cutting the file to 10 bytes has to come after the thumbnail is made, so the cache holds a
    // picture that the file can no longer give.
    QFile::resize(second->previewURL(), 10);

    SecondScreenView view(*m_state);
    ASSERT_TRUE(waitForImage(view, [](const QImage &image) { return !image.isNull(); }));
    QSignalSpy changed(&view, &SecondScreenView::imageChanged);
    m_state->moveCurrent(1, false);
    // At once, from the cache.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(view.image().size(), thumbnail.size());
    // A second change follows when the decode of the cut file ends. The picture must still have
    // the thumbnail's size then, not be null.
    ASSERT_TRUE(changed.wait(30000));
    EXPECT_EQ(view.image().size(), thumbnail.size());
    // The fill has a green of 200; the limit of 150 leaves room for JPEG loss and scaling.
    EXPECT_GT(centre(view.image()).green(), 150);
}

TEST_F(MenuTest, WithoutAPhotoOnlyKavloShowsAtTheBottomCentre)
{
    // No folder has been loaded, so there is no current photo.
    SecondScreenView view(*m_state);
    view.resize(400, 300);
    const QImage shot = view.grab().toImage();
    // The lit pixels of the text: their box, on black everywhere else.
    QRect lit;
    // Uniting the one-pixel squares gives the smallest box around the lit pixels. The threshold of
    // 40 leaves out the faintest edge pixels.
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) > 40)
                lit |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(lit.isNull());
    // The measurements hold only while this font matches the one the view draws with: its own
    // family, light, at 28 points.
    QFont font = view.font();
    font.setPointSizeF(28);
    font.setWeight(QFont::Light);
    const QFontMetrics metrics(font);
    // "Kavlo" has no descender: it stands on the baseline, the descent above the bottom edge.
    EXPECT_GE(lit.bottom(), shot.height() - 1 - metrics.descent() - 3);
    // The text must rise past half a capital's height above the baseline, so a few stray lit
    // pixels at the bottom would not pass.
    EXPECT_LT(lit.top(), shot.height() - metrics.descent() - metrics.capHeight() / 2);
    EXPECT_GE(lit.top(), shot.height() - metrics.height());
    // Glyphs have unequal side bearings, so the centre of the lit pixels may lie up to 3 pixels
    // from the view's.
    EXPECT_LE(std::abs(lit.center().x() - shot.width() / 2), 3);
}

TEST_F(MenuTest, AVideoPlaysInThePreviewPlayerUnderTheBar)
{
    if (!hasTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString path = folder(QStringLiteral("clips"), { QStringLiteral("1.jpg") });
    // ffmpeg draws the clip itself from a test pattern, one second of 160 by 120, so no video has
    // to be kept with the tests.
    const ToolResult made = runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=duration=1:size=160x120:rate=25"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), path + QStringLiteral("/2.mp4") });
    ASSERT_TRUE(made.started && made.exitCode == 0);
    ASSERT_TRUE(load(path));
    ASSERT_EQ(m_state->visible().size(), 2);

    SecondScreenView view(*m_state);
    view.resize(640, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    m_state->moveCurrent(1, false);
    ASSERT_TRUE(view.showsVideo());
    // The still of the first photo is dropped when the video takes over.
    EXPECT_TRUE(view.image().isNull());
    VideoPreview *video = view.video();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->url(), m_state->current()->url());
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->geometry(), view.rect());

    // The bar lies over the player, 16 points above the bottom edge, in the middle.
    QWidget *bar = view.infoBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(view.positionText(), QStringLiteral("2 / 2"));
    // Qt paints sibling widgets in the order of the child list, so the later index means that the
    // bar lies on top.
    EXPECT_GT(view.children().indexOf(bar), view.children().indexOf(video));
    // QRect's bottom is the last row inside the rectangle, hence the 1: in a view 400 high the bar
    // ends at row 383.
    EXPECT_EQ(bar->geometry().bottom(), view.height() - 1 - 16);
    EXPECT_LE(std::abs(bar->geometry().center().x() - view.width() / 2), 1);
    // The same area is grabbed with and without the bar; a bar hidden behind the player would
    // leave both images alike. A hidden widget keeps its geometry, so both cuts match.
    const QImage withBar = view.grab().toImage().copy(bar->geometry());
    bar->hide();
    const QImage withoutBar = view.grab().toImage().copy(bar->geometry());
    bar->show();
    EXPECT_NE(withBar, withoutBar);

    // Back on a photo, the player lets go of the video and steps aside.
    m_state->moveCurrent(-1, false);
    EXPECT_FALSE(view.showsVideo());
    // The player is hidden, not deleted: the pointer taken earlier is still read here.
    EXPECT_FALSE(video->isVisible());
    EXPECT_TRUE(video->url().isEmpty());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(view.nameText(), QStringLiteral("1.jpg"));
}
