/*
 * Finds JPEG streams in raw bytes by their marker structure, without decoding them. The search
 * looks for candidate starts and hands each to the marker walk, which returns the end offset or
 * nothing. A stream that is accepted is skipped whole, so a thumbnail embedded in it is not a
 * candidate of its own.
 */
#include "imaging/JpegStream.h"

#include <cstring>

namespace {

// Bounds the work on data full of false starts, as each failed candidate may have been walked far
// into the file.
constexpr int kMaxFailures = 32;

bool isFrameHeader(uint8_t marker)
{
    // Baseline, extended sequential and progressive Huffman frames. Lossless 0xC3, which RAW files
    // can use for sensor data, is turned down.
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

} // namespace

std::optional<qint64> JpegStream::jpegEnd(QByteArrayView view, qint64 start)
{
    const auto *data = reinterpret_cast<const uchar *>(view.data());
    const qint64 size = view.size();
    if (start < 0 || start + 2 > size)
        return std::nullopt;
    bool frameSeen = false;
    // The two bytes at start are skipped unchecked; the caller must have found 0xFF 0xD8 there.
    qint64 p = start + 2;
    for (;;) {
        if (p + 1 >= size || data[p] != 0xFF)
            return std::nullopt;
        // Extra 0xFF bytes may pad a marker. p ends on the last of them, so data[p + 1] is the
        // marker's code.
        while (p + 1 < size && data[p + 1] == 0xFF)
            ++p;
        if (p + 1 >= size)
            return std::nullopt;
        const uint8_t marker = data[p + 1];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            p += 2;
            continue;
        }
        if (marker == 0xD9) {
            if (!frameSeen)
                return std::nullopt;
            return p + 2;
        }
        if (p + 3 >= size)
            return std::nullopt;
        // The big-endian length counts its own two bytes but not the marker: 00 10 is 16, and p
        // moves on by 18.
        const qint64 length = qint64(data[p + 2]) << 8 | data[p + 3];
        if (length < 2)
            return std::nullopt;
        if (marker >= 0xC0 && marker <= 0xCF) {
            if (isFrameHeader(marker))
                frameSeen = true;
            else if (marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return std::nullopt;
        }
        p += length + 2;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data: stuffed zero bytes and restart markers belong to it.
        for (;;) {
            // A segment length may have carried p past the end; without this check the size given
            // to memchr would wrap around.
            if (p >= size)
                return std::nullopt;
            const void *found = std::memchr(data + p, 0xFF, size_t(size - p));
            if (!found)
                return std::nullopt;
            p = static_cast<const uchar *>(found) - data;
            if (p + 1 >= size)
                return std::nullopt;
            const uint8_t next = data[p + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                p += 2;
                continue;
            }
            if (next == 0xFF) {
                p += 1;
                continue;
            }
            break; // p starts the next marker
        }
    }
}

std::optional<std::pair<qint64, qint64>> JpegStream::searchJPEG(QByteArrayView view)
{
    const auto *data = reinterpret_cast<const uchar *>(view.data());
    const qint64 size = view.size();
    std::optional<std::pair<qint64, qint64>> best;
    int failures = 0;
    qint64 i = 0;
    while (i < size && failures < kMaxFailures) {
        const void *found = std::memchr(data + i, 0xFF, size_t(size - i));
        if (!found)
            break;
        i = static_cast<const uchar *>(found) - data;
        if (!(i + 3 < size && data[i + 1] == 0xD8 && data[i + 2] == 0xFF)) {
            ++i;
            continue;
        }
        const std::optional<qint64> end = jpegEnd(view, i);
        if (!end) {
            ++failures;
            // Moves on by one byte only, since a good stream may start inside the failed one.
            ++i;
            continue;
        }
        if (!best || *end - i > best->second - best->first)
            best = std::make_pair(i, *end);
        if (*end + 3 < size)
            i = *end;
        else
            break;
    }
    return best;
}
