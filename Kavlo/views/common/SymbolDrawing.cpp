#include "views/common/SymbolDrawing.h"

#include "views/common/Symbol.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtMath>

namespace SymbolDrawing {

namespace {

double pixelsPerPoint()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
}

} // namespace

int pixels(double points)
{
    return qMax(1, qRound(points * pixelsPerPoint()));
}

double tracking(double points)
{
    return points * pixelsPerPoint();
}

QFont uiFont(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

void draw(QPainter &painter, const QString &symbol, const QRectF &box, const QColor &color,
    double points, double scale)
{
    const int px = qMax(1, qRound(pixels(points) * scale));
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    const QString glyph = Symbol::glyph(symbol);
    const QRectF target(box.center().x() - px / 2.0, box.center().y() - px / 2.0, px, px);
    if (glyph.isEmpty()) {
        // An unmapped name shows as a square, so it is seen and added to the table.
        painter.drawRect(target.adjusted(0.5, 0.5, -0.5, -0.5));
    } else {
        Symbol::drawGlyph(painter, symbol, target, px);
    }
    painter.restore();
}

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

} // namespace SymbolDrawing
