#include "imaging/HostileImages.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

#include <optional>

namespace {

// Bits in the order deflate reads them: numbers from their lowest bit, Huffman codes from
// their highest.
class BitWriter
{
public:
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_pending |= ((value >> i) & 1u) << m_count;
            if (++m_count == 8)
                flush();
        }
    }

    void code(quint32 code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bits((code >> i) & 1u, 1);
    }

    QByteArray finish()
    {
        if (m_count > 0)
            flush();
        return m_bytes;
    }

private:
    void flush()
    {
        m_bytes.append(char(m_pending));
        m_pending = 0;
        m_count = 0;
    }

    QByteArray m_bytes;
    quint32 m_pending = 0;
    int m_count = 0;
};

// A zlib stream of `length` zero bytes: one literal zero, then copies of 258 bytes at distance
// 1 (one bit for the length, one for the distance), then the rest as literals. One dynamic
// block whose literal/length code is {0: "10", 256: "11", 285: "0"} and distance code {0: "0"}.
QByteArray zeroStream(qint64 length)
{
    BitWriter out;
    out.bits(1, 1); // last block
    out.bits(2, 2); // dynamic Huffman codes
    out.bits(286 - 257, 5);
    out.bits(1 - 1, 5);
    out.bits(18 - 4, 4);
    // Code lengths of the code-length alphabet, in its stored order: symbols 1, 2, 17 and 18
    // take two bits each (codes 00, 01, 10, 11).
    const int order[] = { 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1 };
    for (const int symbol : order)
        out.bits(symbol == 1 || symbol == 2 || symbol == 17 || symbol == 18 ? 2 : 0, 3);
    auto lengthSymbol = [&](int symbol) {
        out.code(symbol == 1 ? 0 : symbol == 2 ? 1 : symbol == 17 ? 2 : 3, 2);
    };
    lengthSymbol(2); // literal 0
    lengthSymbol(18);
    out.bits(138 - 11, 7); // literals 1 ... 138 unused
    lengthSymbol(18);
    out.bits(117 - 11, 7); // 139 ... 255
    lengthSymbol(2); // end of block
    lengthSymbol(18);
    out.bits(28 - 11, 7); // lengths 257 ... 284 unused
    lengthSymbol(1); // length 258
    lengthSymbol(1); // distance 1

    out.code(0b10, 2);
    const qint64 copies = (length - 1) / 258;
    for (qint64 i = 0; i < copies; ++i)
        out.bits(0, 2);
    for (qint64 i = 1 + copies * 258; i < length; ++i)
        out.code(0b10, 2);
    out.code(0b11, 2);

    QByteArray stream("\x78\x01", 2);
    stream += out.finish();
    // Adler-32 of zeros: the first sum stays 1, the second grows by 1 a byte.
    const quint32 adler = quint32(length % 65521) << 16 | 1u;
    char tail[4];
    qToBigEndian(adler, tail);
    stream.append(tail, 4);
    return stream;
}

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    const QByteArray body = QByteArray(type, 4) + data;
    char crc[4];
    qToBigEndian(crc32(body), crc);
    return QByteArray(length, 4) + body + QByteArray(crc, 4);
}

struct Segment
{
    qsizetype start = 0; // the marker's FF
    qsizetype end = 0; // one past the segment (and, for a scan, past its coded data)
    uchar marker = 0;
};

// The segments of a JPEG stream after its start-of-image, up to and with its end-of-image.
QList<Segment> segments(const QByteArray &jpeg)
{
    QList<Segment> result;
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    qsizetype p = 2;
    while (p + 1 < size && data[p] == 0xFF) {
        const uchar marker = data[p + 1];
        if (marker == 0xD9) {
            result.append({ p, p + 2, marker });
            break;
        }
        if (p + 3 >= size)
            break;
        qsizetype end = p + 2 + (qsizetype(data[p + 2]) << 8 | data[p + 3]);
        if (marker == 0xDA) {
            while (end + 1 < size
                && !(data[end] == 0xFF && data[end + 1] != 0x00
                    && !(data[end + 1] >= 0xD0 && data[end + 1] <= 0xD7)))
                ++end;
        }
        result.append({ p, end, marker });
        p = end;
    }
    return result;
}

} // namespace

QByteArray HostileImages::blackPng(int width, int height)
{
    char header[13];
    qToBigEndian(quint32(width), header);
    qToBigEndian(quint32(height), header + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    header[10] = header[11] = header[12] = 0; // deflate, adaptive filters, no interlacing
    // Each row is its filter byte (0, none) and three zero bytes a pixel.
    const qint64 raw = qint64(height) * (1 + qint64(width) * 3);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR", QByteArray(header, 13))
        + chunk("IDAT", zeroStream(raw)) + chunk("IEND", {});
}

QByteArray HostileImages::repeatedScanJpeg(int width, int height, int scans, bool progressive)
{
    QImage grey(width, height, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(75);
    if (!writer.write(grey))
        return {};
    const QList<Segment> found = segments(jpeg);
    std::optional<Segment> last;
    for (const Segment &segment : found) {
        if (segment.marker == 0xDA)
            last = segment;
    }
    if (!last || found.isEmpty() || found.last().marker != 0xD9)
        return {};
    const QByteArray scan = jpeg.mid(last->start, last->end - last->start);
    QByteArray result = jpeg.left(last->end);
    for (int i = jpegScanCount(jpeg); i < scans; ++i)
        result += scan;
    result += jpeg.mid(last->end);
    return result;
}

int HostileImages::jpegScanCount(const QByteArray &jpeg)
{
    int count = 0;
    for (const Segment &segment : segments(jpeg))
        count += segment.marker == 0xDA ? 1 : 0;
    return count;
}
