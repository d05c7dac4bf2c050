#pragma once

#include <QHash>
#include <QTextEdit>

// Plain text, selectable with the mouse, that wraps between its words and, where one word is
// longer than the line (a folder named with underscores, a long metadata key), inside that word,
// taking the lines it needs. A label would keep such a word whole and widen the whole panel past
// its edge, or be cut at its column's edge. It takes no typed text, and the wheel over it scrolls
// the panel.
class ValueText final : public QTextEdit
{
public:
    ValueText(const QString &text, double points, QWidget *parent);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return laidOut(width).height(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Not a place to type in: the window's culling keys stay live while a value has the focus.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Left to the panel, which scrolls; the text is never zoomed.
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text's size when its lines are `width` wide (its natural width for -1). A layout asks
    // for the same few widths many times.
    QSize laidOut(int width) const;

    mutable QHash<int, QSize> m_sizes;
};
