#pragma once

// How tall a design symbol is drawn: the opaque ink of a glyph in a solid colour, over the faint
// fills behind it.

#include "settings/Palette.h"
#include "views/common/Symbol.h"

#include <QImage>
#include <QPixmap>
#include <QRect>

// The height of the opaque ink within `area` of `image`.
inline int inkHeight(const QImage &image, const QRect &area)
{
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= 200) {
                if (top < 0)
                    top = y;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// The ink height of `symbol` drawn alone at `px`.
inline int symbolInkHeight(const QString &symbol, int px)
{
    const QImage image = Symbol::pixmap(symbol, Palette::accent(), px).toImage();
    return inkHeight(image, image.rect());
}
