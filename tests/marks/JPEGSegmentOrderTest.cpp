#include "IPTCTestSupport.h"

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGLayout.h"
#include "marks/JPEGXMPWriter.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QFile>

#include <thread>

using namespace IPTCTest;

namespace {

const QByteArray kOrderText
    = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
      "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" photoshop:City=\"Cangas de Onís\" "
      "exif:GPSLatitude=\"43,21.000000N\" exif:GPSLongitude=\"5,7.500000W\"/>"
      "</rdf:RDF></x:xmpmeta>";

JPEGXMPResult writeOnWorker(const QByteArray &text, const QString &path)
{
    JPEGXMPResult result;
    std::thread worker([&] { result = writeJPEGXMP(text, path); });
    worker.join();
    return result;
}

// The marker segments of a JPEG before its start of scan, each whole, and the rest from the
// start of scan on.
struct SegmentsOfFile
{
    QList<QByteArray> segments;
    QByteArray rest;
};

std::optional<SegmentsOfFile> splitSegments(const QByteArray &bytes)
{
    const std::optional<JPEGLayout> layout = scanJPEGSegments(bytes);
    if (!layout)
        return std::nullopt;
    SegmentsOfFile split;
    qint64 position = 2;
    while (position < layout->scanOffset) {
        const qint64 length
            = (qint64(quint8(bytes[position + 2])) << 8) | quint8(bytes[position + 3]);
        split.segments.append(bytes.mid(qsizetype(position), qsizetype(length + 2)));
        position += length + 2;
    }
    split.rest = bytes.mid(qsizetype(layout->scanOffset));
    return split;
}

// What kind of segment this is: "APP0", "Exif", "ICC", "XMP" or the marker in hex.
QString segmentKind(const QByteArray &segment)
{
    const quint8 marker = quint8(segment[1]);
    const QByteArray payload = segment.mid(4);
    if (marker == 0xE0)
        return QStringLiteral("APP0");
    if (marker == 0xE1 && payload.startsWith(QByteArray("Exif\0\0", 6)))
        return QStringLiteral("Exif");
    if (marker == 0xE1 && payload.startsWith(xmpIdentifier()))
        return QStringLiteral("XMP");
    if (marker == 0xE2 && payload.startsWith("ICC_PROFILE"))
        return QStringLiteral("ICC");
    return QString::number(marker, 16);
}

// The kinds of the application segments of a file, in order, as exiv2 lists them.
QStringList exiv2Order(const QString &path)
{
    const ToolResult listed = runTool(QStringLiteral("exiv2"), { QStringLiteral("-pS"), path });
    QStringList order;
    for (const QByteArray &line : listed.out.split('\n')) {
        const QList<QByteArray> columns = line.split('|');
        if (columns.size() < 4)
            continue;
        const QByteArray marker = columns[1].trimmed();
        const QByteArray data = columns[3].trimmed();
        if (marker.contains("APP0"))
            order << QStringLiteral("APP0");
        else if (marker.contains("APP1") && data.startsWith("Exif"))
            order << QStringLiteral("Exif");
        else if (marker.contains("APP1") && data.startsWith("http://ns.adobe.com/xap/1.0/"))
            order << QStringLiteral("XMP");
        else if (marker.contains("APP2") && data.startsWith("ICC_PROFILE"))
            order << QStringLiteral("ICC");
    }
    return order;
}

// A JPEG as ImageMagick writes one with EXIF, an ICC profile and an XMP packet; empty when the
// tools are missing.
QByteArray imageMagickJPEG(const TempDir &dir)
{
    const QString base = dir.filePath(QStringLiteral("base.jpg"));
    const QString made = dir.filePath(QStringLiteral("magick.jpg"));
    const QString packetFile = dir.filePath(QStringLiteral("packet.xmp"));
    QFile packetOut(packetFile);
    if (!packetOut.open(QIODevice::WriteOnly))
        return {};
    packetOut.write("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                    "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>"
                    "</rdf:RDF></x:xmpmeta>");
    packetOut.close();
    if (runTool(QStringLiteral("convert"),
            { QStringLiteral("-size"), QStringLiteral("64x48"), QStringLiteral("gradient:red-blue"),
                base })
            .exitCode
        != 0)
        return {};
    if (runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                QStringLiteral("-Make=Kavlo Test"),
                QStringLiteral("-DateTimeOriginal=2024:05:01 12:30:00"), base })
            .exitCode
        != 0)
        return {};
    if (runTool(QStringLiteral("convert"),
            { base, QStringLiteral("-profile"),
                fixturePath(QStringLiteral("exiftool/ICC_Profile.icc")), QStringLiteral("-profile"),
                packetFile, made })
            .exitCode
        != 0)
        return {};
    return readFile(made);
}

