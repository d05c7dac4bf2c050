/*
 * Checks the arithmetic that divides a page into cells: page size, margins, cell and caption
 * heights, rows, cells per page and number of pages. ContactLayout::make turns a set of options
 * and an item count into a finished layout, and the tests read its fields. One test fixes the
 * numbers of the default A4 page, a table then changes a few options at a time to reach the
 * limits, and the last test asks the probe program for the same layout as JSON.
 */
#include "contactsheet/ContactLayout.h"

#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

TEST(ContactLayout, A4DefaultsGiveThirtyCellsPerPage)
{
    const ContactLayout l = ContactLayout::make(ContactOptions(), 100);
    EXPECT_DOUBLE_EQ(l.page.width(), 595.28);
    EXPECT_DOUBLE_EQ(l.page.height(), 841.89);
    // Margin and gap are 12 and 4 millimetres in points: 12 * 72 / 25.4 = 34.016.
    EXPECT_NEAR(l.margin, 34.016, 0.001);
    EXPECT_NEAR(l.gap, 11.339, 0.001);
    // The width less two margins and four gaps, shared by five columns: (595.28 - 68.03 - 45.35) /
    // 5 = 96.379. The image area is 4:3, so its height is three quarters of that.
    EXPECT_NEAR(l.cellW, 96.379, 0.001);
    EXPECT_NEAR(l.imgH, 72.284, 0.001);
    EXPECT_DOUBLE_EQ(l.captionH, 27);
    EXPECT_DOUBLE_EQ(l.headerH, 50);
    EXPECT_DOUBLE_EQ(l.footerH, 20);
    EXPECT_EQ(l.cols, 5);
    // Margins, header and footer leave 703.86 points. A row takes 72.28 + 27, plus a gap except
    // after the last: (703.86 + 11.34) / 110.62 = 6.47, so six rows fit.
    EXPECT_EQ(l.rows, 6);
    EXPECT_EQ(l.perPage, 30);
    // 100 items at 30 per page fill three pages and start a fourth.
    EXPECT_EQ(l.pages, 4);
    EXPECT_EQ(l.pixelSize(false), 300);
    EXPECT_EQ(l.pixelSize(true), 433);
}

