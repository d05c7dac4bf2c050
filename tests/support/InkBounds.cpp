/*
 * Scans images pixel by pixel, either twice, to find the commonest colour and then box in what
 * differs from it, or once, to count a colour.
 */
#include "support/InkBounds.h"

#include <QHash>

QRect inkBounds(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        // On a tie the colour met first stays, and QHash's order is unspecified.
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != ground)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

int pixelsOf(const QImage &image, const QColor &color)
{
    // The mask drops the alpha byte on both sides of the comparison.
    const QRgb wanted = color.rgb() & RGB_MASK;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & RGB_MASK) == wanted;
    }
    return count;
}
