// The big-view pane of the settings window: its defaults, the key each control writes, the
// circle size that depends on the circle, and the live preview.

#include "model/Appearance.h"
#include "model/AppState.h"
#include "PaneTestSupport.h"
#include "platform/prefs/Preferences.h"
#include "settings/ui/PreviewSettings.h"
#include "views/common/EqualDigits.h"

#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Checks the PreviewSettings pane by working its controls through their accessors, then reading
// the store, the other controls and the pixels it paints. Tests that need a pane build it over a
// PaneFixture of their own, after storing whatever values it should start from. Sliders hold
// integers, so sizes travel in tenths of a point and grays in thousandths, and the store receives
// them divided back. Pixel tests draw a widget into an image that starts out transparent and
// compare single points whose position follows from the sample's fixed layout.
QImage rendered(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// Channels of two colours within one step of each other.
bool near(const QColor &a, const QColor &b)
{
    // One step of slack absorbs rounding differences between the painter and the expected value.
    // Alpha is not compared.
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1
        && std::abs(a.blue() - b.blue()) <= 1;
}

int grayLevel(double white)
{
    // Rounds to the nearest level, halves upwards: 0.07 gives 17.85 and so 18, and 0.5 gives 127.5
    // and so 128.
    return int(std::lround(white * 255));
}

} // namespace

TEST(PreviewPane, ShowsTheDefaultsWithAnEmptyStoreAndWritesNothing)
{
    PaneFixture fixture;
    // Taken before the pane is built, so a default written by its constructor or on showing would
    // be noticed at the end.
    const QStringList before = fixture.preferences.keys();
    PreviewSettings pane(fixture.state);
    pane.show();

    EXPECT_TRUE(pane.labelCircleSwitch()->isChecked());
    EXPECT_TRUE(pane.circleSizeRow()->isEnabled());
    // The slider counts tenths of a point, so 1100 is 110 pt.
    EXPECT_EQ(pane.circleSizeSlider()->value(), 1100);
    EXPECT_EQ(pane.circleSizeLabel()->text(), QStringLiteral("110 pt"));
    // The slider counts thousandths, so 70 is the gray 0.07 that the sample draws.
    EXPECT_EQ(pane.grayLevelSlider()->value(), 70);
    EXPECT_TRUE(pane.showInfoBarSwitch()->isChecked());
    EXPECT_EQ(pane.zoomKeyPicker()->currentText(), QStringLiteral("100 % (tamaño real)"));
    EXPECT_TRUE(pane.keepZoomSwitch()->isChecked());
    EXPECT_TRUE(pane.sample()->showsCircle());
    EXPECT_DOUBLE_EQ(pane.sample()->gray(), 0.07);

    EXPECT_EQ(fixture.preferences.keys(), before);
}

