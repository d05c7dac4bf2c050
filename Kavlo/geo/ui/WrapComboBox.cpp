/*
 * Makes a combo box's closed box as tall as its wrapped text. heightForWidth measures the current
 * text, sizeHint passes that height to layouts, and paintEvent wraps the text in the same edit
 * field, so measuring and painting must keep the same wrapping flags.
 */
#include "geo/ui/WrapComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kTallest = 1000;

} // namespace

WrapComboBox::WrapComboBox(QWidget *parent)
    : QComboBox(parent)
{
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Another choice may wrap to a different number of lines, so the layout has to ask for the
    // height again.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { updateGeometry(); });
}

bool WrapComboBox::hasHeightForWidth() const
{
    return true;
}

int WrapComboBox::heightForWidth(int width) const
{
    // The box of one line, and the field its text takes in it at this width.
    const int oneLine = QComboBox::sizeHint().height();
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, width, oneLine);
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QRect text = fontMetrics().boundingRect(
        QRect(0, 0, std::max(1, field.width()), kTallest), Qt::TextWordWrap, currentText());
    // The style's frame stays and only the text's height changes: a 30-pixel box with a 22-pixel
    // field and 48 pixels of text gives 30 - 22 + 48 = 56.
    return std::max(oneLine, oneLine - field.height() + text.height());
}

QSize WrapComboBox::sizeHint() const
{
    QSize hint = QComboBox::sizeHint();
    hint.setHeight(heightForWidth(width() > 0 ? width() : hint.width()));
    return hint;
}

void WrapComboBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(field, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap), text);
}
