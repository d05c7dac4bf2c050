/*
 * Draws a three-quarter arc whose start angle a timer advances. The show and hide events start and
 * stop that timer, so a hidden spinner causes no repaints.
 */
#include "views/common/BusySpinner.h"

#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>

BusySpinner::BusySpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(255, 255, 255, 200)
    , m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms make a full turn in 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize BusySpinner::sizeHint() const
{
    return QSize(m_diameter, m_diameter);
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 16 gives a pen of 2, while 8 would give 1 and is raised to 1.5.
    const qreal width = std::max(1.5, m_diameter / 8.0);
    QPen pen(m_color, width, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the negated start turns the arc
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
