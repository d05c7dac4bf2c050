/*
 * Walks the segment headers at the front of a JPEG to find its metadata. scanJPEGSegments() works
 * on bytes in memory and records file offsets in a JPEGLayout; readJPEGHeader() hands it ever
 * longer beginnings of a file until it reaches the start of scan. readJPEGXMP() wants only the
 * packet, so it makes a walk of its own through a BlockReader, which reads from a QIODevice or a
 * descriptor. A malformed segment header ends either walk with an empty optional.
 */
#include "marks/JPEGLayout.h"

#include "platform/files/FileNames.h"

#include <QFile>
#include <QIODevice>
#include <QVarLengthArray>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kFirstChunk = 524288;
constexpr qint64 kHeaderLimit = 16777215;

// The cast matters where char is signed: a raw 0xFF byte would be -1 and not equal 0xFF. The
// offset must lie inside the bytes, so callers check the size first.
quint8 byteAt(QByteArrayView bytes, qint64 offset)
{
    return quint8(bytes.at(qsizetype(offset)));
}

// A device read forward in blocks, so that a walk from segment header to segment header reads
// the file a block at a time instead of seeking and reading at every header. The first block
// lies on the stack: a block taken from the heap for each small file cost more than the walk.
class BlockReader
{
public:
    static constexpr qsizetype kBlock = 16384;

    explicit BlockReader(QIODevice &device)
        : m_device(&device)
    { }

    // Reads an open file by its descriptor, which stays the caller's.
    explicit BlockReader(int descriptor)
        : m_descriptor(descriptor)
    { }

    // Where reading starts; false when the device cannot go there.
    bool start() { return !m_device || m_device->seek(0); }

    // The `size` bytes at `position`; nothing when the device ends before them.
    std::optional<QByteArray> bytesAt(qint64 position, qint64 size)
    {
        if (position < 0 || size < 0)
            return std::nullopt;
        qint64 end = m_start + qint64(m_buffer.size());
        // Going backwards, or more than a block past what is held, starts afresh at `position`. A
        // smaller gap is read through instead, which keeps the reads sequential.
        if (position < m_start || position > end + kBlock) {
            if (m_device && !m_device->seek(position))
                return std::nullopt;
            m_start = end = position;
            m_buffer.clear();
        } else if (position - m_start >= kBlock) {
            // What lies before is never asked for again.
            const qint64 drop = std::min(position, end) - m_start;
            m_buffer.remove(0, qsizetype(drop));
            m_start += drop;
        }
        while (end < position + size) {
            // Reads at least a block even for a 4-byte header, so that the next headers are often
            // already in memory; a larger request is read at its full missing size.
            const qint64 want = std::max(qint64(kBlock), position + size - end);
            const qsizetype held = m_buffer.size();
            m_buffer.resize(held + qsizetype(want));
            const qint64 got = readAt(end, m_buffer.data() + held, want);
            // Cut back to what really arrived, as a read may be short; a failure (-1) counts as 0
            // bytes, so no unset bytes stay in the buffer.
            m_buffer.resize(held + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0)
                return std::nullopt;
            end += got;
        }
        return QByteArray(m_buffer.constData() + (position - m_start), qsizetype(size));
    }

private:
    // Reads from `position` on: a device reads on from where the last read or seek left it,
    // which is always `position`.
    qint64 readAt(qint64 position, char *into, qint64 size)
    {
        if (m_device)
            return m_device->read(into, size);
        // pread() takes its own offset and leaves the descriptor's position alone, so this path
        // needs no seek. A read interrupted by a signal is repeated.
        for (;;) {
            const ssize_t got = ::pread(m_descriptor, into, size_t(size), off_t(position));
            if (got < 0 && errno == EINTR)
                continue;
            return qint64(got);
        }
    }

    QIODevice *m_device = nullptr;
    int m_descriptor = -1;
    // The bytes of the device from m_start on.
    qint64 m_start = 0;
    QVarLengthArray<char, kBlock> m_buffer;
};

