// The cell of one of the folder's other files: its geometry for the grid's sizes, the
// information line only where the photo cells have room for captions, and its tooltip.

#include "fileops/ui/OtherFileCell.h"

#include <gtest/gtest.h>

TEST(OtherFileCellTest, GeometryFollowsTheCellSize)
{
    const struct
    {
        double size;
        double pictureWidth;
        double pictureHeight;
        double badgeSize;
        double badgeColumn;
    } cases[] = {
        { 200, 192, 144, 28.8, 43.2 },
        { 106, 98, 74, 14.8, 22.2 }, // 73.5 rounds up
        { 105, 97, 73, 14.6, 21.9 }, // 72.75 rounds up
        { 100, 92, 69, 13.8, 20.7 },
        { 60, 52, 39, 13, 19.5 },    // the smallest badge
        { 300, 292, 219, 30, 45 },   // the largest badge
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const OtherFileCell::Geometry g = OtherFileCell::geometry(c.size, 400, false);
        EXPECT_DOUBLE_EQ(g.width, c.size + 8);
        EXPECT_DOUBLE_EQ(g.height, 400);
        EXPECT_DOUBLE_EQ(g.pictureWidth, c.pictureWidth);
        EXPECT_DOUBLE_EQ(g.pictureHeight, c.pictureHeight);
        EXPECT_NEAR(g.badgeSize, c.badgeSize, 1e-9);
        EXPECT_NEAR(g.badgeColumn, c.badgeColumn, 1e-9);
    }
    const OtherFileCell::Geometry g = OtherFileCell::geometry(200, 400, false);
    EXPECT_NEAR(g.iconMaxWidth, 105.6, 1e-9);
    EXPECT_NEAR(g.iconMaxHeight, 123.84, 1e-9);
}

TEST(OtherFileCellTest, InformationLineOnlyWithRoom)
{
    // Picture 144 high at size 200: the line needs a cell 188 high.
    EXPECT_TRUE(OtherFileCell::geometry(200, 188, false).showsInfo);
    EXPECT_FALSE(OtherFileCell::geometry(200, 187.5, false).showsInfo);
    EXPECT_FALSE(OtherFileCell::geometry(200, 400, true).showsInfo);
}

TEST(OtherFileCellTest, ToolTip)
{
    EXPECT_EQ(OtherFileCell::toolTip(QStringLiteral("/a/informe final.pdf")),
        QStringLiteral("Doble clic para abrir «informe final.pdf» con su app"));
}
