#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

// Byte-level makers of JPEG streams and TIFF-structured RAW files for the decoding tests.
namespace RawFixtures {

// A minimal JPEG stream: SOI, APP0, a frame header of the given marker (0xC0 baseline, 0xC2
// progressive, 0xC3 lossless...) with the size, a start of scan, entropy bytes holding a stuffed
// zero and a restart marker, and EOI. Not decodable, but structurally whole.
QByteArray syntheticJpeg(int frameMarker, int width, int height);

// A real, decodable JPEG of the given size (top-left quadrant red), optionally with its own EXIF
// orientation.
QByteArray realJpeg(QSize size, int exifOrientation = 0);

// A RAW-like file with EXIF orientation 6 in IFD0 and three previews: 6000x40 pixels as IFD0's
// single JPEG strip, 160x120 in IFD1 (JPEG interchange tags) and 1616x1080 in a SubIFD.
struct ThreePreviewRaw
{
    QByteArray bytes;
    QByteArray small;
    QByteArray medium;
    QByteArray large;
};
ThreePreviewRaw threePreviewRaw();

// Little-endian TIFF writer: IFDs are laid out in the order added; values of more than four
// bytes and blobs go after the IFDs. Offsets are filled in by build().
class TiffBuilder
{
public:
    explicit TiffBuilder(bool bigEndian = false, int signature = 42);

    // Starts a new IFD and returns its index. The first IFD is the one the header points to;
    // `chainTo` links an IFD's next-IFD pointer to another IFD.
    int addIfd();
    void addShort(int ifd, int tag, int value);
    void addLong(int ifd, int tag, quint32 value);
    // An entry whose LONG value is the offset of another IFD (SubIFDs 330, ExifIFD 34665).
    void addIfdPointer(int ifd, int tag, int targetIfd);
    // JPEGInterchangeFormat/Length (513/514) pointing at a blob.
    void addJpegInterchange(int ifd, const QByteArray &jpeg);
    // Compression 6 with one strip (273/279) pointing at a blob.
    void addJpegStrip(int ifd, const QByteArray &jpeg);
    // Compression 6 with one strip pointing at the blob added last.
    void addJpegStripToLastBlob(int ifd);
    // Panasonic's JpgFromRaw (tag 46, UNDEFINED): the value is the blob's offset, the count its
    // length.
    void addJpgFromRaw(int ifd, const QByteArray &jpeg);
    void chainTo(int ifd, int nextIfd);

    QByteArray build() const;

private:
    struct Entry
    {
        int tag;
        int type;
        quint32 count;
        quint32 value;
        int pointsToIfd = -1;
        int pointsToBlob = -1;
    };
    struct Ifd
    {
        QList<Entry> entries;
        int next = -1;
    };
    QList<Ifd> m_ifds;
    QList<QByteArray> m_blobs;
    bool m_bigEndian;
    int m_signature;
};

} // namespace RawFixtures