// The segments whose place a rebuild must know beyond the XMP one: the EXIF segment and the
// multi-picture index.
void noteLayoutSegment(
    JPEGLayout &layout, QByteArrayView bytes, quint8 code, qint64 marker, qint64 end)
{
    // The sizes are given because the identifiers contain zero bytes, at which a plain C string
    // would end.
    static const QByteArray exif("Exif\0\0", 6);
    static const QByteArray mpf("MPF\0", 4);
    // The payload starts 4 bytes after the marker, behind two marker bytes and two length bytes.
    // Only the first match of each kind is kept.
    if (code == 0xE1 && !layout.exifSegment && dataMatches(bytes, marker + 4, exif))
        layout.exifSegment = JPEGLayout::Range { marker, end };
    if (code == 0xE2 && !layout.mpfOffset && dataMatches(bytes, marker + 4, mpf))
        layout.mpfOffset = marker;
}

} // namespace

const QByteArray &xmpIdentifier()
{
    static const QByteArray identifier("http://ns.adobe.com/xap/1.0/\0", 29);
    return identifier;
}

const QByteArray &extendedXMPIdentifier()
{
    static const QByteArray identifier("http://ns.adobe.com/xmp/extension/\0", 35);
    return identifier;
}

bool dataMatches(QByteArrayView bytes, qint64 offset, QByteArrayView needle)
{
    if (offset < 0 || offset > qint64(bytes.size()))
        return false;
    // Written as a subtraction so that the sum of offset and needle size cannot overflow; the
    // check above keeps the result from going negative.
    if (qint64(needle.size()) > qint64(bytes.size()) - offset)
        return false;
    return bytes.sliced(qsizetype(offset), needle.size()) == needle;
}

// Succeeds only on reaching the start of scan. Bytes that end too early give nothing, just as
// broken ones do, which is how readJPEGHeader() knows to read more.
std::optional<JPEGLayout> scanJPEGSegments(QByteArrayView bytes)
{
    const qint64 size = bytes.size();
    if (size < 5 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return std::nullopt;

    JPEGLayout layout;
    qint64 position = 2;
    bool leadingRun = true;
    for (;;) {
        if (size < position + 4 || byteAt(bytes, position) != 0xFF)
            return std::nullopt;
        // A marker may be preceded by extra 0xFF fill bytes; `marker` ends on the last of them,
        // the one directly before the code.
        qint64 marker = position;
        while (marker + 1 < size && byteAt(bytes, marker + 1) == 0xFF)
            ++marker;
        if (marker + 1 >= size)
            return std::nullopt;
        const quint8 code = byteAt(bytes, marker + 1);
        if (code == 0xDA) {
            layout.scanOffset = marker;
            return layout;
        }
        // These markers stand alone, with no length or payload, so only their two bytes are
        // skipped.
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            position = marker + 2;
            continue;
        }
        if (size < marker + 4)
            return std::nullopt;
        const qint64 length
            = (qint64(byteAt(bytes, marker + 2)) << 8) | qint64(byteAt(bytes, marker + 3));
        if (length < 2)
            return std::nullopt;
        // The length counts its own two bytes but not the marker: a marker at 20 with length 16
        // ends at 38, where the next one starts.
        const qint64 end = marker + 2 + length;
        if (size < end)
            return std::nullopt;
        if (code == 0xE1) {
            // The view is cut at the segment's end, so an identifier cannot match by running on
            // into the next segment.
            if (dataMatches(bytes.first(qsizetype(end)), marker + 4, xmpIdentifier())) {
                if (!layout.xmpSegment)
                    layout.xmpSegment = JPEGLayout::Range { marker, end };
            } else if (dataMatches(
                           bytes.first(qsizetype(end)), marker + 4, extendedXMPIdentifier())) {
                layout.hasExtendedXMP = true;
            }
        }
        if (code == 0xE2 && !layout.app2Offset)
            layout.app2Offset = marker;
        noteLayoutSegment(layout, bytes.first(qsizetype(end)), code, marker, end);
        // insertOffset follows the unbroken run of APP0 and APP1 segments at the front. Any other
        // segment with a length closes the run, and an APP1 found later no longer moves it.
        if (leadingRun) {
            if (code == 0xE0 || code == 0xE1)
                layout.insertOffset = end;
            else
                leadingRun = false;
        }
        position = end;
    }
}

