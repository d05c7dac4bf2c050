#include "marks/JPEGLayout.h"

#include <QFile>
#include <QIODevice>

namespace {

constexpr qint64 kFirstChunk = 524288;
constexpr qint64 kHeaderLimit = 16777215;

quint8 byteAt(QByteArrayView bytes, qint64 offset)
{
    return quint8(bytes.at(qsizetype(offset)));
}

// Reads exactly `size` bytes at the device's position; nothing on a short read.
std::optional<QByteArray> readExactly(QIODevice &device, qint64 size)
{
    if (size < 0)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 got = device.read(bytes.data() + done, size - done);
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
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
    if (qint64(needle.size()) > qint64(bytes.size()) - offset)
        return false;
    return bytes.sliced(qsizetype(offset), needle.size()) == needle;
}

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
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
            position = marker + 2;
            continue;
        }
        if (size < marker + 4)
            return std::nullopt;
        const qint64 length = (qint64(byteAt(bytes, marker + 2)) << 8)
                              | qint64(byteAt(bytes, marker + 3));
        if (length < 2)
            return std::nullopt;
        const qint64 end = marker + 2 + length;
        if (size < end)
            return std::nullopt;
        if (code == 0xE1) {
            if (dataMatches(bytes.first(qsizetype(end)), marker + 4, xmpIdentifier())) {
                if (!layout.xmpSegment)
                    layout.xmpSegment = JPEGLayout::Range{marker, end};
            } else if (dataMatches(bytes.first(qsizetype(end)), marker + 4,
                                   extendedXMPIdentifier())) {
                layout.hasExtendedXMP = true;
            }
        }
        if (code == 0xE2 && !layout.app2Offset)
            layout.app2Offset = marker;
        if (leadingRun) {
            if (code == 0xE0 || code == 0xE1)
                layout.insertOffset = end;
            else
                leadingRun = false;
        }
        position = end;
    }
}

std::optional<QByteArray> readJPEGHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray buffer;
    qint64 chunk = kFirstChunk;
    while (qint64(buffer.size()) <= kHeaderLimit) {
        const QByteArray read = file.read(chunk);
        if (read.isEmpty())
            break;
        buffer.append(read);
        if (scanJPEGSegments(buffer))
            return buffer;
        chunk *= 2;
    }
    if (scanJPEGSegments(buffer))
        return buffer;
    return std::nullopt;
}

std::optional<QByteArray> readJPEGXMP(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readJPEGXMP(file);
}

std::optional<QByteArray> readJPEGXMP(QIODevice &device)
{
    if (!device.seek(0))
        return std::nullopt;
    const std::optional<QByteArray> start = readExactly(device, 2);
    if (!start || *start != QByteArrayLiteral("\xFF\xD8"))
        return std::nullopt;

    const qint64 identifierSize = xmpIdentifier().size();
    qint64 position = 2;
    for (int step = 0; step < 64; ++step) {
        if (!device.seek(position))
            return std::nullopt;
        const std::optional<QByteArray> head = readExactly(device, 4);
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
        if (marker == 0xE1 && length - 2 > identifierSize) {
            const std::optional<QByteArray> identifier = readExactly(device, identifierSize);
            if (identifier && *identifier == xmpIdentifier())
                return readExactly(device, length - 2 - identifierSize);
        }
        position += length + 2;
    }
    return std::nullopt;
}