TEST(PreviewPane, EachControlWritesItsKeyAtOnce)
{
    struct Case
    {
        const char *title;
        std::function<void(PreviewSettings &)> change;
        QString key;
        QVariant stored;
    };
    // Slider values are stored scaled: 1507 becomes 150.7 points and 250 becomes a gray of 0.25. A
    // size of 0 ends at the smallest one, 48 points, while a gray of 0 is a valid black. The
    // switches start on, so one click stores false.
    const std::vector<Case> cases = {
        { "circle", [](PreviewSettings &p) { p.labelCircleSwitch()->click(); },
            QStringLiteral("labelCircle"), false },
        { "size", [](PreviewSettings &p) { p.circleSizeSlider()->setValue(1507); },
            QStringLiteral("labelCircleSize2"), 150.7 },
        { "smallest size", [](PreviewSettings &p) { p.circleSizeSlider()->setValue(0); },
            QStringLiteral("labelCircleSize2"), 48.0 },
        { "background", [](PreviewSettings &p) { p.grayLevelSlider()->setValue(250); },
            QStringLiteral("previewGray"), 0.25 },
        { "black", [](PreviewSettings &p) { p.grayLevelSlider()->setValue(0); },
            QStringLiteral("previewGray"), 0.0 },
        { "information bar", [](PreviewSettings &p) { p.showInfoBarSwitch()->click(); },
            QStringLiteral("showInfoBar"), false },
        { "zoom 50", [](PreviewSettings &p) { choose(p.zoomKeyPicker(), QStringLiteral("50 %")); },
            QStringLiteral("zoomKeyPercent"), 50.0 },
        { "zoom 200",
            [](PreviewSettings &p) { choose(p.zoomKeyPicker(), QStringLiteral("200 %")); },
            QStringLiteral("zoomKeyPercent"), 200.0 },
        { "keep zoom", [](PreviewSettings &p) { p.keepZoomSwitch()->click(); },
            QStringLiteral("keepZoom"), false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        // A new store for every case, so that a key written by one control cannot hide or explain
        // what the next one does.
        PaneFixture fixture;
        const QStringList before = fixture.preferences.keys();
        PreviewSettings pane(fixture.state);
        test.change(pane);
        EXPECT_EQ(fixture.preferences.value(test.key), test.stored);
        QStringList written = fixture.preferences.keys();
        // Removing the keys that were there before leaves those the change added. The comparison
        // then also catches a control that writes a second key.
        for (const QString &key : before)
            written.removeOne(key);
        EXPECT_EQ(written, QStringList { test.key });
    }
}

TEST(PreviewPane, TheCircleSizeRowFollowsTheCircle)
{
    PaneFixture fixture;
    fixture.preferences.setValue(QStringLiteral("labelCircleSize2"), 160.0);
    PreviewSettings pane(fixture.state);
    EXPECT_EQ(pane.circleSizeLabel()->text(), QStringLiteral("160 pt"));

    pane.labelCircleSwitch()->click();
    EXPECT_EQ(fixture.preferences.boolValue(QStringLiteral("labelCircle")), false);
    EXPECT_FALSE(pane.circleSizeRow()->isEnabled());
    EXPECT_FALSE(pane.circleSizeSlider()->isEnabled());
    EXPECT_FALSE(pane.sample()->showsCircle());
    // With the circle off, its rectangle is empty and not just left undrawn.
    EXPECT_TRUE(pane.sample()->circleRect().isEmpty());
    // Turning the circle off must not touch the stored size, which comes back when it is turned on
    // again.
    EXPECT_EQ(fixture.preferences.doubleValue(QStringLiteral("labelCircleSize2")), 160.0);

    pane.labelCircleSwitch()->click();
    EXPECT_TRUE(pane.circleSizeRow()->isEnabled());
    EXPECT_EQ(pane.circleSizeLabel()->text(), QStringLiteral("160 pt"));
    EXPECT_EQ(pane.circleSizeSlider()->value(), 1600);
    // Three tenths of 160 would be 48 points, but the preview's circle is capped at 36.
    EXPECT_DOUBLE_EQ(pane.sample()->circleRect().width(), 36.0);

    // The View menu turns the circle off elsewhere: the pane follows.
    fixture.preferences.setValue(QStringLiteral("labelCircle"), false);
    EXPECT_FALSE(pane.labelCircleSwitch()->isChecked());
    EXPECT_FALSE(pane.circleSizeRow()->isEnabled());
}

// The value is in the pane's UI font, whose digits are of one width, and the widest value keeps
// inside its 46-point frame.
TEST(PreviewPane, TheValueLabelIsInTheUIFontWithDigitsOfOneWidth)
{
    PaneFixture fixture;
    PreviewSettings pane(fixture.state);
    const QLabel *label = pane.circleSizeLabel();
    const QFont font = label->font();
    // QFontInfo gives the family actually in use after font matching, so the comparison holds even
    // where the requested family is not installed.
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), pane.labelCircleSwitch()->font().pointSizeF());
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_TRUE(EqualDigits::holds(font));
    EXPECT_EQ(label->width(), 46);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(PreviewSettings::sizeText(200)), 46);
}

TEST(PreviewPane, TheValueLabelShowsTheWholePartOfTheSize)
{
    // The fraction is cut off, not rounded: 199.99 shows 199. A size of -0.5 shows 0 without a
    // minus sign, 300 is shown as it is, and values that are not finite fall back to the default
    // of 110.
    const std::vector<std::pair<double, QString>> cases = {
        { 110.7, QStringLiteral("110 pt") },
        { 48, QStringLiteral("48 pt") },
        { 199.99, QStringLiteral("199 pt") },
        { 300, QStringLiteral("300 pt") },
        { -0.5, QStringLiteral("0 pt") },
        { std::numeric_limits<double>::quiet_NaN(), QStringLiteral("110 pt") },
        { std::numeric_limits<double>::infinity(), QStringLiteral("110 pt") },
    };
    for (const auto &[size, text] : cases) {
        SCOPED_TRACE(size);
        EXPECT_EQ(PreviewSettings::sizeText(size), text);
    }
}

TEST(PreviewPane, ThePreviewCircleIsAThirdOfTheSizeUpTo36Points)
{
    // The factor is 0.3: 48 gives 14.4 and 110 gives 33. At 120 the result is exactly the 36-point
    // cap, which then holds for 200 as well.
    const std::vector<std::pair<double, double>> cases
        = { { 48, 14.4 }, { 110, 33 }, { 120, 36 }, { 200, 36 } };
    for (const auto &[size, diameter] : cases) {
        SCOPED_TRACE(size);
        EXPECT_NEAR(PreviewSettingsSample::circleDiameter(size), diameter, 1e-9);
    }
    // The digit is 0.48 of the diameter: 14.4 × 0.48 = 6.912 and 36 × 0.48 = 17.28.
    EXPECT_NEAR(PreviewSettingsSample::digitSize(14.4), 6.912, 1e-9);
    EXPECT_NEAR(PreviewSettingsSample::digitSize(36), 17.28, 1e-9);
}

