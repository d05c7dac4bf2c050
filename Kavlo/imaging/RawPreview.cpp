/*
 * Finds the JPEG previews embedded in a raw photo's bytes, without decoding pixels, and picks one
 * by size. scan takes the single JPEG of a FUJIFILM container from fixed header fields and walks
 * other data as TIFF directories; jpegCandidate checks each offset found and reads markers up to
 * the frame header for the dimensions. The two walkers call each other, because a JPEG's Exif
 * segment holds a TIFF structure of its own, and the depth limit ends that recursion. Results are
 * offsets into the caller's data, so they mean something only together with it.
 */
#include "imaging/RawPreview.h"

#include <QSet>

namespace {

constexpr qint64 kMinimumScanSize = 65;
constexpr qint64 kMinimumRafSize = 101;
constexpr int kMaxDepth = 3;
// One walkTiff call spends this on directories, entries and JPEG markers together: a directory
// with 20 entries costs 21 steps before any JPEG is checked.
constexpr int kWalkSteps = 48;
constexpr int kRafMarkerBudget = 20000;
constexpr int kOuterBudget = 20000;
constexpr int kMarkersPerJpeg = 64;
constexpr int kMaxEntries = 999;
constexpr int kMaxSubIfds = 8;

// All walks read through this: a data pointer and the size the current walk is bounded by.
struct Bytes
{
    const uchar *data = nullptr;
    qint64 size = 0;

    // Does no bounds check; callers compare the offset with the size first.
    uint8_t at(qint64 offset) const { return data[offset]; }
    bool has(qint64 offset, qint64 length) const
    {
        // A negative offset fails, which lets walkTiff use -1 for a position it could not read.
        return offset >= 0 && length >= 0 && offset + length <= size;
    }
    std::optional<uint32_t> be16(qint64 offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return uint32_t(data[offset]) << 8 | data[offset + 1];
    }
    std::optional<uint32_t> be32(qint64 offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        // The casts come before the shifts because a byte promotes to int, where 0xFF << 24 does
        // not fit.
        return uint32_t(data[offset]) << 24 | uint32_t(data[offset + 1]) << 16
            | uint32_t(data[offset + 2]) << 8 | data[offset + 3];
    }
};

// Reads numbers in the byte order the TIFF header declares: the bytes 2A 00 are 42 in little
// endian and 10752 in big endian.
struct TiffReader
{
    Bytes bytes;
    bool littleEndian = true;

