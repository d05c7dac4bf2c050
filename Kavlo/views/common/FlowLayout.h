#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <limits>

// Lays its items out from left to right in rows, as words fill the lines of a paragraph: a new
// row begins only when the current one already holds an item and the next item's right edge
// would pass the width. Every item keeps its ideal size (its size hint): nothing is shrunk,
// stretched or cut, and an item wider than the whole width stands alone in its row and sticks
// out. Rows start at the left edge; within a row the items are centred vertically. Hidden
// widgets take no room.
class FlowLayout final : public QLayout
{
    Q_OBJECT

public:
    // Where items of the given ideal sizes go within `limit` points of width, from (0, 0), and
    // the size the layout then needs: the width of the widest row held to `limit`, the rows'
    // heights with `lineSpacing` between them. The spacing after a row's last item counts
    // nowhere, and no line spacing follows the last row.
    struct Flow
    {
        QList<QRect> frames;
        QSize size;
    };
    static Flow flow(const QList<QSize> &sizes, int limit, int spacing, int lineSpacing);
    static constexpr int kUnbounded = std::numeric_limits<int>::max();

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 0, int lineSpacing = 0);
    ~FlowLayout() override;

    // The gap between neighbouring items of a row, and between rows.
    int horizontalSpacing() const { return m_spacing; }
    int lineSpacing() const { return m_lineSpacing; }

    // Puts a widget at `index` (appended when out of range).
    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // Every item in one row: the size at unbounded width.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The ideal sizes of the visible items, and those items.
    QList<QSize> idealSizes(QList<QLayoutItem *> *shown = nullptr) const;
    QSize sizeFor(int width) const;

    QList<QLayoutItem *> m_items;
    int m_spacing = 0;
    int m_lineSpacing = 0;
};
