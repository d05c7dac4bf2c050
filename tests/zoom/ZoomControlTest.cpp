// The zoom control: its title, its slider's range and position, and its requests.

#include "zoom/ui/ZoomControl.h"

#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"
#include "views/ViewsTestSupport.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Each test starts from a state holding two photos with the first one current, and from a control
// built on that state. The tests then change the state and read the control, or work the control
// and read the state.
class ZoomControlTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        // The photos are loaded and one is made current before the control exists, so its first
        // look at the state already finds a photo.
        load({ photo(QStringLiteral("a.jpg")), photo(QStringLiteral("b.jpg")) });
        m_state->setCurrentIndex(0);
        control = std::make_unique<ZoomControl>(*m_state);
    }

    // The label that reads "Zoom" in the title row.
    QLabel *title() const
    {
        // The search goes by the text shown, so it depends on the label's wording. It gives null
        // when no label reads exactly that, and callers must check before using the result.
        for (QLabel *label : control->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Zoom"))
                return label;
        }
        return nullptr;
    }

    std::unique_ptr<ZoomControl> control;
};

// The slider holds whole steps, several to a percent, so dividing gives the percentage with its
// fraction. The tests below set 3000 and expect 300 %, which is ten steps to a percent.
double sliderValue(const QSlider *slider)
{
    return double(slider->value()) / ZoomControl::kSliderSteps;
}

} // namespace

TEST_F(ZoomControlTest, RangeAndTitleFollowTheFit)
{
    // The range reaches down to the fit or to 100, whichever is lower, and up to 400 unless the
    // fit lies beyond it. A fit of 500 therefore ends the range at 501, leaving the knob just
    // short of the end.
    const struct
    {
        double fit;
        double lower;
        double upper;
    } cases[] = { { 25, 25, 400 }, { 250, 100, 400 }, { 500, 100, 501 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fit);
        // The current zoom and the fit are reported as equal and no zoom is set, so the title
        // shows the word for fit instead of a number.
        m_state->reportZoom(c.fit, c.fit);
        EXPECT_EQ(control->zoomText(), QStringLiteral("Ajustar"));
        EXPECT_DOUBLE_EQ(double(control->slider()->minimum()) / ZoomControl::kSliderSteps, c.lower);
        EXPECT_DOUBLE_EQ(double(control->slider()->maximum()) / ZoomControl::kSliderSteps, c.upper);
        EXPECT_DOUBLE_EQ(sliderValue(control->slider()), c.fit);
    }
}

TEST_F(ZoomControlTest, TitleRoundsTheZoomAndTheKnobStaysInRange)
{
    // A fit of 25 makes the slider's range 25 to 400. That is why a zoom of 1000 leaves the knob
    // at 400 while the title still gives the true value.
    m_state->reportZoom(25, 25);
    const struct
    {
        // Only the title is rounded: 99.5 reads as 100 % while the knob stays at 99.5, and 33.4
        // reads as 33 %.
        double zoom;
        QString title;
        double knob;
    } cases[] = { { 1000, QStringLiteral("1000 %"), 400 }, { 99.5, QStringLiteral("100 %"), 99.5 },
        { 33.4, QStringLiteral("33 %"), 33.4 }, { 150, QStringLiteral("150 %"), 150 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zoom);
        m_state->setZoom(c.zoom);
        EXPECT_EQ(control->zoomText(), c.title);
        EXPECT_DOUBLE_EQ(sliderValue(control->slider()), c.knob);
    }
}

TEST_F(ZoomControlTest, TheSliderNearTheFitReturnsToFit)
{
    m_state->setMode(ViewMode::preview);
    m_state->reportZoom(250, 250);
    control->slider()->setValue(3000);
    EXPECT_EQ(m_state->zoom(), std::optional<double>(300.0));
    EXPECT_EQ(control->zoomText(), QStringLiteral("300 %"));
    // This is 250.4 %, less than half a percent from the reported fit of 250, so the stored zoom
    // is cleared instead of becoming 250.4.
    control->slider()->setValue(2504);
    EXPECT_FALSE(m_state->zoom());
    EXPECT_EQ(control->zoomText(), QStringLiteral("Ajustar"));
    control->fitButton()->click();
    EXPECT_FALSE(m_state->zoom());
}

TEST_F(ZoomControlTest, FollowingTheStateNeverRequestsAZoom)
{
    // From the grid a request would open the large view.
    m_state->setMode(ViewMode::grid);
    m_state->reportZoom(40, 40);
    m_state->setZoom(180.0);
    // The fit moves from 40 to 60 here, which changes the slider's range as well as its value.
    // Neither change may come back to the state as a request.
    m_state->reportZoom(180, 60);
    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    EXPECT_DOUBLE_EQ(sliderValue(control->slider()), 180);
}

