#include "zoom/CropEditor.h"

#include <gtest/gtest.h>

namespace {

void expectCrop(const CropSpec &actual, const CropSpec &expected, double tolerance = 1e-4)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
    EXPECT_NEAR(actual.h, expected.h, tolerance);
    EXPECT_NEAR(actual.angle, expected.angle, tolerance);
}

// A 3:2 landscape picture shown in a box of the same shape.
CropEditor landscape()
{
    CropEditor editor;
    editor.imageSize = QSizeF(6000, 4000);
    return editor;
}

const QSizeF box(600, 400);

} // namespace

TEST(CropEditor, PresetsGiveTheLargestCentredFrame)
{
    struct Case
    {
        CropRatio ratio;
        bool vertical;
        CropSpec expected;
    };
    const Case cases[] = {
        { CropRatio::square, false, { 1.0 / 6.0, 0, 2.0 / 3.0, 1, 7 } },
        { CropRatio::square, true, { 1.0 / 6.0, 0, 2.0 / 3.0, 1, 7 } },
        { CropRatio::r169, false, { 0, 0.078125, 1, 0.84375, 7 } },
        { CropRatio::r32, true, { 0.2778, 0, 0.4444, 1, 7 } },
        { CropRatio::original, true, { 0.2778, 0, 0.4444, 1, 7 } },
        { CropRatio::original, false, { 0, 0, 1, 1, 7 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(CropRatios::rawValue(c.ratio).toStdString() + (c.vertical ? " v" : ""));
        CropEditor editor = landscape();
        editor.frame = CropSpec { 0.3, 0.3, 0.2, 0.2, 7 };
        editor.ratio = c.ratio;
        editor.vertical = c.vertical;
        editor.applyRatio();
        expectCrop(editor.frame, c.expected);
    }

    // The free preset and a missing image leave the frame where it is.
    CropEditor editor = landscape();
    editor.frame = CropSpec { 0.3, 0.3, 0.2, 0.2, 0 };
    editor.applyRatio();
    EXPECT_EQ(editor.frame, (CropSpec { 0.3, 0.3, 0.2, 0.2, 0 }));
    editor.imageSize = QSizeF();
    editor.ratio = CropRatio::square;
    editor.applyRatio();
    EXPECT_EQ(editor.frame, (CropSpec { 0.3, 0.3, 0.2, 0.2, 0 }));
}

TEST(CropEditor, FittedSizeKeepsThePicturesShape)
{
    CropEditor editor = landscape();
    EXPECT_EQ(editor.fittedSize(QSizeF(1140, 700)), QSizeF(1050, 700));
    EXPECT_EQ(editor.fittedSize(QSizeF(600, 700)), QSizeF(600, 400));
    EXPECT_EQ(editor.fittedSize(QSizeF(0, 700)), QSizeF(0, 0));
    editor.imageSize = QSizeF();
    EXPECT_EQ(editor.fittedSize(QSizeF(1140, 700)), QSizeF(0, 0));
}

TEST(CropEditor, MovingTheFrameStopsAtTheEdges)
{
    struct Case
    {
        QPointF translation;
        double x;
        double y;
    };
    const Case cases[] = {
        { { 60, 40 }, 0.3, 0.3 },
        { { -600, 0 }, 0, 0.2 },
        { { 600, 400 }, 0.5, 0.6 },
        { { 0, -1000 }, 0.2, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.translation.x() << "," << c.translation.y());
        CropEditor editor = landscape();
        editor.frame = CropSpec { 0.2, 0.2, 0.5, 0.4, 3 };
        // Every change comes from the start of the drag and its total translation.
        editor.moveFrame(c.translation / 2, box);
        editor.moveFrame(c.translation, box);
        expectCrop(editor.frame, CropSpec { c.x, c.y, 0.5, 0.4, 3 });
        editor.endDrag();
        EXPECT_FALSE(editor.isDragging());
    }
}

TEST(CropEditor, CornerDrags)
{
    struct Case
    {
        const char *name;
        CropRatio ratio;
        CropSpec start;
        CropEditor::Corner corner;
        QPointF translation;
        CropSpec expected;
    };
    const Case cases[] = {
        // The handle carried onto its fixed corner leaves the smallest frame.
        { "free onto the fixed corner", CropRatio::free, { 0.2, 0.2, 0.5, 0.5, 0 },
            CropEditor::Corner::br, { -300, -200 }, { 0.2, 0.2, 0.05, 0.05, 0 } },
        // Less room than the smallest side at the edge: the room wins.
        { "free, little room", CropRatio::free, { 0.97, 0.2, 0.02, 0.5, 0 }, CropEditor::Corner::br,
            { -12, 0 }, { 0.97, 0.2, 0.03, 0.5, 0 } },
        // Carried past the fixed corner, the frame stays on the handle's side.
        { "free past the fixed corner", CropRatio::free, { 0.2, 0.2, 0.5, 0.5, 0 },
            CropEditor::Corner::br, { -420, 0 }, { 0.2, 0.2, 0.2, 0.5, 0 } },
        { "free top-left", CropRatio::free, { 0.2, 0.2, 0.5, 0.5, 2 }, CropEditor::Corner::tl,
            { -60, -40 }, { 0.1, 0.1, 0.6, 0.6, 2 } },
        { "free beyond the picture", CropRatio::free, { 0.2, 0.2, 0.5, 0.5, 0 },
            CropEditor::Corner::tr, { 1000, -1000 }, { 0.2, 0, 0.8, 0.7, 0 } },
        // 1:1 on a 3:2 picture is 2/3 of the width per unit of height: dragged to the right
        // edge the frame stops there with its shape.
        { "square to the right edge", CropRatio::square, { 0.5, 0, 0.2, 0.3, 0 },
            CropEditor::Corner::br, { 1000, 0 }, { 0.5, 0, 0.5, 0.75, 0 } },
        // With no room below for the shape, the bottom edge cuts it, keeping the shape.
        { "square stopped by the bottom", CropRatio::square, { 0.1, 0.1, 0.2, 0.3, 0 },
            CropEditor::Corner::br, { 1000, 0 }, { 0.1, 0.1, 0.6, 0.9, 0 } },
        { "16:9 to the right edge", CropRatio::r169, { 0, 0, 0.5, 0.5, 0 }, CropEditor::Corner::br,
            { 1000, 0 }, { 0, 0, 1, 0.84375, 0 } },
        // The height leads when the pointer makes the frame taller than the shape.
        { "square, height leads", CropRatio::square, { 0, 0, 0.2, 0.3, 0 }, CropEditor::Corner::br,
            { 0, 40 }, { 0, 0, 0.2666667, 0.4, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CropEditor editor = landscape();
        editor.ratio = c.ratio;
        editor.frame = c.start;
        editor.dragCorner(c.corner, c.translation, box);
        expectCrop(editor.frame, c.expected);
    }
}

TEST(CropEditor, AngleTextsAndGuides)
{
    struct Case
    {
        double angle;
        const char *text;
    };
    const Case cases[] = {
        { 0, "+0,0°" },
        { -3.2, "-3,2°" },
        { 45, "+45,0°" },
        { 2.5, "+2,5°" },
        { -45, "-45,0°" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CropEditor::angleText(c.angle), QString::fromUtf8(c.text));

    CropEditor editor = landscape();
    EXPECT_EQ(editor.guideDivisions(), 3);
    editor.frame.angle = 0.01;
    EXPECT_EQ(editor.guideDivisions(), 3);
    editor.frame.angle = -10;
    EXPECT_EQ(editor.guideDivisions(), 6);
    EXPECT_FALSE(editor.orientationEnabled());
    editor.ratio = CropRatio::square;
    EXPECT_FALSE(editor.orientationEnabled());
    editor.ratio = CropRatio::r43;
    EXPECT_TRUE(editor.orientationEnabled());
}
