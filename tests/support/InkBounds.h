#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// Where `image` holds anything but its background (its most common colour); an empty rectangle
// when it holds nothing else.
QRect inkBounds(const QImage &image);

// How many pixels of `image` are exactly `color`, whatever their opacity.
int pixelsOf(const QImage &image, const QColor &color);
