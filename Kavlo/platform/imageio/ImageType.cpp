/*
 * Works out an image's type from its leading bytes, with the file extension only as a tie-breaker.
 * identify() tests fixed signatures in turn and returns at the first match; an empty string means
 * the type is not recognised. TIFF headers are shared by many raw formats, so those go on to a
 * bounded walk of the file's directories, whose findings are matched against camera makers. ISO
 * media files are told apart by their brands instead. Nothing is kept between calls: the result
 * depends only on the bytes, the size and the extension.
 */
#include "platform/imageio/ImageType.h"

#include "platform/imageio/TiffReader.h"

#include <QList>

#include <cstring>

namespace {

// False when the text would run past the end, so callers may probe any offset without checking the
// size first. The length comes from strlen, so a signature with a zero byte cannot be given whole;
// callers compare that byte separately.
bool startsWith(const uchar *data, qsizetype size, qsizetype offset, const char *text)
{
    const qsizetype length = qsizetype(std::strlen(text));
    return offset >= 0 && offset + length <= size
        && std::memcmp(data + offset, text, size_t(length)) == 0;
}

// What the first IFDs of a TIFF file say about it.
struct TiffSummary
{
    QByteArray make;
    bool isDng = false;
    bool hasRawData = false; // a colour-filter-array or vendor-compressed image somewhere
};

bool isRawCompression(quint32 compression)
{
    switch (compression) {
    case 32767:
    case 32769:
    case 32770:
    case 32773:
    case 32867:
    case 34316:
    case 34713:
    case 65000:
    case 65535:
        return true;
    default:
        return false;
    }
}

// Reads data[0] unchecked to choose the byte order, so the caller must have made sure of the
// header; identify() asks for 8 bytes. A damaged directory ends only its own part of the walk, and
// whatever was found before it is still returned.
TiffSummary summariseTiff(const uchar *data, qsizetype size)
{
    TiffSummary summary;
    const TiffReader reader(data, size, data[0] == 'M');
    quint32 first = 0;
    if (!reader.u32(4, &first))
        return summary;
    // A small, bounded walk: the first IFDs of the chain and their sub-IFDs.
    QList<quint32> pending { first };
    // Offsets come from the file and can point back at an earlier directory; remembering them
    // keeps a loop from being walked twice. The budget also counts offsets that are skipped, so at
    // most 12 are taken from the queue however many the file lists.
    QList<quint32> visited;
    int budget = 12;
    while (!pending.isEmpty() && budget-- > 0) {
        const quint32 offset = pending.takeFirst();
        // The header fills the first 8 bytes, so no directory can start before offset 8.
        if (offset < 8 || visited.contains(offset))
            continue;
        visited.append(offset);
        quint32 count = 0;
        if (!reader.u16(offset, &count) || count == 0 || count > 1000)
            continue;
        for (quint32 i = 0; i < count; ++i) {
            // A directory is a 2-byte count followed by 12-byte entries: for a directory at offset
            // 8, entry 2 starts at 8 + 2 + 24 = 34.
            const qsizetype entry = qsizetype(offset) + 2 + 12 * qsizetype(i);
            quint32 tag = 0;
            quint32 type = 0;
            quint32 items = 0;
            if (!reader.u16(entry, &tag) || !reader.u16(entry + 2, &type)
                || !reader.u32(entry + 4, &items))
                break;
            quint32 value = 0;
            // A 16-bit value sits in the first two bytes of the 4-byte field. Read as 32 bits in a
            // big-endian file, 32803 (0x8023) would come out as 0x80230000 and match nothing
            // below.
            if (type == 3)
                reader.u16(entry + 8, &value);
            else
                reader.u32(entry + 8, &value);
            if (tag == 0x010F && type == 2 && items > 0 && items < 64) {
                // Up to 4 bytes of text are stored in the entry itself; longer text lies elsewhere
                // and the field holds its offset, which is checked against the size before the
                // bytes are copied.
                const qsizetype at = items <= 4 ? entry + 8 : qsizetype(value);
                if (at >= 0 && at + qsizetype(items) <= size) {
                    summary.make
                        = QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(items))
                              .split('\0')
                              .first()
                              .trimmed();
                }
            } else if (tag == 0xC612) {
                summary.isDng = true;
            } else if (tag == 0x0106 && (value == 32803 || value == 34892)) {
                summary.hasRawData = true;
            } else if (tag == 0x0103 && isRawCompression(value)) {
                summary.hasRawData = true;
            } else if (tag == 0x014A) {
                // SubIFDs: one offset inline, or a list elsewhere.
                const qsizetype listAt = items <= 1 ? entry + 8 : qsizetype(value);
                // At most 4 sub-directories are queued per entry, whatever count the file claims.
                // They join the end of the queue and use up the same budget.
                for (quint32 k = 0; k < qMin<quint32>(items, 4); ++k) {
                    quint32 sub = 0;
                    if (reader.u32(listAt + 4 * qsizetype(k), &sub))
                        pending.append(sub);
                }
            }
        }
        quint32 next = 0;
        // The offset of the next directory follows the last entry, and 0 ends the chain. With 12
        // entries at offset 8 it is read at 8 + 2 + 144 = 154.
        if (reader.u32(qsizetype(offset) + 2 + 12 * qsizetype(count), &next) && next != 0)
            pending.append(next);
    }
    return summary;
}

