/*
 * Makes test pictures in two ways: a JPEG encoded by TurboJPEG and then tagged on disk by Exiv2,
 * and a DNG assembled byte by byte in memory. Both show a distinct top-left quadrant on a plain
 * ground. The JPEG path runs pattern(), the encoder, the file write and writeTags() in that order,
 * and a failing step ends it with false; dng() returns its bytes and touches no file.
 */
#include "support/FixtureMaker.h"

#include <QFile>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>

namespace {

QImage pattern(const QSize &size, const QColor &fill)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(fill);
    // Halves round down: a 64x48 image gets red at x 0 to 31 and y 0 to 23, and an image one pixel
    // wide gets none.
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    }
    return image;
}

bool writeTags(const QString &path, const QMap<QString, QString> &tags, const QByteArray &thumbnail)
{
    if (tags.isEmpty() && thumbnail.isEmpty())
        return true;
    try {
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        image->readMetadata();
        for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
            const std::string key = it.key().toStdString();
            const std::string value = it.value().toStdString();
            // The key's prefix picks the metadata block. An unknown prefix returns before
            // writeMetadata(), so the tags set before it do not reach the file either.
            if (it.key().startsWith(QLatin1String("Exif.")))
                image->exifData()[key] = value;
            else if (it.key().startsWith(QLatin1String("Iptc.")))
                image->iptcData()[key] = value;
            else if (it.key().startsWith(QLatin1String("Xmp.")))
                image->xmpData()[key] = value;
            else
                return false;
        }
        if (!thumbnail.isEmpty()) {
            Exiv2::ExifThumb(image->exifData())
                .setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumbnail.constData()),
                    size_t(thumbnail.size()));
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception &) {
        // Exiv2 reports an unreadable file or an invalid key by throwing; the caller gets false
        // instead.
        return false;
    }
}

} // namespace

bool FixtureMaker::writeJpeg(const QString &path, const JpegOptions &options)
{
    const QImage image = pattern(options.size, options.fill);
    tjhandle handle = tjInitCompress();
    if (!handle)
        return false;
    // A null buffer of length 0 makes TurboJPEG allocate the output itself, so it has to be
    // released with tjFree().
    unsigned char *buffer = nullptr;
    unsigned long length = 0;
    // The stride is passed because QImage pads rows to a multiple of four bytes: 50 RGB pixels
    // take 150 bytes but occupy 152.
    const int status = tjCompress2(handle, image.constBits(), image.width(),
        int(image.bytesPerLine()), image.height(), TJPF_RGB, &buffer, &length, TJSAMP_420,
        options.quality, TJFLAG_ACCURATEDCT);
    tjDestroy(handle);
    if (status != 0) {
        tjFree(buffer);
        return false;
    }
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(reinterpret_cast<const char *>(buffer), qint64(length)) == qint64(length);
    tjFree(buffer);
    // Closed before tagging, so that the bytes are flushed when Exiv2 opens the file by its path.
    file.close();
    return written && writeTags(path, options.tags, options.exifThumbnail);
}