std::optional<QByteArray> readJPEGHeader(const QString &path, int *error)
{
    if (error)
        *error = 0;
    int descriptor = -1;
    do {
        descriptor = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (error)
            *error = errno;
        return std::nullopt;
    }
    QByteArray buffer;
    qint64 chunk = kFirstChunk;
    int failure = 0;
    // The limit is tested before a read, not after. Chunks double from 512 KiB, so five full ones
    // hold 16252928 bytes, still under the limit, and a sixth of 16 MiB is read.
    while (qint64(buffer.size()) <= kHeaderLimit) {
        const qsizetype held = buffer.size();
        buffer.resize(held + qsizetype(chunk));
        qint64 got = 0;
        // One read() may return less than asked, so this repeats until the chunk is full, the file
        // ends or a read fails.
        while (got < chunk) {
            const ssize_t read
                = ::read(descriptor, buffer.data() + held + got, size_t(chunk - got));
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                failure = errno;
            if (read <= 0)
                break;
            got += read;
        }
        buffer.resize(held + qsizetype(got));
        if (got == 0 || failure != 0)
            break;
        if (scanJPEGSegments(buffer)) {
            ::close(descriptor);
            return buffer;
        }
        if (got < chunk)
            break; // the end of the file
        chunk *= 2;
    }
    ::close(descriptor);
    // Covers the exits that skipped the scan in the loop: after a failed read, the bytes already
    // held may still contain the whole header.
    if (scanJPEGSegments(buffer))
        return buffer;
    if (error)
        *error = failure;
    return std::nullopt;
}

namespace {

std::optional<QByteArray> readJPEGXMP(BlockReader &reader)
{
    if (!reader.start())
        return std::nullopt;
    const std::optional<QByteArray> start = reader.bytesAt(0, 2);
    if (!start || *start != QByteArrayLiteral("\xFF\xD8"))
        return std::nullopt;

    const qint64 identifierSize = xmpIdentifier().size();
    qint64 position = 2;
    // Bounds the work on odd files. Fill bytes and standalone markers use up steps too, not only
    // segments.
    for (int step = 0; step < 64; ++step) {
        const std::optional<QByteArray> head = reader.bytesAt(position, 4);
        if (!head)
            return std::nullopt;
        const auto byte = [&head](int i) { return quint8(head->at(i)); };
        if (byte(0) != 0xFF)
            return std::nullopt;
        const quint8 marker = byte(1);
        if (marker == 0xFF) {
            position += 1;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            position += 2;
            continue;
        }
        const qint64 length = (qint64(byte(2)) << 8) | qint64(byte(3));
        if (length < 2)
            return std::nullopt;
        // The payload must be longer than the identifier, so an empty packet is passed over and
        // the walk goes on.
        if (marker == 0xE1 && length - 2 > identifierSize) {
            const std::optional<QByteArray> identifier
                = reader.bytesAt(position + 4, identifierSize);
            // The size excludes the two length bytes and the identifier: a length of 1031 leaves
            // 1031 - 2 - 29 = 1000 bytes of packet. If the file ends before them, nothing is
            // returned.
            if (identifier && *identifier == xmpIdentifier())
                return reader.bytesAt(position + 4 + identifierSize, length - 2 - identifierSize);
        }
        position += length + 2;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> readJPEGXMP(const QString &path)
{
    // Read by its descriptor: the walk reads in blocks of its own, and the metadata pass of a
    // folder load comes here for every JPEG.
    const int descriptor = ::open(FileNames::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    BlockReader reader(descriptor);
    std::optional<QByteArray> packet = readJPEGXMP(reader);
    ::close(descriptor);
    return packet;
}

std::optional<QByteArray> readJPEGXMP(QIODevice &device)
{
    // The device must already be open and able to seek to 0, as the walk starts there whatever its
    // current position; that position is not restored afterwards.
    BlockReader reader(device);
    return readJPEGXMP(reader);
}