// Makers are matched by prefix because the stored text often carries more than the name, such as
// "NIKON CORPORATION". The extension, expected in lower case, only chooses between formats of one
// maker. An unknown maker gives an empty string, which identifyTiff() turns into plain TIFF.
QString rawKindForMake(const QByteArray &make, const QString &extension)
{
    const QByteArray maker = make.toUpper();
    if (maker.startsWith("NIKON"))
        return extension == QLatin1String("nrw") ? QString(ImageType::nikonNRW)
                                                 : QString(ImageType::nikonNEF);
    if (maker.startsWith("SONY")) {
        if (extension == QLatin1String("sr2"))
            return ImageType::sonySR2;
        if (extension == QLatin1String("srf"))
            return ImageType::sonySRF;
        return ImageType::sonyARW;
    }
    // "AOC" is compared whole, since so short a prefix could match unrelated makers.
    if (maker.startsWith("PENTAX") || maker.startsWith("RICOH") || maker.startsWith("ASAHI")
        || maker == "AOC")
        return ImageType::pentaxPEF;
    if (maker.startsWith("SAMSUNG"))
        return ImageType::samsungSRW;
    if (maker.startsWith("HASSELBLAD"))
        return extension == QLatin1String("fff") ? QString(ImageType::hasselbladFFF)
                                                 : QString(ImageType::hasselblad3FR);
    if (maker.startsWith("LEAF"))
        return ImageType::leafMOS;
    if (maker.startsWith("PHASE ONE"))
        return ImageType::phaseOneIIQ;
    if (maker.startsWith("KODAK") || maker.startsWith("EASTMAN KODAK"))
        return ImageType::kodakDCR;
    if (maker.startsWith("SEIKO EPSON") || maker.startsWith("EPSON"))
        return ImageType::epsonERF;
    if (maker.startsWith("MAMIYA"))
        return ImageType::mamiyaMEF;
    if (maker.startsWith("LEICA"))
        return extension == QLatin1String("rwl") ? QString(ImageType::leicaRWL)
                                                 : QString(ImageType::leicaRAW);
    if (maker.startsWith("PANASONIC"))
        return ImageType::panasonicRAW;
    if (maker.startsWith("OLYMPUS") || maker.startsWith("OM DIGITAL"))
        return ImageType::olympusORF;
    if (maker.startsWith("CANON"))
        return ImageType::canonCR2;
    if (maker.startsWith("FUJIFILM"))
        return ImageType::fujiRAF;
    if (maker.startsWith("MINOLTA") || maker.startsWith("KONICA"))
        return ImageType::minoltaMRW;
    return {};
}

// Expects the extension in lower case and without its dot, as the comparison is exact.
bool isRawExtension(const QString &extension)
{
    static const char *const extensions[]
        = { "arw", "sr2", "srf", "nef", "nrw", "pef", "srw", "3fr", "fff", "mos", "iiq", "dcr",
              "kdc", "erf", "mef", "rwl", "raw", "orf", "cr2", "raf", "mrw", "dng" };
    for (const char *known : extensions) {
        if (extension == QLatin1String(known))
            return true;
    }
    return false;
}

QString identifyTiff(const uchar *data, qsizetype size, const QString &extension)
{
    // startsWith() vouches for bytes 8 and 9 only, so byte 10 needs its own size check.
    if (startsWith(data, size, 8, "CR") && size > 10 && data[10] == 2)
        return ImageType::canonCR2;
    if (startsWith(data, size, 8, "IIII"))
        return ImageType::phaseOneIIQ;
    const TiffSummary summary = summariseTiff(data, size);
    // Tested before the maker, so a DNG that names a camera maker is still reported as DNG.
    if (summary.isDng)
        return ImageType::adobeDNG;
    // A maker alone proves nothing, since ordinary TIFF files can carry one too. A file naming
    // Nikon with the extension "tif" and no raw data found stays TIFF; with "nef" it becomes a
    // Nikon raw.
    if (!summary.make.isEmpty() && (summary.hasRawData || isRawExtension(extension))) {
        const QString kind = rawKindForMake(summary.make, extension);
        if (!kind.isEmpty())
            return kind;
    }
    return ImageType::tiff;
}

