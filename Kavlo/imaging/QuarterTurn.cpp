#include "imaging/QuarterTurn.h"

#include <QColorSpace>
#include <QTransform>

QImage rotateCGImage(const QImage &image, int turns)
{
    const int quarter = turns & 3;
    if (quarter == 0 || image.isNull())
        return image;

    // Grey, indexed and monochrome images have no RGB colour space of their own.
    const bool rgbSpace = image.colorSpace().isValid()
                          && image.format() != QImage::Format_Grayscale8
                          && image.format() != QImage::Format_Grayscale16
                          && image.format() != QImage::Format_Indexed8
                          && image.format() != QImage::Format_Mono
                          && image.format() != QImage::Format_MonoLSB
                          && image.format() != QImage::Format_Alpha8;
    QImage source = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull())
        return image;
    source.setColorSpace(rgbSpace ? image.colorSpace() : QColorSpace(QColorSpace::SRgb));

    // A rotation by a whole number of quarter turns moves pixels exactly.
    const QImage turned = source.transformed(QTransform().rotate(90.0 * quarter),
                                             Qt::FastTransformation);
    if (turned.isNull())
        return image;
    QImage result = turned.format() == QImage::Format_RGBA8888_Premultiplied
                        ? turned
                        : turned.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    result.setColorSpace(source.colorSpace());
    return result;
}
