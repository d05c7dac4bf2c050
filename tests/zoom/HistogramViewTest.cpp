/*
 * Tests the clipping badges, the count of clipped pixels, the exposure texts, and two widgets that
 * follow the current photo of an AppState. A photo is made current through setPhotos, setVisible
 * and setCurrentIndex, in that order. The exposure strip then shows the photo's PhotoMeta and can
 * be read at once. The histogram view works on a picture the test has put in the thumbnail cache
 * under the photo's preview URL, and its result arrives through the event loop, so the tests wait
 * for dataChanged before they read it.
 */
#include "marks/MarksTestSupport.h"

#include "imaging/HistogramData.h"
#include "imaging/ImageBox.h"
#include "imaging/ImagePipeline.h"
#include "imaging/MemoryImageCache.h"
#include "model/AppState.h"
#include "model/FacetFormat.h"
#include "model/PhotoMeta.h"
#include "views/common/SymbolDrawing.h"
#include "zoom/ui/ExposureStrip.h"
#include "zoom/ui/HistogramView.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>

#include <cmath>
#include <limits>

TEST(ClipBadge, LightsStrictlyAboveThreeTenthsOfAPercent)
{
    struct Case
    {
        const char *text;
        float value;
        bool on;
        const char *toolTip;
    };
    // The first row sits exactly on the limit: 0.3f is slightly more than the double 0.3, so a
    // comparison made in double would light the badge. The tooltip rounds to one decimal, which is
    // why 0.31 lights it and yet reads 0.3 %.
    const Case cases[] = {
        { "Sombras", 0.3f, false, "Sombras: sin recorte" },
        { "Sombras", 0.31f, true, "Sombras recortadas: 0.3 %" },
        { "Luces", 1.26f, true, "Luces recortadas: 1.3 %" },
        { "Luces", 0, false, "Luces: sin recorte" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.toolTip);
        ClipBadge badge(QString::fromUtf8(c.text), Qt::blue);
        badge.setValue(c.value);
        EXPECT_EQ(badge.isOn(), c.on);
        EXPECT_EQ(badge.toolTip(), QString::fromUtf8(c.toolTip));
    }
}

TEST(HistogramData, ClippedPixels)
{
    struct Case
    {
        QRgb pixel;
        bool shadow;
        bool highlight;
    };
    // The two rules are not symmetrical. One channel at 254 or more is enough for a clipped
    // highlight, as in (254, 0, 0), while a shadow needs all three channels at 1 or less, so (1,
    // 1, 2) is not one.
    const Case cases[] = {
        { qRgb(254, 0, 0), false, true },
        { qRgb(1, 1, 2), false, false },
        { qRgb(0, 0, 0), true, false },
        { qRgb(1, 1, 1), true, false },
        { qRgb(2, 1, 1), false, false },
        { qRgb(0, 255, 0), false, true },
        { qRgb(253, 253, 253), false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
        // A quarter of the pixels of a mid grey picture.
        QImage image(4, 4, QImage::Format_RGB32);
        image.setColorSpace(QColorSpace(QColorSpace::SRgb));
        image.fill(qRgb(128, 128, 128));
        // Fills the top row, 4 of 16 pixels, which gives the 25 percent expected below. The grey
        // of the rest, 128, counts towards neither end.
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, 0, c.pixel);
        const std::optional<HistogramData> data = HistogramData::compute(image);
        ASSERT_TRUE(data);
        EXPECT_FLOAT_EQ(data->clipLow, c.shadow ? 25 : 0);
        EXPECT_FLOAT_EQ(data->clipHigh, c.highlight ? 25 : 0);
    }
}

