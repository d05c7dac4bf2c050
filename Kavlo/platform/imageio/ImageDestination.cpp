/*
 * Encodes one added image with its property dictionary as JPEG, PNG, TIFF or HEIC bytes, and
 * writes them to a file when a path was given. A destination is created for a type, takes its
 * image through addImage, and finalize picks the encoder by the type identifier. JPEG and HEIC get
 * their metadata blocks up front, as parts handed to the codec, while PNG and TIFF are encoded by
 * Qt first and then patched by ImageMetadata::writeIntoFile. An empty byte string is how an
 * encoder reports failure to finalize, and data() stays empty until a finalize has succeeded.
 */
#include "platform/imageio/ImageDestination.h"

#include "platform/files/AtomicFile.h"
#include "platform/imageio/HeifFile.h"
#include "platform/imageio/IccTransform.h"
#include "platform/imageio/ImageMetadata.h"
#include "platform/imageio/ImageType.h"
#include "platform/imageio/JpegCodec.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>

#include <cmath>

using namespace ImageProperty;

namespace {

constexpr double defaultQuality = 0.85;

// A missing, non-numeric or non-finite quality falls back to the default. Others are clamped to
// 0..1 before rounding, so 0.854 gives 85, 1.7 gives 100, and 0 gives 1 because the lower bound of
// the percentage is 1.
int percentQuality(const ImagePropertyDictionary &properties)
{
    bool ok = false;
    double quality
        = properties.value(ImageDestinationProperty::LossyCompressionQuality).toDouble(&ok);
    if (!ok || !std::isfinite(quality))
        quality = defaultQuality;
    return qBound(1, int(std::lround(qBound(0.0, quality, 1.0) * 100)), 100);
}

// The top-level key wins, and the TIFF dictionary is asked only when that key does not convert to
// a number. A top-level 9 therefore gives 1 even when the TIFF dictionary holds a valid value.
int orientationOf(const ImagePropertyDictionary &properties)
{
    bool ok = false;
    int orientation = properties.value(Orientation).toInt(&ok);
    if (!ok)
        orientation = properties.value(TIFFDictionary).toMap().value(TIFFOrientation).toInt(&ok);
    return ok && orientation >= 1 && orientation <= 8 ? orientation : 1;
}

QByteArray iccProfileOf(const QImage &image)
{
    return IccTransform::profileOf(image);
}

ImageMetadata::WriteTarget targetFor(ImageMetadata::WriteTarget::Format format, const QImage &image)
{
    ImageMetadata::WriteTarget target;
    target.format = format;
    target.imageSize = image.size();
    const QColorSpace space = image.colorSpace();
    // An image with neither a colour space nor an attached profile counts as sRGB. The flag
    // decides the Exif ColorSpace tag in ImageMetadata.
    target.sRGB = image.text(IccTransform::profileKey).isEmpty()
        && (!space.isValid() || space == QColorSpace(QColorSpace::SRgb));
    // Qt's own writers embed a valid QColorSpace, so the profile is passed on only where there is
    // none; otherwise the file would get it twice. Only writeIntoFile reads this field.
    if (!space.isValid())
        target.iccProfile = IccTransform::profileOf(image);
    return target;
}

QByteArray encodeJpeg(const QImage &image, const ImagePropertyDictionary &properties)
{
    JpegCodec::EncodeOptions options;
    options.quality = percentQuality(properties);
    options.iccProfile = iccProfileOf(image);
    const QByteArray exif = ImageMetadata::exifBlock(
        properties, targetFor(ImageMetadata::WriteTarget::Format::Jpeg, image));
    if (!exif.isEmpty()) {
        // Marker 0xE1 is APP1. The explicit length keeps the two null bytes of the identifier,
        // which a plain string constructor would cut off.
        options.markers.append(JpegCodec::Marker { 0xE1, QByteArray("Exif\0\0", 6) + exif });
        // JFIF and Exif both want to be the first segment of the file, so only one of them is
        // asked for.
        options.writeJfif = false;
    }
    // The IPTC fields go into XMP whole and into the IPTC record within its length limits, as
    // readers of either expect.
    const QByteArray xmp = ImageMetadata::xmpIptcPacket(properties);
    if (!xmp.isEmpty()) {
        const QByteArray identifier("http://ns.adobe.com/xap/1.0/\0", 29);
        // The packet wrapper is added here because xmpIptcPacket encodes without one. The begin
        // attribute holds the UTF-8 byte order mark.
        const QByteArray begin("<?xpacket begin=\"\xEF\xBB\xBF\" "
                               "id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
        const QByteArray end("<?xpacket end=\"w\"?>");
        options.markers.append(JpegCodec::Marker { 0xE1, identifier + begin + xmp + end });
    }
    const QByteArray iptc = ImageMetadata::photoshopIptcBlock(properties);
    if (!iptc.isEmpty()) {
        options.markers.append(
            JpegCodec::Marker { 0xED, QByteArray("Photoshop 3.0\0", 14) + iptc });
    }
    const double dpiX = properties.value(DPIWidth).toDouble();
    const double dpiY = properties.value(DPIHeight).toDouble();
    // JPEG density fields are 16 bits wide, so values from 65536 up are left out, as are missing,
    // zero, negative and NaN ones. Both directions must be usable.
    if (dpiX > 0 && dpiY > 0 && dpiX < 65536 && dpiY < 65536) {
        options.dotsPerInchX = int(std::lround(dpiX));
        options.dotsPerInchY = int(std::lround(dpiY));
    }
    return JpegCodec::encode(image, options);
}

// The image is taken by value because the resolution is set on it; the caller's image keeps its
// own.
QByteArray encodeWithQt(QImage image, ImageMetadata::WriteTarget::Format target,
    const ImagePropertyDictionary &properties)
{
    const char *format = target == ImageMetadata::WriteTarget::Format::Png ? "png" : "tiff";
    const double dpiX = properties.value(DPIWidth).toDouble();
    const double dpiY = properties.value(DPIHeight).toDouble();
    if (dpiX > 0 && dpiY > 0) {
        // Qt counts dots per metre: 300 dpi becomes 300 / 0.0254, rounded to 11811.
        image.setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    // For Qt's TIFF writer 1 selects LZW, which loses nothing.
    if (qstrcmp(format, "tiff") == 0)
        writer.setCompression(1);
    if (!writer.write(image))
        return {};
    buffer.close();
    // Metadata that cannot be added fails the whole encoding, so no file is written without it.
    if (!ImageMetadata::writeIntoFile(bytes, properties, targetFor(target, image)))
        return {};
    return bytes;
}

// The orientation goes to the encoder as an argument of its own besides being in the Exif block.
QByteArray encodeHeic(const QImage &image, const ImagePropertyDictionary &properties)
{
    return HeifFile::encode(image, percentQuality(properties), orientationOf(properties),
        ImageMetadata::exifBlock(
            properties, targetFor(ImageMetadata::WriteTarget::Format::Heif, image)),
        ImageMetadata::xmpIptcPacket(properties), iccProfileOf(image));
}

} // namespace

class ImageDestinationPrivate
{
public:
    // Empty for a destination made by createWithData; finalize then skips the file.
    QString path;
    QString type;
    QImage image;
    ImagePropertyDictionary properties;
    bool added = false;
    QByteArray data;
};

ImageDestination::ImageDestination()
    : d(std::make_unique<ImageDestinationPrivate>())
{ }

ImageDestination::~ImageDestination() = default;

QStringList ImageDestination::typeIdentifiers()
{
    QStringList types { ImageType::jpeg, ImageType::png, ImageType::tiff };
    if (HeifFile::canEncode())
        types.append(ImageType::heic);
    return types;
}

// The path is only stored here; nothing touches the disk before finalize, so a bad path shows up
// there.
std::unique_ptr<ImageDestination> ImageDestination::createWithFile(
    const QString &path, const QString &typeIdentifier)
{
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<ImageDestination> destination = createWithData(typeIdentifier);
    if (destination)
        destination->d->path = path;
    return destination;
}

std::unique_ptr<ImageDestination> ImageDestination::createWithData(const QString &typeIdentifier)
{
    if (!typeIdentifiers().contains(typeIdentifier))
        return nullptr;
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<ImageDestination> destination(new ImageDestination);
    destination->d->type = typeIdentifier;
    return destination;
}

bool ImageDestination::addImage(const QImage &image, const ImagePropertyDictionary &properties)
{
    if (d->added || image.isNull())
        return false;
    d->added = true;
    d->image = image;
    d->properties = properties;
    return true;
}

bool ImageDestination::finalize()
{
    if (!d->added)
        return false;
    QByteArray bytes;
    if (d->type == ImageType::jpeg)
        bytes = encodeJpeg(d->image, d->properties);
    else if (d->type == ImageType::png)
        bytes = encodeWithQt(d->image, ImageMetadata::WriteTarget::Format::Png, d->properties);
    else if (d->type == ImageType::tiff)
        bytes = encodeWithQt(d->image, ImageMetadata::WriteTarget::Format::Tiff, d->properties);
    else if (d->type == ImageType::heic)
        bytes = encodeHeic(d->image, d->properties);
    if (bytes.isEmpty())
        return false;
    if (!d->path.isEmpty() && !AtomicFile::write(d->path, bytes))
        return false;
    // Set after the file was written, so a failed write does not publish new bytes.
    d->data = bytes;
    return true;
}

QByteArray ImageDestination::data() const
{
    return d->data;
}
