#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <optional>

struct GeoPoint;

// The GPS directory of a JPEG's EXIF segment: read, made from a position, and put in place of the
// one there. The payloads are those of the APP1 segment: "Exif", two zero bytes and the TIFF
// structure.
namespace ExifGPS {

// A GPS directory in a form of its own, free of the byte order of the file it came from: each
// entry's tag, type and count, big-endian, then its value with every number big-endian.
using Directory = QByteArray;

// What an EXIF payload holds: `readable` false when its structure cannot be followed safely;
// `directory` none when it has no GPS directory.
struct Reading
{
    bool readable = false;
    std::optional<Directory> directory;
};
Reading read(QByteArrayView payload);

// The directory for a position: version 2.3, latitude and longitude with their hemispheres (the
// same degrees and millionths of a minute as the XMP holds), the altitude when it is finite,
// the WGS-84 datum, and the UTC date and time stamps of `time` when it is given.
Directory fromPosition(const GeoPoint &position, const std::optional<QDateTime> &time);

// The payload with `directory` as its GPS directory (none: without one). Nothing is moved: a new
// directory goes at the end of the TIFF structure (the one this function wrote last is reused),
// and the first directory, when it must gain the pointer to it, is copied there too. Nothing when
// the payload cannot be followed safely.
std::optional<QByteArray> replaced(
    QByteArrayView payload, const std::optional<Directory> &directory);

} // namespace ExifGPS