// Needs at least 16 bytes, which identify() checks. Returns an empty string for other users of the
// container, such as video files.
QString identifyIsoMedia(const uchar *data, qsizetype size)
{
    // An ISO base media file: the "ftyp" box names a major brand and compatible brands.
    const quint32 boxSize
        = quint32(data[0]) << 24 | quint32(data[1]) << 16 | quint32(data[2]) << 8 | data[3];
    // The box size is clamped to the data at hand, and to at least 16 so that a tiny declared size
    // leaves just the major brand. Bytes 12 to 15 hold a version, not a brand, so the list resumes
    // at 16: a box of 24 bytes yields two compatible brands, at 16 and 20.
    const qsizetype end = qMin<qsizetype>(size, qMax<quint32>(boxSize, 16));
    QList<QByteArray> brands;
    brands.append(QByteArray(reinterpret_cast<const char *>(data + 8), 4));
    for (qsizetype at = 16; at + 4 <= end && brands.size() < 64; at += 4)
        brands.append(QByteArray(reinterpret_cast<const char *>(data + at), 4));
    const QByteArray &major = brands.first();
    if (major == "crx ")
        return ImageType::canonCR3;
    if (major == "avif" || major == "avis")
        return ImageType::avif;
    static const char *const hevcBrands[] = { "heic", "heix", "heim", "heis", "hevc", "hevx" };
    for (const char *brand : hevcBrands) {
        if (major == brand)
            return ImageType::heic;
    }
    // These major brands name the container but not the codec, so the compatible brands decide.
    // HEVC is looked for first: a file listing both "heic" and "avif" is reported as HEIC.
    if (major == "mif1" || major == "msf1") {
        for (const char *brand : hevcBrands) {
            if (brands.contains(QByteArray(brand)))
                return ImageType::heic;
        }
        if (brands.contains(QByteArray("avif")))
            return ImageType::avif;
        return ImageType::heif;
    }
    return {};
}

} // namespace

QString ImageType::identify(const uchar *data, qsizetype size, const QString &extension)
{
    // Four bytes cover the direct reads of data[0] to data[3] below; tests that look further check
    // the size themselves or through startsWith().
    if (!data || size < 4)
        return {};
    const QString hint = extension.toLower();
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return jpeg;
    if (startsWith(data, size, 0, "\x89PNG\r\n\x1a\n"))
        return png;
    if (startsWith(data, size, 0, "GIF87a") || startsWith(data, size, 0, "GIF89a"))
        return gif;
    // RIFF also wraps other media, so the form name at offset 8 must match as well.
    if (startsWith(data, size, 0, "RIFF") && startsWith(data, size, 8, "WEBP"))
        return webp;
    if (startsWith(data, size, 0, "FUJIFILMCCD-RAW"))
        return fujiRAF;
    if (startsWith(data, size, 0, "II\x1a") && startsWith(data, size, 6, "HEAPCCDR"))
        return canonCRW;
    if (size >= 4 && data[0] == 0 && startsWith(data, size, 1, "MRM"))
        return minoltaMRW;
    if (startsWith(data, size, 0, "FOVb"))
        return sigmaX3F;
    if (startsWith(data, size, 0, "IIRO") || startsWith(data, size, 0, "IIRS")
        || startsWith(data, size, 0, "MMOR"))
        return olympusORF;
    if (size >= 8 && startsWith(data, size, 0, "IIU") && data[3] == 0)
        return panasonicRW2;
    if (size >= 8 && (startsWith(data, size, 0, "II*") && data[3] == 0))
        return identifyTiff(data, size, hint);
    if (size >= 8 && data[0] == 'M' && data[1] == 'M' && data[2] == 0 && data[3] == '*')
        return identifyTiff(data, size, hint);
    if (size >= 16 && startsWith(data, size, 4, "ftyp"))
        return identifyIsoMedia(data, size);
    // Two letters are a weak signature that other data could begin with, so the little-endian
    // header size at offset 14 must fit too; bytes 40, 0, 0, 0 give 40 and pass.
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        // The info header size must be one of the known versions.
        const quint32 header = quint32(data[14]) | quint32(data[15]) << 8 | quint32(data[16]) << 16
            | quint32(data[17]) << 24;
        if (header == 12 || header == 40 || header == 52 || header == 56 || header == 64
            || header == 108 || header == 124)
            return bmp;
    }
    return {};
}

// Relies on the wording of the identifiers: a raw type must end in "raw-image", as
// "com.canon.cr2-raw-image" does, or it is not counted as raw.
bool ImageType::isRaw(const QString &typeIdentifier)
{
    return typeIdentifier.endsWith(QLatin1String("raw-image"));
}
