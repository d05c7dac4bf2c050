/*
 * Paints the widget's object name, centred and at a quarter of full opacity, so the name given at
 * construction is both its identifier and its visible text.
 */
#include "views/window/RegionPlaceholder.h"

#include <QPainter>

RegionPlaceholder::RegionPlaceholder(const QString &name, QWidget *parent, QSize sizeHint)
    : QWidget(parent)
    , m_sizeHint(sizeHint)
{
    setObjectName(name);
}

QSize RegionPlaceholder::sizeHint() const
{
    return m_sizeHint;
}

void RegionPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor text = palette().color(QPalette::WindowText);
    text.setAlphaF(0.25f);
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, objectName());
}
