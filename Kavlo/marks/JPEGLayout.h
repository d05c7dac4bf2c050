#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

class QIODevice;

// Walking the marker segments of JPEG files: where the XMP segment, the insertion point, the
// APP2 segments and the start of scan lie, and the XMP packet of a file read without reading
// the image data.

// The APP1 identifiers of XMP in JPEG files: the standard one ("http://ns.adobe.com/xap/1.0/"
// and a zero byte, 29 bytes) and that of extended XMP ("http://ns.adobe.com/xmp/extension/"
// and a zero byte, 35 bytes).
const QByteArray &xmpIdentifier();
const QByteArray &extendedXMPIdentifier();

// How a JPEG's marker segments lie from its start of image to its start of scan; byte offsets
// from the first byte walked.
struct JPEGLayout
{
    struct Range
    {
        qint64 start = 0;
        qint64 end = 0;

        friend bool operator==(const Range &, const Range &) = default;
    };

    // The first APP1 segment carrying standard XMP, from its 0xFF to its end.
    std::optional<Range> xmpSegment;
    // Just after the leading run of APP0 and APP1 segments; 2 when the first segment is neither.
    qint64 insertOffset = 2;
    // The 0xFF of the start-of-scan marker.
    qint64 scanOffset = 0;
    // The 0xFF of the first APP2 segment (ICC profile, multi-picture index).
    std::optional<qint64> app2Offset;
    // The 0xFF of the first APP2 segment holding a multi-picture index ("MPF" and a zero byte),
    // whose offsets to the later images count from inside that segment.
    std::optional<qint64> mpfOffset;
    // The first APP1 segment carrying EXIF ("Exif" and two zero bytes), from its 0xFF to its end.
    std::optional<Range> exifSegment;
    // Some APP1 segment carries extended XMP.
    bool hasExtendedXMP = false;

    friend bool operator==(const JPEGLayout &, const JPEGLayout &) = default;
};

// The first bytes of a file, enough for scanJPEGSegments() to succeed: read in chunks from
// 512 KiB, doubling, up to about 32 MiB. Nothing when the file cannot be read or the segments
// before its start of scan are not complete within that; `error` (when given) then holds the
// errno of the failed open or read, or 0 when the file was read but is not such a JPEG.
std::optional<QByteArray> readJPEGHeader(const QString &path, int *error = nullptr);

// Walks the marker segments from the start of image to the start of scan. Nothing when the bytes
// are too short, do not start a JPEG, are malformed or end before the start of scan.
std::optional<JPEGLayout> scanJPEGSegments(QByteArrayView bytes);

// Whether `needle` lies in `bytes` at `offset` (false when it would run past their end).
bool dataMatches(QByteArrayView bytes, qint64 offset, QByteArrayView needle);

// The packet of the first standard XMP APP1 segment of a JPEG file, found by stepping from
// segment header to segment header (at most 64 markers) before the image data; nothing when the
// file is not a JPEG, has no packet there or ends early. Reads the file forward in blocks of
// 16 KiB, and no further than the block that ends that segment.
std::optional<QByteArray> readJPEGXMP(const QString &path);
// The same on an open device, from its start.
std::optional<QByteArray> readJPEGXMP(QIODevice &device);
