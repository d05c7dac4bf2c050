/*
 * Finds the APP13 segments that carry Photoshop resources, joins their payloads and cuts joined
 * resources back into segments. The ranges from photoshopSegments() must be passed to
 * photoshopResources() with the same bytes they were found in. An edit can thus work on one array,
 * whatever the segment borders.
 */
#include "marks/JPEGResources.h"

#include <algorithm>

namespace {

// The largest payload of a segment (its length field counts itself) less the identifier.
constexpr qsizetype kMaxResourcesPerSegment = 65533 - 14;

// Unsigned, as a plain char may be signed and 0xFF would then compare as -1.
quint8 byteAt(QByteArrayView bytes, qint64 offset)
{
    return quint8(bytes.at(qsizetype(offset)));
}

} // namespace

const QByteArray &photoshopIdentifier()
{
    // The explicit length keeps the zero byte, at which a plain C string would end.
    static const QByteArray identifier("Photoshop 3.0\0", 14);
    return identifier;
}

QList<JPEGLayout::Range> photoshopSegments(QByteArrayView bytes, const JPEGLayout &layout)
{
    QList<JPEGLayout::Range> found;
    const qint64 end = std::min(layout.scanOffset, qint64(bytes.size()));
    qint64 position = 2;
    while (position + 4 <= end && byteAt(bytes, position) == 0xFF) {
        qint64 marker = position;
        // Stops on the last of several fill bytes, so a range has its marker code right after its
        // start.
        while (marker + 1 < end && byteAt(bytes, marker + 1) == 0xFF)
            ++marker;
        if (marker + 4 > end)
            break;
        const quint8 code = byteAt(bytes, marker + 1);
        // These markers stand alone, with no length field to step over.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            position = marker + 2;
            continue;
        }
        const qint64 length
            = (qint64(byteAt(bytes, marker + 2)) << 8) | qint64(byteAt(bytes, marker + 3));
        const qint64 segmentEnd = marker + 2 + length;
        if (length < 2 || segmentEnd > end)
            break;
        // The view ends with the segment, so a short one cannot match into the next.
        if (code == 0xED
            && dataMatches(bytes.first(qsizetype(segmentEnd)), marker + 4, photoshopIdentifier()))
            found.append(JPEGLayout::Range { marker, segmentEnd });
        position = segmentEnd;
    }
    return found;
}

QByteArray photoshopResources(QByteArrayView bytes, const QList<JPEGLayout::Range> &segments)
{
    QByteArray resources;
    const qint64 skip = 4 + photoshopIdentifier().size();
    for (const JPEGLayout::Range &segment : segments)
        resources.append(bytes.sliced(
            qsizetype(segment.start + skip), qsizetype(segment.end - segment.start - skip)));
    return resources;
}

QByteArray photoshopSegmentBytes(const QByteArray &resources)
{
    QByteArray segments;
    // 70,000 bytes give parts of 65,519 and 4,481; the first has length 65,535, the field's
    // maximum.
    for (qsizetype at = 0; at < resources.size(); at += kMaxResourcesPerSegment) {
        const QByteArrayView part = QByteArrayView(resources).sliced(
            at, std::min(kMaxResourcesPerSegment, resources.size() - at));
        const qsizetype length = 2 + photoshopIdentifier().size() + part.size();
        segments.append(char(0xFF));
        segments.append(char(0xED));
        segments.append(char((length >> 8) & 0xFF));
        segments.append(char(length & 0xFF));
        segments.append(photoshopIdentifier());
        segments.append(part);
    }
    return segments;
}
