#pragma once

#include "platform/imageio/ImagePropertyKeys.h"

#include <QByteArray>
#include <QList>
#include <QSize>

// The metadata of image files translated between Exiv2 and the property dictionary: Exif, TIFF,
// GPS and maker-note values into "{Exif}", "{TIFF}", "{GPS}" and "{ExifAux}", IPTC datasets into
// "{IPTC}", and back into Exif, IPTC and XMP blocks for writing. Exiv2 stays inside the .cpp;
// its exceptions end here and count as missing data.
class ImageMetadata final
{
public:
    ImageMetadata() = delete;

    // Reading. Each adds what it finds to `properties` and leaves the rest untouched.

    // An Exif TIFF structure (the payload of a JPEG APP1 "Exif" segment after its six-byte
    // identifier, or a HEIF Exif item after its offset): sub-dictionaries plus the top-level
    // Orientation and resolution.
    static void addExif(ImagePropertyDictionary &properties, const uchar *tiff, qsizetype size);
    // Photoshop image resource blocks (JPEG APP13): their IPTC record.
    static void addPhotoshopIptc(ImagePropertyDictionary &properties, const QByteArray &resources);
    // An XMP packet: only its IPTC fields, into "{IPTC}" when that holds nothing yet.
    static void addXmpIptc(ImagePropertyDictionary &properties, const QByteArray &packet);

    // A whole file that Exiv2 reads (TIFF, PNG, WebP, camera RAW): Exif, IPTC and the ICC
    // profile. False when Exiv2 cannot read it.
    struct Container
    {
        QByteArray iccProfile;
        int orientation = 0; // maker-note orientation of RAW files when the Exif has none
        int pixelWidth = 0; // what the format's own header says, 0 when unknown
        int pixelHeight = 0;
    };
    static bool addContainer(ImagePropertyDictionary &properties, const uchar *data, qsizetype size,
        Container *container);

    // The JPEG preview that a camera file embeds (maker-note previews included) whose stated
    // long side is the smallest that reaches `minimumLongSide`, else the largest; with the
    // orientation the file records for its picture (0 when none). The JPEG bytes may be a view
    // into `data`: they are valid only as long as `data` is.
    struct EmbeddedPreview
    {
        QByteArray jpeg;
        int orientation = 0;
    };
    static EmbeddedPreview embeddedPreview(const uchar *data, qsizetype size, int minimumLongSide);

    // Where the Exif thumbnail (IFD1 JPEG) lies inside an Exif TIFF structure, as offset and
    // length from its start; both 0 when there is none.
    static QPair<qsizetype, qsizetype> exifThumbnailRange(const uchar *tiff, qsizetype size);

    // Writing.

    // What the metadata is written for: each container requires different Exif tags.
    struct WriteTarget
    {
        enum class Format { Jpeg, Heif, Png, Tiff };
        Format format = Format::Jpeg;
        QSize imageSize;
        bool sRGB = true; // the image's colours are sRGB (Exif colour space 1, else uncalibrated)
        // A colour profile the image encoder could not embed itself (one QColorSpace cannot
        // read), written into PNG ("iCCP") and TIFF (tag 34675) files; empty for none.
        QByteArray iccProfile;
    };

    // The Exif TIFF structure (little-endian) for the top-level Orientation and resolution and
    // the "{TIFF}", "{Exif}", "{GPS}" (and lens and serial of "{ExifAux}") sub-dictionaries, with
    // the tags the format requires. Empty when the dictionary holds none of them.
    static QByteArray exifBlock(
        const ImagePropertyDictionary &properties, const WriteTarget &target);
    // Photoshop image resources holding the "{IPTC}" fields as an IPTC record (UTF-8). Empty
    // when there are none.
    static QByteArray photoshopIptcBlock(const ImagePropertyDictionary &properties);
    // An XMP packet with the "{IPTC}" fields. Empty when there are none.
    static QByteArray xmpIptcPacket(const ImagePropertyDictionary &properties);
    // Puts Exif, IPTC and the target's colour profile into a PNG (an "eXIf" chunk) or TIFF file
    // held in memory. False when that failed.
    static bool writeIntoFile(
        QByteArray &file, const ImagePropertyDictionary &properties, const WriteTarget &target);
};
