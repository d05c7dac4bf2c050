#include "views/common/FadeOverlay.h"

#include <QPainter>
#include <QVariantAnimation>

FadeOverlay::FadeOverlay(QWidget &area)
    : QWidget(area.parentWidget())
    , m_area(area)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        hide();
        m_before = QPixmap();
        m_opacity = 0;
    });
}

QPixmap FadeOverlay::pictureOfArea() const
{
    // Through the parent, so that a fade still under way is part of the picture.
    return parentWidget()->grab(m_area.geometry());
}

void FadeOverlay::fadeFrom(const QPixmap &before, int ms)
{
    m_fade->stop();
    if (!m_area.isVisible() || before.isNull()) {
        hide();
        m_before = QPixmap();
        m_opacity = 0;
        return;
    }
    // A new length moves the value of the fade before: the picture is whole from here on.
    m_fade->setDuration(ms);
    m_before = before;
    m_opacity = 1;
    setGeometry(m_area.geometry());
    raise();
    show();
    m_fade->start();
}

void FadeOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_before);
}
