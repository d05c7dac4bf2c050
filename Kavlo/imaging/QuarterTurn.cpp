#include "imaging/QuarterTurn.h"

#include "platform/imageio/ImageOrientation.h"

#include <QColorSpace>

QImage rotateCGImage(const QImage &image, int turns)
{
    const int quarter = turns & 3;
    if (quarter == 0 || image.isNull())
        return image;

    // Grey, indexed and monochrome images have no RGB colour space of their own.
    const bool rgbSpace = image.colorSpace().isValid()
        && image.format() != QImage::Format_Grayscale8
        && image.format() != QImage::Format_Grayscale16 && image.format() != QImage::Format_Indexed8
        && image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB
        && image.format() != QImage::Format_Alpha8;
    QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull())
        return image;
    source.setColorSpace(rgbSpace ? image.colorSpace() : QColorSpace(QColorSpace::SRgb));

    // A rotation by a whole number of quarter turns moves pixels exactly: the EXIF orientation
    // of one, two or three clockwise quarter turns.
    constexpr int orientations[4] = { 1, 6, 3, 8 };
    const QImage turned = ImageOrientation::apply(source, orientations[quarter]);
    if (turned.isNull())
        return image;
    return turned.format() == QImage::Format_RGBA8888_Premultiplied
        ? turned
        : turned.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}
