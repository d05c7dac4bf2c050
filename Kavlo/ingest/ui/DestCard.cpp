#include "ingest/ui/DestCard.h"

#include <QPainter>

namespace {

constexpr double kRadius = 12;

} // namespace

DestCard::DestCard(const QColor &border, double borderWidth, QWidget *parent)
    : QFrame(parent)
    , m_border(border)
    , m_borderWidth(borderWidth)
{
    setObjectName(QStringLiteral("destCard"));
}

void DestCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen's middle runs half its width inside the edge, so that the whole border is inside.
    const double inset = m_borderWidth / 2;
    const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setBrush(QColor(255, 255, 255, 13));
    painter.setPen(QPen(m_border, m_borderWidth));
    painter.drawRoundedRect(shape, kRadius - inset, kRadius - inset);
}