TEST_F(ZoomControlTest, ActualSizeFromTheGridOpensTheLargeViewAtOneHundred)
{
    m_state->setMode(ViewMode::grid);
    // With the fit at 25, the 100 % asked for by the button is a real zoom and can't be taken for
    // the fit.
    m_state->reportZoom(25, 25);
    control->actualSizeButton()->click();
    EXPECT_EQ(m_state->mode(), ViewMode::preview);
    EXPECT_EQ(m_state->zoom(), std::optional<double>(100.0));
    EXPECT_EQ(control->zoomText(), QStringLiteral("100 %"));
}

TEST_F(ZoomControlTest, WithoutAPhotoNothingReacts)
{
    load({});
    EXPECT_FALSE(control->isEnabled());
    // Qt ignores click() on a disabled button, and disabling the control disables its children.
    // Had this click gone through, the mode would have left the grid.
    control->actualSizeButton()->click();
    control->fitButton()->click();
    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    EXPECT_FALSE(m_state->zoom());
    load({ photo(QStringLiteral("c.jpg")) });
    EXPECT_TRUE(control->isEnabled());
}

// The title row dims with the controls: without a photo its texts are drawn in the disabled
// colour, not in the colours they have while a photo is current.
TEST_F(ZoomControlTest, WithoutAPhotoTheTitleRowIsDrawnDimmed)
{
    QLabel *const labels[] = { title(), control->findChild<QLabel *>(QStringLiteral("ZoomText")) };
    QList<QImage> enabled;
    for (QLabel *label : labels) {
        ASSERT_NE(label, nullptr);
        // The pictures must be taken while a photo is still current, since they are what the
        // dimmed ones are compared with after the load below.
        enabled.append(label->grab().toImage());
    }
    load({});
    ASSERT_FALSE(control->isEnabled());
    const QColor dimmed = control->palette().color(QPalette::Disabled, QPalette::WindowText);
    for (std::size_t i = 0; i < std::size(labels); ++i) {
        SCOPED_TRACE(labels[i]->text().toStdString());
        EXPECT_EQ(labels[i]->palette().color(QPalette::Disabled, QPalette::WindowText), dimmed);
        // The palette alone doesn't prove what is painted, so the drawn labels must differ as
        // well.
        EXPECT_NE(labels[i]->grab().toImage(), enabled.at(qsizetype(i)));
    }
}

TEST_F(ZoomControlTest, TextsAreSetInPoints)
{
    const QLabel *title = this->title();
    ASSERT_NE(title, nullptr);
    const QLabel *zoomText = control->findChild<QLabel *>(QStringLiteral("ZoomText"));
    ASSERT_NE(zoomText, nullptr);
    const struct
    {
        const char *name;
        QFont font;
        qreal points;
        QFont::Weight weight;
    } cases[] = {
        { "title", title->font(), 11, QFont::DemiBold },
        { "zoom", zoomText->font(), 13, QFont::DemiBold },
        { "actual size", control->actualSizeButton()->font(), 11, QFont::Medium },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.font.pointSizeF(), c.points);
        // Qt gives -1 as the pixel size of a font that was set in points, so this fails if a size
        // in pixels slips in.
        EXPECT_EQ(c.font.pixelSize(), -1);
        EXPECT_EQ(c.font.weight(), c.weight);
    }
}

// The title's symbol stands at the title's size: 11 points, as its text.
TEST_F(ZoomControlTest, TheTitleSymbolIsDrawnAtTheTitleSize)
{
    const QLabel *symbol = control->findChild<QLabel *>(QStringLiteral("ZoomSymbol"));
    ASSERT_NE(symbol, nullptr);
    const QPixmap pixmap = symbol->pixmap();
    ASSERT_FALSE(pixmap.isNull());
    // The device pixel ratio is divided out, so the comparison also holds on a screen of double
    // density.
    const QSizeF shown = pixmap.deviceIndependentSize();
    EXPECT_EQ(shown.toSize(), QSize(SymbolDrawing::pixels(11), SymbolDrawing::pixels(11)));
}

// The zoom is written in the UI font at 13 points, semibold, whose digits are of one width, so the
// title keeps its width while the zoom runs through its values under a dragged slider.
TEST_F(ZoomControlTest, TheZoomIsWrittenInDigitsOfOneWidth)
{
    const QLabel *zoomText = control->findChild<QLabel *>(QStringLiteral("ZoomText"));
    ASSERT_NE(zoomText, nullptr);
    const QFont font = zoomText->font();
    // QFontInfo names the family really used after font matching, which may differ from the one
    // requested.
    EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QApplication::font()).family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 13);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_TRUE(EqualDigits::holds(font));
}
