#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QPainter;
class QRectF;

// The design's system symbols ("magnifyingglass", "lock.fill"...), drawn with the Material Icons
// font through one table of symbol names. A name missing from the table draws as an empty
// square, so a forgotten row shows on screen instead of failing silently.
class Symbol final
{
public:
    Symbol() = delete;

    // The Material Icons ligature of a design symbol name; empty when the name is not mapped.
    static QString glyph(const QString &designName);
    // The icon font at a pixel size.
    static QFont font(int px);
    // Draws the symbol's glyph centred in `box` with the painter's pen and the icon font at `px`,
    // turned left for right where the font has only the other side ("sidebar.left").
    static void drawGlyph(QPainter &painter, const QString &designName, const QRectF &box, int px);
    // The symbol as an icon of `px` pixels in one colour.
    static QIcon icon(const QString &designName, const QColor &color, int px);
    // The symbol as a pixmap of `px` pixels in one colour.
    static QPixmap pixmap(
        const QString &designName, const QColor &color, int px, qreal devicePixelRatio = 1.0);
};