// What `exiftool -validate` finds in a file beyond its minor warnings, one line each.
QStringList seriousWarnings(const QString &path)
{
    const ToolResult validate = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-validate"), QStringLiteral("-error"), QStringLiteral("-warning"),
            QStringLiteral("-a"), QStringLiteral("-s3"), path });
    QStringList lines;
    const QStringList all = QString::fromUtf8(validate.out).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (!all[i].startsWith(QStringLiteral("[minor]")))
            lines.append(all[i].trimmed());
    }
    if (validate.exitCode != 0 || all.isEmpty())
        lines.append(QStringLiteral("exiftool failed: ") + QString::fromUtf8(validate.err));
    return lines;
}

struct OrderCase
{
    const char *name;
    QStringList order;
};

} // namespace

// The segment orders that cameras, ImageMagick and editors write are all written back whole and
// valid: the XMP is rebuilt where it was, or inserted after the leading APP0 and APP1 segments,
// whatever lies around it.
TEST(JPEGSegmentOrder, CommonLayoutsAreWrittenAndStayValid)
{
    for (const char *tool : { "convert", "exiftool", "exiv2", "identify" }) {
        if (!hasTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    TempDir dir;
    const QByteArray magick = imageMagickJPEG(dir);
    ASSERT_FALSE(magick.isEmpty());
    // ImageMagick puts its ICC profile before the XMP packet.
    const QStringList magickOrder { QStringLiteral("APP0"), QStringLiteral("Exif"),
        QStringLiteral("ICC"), QStringLiteral("XMP") };
    ASSERT_EQ(exiv2Order(dir.filePath(QStringLiteral("magick.jpg"))), magickOrder);
    const std::optional<SegmentsOfFile> split = splitSegments(magick);
    ASSERT_TRUE(split);
    QHash<QString, QByteArray> byKind;
    QList<QByteArray> tables;
    for (const QByteArray &segment : split->segments) {
        const QString kind = segmentKind(segment);
        if (kind == QStringLiteral("APP0") || kind == QStringLiteral("Exif")
            || kind == QStringLiteral("ICC") || kind == QStringLiteral("XMP"))
            byKind.insert(kind, segment);
        else
            tables.append(segment);
    }
    ASSERT_EQ(byKind.size(), 4);

    const OrderCase cases[] = {
        { "imagemagick: app0, exif, icc, xmp", magickOrder },
        { "app0, exif, xmp, icc", { "APP0", "Exif", "XMP", "ICC" } },
        { "exif, icc, xmp without app0", { "Exif", "ICC", "XMP" } },
        { "icc before the xmp alone", { "APP0", "ICC", "XMP" } },
        { "exif only", { "Exif" } },
        { "app0, exif, icc without xmp", { "APP0", "Exif", "ICC" } },
        { "app0 and icc", { "APP0", "ICC" } },
    };
    const QString original = pixelSignature(dir.filePath(QStringLiteral("magick.jpg")));
    ASSERT_FALSE(original.isEmpty());
    for (const OrderCase &test : cases) {
        SCOPED_TRACE(test.name);
        QByteArray bytes("\xFF\xD8", 2);
        for (const QString &kind : test.order)
            bytes += byKind.value(kind);
        for (const QByteArray &table : std::as_const(tables))
            bytes += table;
        bytes += split->rest;
        const QString path = dir.filePath(
            QString::fromLatin1(test.name).replace(u' ', u'_').remove(u':').remove(u',')
            + QStringLiteral(".jpg"));
        ASSERT_TRUE(writeFile(path, bytes));
        ASSERT_EQ(exiv2Order(path), test.order);
        const QStringList warningsBefore = seriousWarnings(path);

        const JPEGXMPResult result = writeOnWorker(kOrderText, path);
        ASSERT_TRUE(result) << result.message().toStdString();

        // Every segment there was is still there, in its order, with the XMP where it was or
        // after the leading APP0 and EXIF segments.
        QStringList expected = test.order;
        if (!expected.contains(QStringLiteral("XMP"))) {
            qsizetype at = 0;
            while (at < expected.size()
                && (expected[at] == QStringLiteral("APP0")
                    || expected[at] == QStringLiteral("Exif")))
                ++at;
            expected.insert(at, QStringLiteral("XMP"));
        }
        EXPECT_EQ(exiv2Order(path), expected);

        // exiftool finds nothing wrong that it did not find before (the EXIF of the sample lacks
        // the image size, for one).
        const QStringList after = seriousWarnings(path);
        for (const QString &warning : after)
            EXPECT_TRUE(warningsBefore.contains(warning)) << warning.toStdString();

        const ToolResult exiv2 = runTool(QStringLiteral("exiv2"),
            { QStringLiteral("-px"), QStringLiteral("-K"), QStringLiteral("Xmp.exif.GPSLatitude"),
                path });
        EXPECT_TRUE(exiv2.out.contains("43,21.000000N")) << exiv2.out.toStdString();
        EXPECT_EQ(
            exiftoolValue(path, QStringLiteral("XMP:City")), QStringLiteral("Cangas de Onís"));
        if (test.order.contains(QStringLiteral("ICC"))) {
            EXPECT_EQ(exiftoolValue(path, QStringLiteral("ICC_Profile:ProfileDescription")),
                exiftoolValue(dir.filePath(QStringLiteral("magick.jpg")),
                    QStringLiteral("ICC_Profile:ProfileDescription")));
        }
        if (test.order.contains(QStringLiteral("Exif"))) {
            EXPECT_EQ(
                exiftoolValue(path, QStringLiteral("EXIF:Make")), QStringLiteral("Kavlo Test"));
        }
        EXPECT_EQ(pixelSignature(path), original);
        EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
    }
}

// The IPTC writer goes through the same writer: ImageMagick's layout takes its fields too.
TEST(JPEGSegmentOrder, TheIPTCWriterWritesImageMagicksLayout)
{
    for (const char *tool : { "convert", "exiftool" }) {
        if (!hasTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    TempDir dir;
    ASSERT_FALSE(imageMagickJPEG(dir).isEmpty());
    const QString path = dir.filePath(QStringLiteral("magick.jpg"));
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Mondoñedo"));
    QStringList failures;
    std::thread worker([&] {
        failures = data.save({ IPTCKey::city }, IPTCTarget { { path }, path });
    });
    worker.join();
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(exiftoolValue(path, QStringLiteral("XMP:City")), QStringLiteral("Mondoñedo"));
    EXPECT_EQ(exiftoolValue(path, QStringLiteral("XMP:Rating")), QStringLiteral("3"));
    EXPECT_EQ(exiftoolValue(path, QStringLiteral("EXIF:Make")), QStringLiteral("Kavlo Test"));
}

// A multi-picture index holds offsets from inside its own segment to the later images: a
// segment after it that changes size would break them, so such a file is refused untouched.
TEST(JPEGSegmentOrder, MultiPictureIndexBeforeTheXMPIsRefused)
{
    TempDir dir;
    const QByteArray mpf
        = segment(0xE2, QByteArray("MPF\0MM\0\x2A\0\0\0\x08", 12) + QByteArray(40, '\0'));
    const QString path = dir.filePath(QStringLiteral("mpf.jpg"));
    const QByteArray bytes = jpeg({ exifSegment(), mpf, xmpSegment(*xmpPacketData("<a/>", 80)) });
    ASSERT_TRUE(writeFile(path, bytes));
    const JPEGXMPResult result = writeOnWorker(kOrderText, path);
    ASSERT_TRUE(result.refusal);
    EXPECT_EQ(*result.refusal, JPEGXMPError::unsafe);
    EXPECT_EQ(readFile(path), bytes);

    // Before the multi-picture index, the XMP may grow: the index moves with what follows it.
    const QString before = dir.filePath(QStringLiteral("before.jpg"));
    ASSERT_TRUE(
        writeFile(before, jpeg({ exifSegment(), xmpSegment(*xmpPacketData("<a/>", 80)), mpf })));
    EXPECT_TRUE(writeOnWorker(kOrderText, before));
    EXPECT_EQ(readJPEGXMP(before).value_or(QByteArray()), *xmpPacketData(kOrderText));
}
