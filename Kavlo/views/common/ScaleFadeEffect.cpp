#include "views/common/ScaleFadeEffect.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

ScaleFadeEffect::ScaleFadeEffect(QWidget &widget)
    : QGraphicsEffect(&widget)
    , m_widget(widget)
{
    m_present = !widget.isHidden();
    m_presence = m_present ? 1 : 0;
    m_motion = new QVariantAnimation(this);
    m_motion->setDuration(kDuration);
    m_motion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_motion, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setPresence(value.toDouble()); });
    connect(m_motion, &QVariantAnimation::finished, this, [this] {
        if (!m_present)
            m_widget.hide();
    });
    widget.setGraphicsEffect(this);
}

void ScaleFadeEffect::setPresent(bool present)
{
    if (present == m_present)
        return;
    m_present = present;
    m_motion->stop();
    if (present)
        m_widget.show();
    const QWidget *window = m_widget.window();
    if (!window->isVisible()) {
        setPresence(present ? 1 : 0);
        m_widget.setVisible(present);
        return;
    }
    m_motion->setStartValue(m_presence);
    m_motion->setEndValue(present ? 1.0 : 0.0);
    m_motion->start();
}

bool ScaleFadeEffect::isMoving() const
{
    return m_motion->state() == QAbstractAnimation::Running;
}

void ScaleFadeEffect::setPresence(double presence)
{
    presence = std::clamp(presence, 0.0, 1.0);
    if (presence == m_presence)
        return;
    m_presence = presence;
    update();
}

void ScaleFadeEffect::draw(QPainter *painter)
{
    if (m_presence >= 1) {
        drawSource(painter);
        return;
    }
    if (m_presence <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
    const double scale = kSmallestScale + (1 - kSmallestScale) * m_presence;
    painter->save();
    painter->setOpacity(painter->opacity() * m_presence);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(scale, scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
