// The kind badge of an other file's cell: heavy letters at the badge size, spread by 12 % of
// it, for the grid's small, middle and large cells.

#include "views/grid/OtherFileCell.h"

#include <QFont>

#include <gtest/gtest.h>

#include <cmath>

TEST(OtherFileCellBadge, HeavyLettersAtTheBadgeSize)
{
    const struct
    {
        double size;
        double badge;
    } cases[] = {
        { 60, 13 }, // the least badge
        { 200, 28.8 }, // 20 % of a picture 144 high
        { 300, 30 }, // the largest badge
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const OtherFileCell::Geometry g = OtherFileCell::geometry(c.size, 400, false);
        ASSERT_DOUBLE_EQ(g.badgeSize, c.badge);
        const QFont font = OtherFileCell::badgeFont(g);
        EXPECT_EQ(font.weight(), QFont::ExtraBold);
        EXPECT_EQ(font.pixelSize(), int(std::lround(c.badge)));
        EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
        // Qt keeps the spacing in 64ths of a pixel.
        EXPECT_NEAR(font.letterSpacing(), c.badge * 0.12, 1.0 / 64);
    }
}
