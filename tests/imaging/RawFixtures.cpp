/*
 * Assembles JPEG streams and TIFF containers in memory, so a test can compare what a parser finds
 * with bytes it already holds. The builder first collects IFDs and blobs as plain lists, with
 * links between them stored as list indices. Only build() turns those indices into file offsets,
 * once the size of every IFD is known, so an IFD can point to one whose entries are still to be
 * added. JPEG blobs come either from a hand-written marker sequence or from a real encoder by way
 * of a temporary file.
 */
#include "RawFixtures.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QFile>

namespace {

// Writes the low 16 bits of the value at an existing position; higher bits are dropped. The array
// must already reach at + 1.
void put16(QByteArray &out, qsizetype at, quint32 value, bool bigEndian)
{
    if (bigEndian) {
        out[at] = char(value >> 8);
        out[at + 1] = char(value);
    } else {
        out[at] = char(value);
        out[at + 1] = char(value >> 8);
    }
}

void put32(QByteArray &out, qsizetype at, quint32 value, bool bigEndian)
{
    // Byte i takes bits from the top down for big-endian and from the bottom up otherwise:
    // 0x01020304 gives 01 02 03 04 or 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
}

} // namespace

QByteArray RawFixtures::syntheticJpeg(int frameMarker, int width, int height)
{
    // The explicit lengths here and below matter: without them the constructor would stop at the
    // first zero byte of a literal.
    QByteArray jpeg("\xFF\xD8", 2);
    jpeg += QByteArray("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // The segment length 0x11 is 17: 2 length bytes, 1 precision byte, 4 size bytes and the 10
    // component bytes. Byte 1 is a placeholder for the marker.
    QByteArray frame("\xFF\x00\x00\x11\x08", 5);
    frame[1] = char(frameMarker);
    // JPEG stores height before width, high byte first, so a width of 320 becomes 01 40. Sizes
    // above 65535 lose their upper bits.
    frame += char(height >> 8);
    frame += char(height);
    frame += char(width >> 8);
    frame += char(width);
    frame += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    jpeg += frame;
    jpeg += QByteArray("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x11\x03\x11\x00\x3F\x00", 14);
    // FF 00 is a stuffed data byte and FF D0 a restart marker, so a reader looking for the end
    // must step over both.
    jpeg += QByteArray("\x12\x34\xFF\x00\x56\xFF\xD0\x78\x9A", 9);
    jpeg += QByteArray("\xFF\xD9", 2);
    return jpeg;
}

QByteArray RawFixtures::realJpeg(QSize size, int exifOrientation)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preview.jpg"));
    FixtureMaker::JpegOptions options;
    options.size = size;
    options.quality = 70;
    if (exifOrientation > 0)
        options.tags.insert(
            QStringLiteral("Exif.Image.Orientation"), QString::number(exifOrientation));
    // A failed write gives an empty array, which callers can test for. The file's bytes are read
    // before the temporary directory goes out of scope.
    if (!FixtureMaker::writeJpeg(path, options))
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

RawFixtures::TiffBuilder::TiffBuilder(bool bigEndian, int signature)
    : m_bigEndian(bigEndian)
    , m_signature(signature)
{ }

int RawFixtures::TiffBuilder::addIfd()
{
    m_ifds.append(Ifd());
    return int(m_ifds.size() - 1);
}

// Type 3 is SHORT and type 4, used below, is LONG. Entries are stored in call order and not sorted
// by tag.
void RawFixtures::TiffBuilder::addShort(int ifd, int tag, int value)
{
    m_ifds[ifd].entries.append({ tag, 3, 1, quint32(value) });
}

void RawFixtures::TiffBuilder::addLong(int ifd, int tag, quint32 value)
{
    m_ifds[ifd].entries.append({ tag, 4, 1, value });
}

void RawFixtures::TiffBuilder::addIfdPointer(int ifd, int tag, int targetIfd)
{
    Entry entry { tag, 4, 1, 0 };
    entry.pointsToIfd = targetIfd;
    m_ifds[ifd].entries.append(entry);
}

void RawFixtures::TiffBuilder::addJpegInterchange(int ifd, const QByteArray &jpeg)
{
    m_blobs.append(jpeg);
    Entry offset { 513, 4, 1, 0 };
    // The blob's index is kept instead of an offset, because entries added later still move the
    // blobs.
    offset.pointsToBlob = int(m_blobs.size() - 1);
    m_ifds[ifd].entries.append(offset);
    m_ifds[ifd].entries.append({ 514, 4, 1, quint32(jpeg.size()) });
}

void RawFixtures::TiffBuilder::addJpegStrip(int ifd, const QByteArray &jpeg)
{
    m_blobs.append(jpeg);
    m_ifds[ifd].entries.append({ 259, 3, 1, 6 });
    Entry offset { 273, 4, 1, 0 };
    offset.pointsToBlob = int(m_blobs.size() - 1);
    m_ifds[ifd].entries.append(offset);
    m_ifds[ifd].entries.append({ 279, 4, 1, quint32(jpeg.size()) });
}

// Needs an earlier call that added a blob, since it takes the last one. Storing no second copy
// gives two entries with the same offset.
void RawFixtures::TiffBuilder::addJpegStripToLastBlob(int ifd)
{
    m_ifds[ifd].entries.append({ 259, 3, 1, 6 });
    Entry offset { 273, 4, 1, 0 };
    offset.pointsToBlob = int(m_blobs.size() - 1);
    m_ifds[ifd].entries.append(offset);
    m_ifds[ifd].entries.append({ 279, 4, 1, quint32(m_blobs.last().size()) });
}

void RawFixtures::TiffBuilder::addJpgFromRaw(int ifd, const QByteArray &jpeg)
{
    m_blobs.append(jpeg);
    Entry entry { 46, 7, quint32(jpeg.size()), 0 };
    entry.pointsToBlob = int(m_blobs.size() - 1);
    m_ifds[ifd].entries.append(entry);
}

void RawFixtures::TiffBuilder::chainTo(int ifd, int nextIfd)
{
    m_ifds[ifd].next = nextIfd;
}

QByteArray RawFixtures::TiffBuilder::build() const
{
    // Lay out: header (8), the IFDs in order, then the blobs.
    QList<quint32> ifdOffsets;
    // An IFD takes a 2-byte count, 12 bytes per entry and a 4-byte next pointer. With IFDs of 5, 2
    // and 2 entries the offsets are 8, 74 and 104, and the first blob starts at 134.
    quint32 position = 8;
    for (const Ifd &ifd : m_ifds) {
        ifdOffsets.append(position);
        position += 2 + 12 * quint32(ifd.entries.size()) + 4;
    }
    QList<quint32> blobOffsets;
    for (const QByteArray &blob : m_blobs) {
        blobOffsets.append(position);
        position += quint32(blob.size());
    }
    // Zero filling also supplies the two unused bytes behind an inline SHORT value.
    QByteArray out(position, '\0');
    out[0] = m_bigEndian ? 'M' : 'I';
    out[1] = m_bigEndian ? 'M' : 'I';
    put16(out, 2, quint32(m_signature), m_bigEndian);
    put32(out, 4, m_ifds.isEmpty() ? 0 : ifdOffsets.first(), m_bigEndian);
    for (qsizetype i = 0; i < m_ifds.size(); ++i) {
        const Ifd &ifd = m_ifds.at(i);
        qsizetype at = ifdOffsets.at(i);
        put16(out, at, quint32(ifd.entries.size()), m_bigEndian);
        at += 2;
        for (const Entry &entry : ifd.entries) {
            quint32 value = entry.value;
            if (entry.pointsToIfd >= 0)
                value = ifdOffsets.at(entry.pointsToIfd);
            if (entry.pointsToBlob >= 0)
                value = blobOffsets.at(entry.pointsToBlob);
            put16(out, at, quint32(entry.tag), m_bigEndian);
            put16(out, at + 2, quint32(entry.type), m_bigEndian);
            put32(out, at + 4, entry.count, m_bigEndian);
            // A single SHORT sits in the first two bytes of the value field. In big-endian, 6 must
            // be 00 06 00 00; a 32-bit write would give 00 00 00 06 and be read as 0.
            if (entry.type == 3 && entry.count == 1)
                put16(out, at + 8, value, m_bigEndian);
            else
                put32(out, at + 8, value, m_bigEndian);
            at += 12;
        }
        // A next offset of 0 ends the chain.
        put32(out, at, ifd.next >= 0 ? ifdOffsets.at(ifd.next) : 0, m_bigEndian);
    }
    for (qsizetype i = 0; i < m_blobs.size(); ++i)
        out.replace(blobOffsets.at(i), m_blobs.at(i).size(), m_blobs.at(i));
    return out;
}

RawFixtures::ThreePreviewRaw RawFixtures::threePreviewRaw()
{
    ThreePreviewRaw raw;
    raw.small = realJpeg(QSize(160, 120));
    raw.medium = realJpeg(QSize(1616, 1080));
    raw.large = realJpeg(QSize(6000, 40));
    TiffBuilder tiff;
    const int ifd0 = tiff.addIfd();
    const int ifd1 = tiff.addIfd();
    const int sub = tiff.addIfd();
    tiff.addShort(ifd0, 274, 6);
    tiff.addIfdPointer(ifd0, 330, sub);
    // The large preview is the first blob added, so it comes first in the file even though the
    // medium one has more pixels.
    tiff.addJpegStrip(ifd0, raw.large);
    tiff.chainTo(ifd0, ifd1);
    tiff.addJpegInterchange(ifd1, raw.small);
    tiff.addJpegInterchange(sub, raw.medium);
    raw.bytes = tiff.build();
    return raw;
}
