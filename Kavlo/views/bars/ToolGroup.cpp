/*
 * Lays out the buttons it is given in one row and paints the tile behind them.
 */
#include "views/bars/ToolGroup.h"

#include "views/bars/BarIconButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

ToolGroup::ToolGroup(QWidget *parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(2);
    // Keeps the tile at the size its buttons need, however much room the bar has.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolGroup::addButton(BarIconButton *button)
{
    // The layout makes the button a child of this group, so disabling the group reaches it.
    m_row->addWidget(button, 0, Qt::AlignVCenter);
}

void ToolGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(tile, QColor::fromRgbF(1, 1, 1, 0.05f));
}
