/*
 * Draws a checkable button as an arrow and a title: the arrow points right while unchecked and
 * down while checked. sizeHint and paintEvent share the same arrow and gap widths, so the text
 * fits where it is drawn.
 */
#include "search/ui/DisclosureButton.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int kArrow = 16;
constexpr int kArrowGap = 4;
constexpr int kPadding = 3;

} // namespace

DisclosureButton::DisclosureButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    // Tab alone gives it focus, so a click doesn't bring up the focus frame.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DisclosureButton::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A text 80 wide and 15 high gives 16 + 4 + 80 = 100 by 16 + 6 = 22.
    return { kArrow + kArrowGap + metrics.horizontalAdvance(text()),
        std::max(kArrow, metrics.height()) + 2 * kPadding };
}

void DisclosureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(0, (height() - kArrow) / 2, kArrow, kArrow);
    style()->drawPrimitive(
        isChecked() ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow,
        &painter, this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(kArrow + kArrowGap, 0, 0, 0),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