TEST(ContactLayout, EdgeCases)
{
    struct Case
    {
        const char *name;
        std::function<void(ContactOptions &)> change;
        int count;
        std::function<void(const ContactLayout &)> check;
    };
    // Each case starts from default options, changes only what its name says, and checks just the
    // fields that depend on it. The count is the number of items to place.
    const QList<Case> cases {
        { "no items make one page", [](ContactOptions &) {}, 0,
            [](const ContactLayout &l) { EXPECT_EQ(l.pages, 1); } },
        { "columns 0 gives one", [](ContactOptions &o) { o.columns = 0; }, 1,
            [](const ContactLayout &l) { EXPECT_EQ(l.cols, 1); } },
        { "columns -3 gives one", [](ContactOptions &o) { o.columns = -3; }, 1,
            [](const ContactLayout &l) { EXPECT_EQ(l.cols, 1); } },
        { "columns 20 gives twelve", [](ContactOptions &o) { o.columns = 20; }, 1,
            [](const ContactLayout &l) { EXPECT_EQ(l.cols, 12); } },
        { "rows 3 is kept", [](ContactOptions &o) { o.rows = 3; }, 100,
            [](const ContactLayout &l) {
                EXPECT_EQ(l.rows, 3);
                // Five columns by three rows are 15 cells, so 100 items need seven pages.
                EXPECT_EQ(l.pages, 7);
            } },
        { "rows beyond the fit give the fit", [](ContactOptions &o) { o.rows = 40; }, 1,
            [](const ContactLayout &l) { EXPECT_EQ(l.rows, 6); } },
        { "one row even when none fits",
            [](ContactOptions &o) {
                // A single square cell on a landscape A4 page is about 774 points on each side,
                // more than the page's whole height of 595, yet one row must remain or there would
                // be no cell to place items in.
                o.columns = 1;
                o.landscape = true;
                o.squareCells = true;
            },
            1,
            [](const ContactLayout &l) {
                EXPECT_EQ(l.rows, 1);
                EXPECT_EQ(l.pages, 1);
            } },
        { "no caption lines nor marks: 4 points",
            [](ContactOptions &o) {
                o.line1 = QStringLiteral("none");
                o.line2 = QStringLiteral("none");
                o.showStars = false;
                o.showColor = false;
            },
            1, [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.captionH, 4); } },
        { "no lines but stars: one line",
            [](ContactOptions &o) {
                o.line1 = QStringLiteral("none");
                o.line2 = QStringLiteral("none");
                o.showColor = false;
            },
            1, [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.captionH, 7.5 + 9); } },
        { "an unknown field still counts as a line",
            [](ContactOptions &o) { o.line2 = QStringLiteral("nonsense"); }, 1,
            [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.captionH, 27); } },
        { "header only for the date", [](ContactOptions &o) { o.showCount = false; }, 1,
            [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.headerH, 50); } },
        { "no header without its five parts",
            [](ContactOptions &o) {
                o.showCount = false;
                o.showDate = false;
            },
            1, [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.headerH, 0); } },
        { "a logo path alone makes a header",
            [](ContactOptions &o) {
                o.showCount = false;
                o.showDate = false;
                // The path names no real file: the header's height depends on a logo being set,
                // not on it being readable.
                o.logoPath = QStringLiteral("/nowhere/logo.png");
            },
            1, [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.headerH, 50); } },
        { "no footer without numbers and text",
            [](ContactOptions &o) { o.pageNumbers = ContactPageNumbers::none; }, 1,
            [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.footerH, 0); } },
        { "footer text alone makes a footer",
            [](ContactOptions &o) {
                o.pageNumbers = ContactPageNumbers::none;
                o.footer = QStringLiteral("web");
            },
            1, [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.footerH, 20); } },
        { "square cells", [](ContactOptions &o) { o.squareCells = true; }, 1,
            [](const ContactLayout &l) { EXPECT_DOUBLE_EQ(l.imgH, l.cellW); } },
        { "landscape swaps the paper",
            [](ContactOptions &o) {
                o.landscape = true;
                o.paper = ContactPaper::letter;
            },
            1,
            [](const ContactLayout &l) {
                // Letter paper is 612 by 792 points upright.
                EXPECT_DOUBLE_EQ(l.page.width(), 792);
                EXPECT_DOUBLE_EQ(l.page.height(), 612);
            } },
        { "A3 with 100 items", [](ContactOptions &o) { o.paper = ContactPaper::a3; }, 100,
            [](const ContactLayout &l) {
                EXPECT_EQ(l.cols, 5);
                // A3 cells are 145.70 wide and 109.28 + 27 high, and 1052.52 points are left for
                // rows: (1052.52 + 11.34) / 147.61 = 7.2, so seven. At 35 cells per page, 100
                // items take three pages.
                EXPECT_EQ(l.rows, 7);
                EXPECT_EQ(l.pages, 3);
            } },
        { "margins that leave no width still give one cell",
            [](ContactOptions &o) {
                // Two margins of 400 mm are about 2268 points, far more than the page, so the
                // width left for cells is negative. Rows, cells and pages must still be at least
                // one, and the pixel size stays at 300 even in high quality.
                o.marginMM = 400;
                o.columns = 12;
            },
            5,
            [](const ContactLayout &l) {
                EXPECT_GE(l.rows, 1);
                EXPECT_GE(l.perPage, 1);
                EXPECT_GE(l.pages, 1);
                EXPECT_EQ(l.pixelSize(true), 300);
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ContactOptions options;
        // The options must be changed before make runs, as the layout is computed from them there.
        c.change(options);
        c.check(ContactLayout::make(options, c.count));
    }
}

TEST(ContactLayout, ProbePrintsTheLayoutOfTheGivenFields)
{
    // The value after the equals sign is written as JSON, so the paper name carries its own quotes
    // while true does not.
    const ToolResult result = runProbe({ QStringLiteral("contactlayout"), QStringLiteral("--count"),
        QStringLiteral("100"), QStringLiteral("--set"), QStringLiteral("paper=\"a3\""),
        QStringLiteral("--set"), QStringLiteral("highQuality=true") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject object = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(object.value(QStringLiteral("rows")).toInt(), 7);
    EXPECT_EQ(object.value(QStringLiteral("pages")).toInt(), 3);
    // The page is an array of width and height, so index 1 is the height of upright A3.
    EXPECT_DOUBLE_EQ(object.value(QStringLiteral("page")).toArray().at(1).toDouble(), 1190.55);

    // The number of columns is a whole number; 2.5 must be refused with a failing exit code, not
    // rounded.
    const ToolResult wrong = runProbe({ QStringLiteral("contactlayout"), QStringLiteral("--count"),
        QStringLiteral("1"), QStringLiteral("--set"), QStringLiteral("columns=2.5") });
    EXPECT_NE(wrong.exitCode, 0);
}
