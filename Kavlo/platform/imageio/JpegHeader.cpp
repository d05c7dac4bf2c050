/*
 * Walks a JPEG's marker segments from the start of the stream and records the frame's properties
 * and where the metadata lies. The walk stores offsets and lengths into the caller's buffer rather
 * than copies, so they mean something only together with those same bytes. Malformed or truncated
 * segments end the walk without discarding what was found; the result then depends on whether a
 * usable frame header was among it. ICC chunks are gathered on the side and published only once
 * the walk is over and the set proves complete, after which the profile can be joined from them.
 */
#include "platform/imageio/JpegHeader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int maximumSegments = 2048;

// Big-endian, as JPEG stores its numbers; the caller must have checked that two bytes are there.
int be16(const uchar *p)
{
    return p[0] << 8 | p[1];
}

// The explicit length lets identifiers with embedded zero bytes be compared whole.
bool hasPrefix(
    const uchar *data, qsizetype size, qsizetype offset, const char *prefix, qsizetype length)
{
    return offset + length <= size && std::memcmp(data + offset, prefix, size_t(length)) == 0;
}

} // namespace

std::optional<JpegHeader> JpegHeader::parse(const uchar *data, qsizetype size)
{
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    JpegHeader header;
    struct IccChunk
    {
        int sequence;
        Range range;
    };
    QList<IccChunk> icc;
    int iccCount = 0;
    qsizetype position = 2;
    for (int step = 0; step < maximumSegments; ++step) {
        if (position + 2 > size || data[position] != 0xFF)
            break;
        // Fill bytes before the marker code.
        while (position + 1 < size && data[position + 1] == 0xFF)
            ++position;
        if (position + 1 >= size)
            break;
        const int marker = data[position + 1];
        if (marker == 0xD8 || marker == 0xD9)
            break;
        // These markers stand alone with no length field, so the bytes after them must not be read
        // as one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            position += 2;
            continue;
        }
        if (marker == 0xDA) {
            header.scanOffset = position;
            break;
        }
        if (position + 4 > size)
            break;
        // The length counts its own two bytes but not the marker. With a marker at 2 and a length
        // of 16, the payload starts at 6, holds 14 bytes, and the next marker is expected at 20.
        const int length = be16(data + position + 2);
        if (length < 2)
            break;
        const qsizetype payload = position + 4;
        const qsizetype payloadLength = length - 2;
        const qsizetype end = position + 2 + length;
        if (end > size)
            break;
        // C4, C8 and CC lie within the range of frame markers but do not start a frame.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC) {
            // The first frame header wins; the six bytes are precision, height, width and
            // component count.
            if (header.frameMarker == 0 && payloadLength >= 6) {
                header.frameMarker = marker;
                header.precision = data[payload];
                header.height = be16(data + payload + 1);
                header.width = be16(data + payload + 3);
                header.components = data[payload + 5];
                header.progressive
                    = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
                header.arithmetic = marker >= 0xC9;
            }
        } else if (marker == 0xE0) {
            if (!header.hasJfif && payloadLength >= 12
                && hasPrefix(data, size, payload, "JFIF\0", 5)) {
                header.hasJfif = true;
                header.jfifMajor = data[payload + 5];
                header.jfifMinor = data[payload + 6];
                header.jfifUnits = data[payload + 7];
                header.jfifXDensity = be16(data + payload + 8);
                header.jfifYDensity = be16(data + payload + 10);
            }
        } else if (marker == 0xE1) {
            constexpr qsizetype xmpIdentifier = 29;
            // Five bytes are compared but six skipped, so the value of the padding byte does not
            // matter.
            if (!header.exif && payloadLength > 6 && hasPrefix(data, size, payload, "Exif\0", 5))
                header.exif = Range { payload + 6, payloadLength - 6 };
            else if (!header.xmp && payloadLength > xmpIdentifier
                && hasPrefix(data, size, payload, "http://ns.adobe.com/xap/1.0/\0", xmpIdentifier))
                header.xmp = Range { payload + xmpIdentifier, payloadLength - xmpIdentifier };
        } else if (marker == 0xE2) {
            if (payloadLength > 14 && hasPrefix(data, size, payload, "ICC_PROFILE\0", 12)) {
                const int sequence = data[payload + 12];
                iccCount = data[payload + 13];
                icc.append(IccChunk { sequence, Range { payload + 14, payloadLength - 14 } });
            }
        } else if (marker == 0xED) {
            if (payloadLength > 14 && hasPrefix(data, size, payload, "Photoshop 3.0\0", 14))
                header.photoshop.append(Range { payload + 14, payloadLength - 14 });
        } else if (marker == 0xEE) {
            if (payloadLength >= 12 && hasPrefix(data, size, payload, "Adobe", 5))
                header.adobeTransform = data[payload + 11];
        }
        position = end;
    }
    if (header.frameMarker == 0 || header.width <= 0 || header.height <= 0
        || header.components <= 0)
        return std::nullopt;
    // The ICC profile counts only when every chunk is there once.
    if (!icc.isEmpty() && icc.size() == iccCount) {
        // Chunks may come in any file order. Once sorted they must number 1 to n: 1, 1, 3 fails at
        // the second, where 2 is expected.
        std::sort(icc.begin(), icc.end(),
            [](const IccChunk &a, const IccChunk &b) { return a.sequence < b.sequence; });
        bool complete = true;
        for (int i = 0; i < icc.size(); ++i)
            complete = complete && icc.at(i).sequence == i + 1;
        if (complete) {
            for (const IccChunk &chunk : std::as_const(icc))
                header.iccChunks.append(chunk.range);
        }
    }
    return header;
}

QByteArray JpegHeader::iccProfile(const uchar *data) const
{
    QByteArray profile;
    // The ranges were checked against the size given to parse and are not checked again here, so
    // `data` must be that same buffer.
    for (const Range &range : iccChunks)
        profile.append(reinterpret_cast<const char *>(data + range.offset), range.length);
    return profile;
}
