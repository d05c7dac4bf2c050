#include "tether/FTPRawFiles.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Bounds of the work done on any bytes: real files stay far below them, and a file past them is
// taken for what it is, not a photo.
constexpr qsizetype maxIfds = 256;
constexpr quint64 maxValues = quint64(1) << 24; // strip, tile and chunk offsets all together
constexpr int maxBoxes = 65536;
constexpr int maxBoxDepth = 8;

// Unsigned numbers read from the bytes in one byte order; nothing is read past the end.
class Bytes
{
public:
    Bytes(QByteArrayView bytes, bool bigEndian)
        : m_data(reinterpret_cast<const uchar *>(bytes.data()))
        , m_size(quint64(bytes.size()))
        , m_bigEndian(bigEndian)
    { }

    quint64 size() const { return m_size; }

    // Whether `length` bytes from `offset` lie within the bytes.
    bool contains(quint64 offset, quint64 length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }

    // `width` bytes (1 to 8) at `offset`; none when they run past the end.
    std::optional<quint64> number(quint64 offset, int width) const
    {
        if (!contains(offset, quint64(width)))
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_data[offset + quint64(m_bigEndian ? i : width - 1 - i)];
        return value;
    }

private:
    const uchar *m_data = nullptr;
    quint64 m_size = 0;
    bool m_bigEndian = false;
};

// TIFF tags whose places are checked.
constexpr quint16 stripOffsetsTag = 0x0111;
constexpr quint16 stripByteCountsTag = 0x0117;
constexpr quint16 tileOffsetsTag = 0x0144;
constexpr quint16 tileByteCountsTag = 0x0145;
constexpr quint16 subIfdsTag = 0x014A;
constexpr quint16 jpegOffsetTag = 0x0201;
constexpr quint16 jpegLengthTag = 0x0202;
constexpr quint16 exifIfdTag = 0x8769;
constexpr quint16 gpsIfdTag = 0x8825;
constexpr quint16 interopIfdTag = 0xA005;