TEST(ExposureTexts, ShutterApertureAndIso)
{
    struct Case
    {
        double seconds;
        const char *text;
    };
    // Fast times are written as a fraction, 0.004 as 1/250, and half a second or more in seconds
    // with a double quote. Zero, NaN and infinity have no meaningful reciprocal or duration and
    // give the dash.
    const Case cases[] = {
        { 0.004, "1/250" },
        { 1.0 / 60, "1/60" },
        { 0.5, "0.5\"" },
        { 2, "2\"" },
        { 0, "—" },
        { std::nan(""), "—" },
        { std::numeric_limits<double>::infinity(), "—" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatShutter(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    TempDir dir;
    const std::shared_ptr<Photo> photo = photoOf({ dir.write(QStringLiteral("A.JPG"), "jpeg") });
    ASSERT_TRUE(photo);
    AppState state { Preferences::shared() };
    ExposureStrip strip(state);
    // With no current photo the strip still returns three texts, so callers can index them without
    // checking the length.
    EXPECT_EQ(strip.texts(),
        QStringList({ QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—") }));
    state.setPhotos({ photo });
    state.setVisible({ photo });
    state.setCurrentIndex(0);
    EXPECT_EQ(strip.texts(),
        QStringList({ QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—") }));
    // A summary that arrives later shows without further calls.
    PhotoMeta meta;
    meta.exposure = 0.004;
    meta.aperture = 2.8;
    meta.iso = 12800;
    photo->setMeta(meta);
    EXPECT_EQ(strip.texts(),
        QStringList({ QStringLiteral("1/250"), QStringLiteral("f/2.8"), QStringLiteral("12800") }));
    // A whole aperture drops its decimals, f/8 and not f/8.0, and a value that goes missing
    // returns to the dash instead of leaving the earlier 12800 in place.
    meta.aperture = 8;
    meta.exposure = 1.0 / 60;
    meta.iso.reset();
    photo->setMeta(meta);
    EXPECT_EQ(strip.texts(),
        QStringList({ QStringLiteral("1/60"), QStringLiteral("f/8"), QStringLiteral("—") }));
}

TEST(HistogramView, ShowsTheCurrentPhotosHistogramOnceItStays)
{
    TempDir dir;
    const std::shared_ptr<Photo> photo = photoOf({ dir.write(QStringLiteral("C.JPG"), "jpeg") });
    ASSERT_TRUE(photo);
    // A colourful picture, thumbnail-sized, held in the thumbnail cache: red, green and blue
    // thirds, with a dark strip that clips the shadows.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            const QRgb colour = y < 20 ? qRgb(0, 0, 0)
                : x < 100              ? qRgb(200, 40, 40)
                : x < 200              ? qRgb(40, 180, 60)
                                       : qRgb(50, 70, 220);
            picture.setPixel(x, y, colour);
        }
    }
    // Supplies the pixels that the figures below are worked out from. The key must be the photo's
    // preview URL for the view to find them.
    ImagePipeline::shared().thumbCache().insert(photo->previewURL(),
        std::make_shared<ImageBox>(picture, ImagePipeline::thumbPixels), picture.sizeInBytes());

    AppState state { Preferences::shared() };
    HistogramView view(state);
    view.resize(300, 140);
    view.show();
    EXPECT_FALSE(view.data());
    state.setPhotos({ photo });
    state.setVisible({ photo });
    state.setCurrentIndex(0);
    // The spy is attached after the photo is chosen, and wait() needs a signal that comes while it
    // runs. This holds because the analysis reports back through the event loop and not from
    // inside setCurrentIndex.
    QSignalSpy computed(&view, &HistogramView::dataChanged);
    ASSERT_TRUE(computed.wait(30000));
    ASSERT_TRUE(view.data());
    const HistogramData &data = *view.data();
    // Bars are relative to the tallest one. Red is 200 in 100 columns of 180 rows, 18000 pixels,
    // and no other red value has more, so its bar is exactly 1.
    EXPECT_FLOAT_EQ(data.r.at(200), 1.0f);
    EXPECT_GT(data.g.at(180), 0.5f);
    EXPECT_GT(data.b.at(220), 0.5f);
    // The black strip is 20 of 200 rows, so 10 percent. The brightest channel in the picture is
    // 220, well under the highlight limit, and that badge stays dark.
    EXPECT_NEAR(data.clipLow, 10, 0.01);
    EXPECT_TRUE(view.shadowsBadge()->isOn());
    EXPECT_FALSE(view.highlightsBadge()->isOn());
    // The badges are triangles of 7 points, 5 points in from the box's top corners.
    const int side = SymbolDrawing::pixels(7);
    EXPECT_EQ(view.shadowsBadge()->geometry(), QRect(5, 5, side, side));
    EXPECT_EQ(view.highlightsBadge()->geometry(), QRect(view.width() - 5 - side, 5, side, side));
    // The drawing adds the channels up: the box is no longer a plain dark grey.
    const QImage shown = view.grab().toImage();
    int colourful = 0;
    for (int x = 0; x < shown.width(); ++x) {
        // Grey has a saturation of 0, so a column above 80 on this row must show a coloured part
        // of the drawing.
        const QColor c = shown.pixelColor(x, 120);
        colourful += c.saturation() > 80 ? 1 : 0;
    }
    EXPECT_GT(colourful, 10);
    // The cache belongs to the whole process; emptying it keeps this picture from reaching later
    // tests.
    ImagePipeline::shared().thumbCache().clear();
}

TEST(HistogramView, OnlyAViewOnScreenAnalyses)
{
    TempDir dir;
    // Two photos of one colour each, held in the thumbnail cache: a dark one that clips the
    // shadows and a bright one that clips the highlights.
    AppState::PhotoList photos;
    for (const QRgb colour : { qRgb(0, 0, 0), qRgb(255, 255, 255) }) {
        const std::shared_ptr<Photo> photo
            = photoOf({ dir.write(QStringLiteral("P%1.JPG").arg(photos.size()), "jpeg") });
        ASSERT_TRUE(photo);
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
        picture.fill(colour);
        ImagePipeline::shared().thumbCache().insert(photo->previewURL(),
            std::make_shared<ImageBox>(picture, ImagePipeline::thumbPixels), picture.sizeInBytes());
        photos.append(photo);
    }

    AppState state { Preferences::shared() };
    QWidget panel;
    panel.resize(300, 140);
    // The view is declared after its parent and is therefore destroyed first, which takes it off
    // the panel's list of children. The other way round, the panel would delete an object that
    // lives on the stack.
    HistogramView view(state, &panel);
    view.resize(300, 140);
    // Attached before any photo is set, so one spy serves both rounds: each wait() needs a new
    // signal and does not count earlier ones.
    QSignalSpy computed(&view, &HistogramView::dataChanged);

    // The panel is closed: the current photo is not analysed.
    state.setPhotos(photos);
    state.setVisible(photos);
    state.setCurrentIndex(0);
    EXPECT_FALSE(view.isWaiting());
    EXPECT_FALSE(view.data());

    // Opened, it analyses the photo current then.
    panel.show();
    // Showing the panel is enough to start the work: no photo is set again, so the view has to
    // look up the current one itself.
    EXPECT_TRUE(view.isWaiting());
    ASSERT_TRUE(computed.wait(30000));
    ASSERT_TRUE(view.data());
    // Every pixel of the first picture is black, so 100 identifies that photo's histogram.
    EXPECT_FLOAT_EQ(view.data()->clipLow, 100);

    // Closed while the next photo waits: that work is dropped and the shown histogram stays.
    state.setCurrentIndex(1);
    EXPECT_TRUE(view.isWaiting());
    panel.hide();
    EXPECT_FALSE(view.isWaiting());
    // The data is still the first photo's, although the second is current by now; closing the
    // panel neither clears nor updates it.
    ASSERT_TRUE(view.data());
    EXPECT_FLOAT_EQ(view.data()->clipLow, 100);

    // Opened again, it starts over for the current photo.
    panel.show();
    EXPECT_TRUE(view.isWaiting());
    ASSERT_TRUE(computed.wait(30000));
    ASSERT_TRUE(view.data());
    // These two values swap places compared with the first photo, which proves that the result is
    // the white picture's and not the one kept from before.
    EXPECT_FLOAT_EQ(view.data()->clipHigh, 100);
    EXPECT_FLOAT_EQ(view.data()->clipLow, 0);
    ImagePipeline::shared().thumbCache().clear();
}

// The exposure values keep to their cells: at 15 points where the strip has the room, smaller in
// a narrow strip (the info panel at its default width of 330 and at its narrowest of 260), never
// over a divider or the next value, and shortened with "…" only when even 8 points are too wide.
TEST(ExposureStrip, ValuesShrinkToTheirCellsInANarrowStrip)
{
    TempDir dir;
    const std::shared_ptr<Photo> photo = photoOf({ dir.write(QStringLiteral("A.JPG"), "jpeg") });
    ASSERT_TRUE(photo);
    AppState state { Preferences::shared() };
    state.setPhotos({ photo });
    state.setVisible({ photo });
    state.setCurrentIndex(0);
    ExposureStrip strip(state);

    struct Case
    {
        int width;
        double exposure;
        int iso;
        bool full; // all three at 15 points
        bool whole; // all three unshortened
    };
    // The widths 288 and 218 are each 42 less than the panel widths 330 and 260. The last two rows
    // share a width and differ in their texts: "1/250" and "800" fit once they are made smaller,
    // while "1/8000" and "12800" do not both fit even at 8 points.
    const Case cases[] = {
        { 520, 1.0 / 8000, 12800, true, true },
        { 288, 1.0 / 8000, 12800, false, true },
        { 218, 1.0 / 250, 800, false, true },
        { 218, 1.0 / 8000, 12800, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.iso);
        PhotoMeta meta;
        meta.exposure = c.exposure;
        meta.aperture = 2.8;
        meta.iso = c.iso;
        photo->setMeta(meta);
        // The full texts, which the drawn ones are compared with further down.
        const QStringList values = strip.texts();
        ASSERT_EQ(values.at(1), QStringLiteral("f/2.8"));
        strip.resize(c.width, strip.sizeHint().height());
        strip.show();
        // Lets the pending layout and resize events run; read earlier, the children's positions
        // could still belong to the previous width.
        QCoreApplication::processEvents();
        // A minimum width in the layout could hold the strip wider than asked, and the narrow
        // cases would then test nothing.
        EXPECT_EQ(strip.width(), c.width);
        QList<QRect> frames;
        for (QWidget *child : strip.findChildren<QWidget *>()) {
            // Positions are mapped to the strip because a child may sit inside another widget, and
            // rectangles from different parents cannot be compared.
            if (child->objectName() == u"exposureValue"
                || child->objectName() == u"exposureDivider")
                frames.append(QRect(child->mapTo(&strip, QPoint(0, 0)), child->size()));
        }
        // Three values with two dividers between them. Each must lie inside the strip, and no pair
        // may overlap.
        ASSERT_EQ(frames.size(), 5);
        for (int i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(strip.rect().contains(frames[i])) << i;
            for (int j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i].intersects(frames[j])) << i << " " << j;
        }
        // Pairs of point size and the text as drawn, in the same order as texts().
        const auto drawn = strip.drawnValues();
        double smallest = 15;
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const QString &shown = drawn[i].second;
            if (shown != values[i]) {
                whole = false;
                // A shortened value has to be the start of the full one followed by the ellipsis,
                // which chopped(1) removes before the comparison. Shortening is the last resort,
                // so the size must already be down to 8.
                EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && values[i].startsWith(shown.chopped(1)))
                    << shown.toStdString();
                EXPECT_EQ(drawn[i].first, 8);
            }
            EXPECT_GE(drawn[i].first, 8);
            smallest = std::min(smallest, drawn[i].first);
        }
        // The minimum started at 15, so it is still 15 when no value was made smaller.
        EXPECT_EQ(smallest == 15, c.full);
        EXPECT_EQ(whole, c.whole);
    }
}

// The shutter and aperture cells lead with their symbols at 12 points.
TEST(ExposureStrip, MarksAreSymbolsOfTwelvePoints)
{
    AppState state { Preferences::shared() };
    ExposureStrip strip(state);
    const QList<QLabel *> marks = strip.findChildren<QLabel *>(QStringLiteral("exposureMark"));
    // Two symbols for three cells: the ISO cell has a text label instead.
    ASSERT_EQ(marks.size(), 2);
    const double side = SymbolDrawing::pixels(12);
    for (const QLabel *mark : marks)
        EXPECT_EQ(mark->pixmap().deviceIndependentSize(), QSizeF(side, side));
}

// The values are written in the UI font at 15 points, semibold, whose digits all take one width;
// the framed "ISO" mark is 8 points, heavy.
TEST(ExposureStrip, ValuesInDigitsOfOneWidthAndAHeavyIsoMark)
{
    AppState state { Preferences::shared() };
    ExposureStrip strip(state);
    const QList<QLabel *> values = strip.findChildren<QLabel *>(QStringLiteral("exposureValue"));
    ASSERT_EQ(values.size(), 3);
    for (const QLabel *value : values) {
        const QFont font = value->font();
        // QFontInfo reports the family in use, whereas QFont reports the one asked for, which may
        // not be installed.
        EXPECT_EQ(QFontInfo(font).family().toStdString(),
            QFontInfo(QGuiApplication::font()).family().toStdString());
        const QFontMetricsF metrics(font);
        // Equal digit widths keep a number from shifting sideways as its digits change. Comparing
        // with 0 is enough to show that all ten agree.
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)),
                metrics.horizontalAdvance(QLatin1Char('0')))
                << digit;
        // Applies to a strip that has been neither resized nor shown, so no shrinking has taken
        // place. pointSizeF() returns -1 for a font sized in pixels, so this also requires a size
        // set in points.
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 15);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
    const QLabel *iso = nullptr;
    // The mark is found by its text, and the assertion after the loop guards the dereferences that
    // follow.
    for (const QLabel *label : strip.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("ISO"))
            iso = label;
    }
    ASSERT_NE(iso, nullptr);
    EXPECT_DOUBLE_EQ(iso->font().pointSizeF(), 8);
    EXPECT_EQ(iso->font().weight(), QFont::ExtraBold);
}
