/*
 * Places items in rows by one calculation, flow, which works on sizes alone and touches no widget.
 * setGeometry moves the items to its frames, while sizeHint and heightForWidth go through sizeFor
 * and use its total size, so the height asked for and the real placing agree as long as both paths
 * pass the same spacings and the width less the margins. Both take their sizes from idealSizes,
 * which leaves out empty items. The layout owns its items until takeAt hands one out.
 */
#include "views/common/FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::Flow FlowLayout::flow(
    const QList<QSize> &sizes, int limit, int spacing, int lineSpacing)
{
    // One pass builds the rows: the items of each row, its height.
    struct Row
    {
        qsizetype first = 0;
        qsizetype count = 0;
        int height = 0;
    };
    QList<Row> rows { Row {} };
    // Summed in 64 bits, since at kUnbounded one row takes every item and x + width may pass the
    // range of int.
    qint64 x = 0;
    qint64 widest = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QSize size = sizes.at(i);
        // With limit 100 and spacing 10, widths 40, 50 and 30 give x = 50, then 50 + 50 = 100,
        // which still fits; x becomes 110 and the third item starts a new row. The test x > 0
        // keeps a too wide first item from leaving an empty row before it.
        if (x > 0 && x + size.width() > limit) {
            rows.append(Row { i, 0, 0 });
            x = 0;
        }
        Row &row = rows.last();
        ++row.count;
        row.height = std::max(row.height, size.height());
        widest = std::max(widest, x + size.width());
        x += size.width() + spacing;
    }

    Flow result;
    result.frames.reserve(sizes.size());
    qint64 y = 0;
    for (const Row &row : std::as_const(rows)) {
        int left = 0;
        for (qsizetype i = row.first; i < row.first + row.count; ++i) {
            const QSize size = sizes.at(i);
            // Frames keep the order of sizes, which setGeometry relies on. An item 20 high in a
            // row 30 high starts 5 below the row's top.
            result.frames.append(
                QRect(QPoint(left, int(y) + (row.height - size.height()) / 2), size));
            left += size.width() + spacing;
        }
        y += row.height + lineSpacing;
    }
    // No line spacing after the last row; an empty layout is (0, 0).
    const qint64 height = sizes.isEmpty() ? 0 : y - lineSpacing;
    result.size = QSize(int(std::min<qint64>(limit, widest)), int(height));
    return result;
}

FlowLayout::FlowLayout(QWidget *parent, int spacing, int lineSpacing)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Deletes the layout items only; a QWidgetItem does not own its widget.
    qDeleteAll(m_items);
}

void FlowLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    if (index < 0 || index > m_items.size())
        m_items.append(item);
    else
        m_items.insert(index, item);
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // Gives null past the end, which is how Qt knows that it has walked through the whole layout.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    // From here on the caller owns the item and must delete it.
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return sizeFor(width).height();
}

QSize FlowLayout::sizeHint() const
{
    return sizeFor(kUnbounded);
}

QSize FlowLayout::minimumSize() const
{
    // Any width will do (a wide item sticks out); the height follows from heightForWidth.
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    QList<QLayoutItem *> shown;
    const Flow placed = flow(idealSizes(&shown), area.width(), m_spacing, m_lineSpacing);
    for (qsizetype i = 0; i < shown.size(); ++i)
        shown.at(i)->setGeometry(placed.frames.at(i).translated(area.topLeft()));
}

QList<QSize> FlowLayout::idealSizes(QList<QLayoutItem *> *shown) const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        sizes.append(item->sizeHint());
        if (shown)
            shown->append(item);
    }
    return sizes;
}

QSize FlowLayout::sizeFor(int width) const
{
    const QMargins margins = contentsMargins();
    const int horizontal = margins.left() + margins.right();
    // Margins wider than the given width leave a limit of 0, not a negative one: each item of
    // positive width then gets its own row.
    const int limit = width == kUnbounded ? kUnbounded : std::max(0, width - horizontal);
    const QSize size = flow(idealSizes(), limit, m_spacing, m_lineSpacing).size;
    return QSize(size.width() + horizontal, size.height() + margins.top() + margins.bottom());
}