TEST(PreviewPane, ThePreviewDrawsTheBackgroundTheImageAndTheCircle)
{
    PaneFixture fixture;
    PreviewSettings pane(fixture.state);
    PreviewSettingsSample *sample = pane.sample();
    EXPECT_EQ(sample->size(), QSize(200, 130));
    // Leaves a band of 40 points on the left and right and 14 above and below. The pixel positions
    // used further down depend on this layout.
    EXPECT_EQ(sample->placeholderRect(), QRectF(40, 14, 120, 102));
    EXPECT_EQ(sample->labelColor(), Appearance::shared().labelColor(1));

    // The default circle: 33 points, centred in the 40-point band.
    const QRectF circle = sample->circleRect();
    // The middle of the left band, at half of the sample's 130-point height.
    EXPECT_EQ(circle.center(), QPointF(20, 65));
    EXPECT_DOUBLE_EQ(circle.width(), 33.0);

    // Each value differs from the one before, so every setValue() is a real change; 70 comes last
    // and puts the default gray back.
    for (const int thousandths : { 0, 500, 70 }) {
        SCOPED_TRACE(thousandths);
        pane.grayLevelSlider()->setValue(thousandths);
        const int level = grayLevel(thousandths / 1000.0);
        const QImage image = rendered(sample);
        // The point at y = 5 lies above the placeholder, which starts at 14, so it shows the bare
        // background.
        EXPECT_TRUE(near(image.pixelColor(100, 5), QColor(level, level, level)))
            << image.pixelColor(100, 5).name().toStdString();
        // The placeholder's gradient stays the same: lighter at the top than at the bottom.
        const QColor top = image.pixelColor(100, 16);
        const QColor bottom = image.pixelColor(100, 113);
        // The rows read are just inside the placeholder's edges at 14 and 116. The gradient runs
        // from level 115 to 51 over 102 rows, so it has moved by a level or two there, which the
        // tolerance of 3 allows.
        EXPECT_NEAR(top.red(), grayLevel(0.45), 3);
        EXPECT_NEAR(bottom.red(), grayLevel(0.2), 3);
        // Inside the circle, beside the digit: the colour of label 1.
        EXPECT_TRUE(near(image.pixelColor(10, 65), Appearance::shared().labelColor(1)))
            << image.pixelColor(10, 65).name().toStdString();

        // The swatch is a widget of its own and has to follow the same slider as the sample.
        const QImage swatch = rendered(pane.graySwatch());
        EXPECT_TRUE(near(swatch.pixelColor(17, 10), QColor(level, level, level)))
            << swatch.pixelColor(17, 10).name().toStdString();
    }

    pane.labelCircleSwitch()->click();
    const QImage image = rendered(sample);
    // Where the circle was, the background must show. Both points come from the same image, so no
    // gray level needs to be worked out.
    EXPECT_TRUE(near(image.pixelColor(10, 65), image.pixelColor(100, 5)));
}

// The digit in the preview's circle is set in points: 0.48 of the circle's diameter, semibold.
TEST(PreviewPane, ThePreviewDigitIsSetAtItsPointSize)
{
    PaneFixture fixture;
    PreviewSettings pane(fixture.state);
    PreviewSettingsSample *sample = pane.sample();
    // The smallest size, the default and one beyond the cap: 48, 110 and 200 points give circles
    // of 14.4, 33 and 36, and digits of 6.912, 15.84 and 17.28 points.
    for (const int tenths : { 480, 1100, 2000 }) {
        SCOPED_TRACE(tenths);
        pane.circleSizeSlider()->setValue(tenths);
        const QRectF circle = sample->circleRect();
        const double points = PreviewSettingsSample::digitSize(
            PreviewSettingsSample::circleDiameter(tenths / 10.0));
        EXPECT_DOUBLE_EQ(sample->digitFont().pointSizeF(), points);
        EXPECT_EQ(sample->digitFont().weight(), QFont::DemiBold);

        const QImage image = rendered(sample);
        // The drawn digit is as tall as a "1" of the semibold UI font at that point size.
        QFont expected = sample->font();
        expected.setPointSizeF(points);
        expected.setWeight(QFont::DemiBold);
        // The metrics are taken for the image, so that points turn into pixels at the resolution
        // the digit was drawn with.
        const double height
            = QFontMetricsF(expected, &image).tightBoundingRect(QStringLiteral("1")).height();
        // -1 means that no row of the digit has been found yet.
        int top = -1;
        int bottom = -1;
        for (int y = int(circle.top()); y <= int(circle.bottom()); ++y) {
            for (int x = int(circle.left()); x <= int(circle.right()); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A pixel belongs to the digit when even its weakest channel is bright. This
                // relies on a near-white digit over a label colour with at least one channel of
                // 160 or less.
                if (std::min({ pixel.red(), pixel.green(), pixel.blue() }) > 160) {
                    if (top < 0)
                        top = y;
                    // Rows are visited downwards, so the last bright row seen is the bottom. One
                    // bright pixel settles a row, hence the break.
                    bottom = y;
                    break;
                }
            }
        }
        // Without a digit both ends would still be -1, and the height below would come out as 1.
        ASSERT_GE(top, 0);
        // Both end rows count, hence the + 1: rows 60 to 69 are ten. Two pixels of slack allow for
        // faint antialiased edges that miss the threshold.
        EXPECT_NEAR(bottom - top + 1, height, 2.0);
    }
}
