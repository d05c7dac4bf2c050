#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing at the design's sizes: text and symbols are given in points, as the design gives
// them, and drawn at the screen's size for them.
namespace SymbolDrawing {

// The pixels of `points` on the screen (96 dpi: 4 px for every 3 pt).
int pixels(double points);
// A letter tracking given in points, in the pixels QFont::AbsoluteSpacing takes (not rounded:
// tracking is a fraction of a pixel).
double tracking(double points);
// The desktop's UI font at a point size and weight.
QFont uiFont(double points, QFont::Weight weight = QFont::Normal);
// Draws a design symbol centred in `box`, `points` tall, in one colour, scaled about its centre.
void draw(QPainter &painter, const QString &symbol, const QRectF &box, const QColor &color,
    double points, double scale = 1.0);
// White at an opacity.
QColor white(double opacity);

} // namespace SymbolDrawing
