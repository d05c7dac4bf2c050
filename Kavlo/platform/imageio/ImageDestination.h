#pragma once

#include "platform/imageio/ImagePropertyKeys.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class ImageDestinationPrivate;

// Writes one image as a JPEG, HEIC, PNG or TIFF file (or into memory), in the terms of the
// desktop image framework: the image is added with a property dictionary of the same shape an
// ImageSource gives (top-level Orientation and DPIWidth/DPIHeight, "{TIFF}", "{Exif}", "{GPS}",
// "{IPTC}"; the lens and serial of "{ExifAux}" go to the standard Exif tags), and the image's
// colour profile is embedded (its colour space, or the profile IccTransform attached). JPEG and
// HEIC take ImageDestinationProperty::LossyCompressionQuality (0 to 1). The pixels are written as
// given: the orientation only tells readers how to turn them. A file is written whole or not at
// all.
class ImageDestination final
{
public:
    // Nothing when the type cannot be written here.
    static std::unique_ptr<ImageDestination> createWithFile(
        const QString &path, const QString &typeIdentifier);
    static std::unique_ptr<ImageDestination> createWithData(const QString &typeIdentifier);
    ~ImageDestination();

    // The types that can be written: "public.jpeg", "public.png", "public.tiff" and, where an
    // HEVC encoder is installed, "public.heic".
    static QStringList typeIdentifiers();

    // The image to write; one per destination. False when an image was already added or this
    // one is null.
    bool addImage(const QImage &image, const ImagePropertyDictionary &properties = {});
    // Encodes and writes. False when there is no image, encoding failed or the file could not
    // be written.
    bool finalize();
    // The encoded bytes, after a successful finalize.
    QByteArray data() const;

private:
    ImageDestination();

    std::unique_ptr<ImageDestinationPrivate> d;
};