// Bytes per value of a TIFF field type; 0 for a type the format does not define.
int tiffTypeSize(quint64 type)
{
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
    case 11: // FLOAT
    case 13: // IFD
        return 4;
    case 5: // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

// One IFD entry whose values lie within the bytes.
struct TiffEntry
{
    quint64 type = 0;
    quint64 count = 0;
    quint64 valuesAt = 0;
};

// The `index`th value of an entry of an unsigned integer type (SHORT, LONG or IFD).
std::optional<quint64> entryValue(const Bytes &bytes, const TiffEntry &entry, quint64 index)
{
    const int width = entry.type == 3 ? 2 : (entry.type == 4 || entry.type == 13 ? 4 : 0);
    if (width == 0 || index >= entry.count)
        return std::nullopt;
    return bytes.number(entry.valuesAt + index * quint64(width), width);
}

// Whether each offset of `offsets` with its length in `lengths` lies within the bytes; `budget`
// counts the pairs read.
bool placesWithin(const Bytes &bytes, const std::optional<TiffEntry> &offsets,
    const std::optional<TiffEntry> &lengths, quint64 &budget)
{
    if (!offsets || !lengths)
        return true;
    const quint64 pairs = std::min(offsets->count, lengths->count);
    if (pairs > maxValues - budget)
        return false;
    budget += pairs;
    for (quint64 i = 0; i < pairs; ++i) {
        const std::optional<quint64> offset = entryValue(bytes, *offsets, i);
        const std::optional<quint64> length = entryValue(bytes, *lengths, i);
        if (!offset || !length)
            return false;
        if (*length > 0 && !bytes.contains(*offset, *length))
            return false;
    }
    return true;
}

quint32 fourCC(const char (&text)[5])
{
    return (quint32(uchar(text[0])) << 24) | (quint32(uchar(text[1])) << 16)
        | (quint32(uchar(text[2])) << 8) | quint32(uchar(text[3]));
}

// One ISO media box: where it starts, where its contents start and where it ends.
struct Box
{
    quint32 type = 0;
    quint64 contents = 0;
    quint64 end = 0;
};

// The box at `at` when its header and its whole extent fit before `limit`.
std::optional<Box> boxAt(const Bytes &bytes, quint64 at, quint64 limit)
{
    if (limit < at || limit - at < 8)
        return std::nullopt;
    const std::optional<quint64> size32 = bytes.number(at, 4);
    const std::optional<quint64> type = bytes.number(at + 4, 4);
    if (!size32 || !type)
        return std::nullopt;
    quint64 header = 8;
    quint64 size = *size32;
    if (size == 1) {
        const std::optional<quint64> large = bytes.number(at + 8, 8);
        if (!large)
            return std::nullopt;
        size = *large;
        header = 16;
    } else if (size == 0) {
        size = limit - at; // to the end
    }
    if (quint32(*type) == fourCC("uuid"))
        header += 16;
    if (size < header || size > limit - at)
        return std::nullopt;
    return Box { quint32(*type), at + header, at + size };
}

// Whether the chunk offsets of a "stco" (`width` 4) or "co64" (`width` 8) box lie within the
// bytes.
bool chunksWithin(const Bytes &bytes, const Box &box, int width, quint64 &budget)
{
    if (box.end - box.contents < 8)
        return false;
    const std::optional<quint64> count = bytes.number(box.contents + 4, 4);
    if (!count || *count > (box.end - box.contents - 8) / quint64(width))
        return false;
    if (*count > maxValues - budget)
        return false;
    budget += *count;
    for (quint64 i = 0; i < *count; ++i) {
        const std::optional<quint64> offset
            = bytes.number(box.contents + 8 + i * quint64(width), width);
        if (!offset || *offset >= bytes.size())
            return false;
    }
    return true;
}

// Whether the extents of the items that an "iloc" box places in this file lie within the bytes.
bool itemsWithin(const Bytes &bytes, const Box &box, quint64 &budget)
{
    quint64 at = box.contents;
    const auto read = [&](int width) -> std::optional<quint64> {
        if (width == 0)
            return quint64(0);
        if (at + quint64(width) > box.end)
            return std::nullopt;
        const std::optional<quint64> value = bytes.number(at, width);
        at += quint64(width);
        return value;
    };
    const std::optional<quint64> version = read(1);
    const std::optional<quint64> flags = read(3);
    const std::optional<quint64> sizes = read(1);
    const std::optional<quint64> moreSizes = read(1);
    if (!version || !flags || !sizes || !moreSizes || *version > 2)
        return false;
    const int offsetSize = int(*sizes >> 4);
    const int lengthSize = int(*sizes & 0x0F);
    const int baseOffsetSize = int(*moreSizes >> 4);
    const int indexSize = *version >= 1 ? int(*moreSizes & 0x0F) : 0;
    const auto validSize = [](int size) { return size == 0 || size == 4 || size == 8; };
    if (!validSize(offsetSize) || !validSize(lengthSize) || !validSize(baseOffsetSize)
        || !validSize(indexSize))
        return false;
    const std::optional<quint64> items = read(*version < 2 ? 2 : 4);
    if (!items)
        return false;
    for (quint64 item = 0; item < *items; ++item) {
        if (!read(*version < 2 ? 2 : 4)) // item ID
            return false;
        quint64 method = 0;
        if (*version >= 1) {
            const std::optional<quint64> value = read(2);
            if (!value)
                return false;
            method = *value & 0x0F;
        }
        const std::optional<quint64> reference = read(2);
        const std::optional<quint64> base = read(baseOffsetSize);
        const std::optional<quint64> extents = read(2);
        if (!reference || !base || !extents)
            return false;
        if (*extents > maxValues - budget)
            return false;
        budget += *extents;
        for (quint64 extent = 0; extent < *extents; ++extent) {
            const std::optional<quint64> index = read(indexSize);
            const std::optional<quint64> offset = read(offsetSize);
            const std::optional<quint64> length = read(lengthSize);
            if (!index || !offset || !length)
                return false;
            // Only extents in this very file: method 0 with no other data reference. A length
            // of 0 stands for the rest of the file.
            if (method != 0 || *reference != 0 || *length == 0)
                continue;
            if (*base > bytes.size() || *offset > bytes.size() - *base
                || !bytes.contains(*base + *offset, *length))
                return false;
        }
    }
    return true;
}

} // namespace

namespace FTP {

bool isCutRawHeader(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() >= 8)
        return false;
    for (const char *magic : { "II*\0", "MM\0*", "IIRO", "IIRS", "MMOR", "IIU\0" }) {
        const QByteArrayView header(magic, 4);
        if (header.startsWith(bytes.first(std::min<qsizetype>(bytes.size(), 4))))
            return true;
    }
    return bytes.size() > 4 && QByteArrayView("ftyp").startsWith(bytes.sliced(4));
}

bool hasTiffRawHeader(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return false;
    const bool big = bytes.startsWith("MM");
    if (!big && !bytes.startsWith("II"))
        return false;
    const std::optional<quint64> magic = Bytes(bytes, big).number(2, 2);
    return magic && (*magic == 42 || *magic == 0x4F52 || *magic == 0x5352 || *magic == 0x55);
}

