#pragma once

#include "platform/imageio/ImagePropertyKeys.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>

class ImageSourcePrivate;

// How a thumbnail is made.
enum class ThumbnailSource {
    EmbeddedOnly, // only a thumbnail or preview stored in the file; none when it has none
    EmbeddedIfPresent, // the stored one when there is one, else made from the full image
    FullImageAlways, // always made from the full image, whatever the file stores
};

struct ThumbnailOptions
{
    int maxPixelSize = 0; // the longest side at most; 0 keeps the source's own size
    ThumbnailSource source = ThumbnailSource::EmbeddedIfPresent;
    bool withTransform = false; // turn the picture upright by its orientation
    bool shouldCache = false; // keep the result in the source for a second request
    // A JPEG made from the full image is decoded at the smallest eighth of its size (1/8 ... 8/8)
    // that still reaches maxPixelSize, not at the smallest of 1/8, 1/4, 1/2 and 1/1.
    bool jpegEighths = false;
};

struct ImageDecodeOptions
{
    int subsampleFactor = 1; // 1, 2, 4 or 8: the image at that fraction of its size
    bool shouldCache = false; // keep the result in the source for a second request
};

// An image file opened for reading, in the terms of the desktop image framework: a type
// identifier, a count of images, the property dictionary of each, thumbnails and decoded
// images. Files are memory-mapped and only the parts that an answer needs are read; nothing is
// decoded until an image or thumbnail is asked for. Decoded images keep the stored orientation
// unless a thumbnail asks for the transform. Every failure is an empty answer, never an
// exception: no source, no properties or a null image. No decode makes an image of more than
// `maximumPixels` pixels or one whose side is over `maximumSide`; the decoders share the
// process's DecodeBudget for their memory and end early when it is stopped.
//
// One source may be used from one thread at a time; different sources on different threads.
class ImageSource final
{
public:
    static constexpr qint64 maximumPixels = 200'000'000;
    static constexpr qint64 maximumSide = 100'000;

    // Whether a picture of that size may be decoded: both sides from 1 to maximumSide and at
    // most maximumPixels in all. Checked against what a file declares, before any allocation.
    static bool isDecodableSize(qint64 width, qint64 height);

    // Nothing when the file cannot be opened or its content is no image type known here.
    static std::unique_ptr<ImageSource> createWithFile(const QString &path);
    static std::unique_ptr<ImageSource> createWithData(const QByteArray &data);
    // A source for the file's properties (and a JPEG's XMP packet) that reads no more of the
    // file than they need: of a JPEG, its segments up to the start of scan, read with the
    // system's read-ahead off, so that a large photo costs the few kilobytes of its header
    // rather than the megabytes a mapping's fault reads around it. Such a source of a JPEG
    // decodes nothing; the properties are those createWithFile() gives. Other kinds, and JPEGs
    // whose segments run past 16 MiB, are mapped whole as createWithFile() does.
    static std::unique_ptr<ImageSource> createForProperties(const QString &path);
    ~ImageSource();

    // "public.jpeg", "public.heic", "com.canon.cr2-raw-image"... (see ImageType).
    QString typeIdentifier() const;
    // The images the file holds (pages, frames, HEIF items); 0 when none can be read.
    int count() const;

    // The property dictionary of an image: PixelWidth and PixelHeight of the stored image,
    // Orientation, ProfileName, DPIWidth..., "{Exif}", "{ExifAux}", "{TIFF}", "{GPS}",
    // "{IPTC}". Nothing when the index is out of range or the file yields no properties.
    std::optional<ImagePropertyDictionary> properties(int index = 0) const;
    // The XMP packet of a JPEG file's header (its first standard XMP segment), as stored, read
    // from the bytes already open. Nothing when the file has none, or is no JPEG whose header
    // could be read (properties() is then nothing too).
    std::optional<QByteArray> jpegXMPPacket() const;

    // The image as stored (orientation not applied), or a fraction of it.
    QImage image(int index = 0, const ImageDecodeOptions &options = {}) const;

    // A thumbnail no longer than the maximum pixel size, from the stored thumbnail or preview
    // (JPEG Exif thumbnails, HEIF thumbnails, RAW previews) or from the full image as asked.
    QImage thumbnail(int index, const ThumbnailOptions &options) const;

private:
    ImageSource();

    std::unique_ptr<ImageSourcePrivate> d;
};
