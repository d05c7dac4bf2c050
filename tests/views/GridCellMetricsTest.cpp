// The one height formula of the grid cells, the columns of the grids for a width, and the
// folder tile's geometry and frame colours.

#include "ViewsTestSupport.h"

#include "views/folders/FolderCell.h"
#include "views/grid/GridCellMetrics.h"
#include "views/grid/GridView.h"
#include "views/grid/ThumbCell.h"
#include "views/grid/ThumbCellDelegate.h"

#include <gtest/gtest.h>

namespace {

// Pins the numbers behind the grid's cells: the row height of photo and folder tiles, the column
// count for a width, and the folder tile's measures, frame colours and tab outline. Stored
// preferences are read into metrics, and the photo cell, the folder tile and a live grid must all
// give the same height from them, since they share rows. The tests that need preferences or
// application state use the fixture; the others pass plain values to the functions and need no
// set-up.
class GridCellMetricsTest : public ViewsTest
{
};

TEST_F(GridCellMetricsTest, HeightsFromTheStoredSettings)
{
    struct Case
    {
        const char *name;
        QList<std::pair<QString, QVariant>> settings;
        // The cell size setting, not the tile's outer width; the image area is 8 narrower and
        // three quarters as high, so 110 gives 102 x 0.75 = 76.5, rounded up to 77.
        double width;
        double height;
    };
    const QString l1 = QStringLiteral("thumbLine1");
    const QString l2 = QStringLiteral("thumbLine2");
    const QString l3 = QStringLiteral("thumbLine3");
    const QString l4 = QStringLiteral("thumbLine4");
    const QString font = QStringLiteral("thumbInfoFont");
    const QVariant none = QStringLiteral("none");
    const QList<std::pair<QString, QVariant>> four { { l2, QStringLiteral("iso") },
        { l3, QStringLiteral("lens") }, { l4, QStringLiteral("stars") } };
    // Without captions a cell of 170 is 122 + 34 = 156 high. Captions add 3 plus their lines, with
    // 1 between neighbours: four lines of 13 give 156 + 3 + 52 + 3 = 214, and four of 14 give 218.
    // A line set to none or to an unknown field takes no room, and with no line left the 3 goes
    // too.
    const Case cases[] = {
        // 122 (121.5 rounds up) + 34 + one line of 13 (12.5 rounds up) + 3
        { "the defaults", {}, 170, 172 },
        { "four lines", four, 170, 214 },
        { "image only", { { QStringLiteral("thumbOnlyImage"), true } }, 170, 156 },
        { "image only with four lines",
            { { QStringLiteral("thumbOnlyImage"), true }, { l2, QStringLiteral("iso") } }, 170,
            156 },
        { "captions off", { { QStringLiteral("showThumbInfo"), false } }, 170, 156 },
        { "every line none", { { l1, none } }, 170, 156 },
        { "a line naming no field", { { l1, QStringLiteral("noEsUnCampo") } }, 170, 156 },
        { "a line naming no field among others",
            { { l2, QStringLiteral("noEsUnCampo") }, { l3, QStringLiteral("iso") } }, 170, 186 },
        { "font 10: lines of 13", { { font, 10.0 } }, 170, 172 },
        { "font 10.5: lines of 14", { { font, 10.5 } }, 170, 173 },
        { "font 10.5, four lines", four + QList<std::pair<QString, QVariant>> { { font, 10.5 } },
            170, 218 },
        { "width 110", {}, 110, 127 },
        { "width 320", {}, 320, 284 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A new folder for each case keeps one case's settings out of the next. It is declared
        // before the preferences, so it is destroyed after them.
        TempDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
        for (const auto &[key, value] : test.settings)
            preferences.setValue(key, value);
        const GridCellMetrics metrics = GridCellMetrics::read(preferences);
        EXPECT_DOUBLE_EQ(metrics.height(test.width), test.height);
        // The photo cells of the grid have the same height, through the same formula.
        const ThumbCell::Settings settings = ThumbCell::Settings::read(preferences);
        // The line count passed here is what is left after the settings are resolved, so unknown
        // fields must be dropped on this path as well.
        EXPECT_DOUBLE_EQ(ThumbCell::height(test.width, int(ThumbCell::infoLines(settings).size()),
                             settings.infoFont),
            test.height);
        EXPECT_DOUBLE_EQ(FolderCell::geometry(test.width, metrics).height, test.height);
    }
}

TEST_F(GridCellMetricsTest, TheGridsCellsTakeTheirHeightFromTheMetrics)
{
    // The grid exists before the settings change, so the heights below hold only if it takes up
    // new preferences.
    GridView grid(*m_state);
    for (const auto &[lines, height] : { std::pair { 1, 172.0 }, std::pair { 4, 214.0 } }) {
        SCOPED_TRACE(lines);
        for (int i = 2; i <= 4; ++i) {
            m_prefs->setValue(QStringLiteral("thumbLine%1").arg(i),
                i <= lines ? QStringLiteral("iso") : QStringLiteral("none"));
        }
        // In the second round this is the size already set, so the step from 172 to 214 comes from
        // the caption lines alone.
        m_state->setCellSize(170);
        EXPECT_DOUBLE_EQ(grid.cellDelegate()->cellExtent().height(), height);
        EXPECT_DOUBLE_EQ(grid.gridLayout().rowHeight, height);
        EXPECT_DOUBLE_EQ(grid.cellDelegate()->metrics().height(170), height);
    }
    EXPECT_EQ(cellBoxFill(), QColor(56, 56, 56));
    EXPECT_EQ(ThumbCell::tileFill(), cellBoxFill());
}

TEST(GridColumns, ForAWidth)
{
    // Each column takes the cell plus 8 and a spacing, except that the last has no spacing after
    // it; hence one spacing is added to the width left between the paddings before dividing. For
    // the last case that is (1600 - 40 + 20) / 138 = 11.4, so 11. Widths too small for one cell,
    // even negative ones, still give one column.
    const struct
    {
        double width;
        double spacing;
        double cell;
        int columns;
        double padding;
    } cases[] = {
        // (1000 - 28 + 14) / 192 = 5.13
        { 1000, 14, 170, 5, 14 },
        { 1000 - 0.5, 14, 170, 5, 14 },
        // Exactly five: (986 - 28 + 14) / 192... 5 columns need 5 x 178 + 4 x 14 + 28 = 974.
        { 974, 14, 170, 5, 14 },
        { 973, 14, 170, 4, 14 },
        // A small spacing pads by 12: 5 x 178 + 4 x 4 + 24 = 930.
        { 930, 4, 170, 5, 12 },
        { 929, 4, 170, 4, 12 },
        { 100, 14, 170, 1, 14 },
        { 0, 14, 170, 1, 14 },
        { -50, 14, 170, 1, 14 },
        { 1600, 20, 110, 11, 20 },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.width);
        EXPECT_EQ(GridView::columnCount(test.width, test.spacing, test.cell), test.columns);
        EXPECT_DOUBLE_EQ(GridView::padding(test.spacing), test.padding);
    }
}

TEST(FolderCellLook, GeometryAtSize170)
{
    const FolderCell::Geometry g = FolderCell::geometry(170, GridCellMetrics());
    EXPECT_DOUBLE_EQ(g.innerWidth, 162);
    EXPECT_DOUBLE_EQ(g.imageHeight, 122);
    // The width sets the glyph here: 0.46 x 162 = 74.52, below the height's limit of 0.62 x 122 x
    // 52 / 42, about 93.65.
    EXPECT_NEAR(g.glyphWidth, 74.52, 1e-9);
    EXPECT_DOUBLE_EQ(g.width, 178);
    EXPECT_DOUBLE_EQ(g.height, 172);
    EXPECT_TRUE(g.showsCount);
    // The count is drawn inside the tile, so its box may not reach past the row height.
    EXPECT_LE(g.count.bottom(), g.height);
    // Without caption lines only the icon and the name are shown.
    GridCellMetrics noCaptions;
    noCaptions.showThumbInfo = false;
    EXPECT_FALSE(FolderCell::geometry(170, noCaptions).showsCount);
    GridCellMetrics onlyImage;
    onlyImage.onlyImage = true;
    EXPECT_FALSE(FolderCell::geometry(170, onlyImage).showsCount);
    GridCellMetrics emptyLines;
    // The default metrics have a single caption line, so clearing the first leaves none.
    emptyLines.line1 = ThumbField::none;
    EXPECT_FALSE(FolderCell::geometry(170, emptyLines).showsCount);
    // A narrow tile is bounded by its height: 0.62 h 52 / 42.
    const FolderCell::Geometry wide = FolderCell::geometry(320, GridCellMetrics());
    // The two terms are 143.52 and about 179.62, so the smaller is the one from the width.
    EXPECT_NEAR(wide.glyphWidth, std::min(0.46 * 312, 0.62 * 234 * 52 / 42), 1e-9);
}

TEST(FolderCellLook, FrameByState)
{
    const QColor accent = QColor::fromRgbF(0.16f, 0.63f, 0.65f);
    // The colour is taken by value, so the shared accent keeps its own opacity.
    const auto at = [](QColor colour, double opacity) {
        colour.setAlphaF(float(opacity));
        return colour;
    };
    const struct
    {
        const char *name;
        // The flags are, in order, hovered, selected, targeted by a drop, and boxes shown. The
        // later states win: a drop overrides the selection, which overrides the hover, and both
        // fill the tile whatever the boxes flag says.
        FolderCell::Look look;
        QColor background;
        QColor border;
        double width;
    } cases[] = {
        { "plain", { false, false, false, true }, cellBoxFill(), Qt::transparent, 1.5 },
        { "plain without boxes", { false, false, false, false }, Qt::transparent, Qt::transparent,
            1.5 },
        { "hover", { true, false, false, true }, cellBoxFill(), at(accent, 0.6), 1.5 },
        { "selected", { true, true, false, true }, at(accent, 0.22), Qt::white, 3 },
        { "a drop over a selected tile", { true, true, true, false }, at(accent, 0.42),
            QColor::fromRgbF(0.5f, 0.86f, 0.87f), 3 },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        const FolderCell::Frame frame = FolderCell::frame(test.look);
        // Comparing the packed 8-bit values ignores the finer differences that QColor's own
        // equality would see between colours built from floats and from integers.
        EXPECT_EQ(frame.background.rgba(), test.background.rgba());
        EXPECT_EQ(frame.border.rgba(), test.border.rgba());
        EXPECT_DOUBLE_EQ(frame.borderWidth, test.width);
    }
}

TEST(FolderCellLook, TheTabOutline)
{
    // The tab is inset by 3 at the left, right and top of the rectangle and ends 14 below its top,
    // so the expected edges are 10 + 3, 62 - 3, 20 + 3 and 20 + 14.
    const QPainterPath tab = FolderGlyph::tab(QRectF(10, 20, 52, 42));
    const QRectF bounds = tab.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.left(), 13);
    EXPECT_DOUBLE_EQ(bounds.right(), 59);
    EXPECT_DOUBLE_EQ(bounds.top(), 23);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 34);
    EXPECT_TRUE(tab.contains(QPointF(30, 30)));
    // The notch between the raised part and the rest of the tab.
    EXPECT_FALSE(tab.contains(QPointF(50, 24)));
}

} // namespace