bool isWholeTiffRaw(QByteArrayView bytes)
{
    if (!hasTiffRawHeader(bytes))
        return false;
    const Bytes data(bytes, bytes.startsWith("MM"));
    struct Pending
    {
        quint64 offset = 0;
        bool chained = false; // its next IFD is followed too
    };
    const quint64 first = *data.number(4, 4);
    if (first == 0)
        return false;
    QList<Pending> pending { { first, true } };
    QSet<quint64> seen;
    quint64 budget = 0;
    while (!pending.isEmpty()) {
        const Pending ifd = pending.takeLast();
        if (ifd.offset == 0 || seen.contains(ifd.offset))
            continue;
        seen.insert(ifd.offset);
        if (seen.size() + pending.size() > maxIfds)
            return false;
        const std::optional<quint64> count = data.number(ifd.offset, 2);
        if (!count || !data.contains(ifd.offset + 2, *count * 12 + 4))
            return false;
        std::optional<TiffEntry> stripOffsets, stripLengths, tileOffsets, tileLengths;
        std::optional<TiffEntry> jpegOffset, jpegLength;
        for (quint64 i = 0; i < *count; ++i) {
            const quint64 at = ifd.offset + 2 + i * 12;
            const quint64 tag = *data.number(at, 2);
            TiffEntry entry { *data.number(at + 2, 2), *data.number(at + 4, 4), at + 8 };
            const int typeSize = tiffTypeSize(entry.type);
            if (typeSize == 0)
                continue; // a type of no known size: nothing to place
            const quint64 length = entry.count * quint64(typeSize);
            if (length > 4) {
                entry.valuesAt = *data.number(at + 8, 4);
                if (!data.contains(entry.valuesAt, length))
                    return false;
            }
            switch (tag) {
            case stripOffsetsTag:
                stripOffsets = entry;
                break;
            case stripByteCountsTag:
                stripLengths = entry;
                break;
            case tileOffsetsTag:
                tileOffsets = entry;
                break;
            case tileByteCountsTag:
                tileLengths = entry;
                break;
            case jpegOffsetTag:
                jpegOffset = entry;
                break;
            case jpegLengthTag:
                jpegLength = entry;
                break;
            case subIfdsTag:
            case exifIfdTag:
            case gpsIfdTag:
            case interopIfdTag:
                for (quint64 v = 0; v < entry.count; ++v) {
                    const std::optional<quint64> offset = entryValue(data, entry, v);
                    if (!offset)
                        break;
                    pending.append({ *offset, tag == subIfdsTag });
                    if (seen.size() + pending.size() > maxIfds)
                        return false;
                }
                break;
            default:
                break;
            }
        }
        if (!placesWithin(data, stripOffsets, stripLengths, budget)
            || !placesWithin(data, tileOffsets, tileLengths, budget)
            || !placesWithin(data, jpegOffset, jpegLength, budget))
            return false;
        if (ifd.chained)
            pending.append({ *data.number(ifd.offset + 2 + *count * 12, 4), true });
    }
    return true;
}

bool hasIsoMediaHeader(QByteArrayView bytes)
{
    return bytes.size() >= 8 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0;
}

bool isWholeIsoMedia(QByteArrayView bytes)
{
    if (!hasIsoMediaHeader(bytes))
        return false;
    const Bytes data(bytes, true);
    // The top-level boxes, one after another up to the very end.
    QList<Box> topLevel;
    for (quint64 at = 0; at < data.size();) {
        const std::optional<Box> box = boxAt(data, at, data.size());
        if (!box || topLevel.size() >= maxBoxes)
            return false;
        topLevel.append(*box);
        at = box->end;
    }
    if (topLevel.isEmpty() || topLevel.first().type != fourCC("ftyp"))
        return false;
    // A photo has an index of what it holds: the movie box of a CR3, the meta box of a HEIF.
    const bool indexed = std::any_of(topLevel.cbegin(), topLevel.cend(),
        [](const Box &box) { return box.type == fourCC("moov") || box.type == fourCC("meta"); });
    if (!indexed)
        return false;
    // The index boxes inside them, walked with a stack of bounded depth. Only boxes that hold
    // boxes are opened; everything else is looked at as a whole.
    struct Range
    {
        quint64 at = 0;
        quint64 end = 0;
        int depth = 0;
    };
    const quint32 containers[]
        = { fourCC("moov"), fourCC("trak"), fourCC("mdia"), fourCC("minf"), fourCC("stbl") };
    const auto isContainer = [&containers](quint32 type) {
        return std::find(std::begin(containers), std::end(containers), type)
            != std::end(containers);
    };
    QList<Range> ranges;
    for (const Box &box : std::as_const(topLevel)) {
        if (isContainer(box.type))
            ranges.append({ box.contents, box.end, 1 });
        else if (box.type == fourCC("meta") && box.end - box.contents >= 4)
            ranges.append({ box.contents + 4, box.end, 1 }); // a full box: version and flags
    }
    quint64 budget = 0;
    int visited = 0;
    while (!ranges.isEmpty()) {
        const Range range = ranges.takeLast();
        for (quint64 at = range.at; at < range.end;) {
            // Inside a box the walk stops at what it cannot read; the top level is strict.
            const std::optional<Box> box = boxAt(data, at, range.end);
            if (!box)
                break;
            if (++visited > maxBoxes)
                return false;
            at = box->end;
            if (isContainer(box->type) && range.depth < maxBoxDepth)
                ranges.append({ box->contents, box->end, range.depth + 1 });
            else if (box->type == fourCC("stco") && !chunksWithin(data, *box, 4, budget))
                return false;
            else if (box->type == fourCC("co64") && !chunksWithin(data, *box, 8, budget))
                return false;
            else if (box->type == fourCC("iloc") && !itemsWithin(data, *box, budget))
                return false;
        }
    }
    return true;
}

} // namespace FTP
