#pragma once

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class FolderNameIndex;
struct _xmlDoc;

// A position: decimal degrees, negative south and west, and metres above sea level.
struct GeoPoint
{
    double lat = 0;
    double lon = 0;
    std::optional<double> alt;

    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// The IPTC fields and the position that the photo's XMP holds: the sidecar beside the main file
// first, then the packet of its first JPEG file, which only fills what the sidecar left empty.
// Never fails; any thread. `names`, when given, finds the sidecar (XMPStore::existingSidecar()).
// The XMP packet of one JPEG file as a caller already read it (from the bytes it read the file's
// other metadata from), or that it has none: `file` empty when it read nothing.
struct JPEGPacketRead
{
    QString file;
    std::optional<QByteArray> packet;
};

// `withSidecar` false leaves the sidecar out, for a caller that knows there is none. A JPEG
// that `known` holds is not read again.
std::pair<IPTCData, std::optional<GeoPoint>> readXMPLocation(const IPTCTarget &target,
    FolderNameIndex *names = nullptr, bool withSidecar = true,
    const JPEGPacketRead *known = nullptr);

// The GPS directory of each JPEG file of a photo's EXIF (see ExifGPS), keyed by file: none in a
// value when the file's EXIF has no GPS directory. Files without EXIF, or whose EXIF cannot be
// followed, are left out.
using ExifGPSDirectories = QHash<QString, std::optional<QByteArray>>;

// What a position write puts into a photo's files.
struct GeoWrite
{
    // None: the position is removed.
    std::optional<GeoPoint> position;
    // The instant of the fix (the photo's capture), for the GPS time stamps; none removes them.
    std::optional<QDateTime> time;
    // For an undo: the GPS directories to put back into the JPEG files' EXIF, instead of ones
    // made from the position. A JPEG file not listed gets one made from the position.
    ExifGPSDirectories exifBefore;
};

// Writes the position into the photo's files: the packet and the EXIF GPS of each of its JPEG
// files, so that they never disagree, and its sidecar when it has a file other than a JPEG.
// The files are written all or none: when one cannot be written, those already written are put
// back as they were. One line per file that failed, beginning with its name; empty when all went
// well. Blocks; off the main thread.
QStringList writeGeoXMP(const GeoWrite &write, const IPTCTarget &target);
QStringList writeGeoXMP(const std::optional<GeoPoint> &position, const IPTCTarget &target);

// The EXIF GPS directories of the photo's JPEG files, as writeGeoXMP() puts them back.
ExifGPSDirectories readExifGPS(const IPTCTarget &target);

// Removes a sidecar that holds nothing but an empty description (as a placing that created it
// leaves it once undone). True when it was removed. Blocks; off the main thread.
bool removeBareSidecar(const QString &sidecar);

// The pieces, for the tests and the exporter.
std::optional<GeoPoint> gpsFromXMP(_xmlDoc *document);
// "43,30.000000N", "43.5", "8,15W": decimal degrees; the sign of the degrees wins over a letter.
std::optional<double> parseGPSCoordinate(const QString &text);
// "1235/100" or "12.35"; finite and under 100,000 in magnitude.
std::optional<double> parseRational(const QString &text);
// The position (none: its removal) applied to a document; false when it has no description.
bool applyGPS(const std::optional<GeoPoint> &position, _xmlDoc *document);
// "%d,%.6f" and the hemisphere letter; minutes that round to 60 carry into the degrees.
QString coordinateText(double value, QChar positive, QChar negative);
