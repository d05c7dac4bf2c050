/*
 * Draws a check box in two parts, the indicator through the style and the text as wrapped lines
 * beside it. The size hints, heightForWidth and paintEvent all share textIndent and
 * firstLineHeight, so the measured room and the drawn text agree only while both use them.
 */
#include "views/common/WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

WrapCheckBox::WrapCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    // Layouts ask for heightForWidth only when the size policy carries this flag.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrapCheckBox::textIndent() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this)
        + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

int WrapCheckBox::firstLineHeight() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The first line is as tall as the taller of box and text, so neither is cut.
    return std::max(
        style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this), fontMetrics().height());
}

QSize WrapCheckBox::sizeHint() const
{
    const int width = textIndent() + fontMetrics().horizontalAdvance(text()) + 2;
    return { width, heightForWidth(width) };
}

QSize WrapCheckBox::minimumSizeHint() const
{
    // The longest word on a line of its own.
    int word = 0;
    for (const QString &part : text().split(u' ', Qt::SkipEmptyParts))
        word = std::max(word, fontMetrics().horizontalAdvance(part));
    const int width = textIndent() + word + 2;
    return { width, heightForWidth(width) };
}

int WrapCheckBox::heightForWidth(int width) const
{
    // The width is kept at 1 or more for columns narrower than the indent, and the great height
    // leaves the line count free.
    const QRect lines = fontMetrics().boundingRect(
        QRect(0, 0, std::max(1, width - textIndent()), 100000), Qt::TextWordWrap, text());
    // With a 20-pixel box and 16-pixel lines, one line needs 16 + 4 = 20 and two need 32 + 4 = 36.
    return std::max(
        firstLineHeight(), lines.height() + (firstLineHeight() - fontMetrics().height()));
}

void WrapCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The box alone, beside the first line.
    option.text.clear();
    // Limiting the height keeps the style from centring the box over all the lines.
    option.rect.setHeight(firstLineHeight());
    painter.drawControl(QStyle::CE_CheckBox, option);
    // Centres the first text line on the box: (20 - 16) / 2 = 2 pixels down.
    const int top = (firstLineHeight() - fontMetrics().height()) / 2;
    const QRect area(textIndent(), top, width() - textIndent(), height() - top);
    style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        palette(), isEnabled(), text(), QPalette::WindowText);
}
