#include "platform/imageio/ImageOrientation.h"

#include <QColorSpace>
#include <QTransform>

namespace {

QImage reoriented(const QImage &image, int orientation)
{
    // Row 0 and column 0 of the stored picture are, when shown: 2 top and right, 3 bottom and
    // right, 4 bottom and left, 5 left and top, 6 right and top, 7 right and bottom, 8 left
    // and bottom. Mirrors first, then quarter turns clockwise.
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.mirrored(true, false).transformed(QTransform().rotate(270));
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

} // namespace

QImage ImageOrientation::apply(const QImage &image, int orientation)
{
    if (image.isNull() || orientation < 2 || orientation > 8)
        return image;
    QImage result = reoriented(image, orientation);
    // QImage::transformed makes a new image without the colour space (mirrored keeps it): the
    // pixels are the same numbers, so they stay in the source's space.
    if (!result.isNull() && result.colorSpace() != image.colorSpace())
        result.setColorSpace(image.colorSpace());
    return result;
}
