/*
 * Paints one row of the people list by hand, from values fixed at construction, so that a change
 * of name, count or choice needs a new row. `paintEvent` works from both edges: the face on the
 * left, the count on the right, and the title in what is left between them.
 */
#include "people/ui/PeopleRow.h"

#include "people/ui/FaceThumb.h"
#include "views/common/Accent.h"
#include "views/common/ControlColors.h"
#include "views/common/EqualDigits.h"
#include "views/common/LabelLook.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int thumbSize = 26;
constexpr int padX = 8;
constexpr int padY = 5;
constexpr int gap = 8;

} // namespace

PeopleRow::PeopleRow(const std::optional<QUuid> &person, const QByteArray &picture,
    const QString &fallback, const QString &title, int count, bool chosen, QWidget *parent)
    : QAbstractButton(parent)
    , m_person(person)
    , m_picture(picture)
    , m_fallback(fallback)
    , m_title(title)
    , m_count(count)
    , m_chosen(chosen)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

QFont PeopleRow::countFont() const
{
    // The caption size, in digits of one width so that the counts of the rows line up.
    return EqualDigits::font(captionFont(font()));
}

QSize PeopleRow::sizeHint() const
{
    // The height comes to 26 + 2 * 5 = 36; the size policy keeps it fixed while the width follows
    // the list.
    return { 212, thumbSize + 2 * padY };
}

void PeopleRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_chosen) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(background, withOpacity(accentColor(), 0.3));
    }
    const QRectF thumb(padX, (height() - thumbSize) / 2.0, thumbSize, thumbSize);
    FaceThumb::paint(painter, thumb, m_picture, m_fallback);

    const QFont digits = countFont();
    const QString count = QString::number(m_count);
    const int countWidth = QFontMetrics(digits).horizontalAdvance(count);
    // The count is measured first because its width decides where the title must end.
    const int countLeft = width() - padX - countWidth;
    painter.setFont(digits);
    painter.setPen(secondaryTextColor());
    painter.drawText(
        QRect(countLeft, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignRight, count);

    const int titleLeft = padX + thumbSize + gap;
    // In a row 212 wide with a count 20 wide, `countLeft` is 184, `titleLeft` 42 and the title
    // gets 138. A very narrow row gives zero, not a negative width.
    const int titleWidth = std::max(0, countLeft - 4 - titleLeft);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QString title = fontMetrics().elidedText(m_title, Qt::ElideRight, titleWidth);
    painter.drawText(
        QRect(titleLeft, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}
