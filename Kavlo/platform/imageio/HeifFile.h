#pragma once

#include "platform/imageio/ImageBytes.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class HeifFilePrivate;

// A HEIF file (HEIC, AVIF) read through libheif. Images come out upright: the file's rotation
// and mirroring are applied by the decoder, so their orientation is always 1.
class HeifFile final
{
public:
    // Nothing when libheif cannot read the structure.
    static std::unique_ptr<HeifFile> open(const ImageBytes &bytes);
    ~HeifFile();

    // The top-level images, the primary one first.
    int imageCount() const;

    struct ImageInfo
    {
        int width = 0; // after rotation
        int height = 0;
        bool hasAlpha = false;
        int depth = 8;
        QByteArray exif; // the TIFF structure of the Exif item
        QByteArray xmp;
        QByteArray iccProfile;
        QString colourName; // for images that name their colours instead of a profile
        int thumbnailCount = 0;
    };
    std::optional<ImageInfo> info(int index) const;

    // The image, or null when it cannot be decoded or exceeds `maximumPixels`.
    QImage decode(int index, qint64 maximumPixels) const;
    // The smallest stored thumbnail whose long side reaches `minimumLongSide`, else the largest;
    // null when there is none.
    QImage thumbnail(int index, int minimumLongSide, qint64 maximumPixels) const;

    // Whether this system can write HEIC (libheif with an HEVC encoder).
    static bool canEncode();
    // An HEIC file of the image: `quality` 0 ... 100, the orientation written as the file's
    // rotation and mirroring, Exif (a TIFF structure), XMP and an ICC profile when not empty.
    static QByteArray encode(const QImage &image, int quality, int orientation,
        const QByteArray &exif, const QByteArray &xmp, const QByteArray &iccProfile);

private:
    HeifFile();

    std::unique_ptr<HeifFilePrivate> d;
};
