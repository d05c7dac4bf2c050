#pragma once

#include <QImage>
#include <QRect>

// Where `image` holds anything but its background (its most common colour); an empty rectangle
// when it holds nothing else.
QRect inkBounds(const QImage &image);