QByteArray FixtureMaker::dng(const DngOptions &options)
{
    const int width = options.size.width();
    const int height = options.size.height();
    struct Entry
    {
        quint16 tag;
        quint16 type; // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL
        QList<qint64> values; // numbers; rationals as numerator, denominator pairs
        QByteArray text;
    };
    const quint32 pixelBytes = quint32(width * height * 2);
    // Each coefficient becomes a fraction over 10000: 3.2406 is stored as 32406/10000.
    QList<qint64> matrix;
    for (const double value : options.xyzToCamera)
        matrix << qint64(std::lround(value * 10000)) << 10000;
    // TIFF wants the entries in ascending tag order. The 0 of tag 273 holds the place of the strip
    // offset, which is known once the longer values are laid out.
    QList<Entry> entries {
        { 254, 4, { 0 }, {} },
        { 256, 4, { width }, {} },
        { 257, 4, { height }, {} },
        { 258, 3, { 16 }, {} },
        { 259, 3, { 1 }, {} },
        { 262, 3, { 32803 }, {} },
        { 271, 2, {}, QByteArray("Kavlo", 6) },
        { 272, 2, {}, QByteArray("Sensor 1", 9) },
        { 273, 4, { 0 }, {} },
        { 274, 3, { options.orientation }, {} },
        { 277, 3, { 1 }, {} },
        { 278, 4, { height }, {} },
        { 279, 4, { pixelBytes }, {} },
        { 284, 3, { 1 }, {} },
        { 33421, 3, { 2, 2 }, {} },
        { 33422, 1, { 0, 1, 1, 2 }, {} },
        { 50706, 1, { 1, 4, 0, 0 }, {} },
        { 50708, 2, {}, QByteArray("Kavlo Sensor 1", 15) },
        { 50717, 4, { 65535 }, {} },
        { 50721, 10, matrix, {} },
        { 50728, 5, { 1, 1, 1, 1, 1, 1 }, {} },
        { 50778, 3, { 21 }, {} },
    };
    auto itemSize = [](quint16 type) { return type == 3 ? 2 : type == 4 ? 4 : type >= 5 ? 8 : 1; };
    const qsizetype ifdSize = 2 + 12 * entries.size() + 4;
    QByteArray extra; // values that do not fit in their entries
    QByteArray ifd(ifdSize, '\0');
    qToLittleEndian<quint16>(quint16(entries.size()), ifd.data());
    // The directory follows the 8-byte header: 22 entries take 2 + 264 + 4 = 270 bytes, so the
    // longer values start at file offset 278.
    const quint32 extraStart = quint32(8 + ifdSize);
    QList<qsizetype> stripEntry;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries.at(i);
        QByteArray value;
        quint32 count = 0;
        if (entry.type == 2) {
            value = entry.text;
            count = quint32(value.size());
        } else if (entry.type >= 5) {
            count = quint32(entry.values.size() / 2);
            for (const qint64 number : entry.values) {
                char bytes[4];
                qToLittleEndian<quint32>(quint32(number), bytes);
                value.append(bytes, 4);
            }
        } else {
            count = quint32(entry.values.size());
            for (const qint64 number : entry.values) {
                char bytes[4];
                qToLittleEndian<quint32>(quint32(number), bytes);
                // In little-endian order the low bytes come first, so cutting to 1 or 2 bytes
                // keeps the number.
                value.append(bytes, itemSize(entry.type));
            }
        }
        char *field = ifd.data() + 2 + 12 * i;
        qToLittleEndian<quint16>(entry.tag, field);
        qToLittleEndian<quint16>(entry.type, field + 2);
        qToLittleEndian<quint32>(count, field + 4);
        // Up to four bytes sit in the entry itself, left-aligned; for a longer value the entry
        // holds its file offset.
        if (value.size() <= 4) {
            std::memcpy(field + 8, value.constData(), size_t(value.size()));
        } else {
            qToLittleEndian<quint32>(extraStart + quint32(extra.size()), field + 8);
            extra.append(value);
            // A zero pads an odd length, such as the 15 bytes of tag 50708, so that the next value
            // starts at an even offset.
            if (extra.size() % 2)
                extra.append('\0');
        }
        if (entry.tag == 273)
            stripEntry.append(2 + 12 * i + 8);
    }
    const quint32 stripOffset = extraStart + quint32(extra.size());
    // Tag 273 is the ninth entry, so its value lies at 2 + 12 * 8 + 8 = 106 in the directory; the
    // offset written there is 278 + 128 = 406.
    qToLittleEndian<quint32>(stripOffset, ifd.data() + stripEntry.first());
    QByteArray pixels(pixelBytes, '\0');
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool patch = x < width / 2 && y < height / 2;
            const int channel = (y % 2) * 2 + (x % 2); // 0 R, 1 and 2 G, 3 B
            const int colour = channel == 0 ? 0 : channel == 3 ? 2 : 1;
            const quint16 value = patch ? options.patch[colour] : options.rest;
            qToLittleEndian<quint16>(value, pixels.data() + 2 * (y * width + x));
        }
    }
    // The explicit length keeps the header's zero bytes; its 08 is the file offset of the
    // directory.
    return QByteArray("II*\0\x08\0\0\0", 8) + ifd + extra + pixels;
}
