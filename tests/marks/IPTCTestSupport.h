#pragma once

#include "support/QStringPrinter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

// Builders of JPEG files with chosen marker segments, XMP packets and sidecars, and readings of
// what outside tools see in them, for the IPTC and JPEG XMP tests.
namespace IPTCTest {

// A JPEG marker segment: 0xFF, the marker, the big-endian length and the payload.
QByteArray segment(quint8 marker, const QByteArray &payload);
// An APP1 segment carrying standard XMP with this packet.
QByteArray xmpSegment(const QByteArray &packet);
// An APP1 segment carrying extended XMP.
QByteArray extendedXMPSegment();
// An APP1 "Exif" segment holding a minimal TIFF structure.
QByteArray exifSegment();
// A JFIF APP0 segment.
QByteArray jfifSegment();
// An APP2 ICC-profile-like segment.
QByteArray app2Segment();

// A real, decodable JPEG (64x48): the start of image, the given segments, then its tables, frame,
// scan and end of image.
QByteArray jpeg(const QList<QByteArray> &segments);
// The bytes from the start of scan of a JPEG made by jpeg() (the same for every call).
QByteArray imageData();

// An XMP packet: "<?xpacket begin" header, x:xmpmeta with one rdf:Description holding
// `description` (attributes after rdf:about, then the children), padding, trailer.
QByteArray packet(
    const QByteArray &attributes, const QByteArray &children = {}, int padding = 2000);
// A sidecar document whose first rdf:Description has the attributes and children given.
QByteArray sidecar(const QByteArray &attributes, const QByteArray &children = {});
// The namespace declarations the builders put on the description element.
QByteArray namespaceDeclarations();

QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// Seconds and nanoseconds of the file's modification time.
std::optional<std::pair<qint64, long>> modificationTime(const QString &path);
bool setModificationTime(const QString &path, qint64 seconds);

// `exiftool -s3 -TAG file`, one value per line; nothing when exiftool is missing.
std::optional<QString> exiftoolValue(const QString &file, const QString &tag);
// ImageMagick's signature of the decoded pixels; empty when identify is missing or fails.
QString pixelSignature(const QString &file);
// Hidden temporary files of the product left in a folder.
QStringList leftoverTemporaries(const QString &folder);

} // namespace IPTCTest
