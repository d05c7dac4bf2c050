/*
 * Builds JPEG and XMP bytes in memory, moves them to and from disk and asks outside tools what
 * they find. segment() frames a payload, the named builders feed it, and jpeg() places the chosen
 * segments between a start-of-image marker and a body cut from one real encoded picture. JPEGs
 * made by jpeg() therefore share their tables and pixels and differ only in their leading
 * segments.
 */
#include "IPTCTestSupport.h"

#include "marks/JPEGLayout.h"
#include "marks/XMPPacket.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The tables, frame, scan and end of a small real JPEG, without its start and APPn segments.
const QByteArray &jpegBody()
{
    // Built on the first call and kept for the life of the process, so later calls neither encode
    // nor read a file again.
    static const QByteArray body = [] {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("base.jpg"));
        FixtureMaker::writeJpeg(path, {});
        const QByteArray bytes = IPTCTest::readFile(path);
        // Starts after the two bytes of the start-of-image marker, which jpeg() adds again itself.
        qsizetype position = 2;
        // Needs four readable bytes for marker and length. The mask accepts 0xE0 to 0xEF, so the
        // walk ends at the first segment that is not an APPn.
        while (position + 4 <= bytes.size() && quint8(bytes.at(position)) == 0xFF
            && (quint8(bytes.at(position + 1)) & 0xF0) == 0xE0) {
            // The bytes are read as unsigned because char may be signed. The length counts its own
            // two bytes: 0x00 0x10 is 16, and the step is 18 with the marker.
            const int length
                = (quint8(bytes.at(position + 2)) << 8) | quint8(bytes.at(position + 3));
            position += 2 + length;
        }
        return bytes.mid(position);
    }();
    return body;
}

} // namespace

QByteArray IPTCTest::segment(quint8 marker, const QByteArray &payload)
{
    // The length field covers itself, so a 14-byte payload gives 16, written as 00 10. Only 16
    // bits are written, which limits the payload to 65533 bytes.
    const int length = int(payload.size()) + 2;
    QByteArray bytes;
    bytes.append(char(0xFF));
    bytes.append(char(marker));
    bytes.append(char((length >> 8) & 0xFF));
    bytes.append(char(length & 0xFF));
    bytes.append(payload);
    return bytes;
}

QByteArray IPTCTest::xmpSegment(const QByteArray &packet)
{
    return segment(0xE1, xmpIdentifier() + packet);
}

QByteArray IPTCTest::extendedXMPSegment()
{
    // After the identifier come 32 characters of digest and eight zero bytes where the full length
    // and the offset go. The digest is a fixed text, not computed from the content.
    return segment(0xE1,
        extendedXMPIdentifier() + QByteArray("0123456789ABCDEF0123456789ABCDEF")
            + QByteArray(8, '\0') + QByteArray("<x:xmpmeta/>"));
}

// The sizes 6 and 14 are given because the data contains zero bytes, where a plain C string would
// end.
QByteArray IPTCTest::exifSegment()
{
    // "II*\0", first IFD at 8 holding no entries.
    return segment(0xE1,
        QByteArray("Exif\0\0", 6)
            + QByteArray("II\x2A\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00", 14));
}

QByteArray IPTCTest::jfifSegment()
{
    return segment(0xE0, QByteArray("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
}

QByteArray IPTCTest::app2Segment()
{
    // The 14 bytes are the identifier with its zero, then chunk 1 of 1. The 64 letters after it
    // are filler, not a real profile.
    return segment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(64, 'p'));
}

QByteArray IPTCTest::jpeg(const QList<QByteArray> &segments)
{
    QByteArray bytes("\xFF\xD8", 2);
    // Parts are joined as they come, so one part may itself hold several segments.
    for (const QByteArray &part : segments)
        bytes.append(part);
    bytes.append(jpegBody());
    return bytes;
}

QByteArray IPTCTest::imageData()
{
    const QByteArray &body = jpegBody();
    return body.mid(body.indexOf(QByteArray("\xFF\xDA", 2)));
}

QByteArray IPTCTest::namespaceDeclarations()
{
    // The leading space lets the text follow an element name directly. Iptc4xmpExt and xmpRights
    // are not declared, so a merge that writes such a property has to declare the prefix.
    return " xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\""
           " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
           " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""
           " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
           " xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\"";
}

QByteArray IPTCTest::packet(const QByteArray &attributes, const QByteArray &children, int padding)
{
    // The spaces before the trailer are room for a longer packet to be written in place; a padding
    // of 0 leaves none.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF"
        + namespaceDeclarations() + "><rdf:Description rdf:about=\"\" " + attributes + ">"
        + children + "</rdf:Description></rdf:RDF></x:xmpmeta>" + QByteArray(padding, ' ')
        + "<?xpacket end=\"w\"?>";
}

QByteArray IPTCTest::sidecar(const QByteArray &attributes, const QByteArray &children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF"
        + namespaceDeclarations() + ">\n  <rdf:Description rdf:about=\"\" " + attributes + ">"
        + children + "</rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
}

QByteArray IPTCTest::readFile(const QString &path)
{
    // A file that cannot be opened reads as empty, the same as one with no bytes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool IPTCTest::writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

std::optional<std::pair<qint64, long>> IPTCTest::modificationTime(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair<qint64, long> { qint64(info.st_mtim.tv_sec), long(info.st_mtim.tv_nsec) };
}

bool IPTCTest::setModificationTime(const QString &path, qint64 seconds)
{
    timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1].tv_sec = seconds;
    // A nonzero nanosecond part, so that a test notices when a copied time keeps only whole
    // seconds.
    times[1].tv_nsec = 123456789;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

std::optional<QString> IPTCTest::exiftoolValue(const QString &file, const QString &tag)
{
    if (!hasTool(QStringLiteral("exiftool")))
        return std::nullopt;
    // With "-s3" only values are printed, and "-sep" joins list items with a bar, as in
    // "catedral|lluvia". A tag the file lacks gives an empty string, while nullopt means exiftool
    // is missing.
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-s3"), QStringLiteral("-sep"), QStringLiteral("|"),
            QLatin1Char('-') + tag, file });
    return QString::fromUtf8(result.out).trimmed();
}

QString IPTCTest::pixelSignature(const QString &file)
{
    if (!hasTool(QStringLiteral("identify")))
        return {};
    const ToolResult result = runTool(
        QStringLiteral("identify"), { QStringLiteral("-format"), QStringLiteral("%#"), file });
    return result.exitCode == 0 ? QString::fromUtf8(result.out).trimmed() : QString();
}

QStringList IPTCTest::leftoverTemporaries(const QString &folder)
{
    // Names that begin with a dot are listed only with QDir::Hidden. Subfolders are not searched.
    return QDir(folder).entryList(
        { QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden | QDir::System);
}
