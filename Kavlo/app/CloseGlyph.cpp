#include "app/CloseGlyph.h"

#include "views/common/SymbolDrawing.h"

#include <QPainter>

CloseGlyph::CloseGlyph(int side, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(side, side);
    setToolTip(toolTip);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void CloseGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SymbolDrawing::white(isDown() ? 0.16 : 0.08));
    painter.drawEllipse(QRectF(rect()));
    SymbolDrawing::draw(
        painter, QStringLiteral("xmark"), rect(), palette().color(QPalette::WindowText), 12);
}
