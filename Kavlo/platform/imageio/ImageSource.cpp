/*
 * Opens an image from a file or from memory, assigns it to one of four decoder families and
 * delivers its properties, pictures and thumbnails on demand. The factories set bytes, type and
 * family before a source is handed out. Calls that touch lazily filled state then lock the one
 * mutex and work through the private class, which expects that lock to be held. Parsed headers,
 * opened decoders and property dictionaries are kept once made, failures included, whereas
 * pictures are kept only on request. A thumbnail tries the embedded picture first, then a reduced
 * decode, is then shrunk to fit and is turned upright last.
 */
#include "platform/imageio/ImageSource.h"

#include "platform/files/FileNames.h"
#include "platform/imageio/DecodeBudget.h"
#include "platform/imageio/HeifFile.h"
#include "platform/imageio/IccProfile.h"
#include "platform/imageio/ImageBytes.h"
#include "platform/imageio/ImageMetadata.h"
#include "platform/imageio/ImageOrientation.h"
#include "platform/imageio/ImageType.h"
#include "platform/imageio/JpegCodec.h"
#include "platform/imageio/JpegHeader.h"
#include "platform/imageio/RawFile.h"
#include "platform/imageio/TiffReader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QHash>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace ImageProperty;

namespace {

// The decoding route of a source. Each switch over it in this file handles all four values, so a
// new family needs a branch in each.
enum class Family { Jpeg, Heif, Raw, Qt };

// Qt is the fallback: a type that none of the tests claims goes to the image plugins.
Family familyOf(const QString &type)
{
    if (type == ImageType::jpeg)
        return Family::Jpeg;
    if (type == ImageType::heic || type == ImageType::heif || type == ImageType::avif)
        return Family::Heif;
    if (ImageType::isRaw(type))
        return Family::Raw;
    return Family::Qt;
}

// An empty result leaves QImageReader to detect the format from the content.
QByteArray qtFormat(const QString &type)
{
    if (type == ImageType::png)
        return "png";
    if (type == ImageType::tiff)
        return "tiff";
    if (type == ImageType::gif)
        return "gif";
    if (type == ImageType::bmp)
        return "bmp";
    if (type == ImageType::webp)
        return "webp";
    return {};
}

// Whether Exiv2 knows the container's metadata blocks.
bool hasContainerMetadata(const QString &type)
{
    // GIF and BMP are left out, so their properties come from the Qt reader alone.
    return type == ImageType::png || type == ImageType::tiff || type == ImageType::webp;
}

// An invalid QSize is -1 by -1 and gives -1, which the callers treat as already small enough.
int longSide(QSize size)
{
    return qMax(size.width(), size.height());
}

// The largest DCT scale (1/8, 1/4, 1/2) whose result still reaches `minimumLongSide`.
int denominatorFor(int side, int minimumLongSide)
{
    // No minimum means full size, not the smallest scale.
    if (minimumLongSide <= 0)
        return 1;
    for (int denominator : { 8, 4, 2 }) {
        // Sides round up as in the decoder. For side 4000 and minimum 600, 1/8 gives 500 and is
        // too small, 1/4 gives 1000 and is taken.
        if ((side + denominator - 1) / denominator >= minimumLongSide)
            return denominator;
    }
    return 1;
}

// The smallest eighth of a side (1 to 8) whose decode, rounded up as libjpeg-turbo rounds,
// still reaches `minimumLongSide`.
int eighthsFor(int side, int minimumLongSide)
{
    for (int eighths = 1; eighths < 8; ++eighths) {
        // Finer steps than denominatorFor: for side 4000 and minimum 1400, 3/8 gives 1500 and is
        // enough, where the powers of two would have to decode 2000.
        if ((qint64(side) * eighths + 7) / 8 >= minimumLongSide)
            return eighths;
    }
    return 8;
}

// The pixels of a picture decoded at `numerator`/`denominator` of its size (sides rounded up).
qint64 scaledPixels(int width, int height, int denominator, int numerator = 1)
{
    // The rounding is per side: 4001 by 3000 at 1/8 is 501 * 375 = 187875 pixels. The 64-bit type
    // keeps the product of two large sides from overflowing.
    return ((qint64(width) * numerator + denominator - 1) / denominator)
        * ((qint64(height) * numerator + denominator - 1) / denominator);
}

// The sizes that scaledToFit and subsampled give.
QSize fittedSize(QSize size, int maxPixelSize)
{
    const int side = longSide(size);
    // A maximum of 0 means no limit, and a picture that already fits keeps its size, so nothing is
    // ever enlarged here.
    if (maxPixelSize <= 0 || side <= maxPixelSize)
        return size;
    const double scale = double(maxPixelSize) / side;
    // 4000 by 3000 with maximum 1000 becomes 1000 by 750. The lower bound matters for strips:
    // 10000 by 3 with maximum 100 would otherwise round to a height of 0.
    return QSize(qMax(1, int(std::lround(size.width() * scale))),
        qMax(1, int(std::lround(size.height() * scale))));
}

// Divides by the factor and rounds up, so 4001 by 3000 at factor 4 becomes 1001 by 750. The factor
// must be at least 1.
QSize subsampledSize(QSize size, int factor)
{
    return QSize(qMax(1, (size.width() + factor - 1) / factor),
        qMax(1, (size.height() + factor - 1) / factor));
}

// Scaled down so that the long side is the maximum, the short side rounded to the nearest pixel.
QImage scaledToFit(const QImage &image, int maxPixelSize)
{
    const QSize fitted = fittedSize(image.size(), maxPixelSize);
    if (image.isNull() || fitted == image.size())
        return image;
    // The aspect ratio is already worked into `fitted`; letting Qt keep it again could round the
    // short side differently from what decodeQt asks for.
    return image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The picture itself comes back for factor 1 or less, and a null picture stays null.
QImage subsampled(const QImage &image, int factor)
{
    if (image.isNull() || factor <= 1)
        return image;
    return image.scaled(
        subsampledSize(image.size(), factor), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Whether Qt's PNG plugin reads this PNG row by row into a scaled picture: 8-bit RGB or RGBA
// without interlacing. Others it decodes at full size and then scales.
bool pngReadsScaled(const uchar *data, qsizetype size)
{
    static constexpr uchar signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    // 33 bytes are the signature (8), the IHDR length and type (8), its data (13) and its checksum
    // (4), so the fixed offsets below stay inside the data.
    if (size < 33 || std::memcmp(data, signature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    const int depth = data[24];
    const int colourType = data[25];
    const int interlace = data[28];
    // Colour type 2 is RGB and 6 is RGBA. A wrong "true" here would make decodeQt reserve too
    // little memory, as it then leaves out the full-size picture.
    return depth == 8 && (colourType == 2 || colourType == 6) && interlace == 0;
}

// A PNG is complete when its chunks lead, within the data, to the end chunk. Its physical
// pixel size, when stated, gives the resolution.
struct PngLayout
{
    // Stays false when the walk ends for any reason other than meeting IEND.
    bool complete = false;
    double dpiX = 0;
    double dpiY = 0;
};

// Walks the chunks from byte 8 without testing the signature, so the caller must know that the
// data is a PNG. Checksums aren't verified.
PngLayout pngLayout(const uchar *data, qsizetype size)
{
    PngLayout layout;
    qsizetype position = 8;
    // Twelve bytes are the least a chunk takes: length, type and checksum with no data.
    for (int step = 0; step < 1'000'000 && position + 12 <= size; ++step) {
        const quint32 length = quint32(data[position]) << 24 | quint32(data[position + 1]) << 16
            | quint32(data[position + 2]) << 8 | data[position + 3];
        const uchar *type = data + position + 4;
        // PNG limits a length to 31 bits. A chunk that runs past the data ends the walk, but a
        // resolution found before it is kept.
        if (length > 0x7FFFFFFF || position + 12 + qsizetype(length) > size)
            break;
        // The ninth data byte is the unit, and 1 means metres; with 0 the numbers give only the
        // pixel shape and are ignored.
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && data[position + 16] == 1) {
            const uchar *p = data + position + 8;
            const quint32 x = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
            const quint32 y = quint32(p[4]) << 24 | quint32(p[5]) << 16 | quint32(p[6]) << 8 | p[7];
            // Pixels per metre to dots per inch: 11811 * 0.0254 is about 300.
            layout.dpiX = x * 0.0254;
            layout.dpiY = y * 0.0254;
        }
        if (std::memcmp(type, "IEND", 4) == 0) {
            layout.complete = true;
            break;
        }
        position += 12 + qsizetype(length);
    }
    return layout;
}

// A GIF is complete when its blocks lead, within the data, to its trailer.
bool gifIsComplete(const uchar *data, qsizetype size)
{
    // The six-byte signature and the seven-byte logical screen descriptor come first in every GIF.
    if (size < 13)
        return false;
    qsizetype position = 13;
    // The top bit of the flags announces a global colour table with 2^(n+1) entries of three
    // bytes, n being the low three bits: n = 7 gives 256 entries and 768 bytes.
    if (data[10] & 0x80)
        position += 3 * (qsizetype(1) << ((data[10] & 0x07) + 1));
    // Steps over a chain of blocks that each begin with their length, up to the zero length that
    // ends it. Gives the position after that zero, or -1 when the data runs out first.
    auto skipSubBlocks = [&](qsizetype at) -> qsizetype {
        while (at < size) {
            const int length = data[at];
            if (length == 0)
                return at + 1;
            at += 1 + length;
        }
        return -1;
    };
    for (int step = 0; step < 10'000'000 && position < size; ++step) {
        const uchar block = data[position];
        // The trailer ends the check, so bytes after it don't matter.
        if (block == 0x3B)
            return true;
        // An extension has an introducer and a label before its sub-blocks, hence the 2.
        if (block == 0x21) {
            position = skipSubBlocks(position + 2);
        } else if (block == 0x2C) {
            // An image descriptor takes ten bytes with its separator, the flags being the last of
            // them.
            if (position + 10 > size)
                return false;
            const uchar flags = data[position + 9];
            position += 10;
            if (flags & 0x80)
                position += 3 * (qsizetype(1) << ((flags & 0x07) + 1));
            // One byte, the LZW minimum code size, stands between the colour table and the
            // compressed sub-blocks.
            position = skipSubBlocks(position + 1);
        } else {
            return false;
        }
        // The -1 of skipSubBlocks must be caught before `position` is used as an index again.
        if (position < 0)
            return false;
    }
    return false;
}

// A BMP is complete when the file is as long as its header says and, for uncompressed pixels,
// holds every row.
bool bmpIsComplete(const uchar *data, qsizetype size)
{
    // The 14-byte file header plus the common 40-byte info header; the fixed offsets read below
    // lie within them.
    if (size < 54)
        return false;
    auto u32 = [data](qsizetype at) {
        return quint32(data[at]) | quint32(data[at + 1]) << 8 | quint32(data[at + 2]) << 16
            | quint32(data[at + 3]) << 24;
    };
    const quint32 declared = u32(2);
    // Only a file shorter than declared fails here; a declared length of 0 or trailing bytes pass.
    if (declared > quint32(size))
        return false;
    const quint32 offset = u32(10);
    const quint32 header = u32(14);
    // Older, shorter headers lay out their sizes differently, so the fields at 18 and beyond can't
    // be read this way and only the pixel offset is tested.
    if (header < 40)
        return offset <= quint32(size);
    const qint64 width = qint32(u32(18));
    // A negative height marks rows stored top to bottom. Widening to 64 bits before qAbs keeps the
    // smallest 32-bit value from overflowing.
    const qint64 height = qAbs(qint64(qint32(u32(22))));
    const int bits = data[28] | data[29] << 8;
    const quint32 compression = u32(30);
    // 0 is plain RGB and 3 is RGB with bit masks. Other methods give no row length to calculate
    // with, so it is enough that pixel data begins within the file.
    if (compression != 0 && compression != 3)
        return offset < quint32(size);
    // Rows are padded to four bytes: 101 pixels of 24 bits are 2424 bits, (2424 + 31) / 32 = 76
    // words, 304 bytes.
    const qint64 stride = ((qAbs(width) * bits + 31) / 32) * 4;
    return qint64(offset) + stride * height <= qint64(size);
}

// The Exif orientation straight from IFD0, without decoding the rest of the Exif data.
int quickOrientation(const uchar *tiff, qsizetype size)
{
    const TiffReader reader = TiffReader::forHeader(tiff, size);
    quint32 ifd0 = 0;
    quint32 count = 0;
    // The offset of IFD0 stands at byte 4 of the TIFF header. An unreadable header or an
    // implausibly long directory gives 1, the upright orientation.
    if (!reader.isValid() || !reader.u32(4, &ifd0) || !reader.u16(ifd0, &count) || count > 1000)
        return 1;
    for (quint32 i = 0; i < count; ++i) {
        // A directory is a two-byte count followed by 12-byte entries: with IFD0 at 8, entry 3
        // starts at 8 + 2 + 36 = 46.
        const qsizetype entry = qsizetype(ifd0) + 2 + 12 * qsizetype(i);
        quint32 tag = 0;
        quint32 value = 0;
        if (!reader.u16(entry, &tag))
            break;
        // 0x0112 is the Orientation tag. The first entry with a readable value decides, and a
        // value outside 1 to 8 counts as 1.
        if (tag == 0x0112 && reader.entryValue(entry, &value))
            return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// Bytes for the Qt image plugins that fail every read once decodes are stopped: the plugin
// then ends its decode as it would at damaged data.
class StoppableBuffer final : public QBuffer
{
protected:
    // QImageReader offers no way to cancel a running read, so the stop is looked up each time a
    // plugin asks for more bytes.
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (DecodeBudget::shared().isStopped())
            return -1;
        return QBuffer::readData(data, maxSize);
    }
};

// The bytes of one pixel in the plugin's format; 8, the most any format here takes, when unknown.
qint64 bytesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 8;
    // Formats with less than one byte per pixel, such as Mono, count as 1 so that a reservation
    // doesn't become 0.
    return qMax(1, QImage::toPixelFormat(format).bitsPerPixel() / 8);
}

// A reader of the Qt image plugins over bytes that stay with it.
struct QtReader
{
    // The order of members matters: they are destroyed from the last to the first, so the reader
    // goes before the buffer it points to. That pointer also means the struct must stay where it
    // was created, which is why qtReader() returns it on the heap.
    QByteArray data;
    StoppableBuffer buffer;
    QImageReader reader;
};

} // namespace

// The state behind an ImageSource. Its methods are const but fill the mutable members as needed,
// and they rely on the public caller holding `mutex`.
class ImageSourcePrivate
{
public:
    // For a source made by createForProperties() this can be just the head of a JPEG.
    ImageBytes bytes;
    QString type;
    // Must agree with `type`; each factory derives it with familyOf().
    Family family = Family::Qt;

    // Not recursive, so no method of this class may lock it or call back into a public method that
    // does. It is held through whole decodes, so calls on one source run one after another.
    mutable std::mutex mutex;
    // Kept apart from `jpeg` because an empty optional can't tell a failed parse from one not yet
    // tried; without it bad data would be parsed again at each call. The flags for `heif` and
    // `raw` do the same.
    mutable bool jpegParsed = false;
    mutable std::optional<JpegHeader> jpeg;
    // Empty until first needed; an invalid colour space inside means that no usable profile was
    // found.
    mutable std::optional<QColorSpace> jpegColorSpace;
    mutable bool heifOpened = false;
    mutable std::unique_ptr<HeifFile> heif;
    mutable bool rawOpened = false;
    mutable std::unique_ptr<RawFile> raw;
    // By image index. An entry that holds nullopt records that reading failed, so it isn't tried
    // again.
    mutable QHash<int, std::optional<ImagePropertyDictionary>> properties;
    // Under the keys that image() and thumbnail() build. Entries stay until the source is
    // destroyed, so callers choose with shouldCache what is worth the memory.
    mutable QHash<QString, QImage> cache;
    mutable std::optional<int> count;
    // Set by rawPreview() and used by orientation(), which avoids a full metadata read for a RAW
    // thumbnail.
    mutable std::optional<int> rawPreviewOrientation;

    // The pointer leads into this object and stays good as long as it does, since the header is
    // parsed only once.
    const JpegHeader *jpegHeader() const
    {
        if (!jpegParsed) {
            jpegParsed = true;
            jpeg = JpegHeader::parse(bytes.data(), bytes.size());
        }
        return jpeg ? &*jpeg : nullptr;
    }

    HeifFile *heifFile() const
    {
        if (!heifOpened) {
            heifOpened = true;
            heif = HeifFile::open(bytes);
        }
        return heif.get();
    }

    RawFile *rawFile() const
    {
        if (!rawOpened) {
            rawOpened = true;
            raw = RawFile::open(bytes);
        }
        return raw.get();
    }

    // Makes a fresh reader for each use, because a QImageReader moves forward through its data.
    // Null when the buffer doesn't open or the image can't be reached.
    std::unique_ptr<QtReader> qtReader(int index) const
    {
        auto reader = std::make_unique<QtReader>();
        reader->data = bytes.view(0, bytes.size());
        reader->buffer.setData(reader->data);
        if (!reader->buffer.open(QIODevice::ReadOnly))
            return nullptr;
        reader->reader.setDevice(&reader->buffer);
        reader->reader.setFormat(qtFormat(type));
        // Orientation is applied in ImageSource::thumbnail(); if the reader applied it as well,
        // pictures would be turned twice.
        reader->reader.setAutoTransform(false);
        // The limit is in mebibytes at 8 bytes per pixel, and the added 1 makes up for the
        // division rounding down. For 100 million pixels it would be 762 + 1 = 763.
        reader->reader.setAllocationLimit(int(ImageSource::maximumPixels * 8 / (1024 * 1024)) + 1);
        if (index > 0 && !reader->reader.jumpToImage(index))
            return nullptr;
        return reader;
    }

    int imageCount() const;
    // Whether an index can name an image, without reading more than the answer needs: JPEG and
    // RAW files hold one image, decoded or not.
    bool mayHaveImage(int index) const
    {
        if (index < 0)
            return false;
        // Asking imageCount() about a RAW file would read all its metadata, and about a JPEG its
        // header, just to confirm an index that decode() tests anyway.
        if (family == Family::Jpeg || family == Family::Raw)
            return index == 0;
        return index < imageCount();
    }
    std::optional<ImagePropertyDictionary> readProperties(int index) const;
    std::optional<ImagePropertyDictionary> jpegProperties() const;
    std::optional<ImagePropertyDictionary> heifProperties(int index) const;
    std::optional<ImagePropertyDictionary> rawProperties() const;
    std::optional<ImagePropertyDictionary> qtProperties(int index) const;
    const std::optional<ImagePropertyDictionary> &cachedProperties(int index) const;

    QImage decodeJpeg(const uchar *data, qsizetype size, int denominator) const;
    // The file's own JPEG at `eighths`/8 of its size, fitted to maxPixelSize when above 0.
    QImage decodeJpegEighths(int eighths, int maxPixelSize) const;
    // A decode of the file's own JPEG (at `data`) given the colour space of its profile.
    QImage withJpegColorSpace(QImage image, const uchar *data) const;
    // At 1/factor of the size, or no longer than maxPixelSize when it is above 0.
    QImage decodeQt(int index, int factor, int maxPixelSize) const;
    QImage decode(int index, int factor) const;
    QImage embeddedThumbnail(int index, int maxPixelSize) const;
    QImage rawPreview(int maxPixelSize) const;
    QImage fullImageFor(int index, int maxPixelSize, bool jpegEighths = false) const;
    int orientation(int index) const;
};

// Counts the images once and keeps the answer, 0 included.
int ImageSourcePrivate::imageCount() const
{
    if (count)
        return *count;
    int result = 0;
    switch (family) {
    case Family::Jpeg:
        result = jpegHeader() ? 1 : 0;
        break;
    case Family::Heif:
        result = heifFile() ? heifFile()->imageCount() : 0;
        break;
    case Family::Raw:
        // A RAW file counts as an image when its properties can be read, even if it can't be
        // developed.
        result = cachedProperties(0) ? 1 : 0;
        break;
    case Family::Qt:
        // The result stays 0 when no plugin can read the data. QImageReader reports 0 for formats
        // that don't tell their count, so a readable file counts as at least one image.
        if (const std::unique_ptr<QtReader> reader = qtReader(0);
            reader && reader->reader.canRead())
            result = qMax(1, reader->reader.imageCount());
        break;
    }
    count = result;
    return result;
}

// The reference points into the hash, where a later insert for another index can move the entries;
// use or copy it before asking again.
const std::optional<ImagePropertyDictionary> &ImageSourcePrivate::cachedProperties(int index) const
{
    auto it = properties.find(index);
    if (it == properties.end())
        it = properties.insert(index, readProperties(index));
    return *it;
}

std::optional<ImagePropertyDictionary> ImageSourcePrivate::readProperties(int index) const
{
    if (index < 0)
        return std::nullopt;
    switch (family) {
    case Family::Jpeg:
        return index == 0 ? jpegProperties() : std::nullopt;
    case Family::Heif:
        return heifProperties(index);
    case Family::Raw:
        return index == 0 ? rawProperties() : std::nullopt;
    case Family::Qt:
        return qtProperties(index);
    }
    return std::nullopt;
}

// Works from the parsed header alone, without decoding pixels, which is why the head of a file is
// enough for it.
std::optional<ImagePropertyDictionary> ImageSourcePrivate::jpegProperties() const
{
    const JpegHeader *header = jpegHeader();
    if (!header)
        return std::nullopt;
    ImagePropertyDictionary result;
    result.insert(PixelWidth, header->width);
    result.insert(PixelHeight, header->height);
    result.insert(Depth, header->precision);
    // Three components are reported as RGB although a JPEG usually stores them as luma and chroma,
    // because RGB is what a decode delivers.
    result.insert(ColorModel,
        header->components == 1       ? QString(ColorModelGray)
            : header->components == 4 ? QString(ColorModelCMYK)
                                      : QString(ColorModelRGB));
    if (header->hasJfif) {
        // The minor version is split into its two digits, so 1.02 becomes the list 1, 0, 2.
        result.insert(JFIFDictionary,
            QVariantMap {
                { QStringLiteral("JFIFVersion"),
                    QVariantList {
                        header->jfifMajor, header->jfifMinor / 10, header->jfifMinor % 10 } },
                { QStringLiteral("DensityUnit"), header->jfifUnits },
                { QStringLiteral("XDensity"), header->jfifXDensity },
                { QStringLiteral("YDensity"), header->jfifYDensity },
                { QStringLiteral("IsProgressive"), header->progressive },
            });
        // Unit 0 gives only a pixel aspect ratio, so no resolution is derived from it.
        if ((header->jfifUnits == 1 || header->jfifUnits == 2) && header->jfifXDensity > 0
            && header->jfifYDensity > 0) {
            // Unit 2 counts dots per centimetre; 2.54 turns them into dots per inch.
            const double scale = header->jfifUnits == 2 ? 2.54 : 1.0;
            result.insert(DPIWidth, header->jfifXDensity * scale);
            result.insert(DPIHeight, header->jfifYDensity * scale);
        }
    }
    // Comes after the JFIF density because Exif can also supply a top-level resolution.
    if (header->exif)
        ImageMetadata::addExif(result, bytes.data() + header->exif->offset, header->exif->length);
    if (!header->photoshop.isEmpty()) {
        // Image resources can be spread over several segments, so the pieces are joined before
        // they are read.
        QByteArray resources;
        for (const JpegHeader::Range &range : header->photoshop)
            resources.append(bytes.view(range.offset, range.length));
        ImageMetadata::addPhotoshopIptc(result, resources);
    }
    if (!header->iccChunks.isEmpty()) {
        const QString name = IccProfile::description(header->iccProfile(bytes.data()));
        if (!name.isEmpty())
            result.insert(ProfileName, name);
    }
    return result;
}

std::optional<ImagePropertyDictionary> ImageSourcePrivate::heifProperties(int index) const
{
    HeifFile *file = heifFile();
    if (!file)
        return std::nullopt;
    const std::optional<HeifFile::ImageInfo> info = file->info(index);
    if (!info)
        return std::nullopt;
    ImagePropertyDictionary result;
    // Exif goes in first so that the fixed values inserted below replace any top-level ones it
    // brought, Orientation above all.
    if (!info->exif.isEmpty()) {
        ImageMetadata::addExif(
            result, reinterpret_cast<const uchar *>(info->exif.constData()), info->exif.size());
    }
    ImageMetadata::addXmpIptc(result, info->xmp);
    // The decoder turns HEIF images upright, so the picture delivered needs no turning; what the
    // Exif says stays in "{TIFF}".
    result.insert(PixelWidth, info->width);
    result.insert(PixelHeight, info->height);
    result.insert(Orientation, 1);
    result.insert(Depth, info->depth);
    result.insert(HasAlpha, info->hasAlpha);
    result.insert(ColorModel, QString(ColorModelRGB));
    // Without an ICC profile the file's named colour description stands in for the profile's name.
    const QString profile
        = info->iccProfile.isEmpty() ? info->colourName : IccProfile::description(info->iccProfile);
    if (!profile.isEmpty())
        result.insert(ProfileName, profile);
    return result;
}

// Combines two readers, Exiv2 for the metadata and RawFile for the developed size; the properties
// exist if either of them can read the file.
std::optional<ImagePropertyDictionary> ImageSourcePrivate::rawProperties() const
{
    ImagePropertyDictionary result;
    ImageMetadata::Container container;
    const bool metadata
        = ImageMetadata::addContainer(result, bytes.data(), bytes.size(), &container);
    RawFile *file = rawFile();
    if (!metadata && !file)
        return std::nullopt;
    // The size of the developed picture; the format's own header when LibRaw cannot read the
    // file. Exif's PixelXDimension describes some other rendering and is not used.
    QSize size = file ? file->size() : QSize(container.pixelWidth, container.pixelHeight);
    // Also reached when the file was opened but no usable size came back.
    if (!size.isValid() || size.isEmpty())
        size = QSize(container.pixelWidth, container.pixelHeight);
    result.insert(PixelWidth, qMax(0, size.width()));
    result.insert(PixelHeight, qMax(0, size.height()));
    // The sources are tried in order: the Exif value already in `result`, the maker note, the RAW
    // decoder, and 1 when none of them lies in 1 to 8.
    if (!result.contains(Orientation)) {
        int orientation = container.orientation;
        if ((orientation < 1 || orientation > 8) && file)
            orientation = file->orientation();
        result.insert(Orientation, orientation >= 1 && orientation <= 8 ? orientation : 1);
    }
    result.insert(Depth, 16);
    result.insert(ColorModel, QString(ColorModelRGB));
    if (!container.iccProfile.isEmpty()) {
        const QString name = IccProfile::description(container.iccProfile);
        if (!name.isEmpty())
            result.insert(ProfileName, name);
    }
    return result;
}

// Asks the reader for size and format without decoding. An image whose size can't be told has no
// properties.
std::optional<ImagePropertyDictionary> ImageSourcePrivate::qtProperties(int index) const
{
    const std::unique_ptr<QtReader> reader = qtReader(index);
    if (!reader)
        return std::nullopt;
    const QSize size = reader->reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    ImagePropertyDictionary result;
    // The container's metadata is attached to the first image only; later pages or frames get just
    // what the reader tells.
    if (index == 0 && hasContainerMetadata(type)) {
        ImageMetadata::Container container;
        if (ImageMetadata::addContainer(result, bytes.data(), bytes.size(), &container)
            && !container.iccProfile.isEmpty()) {
            const QString name = IccProfile::description(container.iccProfile);
            if (!name.isEmpty())
                result.insert(ProfileName, name);
        }
    }
    // Inserted after the metadata so that the reader's size wins over any size found there.
    result.insert(PixelWidth, size.width());
    result.insert(PixelHeight, size.height());
    const QImage::Format format = reader->reader.imageFormat();
    // An unknown format counts as having no alpha.
    const bool alpha = format != QImage::Format_Invalid
        && QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    result.insert(HasAlpha, alpha);
    const bool grey = format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16
        || format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    result.insert(ColorModel, grey ? QString(ColorModelGray) : QString(ColorModelRGB));
    const bool deep = format == QImage::Format_Grayscale16 || format == QImage::Format_RGBA64
        || format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64_Premultiplied;
    const bool mono = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
    // Formats outside both lists are reported with 8 bits, indexed ones included.
    result.insert(Depth, deep ? 16 : mono ? 1 : 8);
    if (type == ImageType::png) {
        const PngLayout layout = pngLayout(bytes.data(), bytes.size());
        if (layout.dpiX > 0 && layout.dpiY > 0) {
            result.insert(DPIWidth, layout.dpiX);
            result.insert(DPIHeight, layout.dpiY);
        }
    }
    return result;
}

QImage ImageSourcePrivate::decodeJpeg(const uchar *data, qsizetype size, int denominator) const
{
    return withJpegColorSpace(
        JpegCodec::decode(data, size, denominator, ImageSource::maximumPixels), data);
}

QImage ImageSourcePrivate::decodeJpegEighths(int eighths, int maxPixelSize) const
{
    // Scaled as it is decoded, to the size scaledToFit gives: the picture without its decode.
    const JpegCodec::Fit fit
        = [maxPixelSize](QSize decoded) { return fittedSize(decoded, maxPixelSize); };
    // `fit` receives the decoded size and returns the final one: 4000 by 3000 at 3/8 decodes to
    // 1500 by 1125, and a maximum of 1400 makes that 1400 by 1050. Without a maximum an empty
    // function is passed.
    return withJpegColorSpace(JpegCodec::decodeEighths(bytes.data(), bytes.size(), eighths,
                                  ImageSource::maximumPixels, maxPixelSize > 0 ? fit : nullptr),
        bytes.data());
}

QImage ImageSourcePrivate::withJpegColorSpace(QImage image, const uchar *data) const
{
    // The pointer comparison tells the file's own picture from other JPEG data, whose pixels must
    // not be labelled with this file's profile.
    if (image.isNull() || data != bytes.data())
        return image;
    // The profile is put together from its chunks and parsed once, however many decodes follow.
    if (!jpegColorSpace) {
        const JpegHeader *header = jpegHeader();
        jpegColorSpace = header && !header->iccChunks.isEmpty()
            ? QColorSpace::fromIccProfile(header->iccProfile(bytes.data()))
            : QColorSpace();
    }
    if (jpegColorSpace->isValid())
        image.setColorSpace(*jpegColorSpace);
    return image;
}

// A factor above 1 takes precedence over maxPixelSize. With factor 1 and maximum 0 the image is
// read at its own size.
QImage ImageSourcePrivate::decodeQt(int index, int factor, int maxPixelSize) const
{
    // Cut files decode only in part; they give no image.
    if (type == ImageType::png && !pngLayout(bytes.data(), bytes.size()).complete)
        return {};
    if (type == ImageType::gif && !gifIsComplete(bytes.data(), bytes.size()))
        return {};
    if (type == ImageType::bmp && !bmpIsComplete(bytes.data(), bytes.size()))
        return {};
    const std::unique_ptr<QtReader> reader = qtReader(index);
    if (!reader)
        return {};
    const QSize size = reader->reader.size();
    // Tested before any pixel memory is reserved; an invalid size of -1 fails here too.
    if (!ImageSource::isDecodableSize(size.width(), size.height()))
        return {};
    const QSize wanted = factor > 1 ? subsampledSize(size, factor) : fittedSize(size, maxPixelSize);
    const qint64 fullBytes
        = qint64(size.width()) * size.height() * bytesPerPixel(reader->reader.imageFormat());
    qint64 reserved = fullBytes;
    if (wanted != size) {
        // Qt's PNG plugin scales these row by row as it reads; other plugins may make the
        // full-size picture first, which the reader then scales.
        reader->reader.setScaledSize(wanted);
        const bool rowByRow = type == ImageType::png && pngReadsScaled(bytes.data(), bytes.size());
        // For 4000 by 3000 in a four-byte format and a wanted 1000 by 750, this is 3,000,000 bytes
        // when read by rows, otherwise 3,000,000 + 48,000,000.
        reserved = qint64(wanted.width()) * wanted.height() * 4 + (rowByRow ? 0 : fullBytes);
    }
    // Held in a local so that the reserved share lasts through the read below and is given back on
    // return.
    const DecodeBudget::Reservation reservation = DecodeBudget::shared().reserve(reserved);
    if (!reservation)
        return {};
    QImage image;
    // Also fails when StoppableBuffer has refused bytes after a stop.
    if (!reader->reader.read(&image))
        return {};
    return image;
}

// Expects a factor of 1, 2, 4 or 8, which ImageSource::image() makes sure of. The result isn't
// turned by the Exif orientation.
QImage ImageSourcePrivate::decode(int index, int factor) const
{
    switch (family) {
    case Family::Jpeg:
        if (index != 0 || !jpegHeader())
            return {};
        return decodeJpeg(bytes.data(), bytes.size(), factor);
    case Family::Heif:
        // HEIF images are decoded at full size and reduced afterwards, so a factor saves no
        // decoding memory here.
        return heifFile()
            ? subsampled(heifFile()->decode(index, ImageSource::maximumPixels), factor)
            : QImage();
    case Family::Raw: {
        if (index != 0 || !rawFile())
            return {};
        const QImage developed = rawFile()->develop(factor >= 2, ImageSource::maximumPixels);
        // Half-size development already supplies a factor of 2, so only the rest is left to scale:
        // for 8, a further 4.
        return factor >= 4 ? subsampled(developed, factor / 2) : developed;
    }
    case Family::Qt:
        return decodeQt(index, factor, 0);
    }
    return {};
}

// Gives 1 to 8, and 1 when nothing valid is known.
int ImageSourcePrivate::orientation(int index) const
{
    // A RAW preview already told the orientation; the properties need not be read for it.
    if (family == Family::Raw && rawPreviewOrientation && !properties.contains(index))
        return *rawPreviewOrientation;
    // Reads the one tag instead of building the whole dictionary, so a JPEG thumbnail doesn't wait
    // for the full Exif parse.
    if (family == Family::Jpeg) {
        const JpegHeader *header = jpegHeader();
        if (!header || !header->exif)
            return 1;
        return quickOrientation(bytes.data() + header->exif->offset, header->exif->length);
    }
    const std::optional<ImagePropertyDictionary> &props = cachedProperties(index);
    if (!props)
        return 1;
    bool ok = false;
    const int value = props->value(Orientation).toInt(&ok);
    return ok && value >= 1 && value <= 8 ? value : 1;
}

// Prefers a preview found through the metadata and falls back on the RAW decoder's thumbnail. The
// preview is returned as stored; thumbnail() shrinks and turns it.
QImage ImageSourcePrivate::rawPreview(int maxPixelSize) const
{
    ImageMetadata::EmbeddedPreview preview
        = ImageMetadata::embeddedPreview(bytes.data(), bytes.size(), maxPixelSize);
    // Remembered even if the preview itself turns out missing or damaged, as it describes the
    // file's picture.
    if (preview.orientation >= 1 && preview.orientation <= 8)
        rawPreviewOrientation = preview.orientation;
    if (preview.jpeg.isEmpty() && rawFile())
        preview.jpeg = rawFile()->thumbnailJpeg();
    const auto header = JpegHeader::parse(
        reinterpret_cast<const uchar *>(preview.jpeg.constData()), preview.jpeg.size());
    // A JPEG without a start of scan has no pixels to decode.
    if (!header || header->scanOffset < 0)
        return {};
    // Measured by its own frame, not by the tags that pointed at it.
    const int denominator = denominatorFor(qMax(header->width, header->height), maxPixelSize);
    return JpegCodec::decode(reinterpret_cast<const uchar *>(preview.jpeg.constData()),
        preview.jpeg.size(), denominator, ImageSource::maximumPixels);
}

// A null image means there is none, after which thumbnail() may go on to a full decode.
QImage ImageSourcePrivate::embeddedThumbnail(int index, int maxPixelSize) const
{
    switch (family) {
    case Family::Jpeg: {
        const JpegHeader *header = jpegHeader();
        if (index != 0 || !header || !header->exif)
            return {};
        const uchar *tiff = bytes.data() + header->exif->offset;
        // The range counts from the start of the TIFF structure, not of the file, hence the
        // addition to `tiff` below.
        const auto [offset, length] = ImageMetadata::exifThumbnailRange(tiff, header->exif->length);
        if (length == 0)
            return {};
        return JpegCodec::decode(tiff + offset, length, 1, ImageSource::maximumPixels);
    }
    case Family::Heif:
        return heifFile() ? heifFile()->thumbnail(index, maxPixelSize, ImageSource::maximumPixels)
                          : QImage();
    case Family::Raw:
        return index == 0 ? rawPreview(maxPixelSize) : QImage();
    case Family::Qt:
        return {};
    }
    return {};
}

// Decodes as little as each format allows while still reaching maxPixelSize where possible; the
// exact fit is left to the caller when the decoder didn't do it. A maximum of 0 asks for the full
// picture.
QImage ImageSourcePrivate::fullImageFor(int index, int maxPixelSize, bool jpegEighths) const
{
    switch (family) {
    case Family::Jpeg: {
        const JpegHeader *header = jpegHeader();
        if (index != 0 || !header)
            return {};
        const int side = qMax(header->width, header->height);
        // Used only for a real reduction. If even this scale exceeds the pixel budget, the powers
        // of two below take over.
        if (jpegEighths && maxPixelSize > 0 && maxPixelSize < side) {
            const int eighths = eighthsFor(side, maxPixelSize);
            if (scaledPixels(header->width, header->height, 8, eighths)
                <= ImageSource::maximumPixels)
                return decodeJpegEighths(eighths, maxPixelSize);
        }
        // A thumbnail of an image too large for the pixel budget comes from the largest scale
        // that fits the budget, smaller than asked rather than none.
        int denominator = denominatorFor(qMax(header->width, header->height), maxPixelSize);
        // Doubles through 2, 4 and 8 until the result fits. Should 1/8 still be too large, the
        // decode is attempted with the same limit passed along.
        while (denominator < 8
            && scaledPixels(header->width, header->height, denominator)
                > ImageSource::maximumPixels)
            denominator *= 2;
        return decodeJpeg(bytes.data(), bytes.size(), denominator);
    }
    case Family::Raw: {
        RawFile *file = index == 0 ? rawFile() : nullptr;
        if (!file)
            return {};
        // Half-size development drops an odd side's last pixel.
        const QSize size = file->size();
        // Integer division matches the dropped pixel: a long side of 4001 develops to 2000, enough
        // for a maximum of 2000 but not for 2001. A picture over the pixel budget is halved
        // whatever was asked.
        const bool half = (maxPixelSize > 0 && longSide(size) / 2 >= maxPixelSize)
            || qint64(size.width()) * size.height() > ImageSource::maximumPixels;
        return file->develop(half, ImageSource::maximumPixels);
    }
    case Family::Heif:
        return decode(index, 1);
    case Family::Qt:
        // The reader already scales to the size that scaledToFit would choose, so the caller's
        // fitting step has nothing left to do.
        return decodeQt(index, 1, maxPixelSize);
    }
    return {};
}

ImageSource::ImageSource()
    : d(std::make_unique<ImageSourcePrivate>())
{ }

// Defined here because destroying the unique_ptr needs the complete ImageSourcePrivate.
ImageSource::~ImageSource() = default;

namespace {

// What follows the last dot of the file's name (QFileInfo::suffix(), without building one).
QString lastExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a directory: "/a.b/photo" gives nothing,
    // "/a.b/photo.jpg" gives "jpg". With neither character both positions are -1 and the result is
    // empty.
    return dot > slash ? path.mid(dot + 1) : QString();
}

} // namespace

// Null when the file can't be mapped or its type isn't recognised. Decoding problems show up only
// in later calls.
std::unique_ptr<ImageSource> ImageSource::createWithFile(const QString &path)
{
    std::optional<ImageBytes> bytes = ImageBytes::map(path);
    if (!bytes)
        return nullptr;
    const QString type = ImageType::identify(bytes->data(), bytes->size(), lastExtension(path));
    if (type.isEmpty())
        return nullptr;
    std::unique_ptr<ImageSource> source(new ImageSource);
    source->d->bytes = std::move(*bytes);
    source->d->type = type;
    source->d->family = familyOf(type);
    return source;
}

namespace {

// The most of a JPEG's segments before its first scan that createForProperties() reads; a file
// whose segments run on is mapped whole.
constexpr qint64 kPropertyHeadLimit = 16 * 1024 * 1024;
// The first read: the segments of most camera files (Exif block with its thumbnail, XMP, ICC
// profile) lie within it.
constexpr qint64 kPropertyFirstRead = 64 * 1024;
// JpegHeader::parse stops after this many markers; so does the walk that reads for it.
constexpr int kPropertyHeadMarkers = 2048;

// Reads the file's bytes from offset `from` into `bytes` up to its end (offsets in `bytes` are
// the file's); `bytes` keeps what was read, shorter where the file ends or a read fails.
void fillFrom(int fd, QByteArray &bytes, qsizetype from)
{
    // `bytes` must already have the length to be read; the loop goes on after short reads and
    // signals until it is full.
    qsizetype held = from;
    while (held < bytes.size()) {
        const ssize_t got
            = ::pread(fd, bytes.data() + held, size_t(bytes.size() - held), off_t(held));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        held += got;
    }
    // Cuts off the part that wasn't filled, so no uninitialised bytes remain.
    bytes.resize(held);
}

// A JPEG's first bytes, read as far as JpegHeader::parse walks them: through its start-of-scan
// marker, or to where the walk stops (a malformed segment, the end of the file). Every byte the
// parse looks at is read, so it finds what it finds in the whole file. Nothing when the segments
// need more than kPropertyHeadLimit bytes or a read fails.
std::optional<QByteArray> readJpegHead(int fd, qint64 fileSize, QByteArray head)
{
    // Makes sure that the first `wanted` bytes are in `head`, reading on if needed. A read may
    // bring more than asked, so later calls often need none.
    const auto have = [&](qint64 wanted) {
        if (wanted <= qint64(head.size()))
            return true;
        if (qint64(head.size()) >= fileSize)
            return false;
        if (wanted > kPropertyHeadLimit)
            return false;
        // Doubles the head but goes at most one first read past `wanted`, and not past the file.
        // With 65536 bytes held, a wanted 70000 reads up to 131072, while a wanted 200000 reads
        // exactly that far.
        const qint64 target = std::min(fileSize,
            std::max(wanted, std::min(2 * qint64(head.size()), wanted + kPropertyFirstRead)));
        const qsizetype held = head.size();
        head.resize(qsizetype(target));
        fillFrom(fd, head, held);
        return wanted <= qint64(head.size());
    };
    // Whether the walk stopped because the file ends (the parse stops there too) rather than
    // because the limit or a failed read kept the bytes from being read.
    const auto endsHere
        = [&](qint64 wanted) { return have(wanted) || qint64(head.size()) >= fileSize; };
    const auto byte = [&](qint64 offset) { return uchar(head.at(qsizetype(offset))); };

    // Skips the two-byte start-of-image marker.
    qint64 position = 2;
    for (int step = 0; step < kPropertyHeadMarkers; ++step) {
        if (!have(position + 2))
            return endsHere(position + 2) ? std::optional(head) : std::nullopt;
        // No marker where one must stand: the parse stops here too, so the bytes held are enough.
        if (byte(position) != 0xFF)
            return head;
        // Any number of 0xFF bytes may pad the space before a marker code.
        while (have(position + 2) && byte(position + 1) == 0xFF)
            ++position;
        if (!have(position + 2))
            return endsHere(position + 2) ? std::optional(head) : std::nullopt;
        const int marker = byte(position + 1);
        if (marker == 0xD8 || marker == 0xD9)
            return head;
        // These markers, TEM and the restart markers, stand alone without a length field.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            position += 2;
            continue;
        }
        // Start of scan ends the metadata part; the two bytes after the marker are still fetched.
        if (marker == 0xDA)
            return endsHere(position + 4) ? std::optional(head) : std::nullopt;
        if (!have(position + 4))
            return endsHere(position + 4) ? std::optional(head) : std::nullopt;
        // The length is big-endian and counts its own two bytes, so less than 2 is malformed. A
        // marker at 2 with length 16 ends at 2 + 2 + 16 = 20.
        const qint64 length = qint64(byte(position + 2)) << 8 | qint64(byte(position + 3));
        if (length < 2)
            return head;
        const qint64 end = position + 2 + length;
        if (!have(end))
            return endsHere(end) ? std::optional(head) : std::nullopt;
        position = end;
    }
    return head;
}

} // namespace

// Gives a source for properties() and jpegXMPPacket(). For a larger JPEG it holds the bytes up to
// about the start of scan, so pictures need a source from createWithFile().
std::unique_ptr<ImageSource> ImageSource::createForProperties(const QString &path)
{
    const QByteArray name = FileNames::encode(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat info
    {
    };
    // Directories, pipes and devices are turned away, as is an empty file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    // Only what is asked is read: the header of a large photo is a few pages, and the read-ahead
    // of a disk can be megabytes.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    QByteArray head(
        qsizetype(std::min<qint64>(info.st_size, kPropertyFirstRead)), Qt::Uninitialized);
    fillFrom(fd, head, 0);
    const QString type = !head.isEmpty()
        ? ImageType::identify(
            reinterpret_cast<const uchar *>(head.constData()), head.size(), lastExtension(path))
        : QString();
    std::optional<QByteArray> bytes;
    // A file that fits in the first read needs no marker walk.
    if (qint64(head.size()) == qint64(info.st_size))
        bytes = head; // the whole file
    else if (type == ImageType::jpeg)
        bytes = readJpegHead(fd, info.st_size, head);
    ::close(fd);
    // Other types, and JPEGs whose head couldn't be read within the limit, are opened again by
    // path and mapped whole.
    if (!bytes || type != ImageType::jpeg || bytes->isEmpty())
        return createWithFile(path);
    std::unique_ptr<ImageSource> source(new ImageSource);
    source->d->bytes = ImageBytes::fromByteArray(*bytes);
    source->d->type = type;
    source->d->family = familyOf(type);
    return source;
}

// There is no file name here, so the type must be recognised from the bytes alone.
std::unique_ptr<ImageSource> ImageSource::createWithData(const QByteArray &data)
{
    if (data.isEmpty())
        return nullptr;
    const ImageBytes bytes = ImageBytes::fromByteArray(data);
    const QString type = ImageType::identify(bytes.data(), bytes.size());
    if (type.isEmpty())
        return nullptr;
    std::unique_ptr<ImageSource> source(new ImageSource);
    source->d->bytes = bytes;
    source->d->type = type;
    source->d->family = familyOf(type);
    return source;
}

bool ImageSource::isDecodableSize(qint64 width, qint64 height)
{
    // Both sides are bounded before they are multiplied, and in 64 bits, so huge header values are
    // rejected without overflow.
    return width > 0 && height > 0 && width <= maximumSide && height <= maximumSide
        && width * height <= maximumPixels;
}

QString ImageSource::typeIdentifier() const
{
    // Needs no lock: the type is set before the source is handed out and doesn't change
    // afterwards.
    return d->type;
}

int ImageSource::count() const
{
    const std::lock_guard lock(d->mutex);
    return d->imageCount();
}

std::optional<ImagePropertyDictionary> ImageSource::properties(int index) const
{
    const std::lock_guard lock(d->mutex);
    // Keeps negative indexes from leaving entries in the cache; one past the last image does leave
    // an entry, holding nullopt.
    if (index < 0)
        return std::nullopt;
    return d->cachedProperties(index);
}

std::optional<QByteArray> ImageSource::jpegXMPPacket() const
{
    const std::lock_guard lock(d->mutex);
    if (d->family != Family::Jpeg)
        return std::nullopt;
    const JpegHeader *header = d->jpegHeader();
    if (!header || !header->xmp)
        return std::nullopt;
    // Copied, so the packet can outlive the source.
    return d->bytes.copy(header->xmp->offset, header->xmp->length);
}

// Gives the picture without applying the Exif orientation. A cached copy is used even when this
// call doesn't ask for caching.
QImage ImageSource::image(int index, const ImageDecodeOptions &options) const
{
    const std::lock_guard lock(d->mutex);
    int factor = options.subsampleFactor;
    // Any other factor means full size. It is normalised before the key is built, so factors 3 and
    // 1 share one cache entry.
    if (factor != 2 && factor != 4 && factor != 8)
        factor = 1;
    const QString key = QStringLiteral("image/%1/%2").arg(index).arg(factor);
    if (const auto it = d->cache.constFind(key); it != d->cache.cend())
        return *it;
    if (!d->mayHaveImage(index))
        return {};
    const QImage result = d->decode(index, factor);
    // Failures aren't cached, so a decode refused for lack of budget can succeed later.
    if (options.shouldCache && !result.isNull())
        d->cache.insert(key, result);
    return result;
}

QImage ImageSource::thumbnail(int index, const ThumbnailOptions &options) const
{
    const std::lock_guard lock(d->mutex);
    // A negative maximum becomes 0, no limit, and shares its cache entry.
    const int maxPixelSize = qMax(0, options.maxPixelSize);
    // Every option that can change the picture must be part of the key, or a call would get a
    // picture made for other options.
    const QString key = QStringLiteral("thumbnail/%1/%2/%3/%4/%5")
                            .arg(index)
                            .arg(maxPixelSize)
                            .arg(int(options.source))
                            .arg(options.withTransform ? 1 : 0)
                            .arg(options.jpegEighths ? 1 : 0);
    if (const auto it = d->cache.constFind(key); it != d->cache.cend())
        return *it;
    if (!d->mayHaveImage(index))
        return {};
    QImage result;
    // An embedded picture is accepted even when it is smaller than asked; a 160 by 120 Exif
    // thumbnail isn't replaced by a decode for a maximum of 1000.
    if (options.source != ThumbnailSource::FullImageAlways)
        result = d->embeddedThumbnail(index, maxPixelSize);
    if (result.isNull() && options.source != ThumbnailSource::EmbeddedOnly)
        result = d->fullImageFor(index, maxPixelSize, options.jpegEighths);
    // Done before turning: quarter turns only swap the sides, so the long side still fits and
    // fewer pixels have to be moved.
    result = scaledToFit(result, maxPixelSize);
    // The orientation is asked for only now because the RAW preview read above may have recorded
    // it.
    if (options.withTransform && !result.isNull())
        result = ImageOrientation::apply(result, d->orientation(index));
    if (options.shouldCache && !result.isNull())
        d->cache.insert(key, result);
    return result;
}
