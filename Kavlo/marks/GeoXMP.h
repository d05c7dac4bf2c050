#pragma once

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"

#include <QByteArray>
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

// Writes the position (none: removes it) into the photo's sidecar when it has a file other than
// a JPEG, and into the packet of each of its JPEG files. One line per file that failed, beginning
// with its name; empty when all went well. Blocks; off the main thread.
QStringList writeGeoXMP(const std::optional<GeoPoint> &position, const IPTCTarget &target);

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
