// The grid's layout arithmetic: columns, rows and cells for a width, a spacing and a cell size.

#include "views/grid/GridView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMinimumPadding = 12;
constexpr double kBottomExtra = 40;

} // namespace

int GridView::Layout::rows(int items) const
{
    // Rounds up, so a partly filled last row counts: 7 items in 3 columns give (7 + 2) / 3 = 3
    // rows.
    return items <= 0 ? 0 : (items + columns - 1) / columns;
}

double GridView::Layout::contentHeight(int items) const
{
    const int count = rows(items);
    // There is one gap fewer than there are rows; without the test for zero, an empty grid would
    // subtract a spacing.
    const double grid = count == 0 ? 0 : count * rowHeight + (count - 1) * spacing;
    return 2 * padding + grid + kBottomExtra;
}

QRectF GridView::Layout::cellRect(int slot) const
{
    const int column = slot % columns;
    const int row = slot / columns;
    return QRectF(left + column * (columnWidth + spacing), padding + row * (rowHeight + spacing),
        columnWidth, rowHeight);
}

int GridView::Layout::slotAt(QPointF point, int items) const
{
    const double x = point.x() - left;
    const double y = point.y() - padding;
    // Must come before the casts below: int() cuts towards zero, so a point just left of or above
    // the cells would otherwise land in column or row 0.
    if (x < 0 || y < 0)
        return -1;
    const int column = int(x / (columnWidth + spacing));
    const int row = int(y / (rowHeight + spacing));
    if (column >= columns || x - column * (columnWidth + spacing) >= columnWidth
        || y - row * (rowHeight + spacing) >= rowHeight) {
        return -1;
    }
    const int slot = row * columns + column;
    return slot < items ? slot : -1;
}

std::pair<int, int> GridView::Layout::rowsBetween(double top, double bottom, int items) const
{
    const int count = rows(items);
    const double pitch = rowHeight + spacing;
    // A row counts once its bottom edge lies below `top`: with padding 14, height 172 and spacing
    // 14, row 0 ends at 186, so top = 186 gives 0 + 1 = 1.
    const int first = std::max(0, int(std::floor((top - padding - rowHeight) / pitch)) + 1);
    const int last = std::min(count - 1, int(std::floor((bottom - padding) / pitch)));
    return { first, last };
}

int GridView::Layout::pageRows(double height) const
{
    const double pitch = rowHeight + spacing;
    if (!(pitch > 0))
        return 1;
    // n rows have n - 1 gaps, so one spacing is added before dividing: (544 + 14) / 186 = 3 rows.
    return std::max(1, int(std::floor((height + spacing) / pitch)));
}

int GridView::columnCount(double width, double spacing, double cellSize)
{
    const double fit = (width - 2 * padding(spacing) + spacing) / (cellSize + 8 + spacing);
    // Written as a negation so that a NaN also ends up as one column.
    if (!(fit >= 1))
        return 1;
    return int(std::min(fit, 10000.0));
}

double GridView::padding(double spacing)
{
    return std::max(spacing, kMinimumPadding);
}

GridView::Layout GridView::layoutFor(
    double width, double spacing, double cellSize, double rowHeight)
{
    Layout layout;
    layout.width = width;
    layout.spacing = spacing;
    layout.padding = padding(spacing);
    layout.columnWidth = cellSize + 8;
    layout.rowHeight = rowHeight;
    layout.columns = columnCount(width, spacing, cellSize);
    const double block = layout.columns * layout.columnWidth + (layout.columns - 1) * spacing;
    // For width 800, spacing 14 and cell size 170, 4 columns fill 754, leaving 23 on the left. One
    // column wider than the view makes this negative.
    layout.left = (width - block) / 2;
    return layout;
}
