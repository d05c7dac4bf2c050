#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

// What the marker segments of a JPEG stream say before its first scan: the frame, and where the
// Exif, IPTC, ICC and JFIF data lie. Reading it touches only the segment headers and the
// segments it keeps; the entropy-coded data is never read.
struct JpegHeader
{
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;
    int frameMarker = 0; // 0xC0 ... 0xCF
    bool progressive = false;
    bool arithmetic = false;
    qsizetype scanOffset = -1; // the start-of-scan marker, -1 when the data ends before it

    // Byte ranges inside the data, as offset and length.
    struct Range
    {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    std::optional<Range> exif; // the TIFF structure after "Exif\0\0"
    // The XMP packet after "http://ns.adobe.com/xap/1.0/\0", of the first APP1 segment with one.
    std::optional<Range> xmp;
    QList<Range> photoshop; // APP13 payloads after "Photoshop 3.0\0", in order
    QList<Range> iccChunks; // APP2 ICC_PROFILE chunk payloads, in sequence order
    bool hasJfif = false;
    int jfifUnits = 0; // 0 none (aspect ratio only), 1 dots per inch, 2 per cm
    int jfifXDensity = 0;
    int jfifYDensity = 0;
    int jfifMajor = 0;
    int jfifMinor = 0;
    int adobeTransform = -1; // APP14 "Adobe" colour transform, -1 when absent

    // Walks the segments from the start-of-image marker. Nothing when the data is no JPEG or
    // has no frame header before its first scan.
    static std::optional<JpegHeader> parse(const uchar *data, qsizetype size);

    // The bytes of the ICC profile, its chunks joined; empty when there is none or it is broken.
    QByteArray iccProfile(const uchar *data) const;
};
