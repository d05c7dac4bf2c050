#pragma once

#include "platform/imageio/IccTransform.h"
#include "platform/imageio/ImageBytes.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

class RawFilePrivate;

// A camera RAW file read through LibRaw: its developed size and orientation, the thumbnail
// LibRaw picks, and the development of the sensor data.
class RawFile final
{
public:
    // Nothing when LibRaw does not recognise the data.
    static std::unique_ptr<RawFile> open(const ImageBytes &bytes);
    ~RawFile();

    // The size of the developed image, before its orientation is applied.
    QSize size() const;
    // The EXIF orientation LibRaw reads from the file (1 when none).
    int orientation() const;

    // The JPEG bytes of the embedded thumbnail LibRaw chooses, empty when it is no JPEG.
    QByteArray thumbnailJpeg() const;

    // Develops the sensor data (camera white balance, 8 bits) into the colour space, tagged with
    // it; at half size when asked, which is several times faster. Null when it fails or exceeds
    // `maximumPixels`.
    QImage develop(bool halfSize, qint64 maximumPixels,
        IccTransform::Space space = IccTransform::Space::sRGB) const;

private:
    RawFile();

    std::unique_ptr<RawFilePrivate> d;
};