    std::optional<uint32_t> u16(qint64 offset) const
    {
        if (!bytes.has(offset, 2))
            return std::nullopt;
        const uchar *p = bytes.data + offset;
        return littleEndian ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : uint32_t(p[0]) << 8 | p[1];
    }
    std::optional<uint32_t> u32(qint64 offset) const
    {
        if (!bytes.has(offset, 4))
            return std::nullopt;
        const uchar *p = bytes.data + offset;
        return littleEndian
            ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
            : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
};

// What one walk gathers. An Exif segment is walked with a state of its own, of which only the
// orientation is used.
struct WalkState
{
    QList<RawPreview::Candidate> candidates;
    std::optional<int> orientation;
};

void addCandidate(const RawPreview::Candidate &candidate, WalkState &state)
{
    if (state.candidates.size() >= RawPreview::kMaxCandidates)
        return;
    // Several tags may point at the same JPEG; the first candidate with a given start is kept.
    for (const RawPreview::Candidate &held : std::as_const(state.candidates)) {
        if (held.start == candidate.start)
            return;
    }
    state.candidates.append(candidate);
}

bool holdsCandidateAt(const WalkState &state, qint64 start)
{
    for (const RawPreview::Candidate &held : state.candidates) {
        if (held.start == start)
            return true;
    }
    return false;
}

void walkTiff(const Bytes &bytes, qint64 header, WalkState &state, int depth, int &outerBudget);

// Checks the JPEG at `offset` up to its frame header and makes a candidate of it. `budget` is the
// caller's step budget, spent one step per marker.
std::optional<RawPreview::Candidate> jpegCandidate(
    const Bytes &bytes, qint64 offset, qint64 length, int depth, int &budget)
{
    // The size is tested before the bytes are read, and the data must open with the JPEG start
    // marker FF D8.
    if (offset < 0 || length < 0 || offset + 4 > bytes.size || bytes.at(offset) != 0xFF
        || bytes.at(offset + 1) != 0xD8) {
        return std::nullopt;
    }
    qint64 end = bytes.size;
    bool knownEnd = false;
    // A length that does not fit is ignored and the data's end is used. In 1000 bytes with offset
    // 600, length 400 gives a known end of 1000; length 500 gives the same end, marked as not
    // known.
    if (length >= 5 && length <= bytes.size - offset) {
        end = offset + length;
        knownEnd = true;
    }
    std::optional<int> orientation;
    int examined = 0;
    qint64 p = offset + 2;
    for (;;) {
        // A frame header's dimensions lie at p + 5 to p + 8, so this one test covers the reads of
        // every marker below.
        if (p + 9 >= end || examined >= kMarkersPerJpeg)
            return std::nullopt;
        if (--budget <= 0)
            return std::nullopt;
        if (bytes.at(p) != 0xFF)
            return std::nullopt;
        // Extra FF bytes may pad a marker; p moves to the last of them, so FF FF C0 is read as
        // marker C0.
        while (p + 1 < end && bytes.at(p + 1) == 0xFF)
            ++p;
        if (p + 1 >= end)
            return std::nullopt;
        if (p + 3 >= end)
            return std::nullopt;
        const uint8_t marker = bytes.at(p + 1);
        ++examined;
        // These markers stand alone, with no length field to read, so only their two bytes are
        // skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        // The image's end or its scan data came before a frame header, so there are no dimensions
        // to report.
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        const uint32_t segment = *bytes.be16(p + 2); // p + 3 < end <= size
        // The length counts its own two bytes, so a smaller value is malformed.
        if (segment < 2)
            return std::nullopt;
        if (marker == 0xE1 && segment >= 17 && p + 10 < end && bytes.at(p + 4) == 'E'
            && bytes.at(p + 5) == 'x' && bytes.at(p + 6) == 'i' && bytes.at(p + 7) == 'f') {
            // The view ends with the segment but keeps the same data pointer, so offsets stay
            // absolute and the inner walk cannot wander into the rest of the JPEG. The TIFF header
            // follows the four letters and two more bytes, hence p + 10.
            const Bytes exif { bytes.data, std::min<qint64>(p + 2 + segment, end) };
            WalkState inner;
            walkTiff(exif, p + 10, inner, depth + 1, budget);
            orientation = inner.orientation;
        }
        if (marker >= 0xC0 && marker <= 0xCF) {
            if (marker == 0xCD || marker == 0xCE || marker == 0xCF)
                return std::nullopt;
            // C4, C8 and CC are no frame headers and are skipped like other segments. Among the
            // real ones, C3 is lossless JPEG, commonly used for the sensor data itself, and is
            // refused.
            if (marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                // A frame header: only baseline, extended sequential and progressive JPEGs serve.
                if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
                    return std::nullopt;
                if (!(p + 9 < end))
                    return std::nullopt;
                // Height comes before width in a JPEG frame header.
                const uint32_t height = *bytes.be16(p + 5);
                const uint32_t width = *bytes.be16(p + 7);
                if (width == 0 || height == 0)
                    return std::nullopt;
                RawPreview::Candidate candidate;
                candidate.start = offset;
                candidate.end = end;
                candidate.width = int(width);
                candidate.height = int(height);
                candidate.exifOrientation = orientation;
                candidate.hasKnownEnd = knownEnd;
                return candidate;
            }
        }
        // The two extra bytes are the marker: a segment of length 16 at p = 2 leads to the next
        // marker at 20.
        p += qint64(segment) + 2;
    }
}

// Visits directories from an explicit stack, so a long chain does not deepen the calls. The last
// one pushed is taken first: the next directory in the chain comes before the sub-directories of
// the current one, and this order decides which candidates get in before the cap.
void walkTiff(const Bytes &bytes, qint64 header, WalkState &state, int depth, int &outerBudget)
{
    // The eight bytes checked here cover the byte order, the signature and the first directory's
    // offset.
    if (header < 0 || depth >= kMaxDepth || header + 8 > bytes.size || outerBudget < 1)
        return;
    TiffReader tiff { bytes, true };
    if (bytes.at(header) == 'I' && bytes.at(header + 1) == 'I')
        tiff.littleEndian = true;
    else if (bytes.at(header) == 'M' && bytes.at(header + 1) == 'M')
        tiff.littleEndian = false;
    else
        return;
    const uint32_t signature = *tiff.u16(header + 2);
    if (signature != 42 && signature != 85 && signature != 0x4F52 && signature != 0x5352)
        return;
    const std::optional<uint32_t> firstIfd = tiff.u32(header + 4);
    if (!firstIfd)
        return;

    struct Pending
    {
        qint64 offset;
        bool first;
    };
    QList<Pending> stack { { qint64(*firstIfd), true } };
    QSet<qint64> visited;
    // Local to this call, so a nested walk of an Exif segment starts with a full count of its own.
    int budget = kWalkSteps;

    while (!stack.isEmpty()) {
        const Pending ifd = stack.takeLast();
        if (--budget < 0)
            return;
        const qint64 a = header + ifd.offset;
        // Offsets count from the TIFF header, while the visited set holds absolute positions.
        // Skipping visited ones stops directories that point back at each other from looping.
        if (ifd.offset < 1 || visited.contains(a) || a + 2 > bytes.size)
            continue;
        const uint32_t count = *tiff.u16(a);
        if (count == 0 || count > kMaxEntries)
            continue;
        visited.insert(a);

        std::optional<uint32_t> compression;
        std::optional<uint32_t> stripOffset;
        uint32_t stripCount = 0;
        std::optional<uint32_t> stripBytes;
        std::optional<uint32_t> jpegOffset;
        std::optional<uint32_t> jpegLength;

        for (uint32_t i = 0; i < count; ++i) {
            // Running out ends the whole walk; the candidates already stored remain.
            if (--budget <= 0)
                return;
            // An entry has 12 bytes: tag, type, item count and a value field at e + 8. With a = 8,
            // the third entry starts at 8 + 2 + 24 = 34.
            const qint64 e = a + 2 + 12 * qint64(i);
            // Leaves only this loop, so the values gathered from earlier entries are still tried
            // below.
            if (e + 8 > bytes.size)
                break;
            const uint32_t tag = *tiff.u16(e);
            const uint32_t type = *tiff.u16(e + 2);
            const uint32_t itemCount = *tiff.u32(e + 4);
            const qint64 itemSize = (type == 1 || type == 7) ? 1 : (type == 3 ? 2 : 4);
            const qint64 dataSize = itemSize * qint64(itemCount);
            qint64 position = e + 8;
            // Up to four bytes sit in the entry itself; more are stored elsewhere and the field
            // holds their offset. Two 16-bit items are read in place, two 32-bit ones through the
            // pointer.
            if (dataSize > 4) {
                const std::optional<uint32_t> pointer = tiff.u32(e + 8);
                position = pointer ? header + qint64(*pointer) : -1;
            }
            // The width matters in big endian files: a 16-bit 6 is stored as 00 06 00 00 and would
            // read as 393216 if taken as 32 bits.
            auto readValue = [&](qint64 at) -> std::optional<uint32_t> {
                return type == 3 ? tiff.u16(at) : tiff.u32(at);
            };

            switch (tag) {
            case 259:
                // An unreadable value becomes 0, which matches neither JPEG code tested below.
                compression = readValue(position).value_or(0);
                break;
            case 273:
                stripOffset = readValue(position);
                stripCount = itemCount;
                break;
            case 274:
                // Later directories describe other images, so they may not overwrite the
                // orientation of the first.
                if (ifd.first) {
                    const std::optional<uint32_t> value = readValue(position);
                    state.orientation = value ? std::optional<int>(int(*value)) : std::nullopt;
                }
                break;
            case 279:
                stripBytes = readValue(position);
                break;
            case 330:
                // The item count comes from the file, so it is capped before it drives the loop
                // and the stack.
                for (qint64 k = 0; k < std::min<qint64>(itemCount, kMaxSubIfds); ++k) {
                    if (const std::optional<uint32_t> value = readValue(position + k * itemSize))
                        stack.append({ qint64(*value), false });
                }
                break;
            case 513:
                jpegOffset = readValue(position);
                break;
            case 514:
                jpegLength = readValue(position);
                break;
            case 34665:
                if (const std::optional<uint32_t> value = readValue(position))
                    stack.append({ qint64(*value), false });
                break;
            case 46:
                // Here the item count is the JPEG's length in bytes and the value field its
                // offset. The loop has checked only the first eight bytes of the entry, so the
                // field's own four are checked here.
                if (signature == 85 && state.candidates.size() < RawPreview::kMaxCandidates
                    && e + 12 <= bytes.size) {
                    const qint64 offset = header + qint64(*tiff.u32(e + 8));
                    // Tested before parsing, so that a JPEG already held costs no further steps.
                    if (!holdsCandidateAt(state, offset)) {
                        if (const auto candidate
                            = jpegCandidate(bytes, offset, qint64(itemCount), depth, budget))
                            addCandidate(*candidate, state);
                    }
                }
                break;
            default:
                break;
            }
        }

        // Tried after the loop, because offset and length are separate entries and both are
        // needed.
        if (jpegOffset && jpegLength && state.candidates.size() < RawPreview::kMaxCandidates) {
            if (const auto candidate = jpegCandidate(
                    bytes, header + qint64(*jpegOffset), qint64(*jpegLength), depth, budget)) {
                addCandidate(*candidate, state);
            }
        }
        // 6 and 7 are TIFF's two JPEG compression codes. With more than one strip, no single
        // offset and length describe the whole image, so only one-strip images are tried.
        if (compression && (*compression == 6 || *compression == 7) && stripOffset && stripBytes
            && stripCount == 1 && state.candidates.size() < RawPreview::kMaxCandidates) {
            if (const auto candidate = jpegCandidate(
                    bytes, header + qint64(*stripOffset), qint64(*stripBytes), depth, budget)) {
                addCandidate(*candidate, state);
            }
        }
        // The link to the next directory follows the last entry: with a = 8 and 10 entries it is
        // at 8 + 2 + 120 = 130. Zero ends the chain.
        const std::optional<uint32_t> next = tiff.u32(a + 2 + 12 * qint64(count));
        if (next && *next > 0)
            stack.append({ qint64(*next), false });
    }
}

} // namespace

std::optional<RawPreview::ScanResult> RawPreview::scan(QByteArrayView data)
{
    const Bytes bytes { reinterpret_cast<const uchar *>(data.data()), data.size() };
    if (bytes.size < kMinimumScanSize)
        return std::nullopt;
    // The minimum size covers both fields read below, so they can be dereferenced unchecked. A
    // failed candidate ends the scan with no attempt at a TIFF walk.
    if (bytes.size >= kMinimumRafSize && data.startsWith(QByteArrayView("FUJIFILM"))) {
        const qint64 offset = *bytes.be32(84);
        const qint64 length = *bytes.be32(88);
        int budget = kRafMarkerBudget;
        const auto candidate = jpegCandidate(bytes, offset, length, 0, budget);
        if (!candidate)
            return std::nullopt;
        // The container gives no orientation here; one found in the JPEG's Exif segment travels in
        // the candidate.
        return ScanResult { { *candidate }, std::nullopt };
    }
    WalkState state;
    int outerBudget = kOuterBudget;
    walkTiff(bytes, 0, state, 0, outerBudget);
    if (state.candidates.isEmpty())
        return std::nullopt;
    return ScanResult { state.candidates, state.orientation };
}

// Takes the smallest candidate that is large enough, else the largest there is. With long sides
// 160, 1620 and 6000, a minimum of 1000 picks 1620 and a minimum of 8000 picks 6000. An empty list
// gives nothing.
std::optional<RawPreview::Candidate> RawPreview::pick(
    int minimumLongSide, const QList<Candidate> &candidates)
{
    std::optional<Candidate> best;
    for (const Candidate &candidate : candidates) {
        if (candidate.longSide() >= minimumLongSide
            && (!best || candidate.longSide() < best->longSide()))
            best = candidate;
    }
    return best ? best : largest(candidates);
}

std::optional<RawPreview::Candidate> RawPreview::largest(const QList<Candidate> &candidates)
{
    std::optional<Candidate> best;
    for (const Candidate &candidate : candidates) {
        // The strict comparison keeps the first of equally large candidates, in the order the scan
        // found them.
        if (!best || candidate.longSide() > best->longSide())
            best = candidate;
    }
    return best;
}
