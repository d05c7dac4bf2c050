// What other readers see in a JPEG after an IPTC write: text beyond ASCII in the XMP packet, and
// the legacy IPTC record (Photoshop APP13) kept in step with the XMP.

#include "IPTCTestSupport.h"

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGLayout.h"
#include "marks/JPEGResources.h"
#include "platform/imageio/IptcRecord.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrent>

using namespace IPTCTest;

namespace {

QStringList saveOffMain(const IPTCData &data, const QSet<IPTCKey> &keys, const IPTCTarget &target)
{
    return QtConcurrent::run([&] { return data.save(keys, target); }).result();
}

bool haveReaders()
{
    return hasTool(QStringLiteral("exiftool")) && hasTool(QStringLiteral("exiv2"));
}

// The value exiv2 prints for a key in its `-pa` listing ("key type count value").
std::optional<QString> exiv2Value(const QString &file, const QString &key)
{
    const ToolResult result = runTool(QStringLiteral("exiv2"), { "-q", "-pa", file });
    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    const QRegularExpression line(
        QStringLiteral("^%1\\s+\\S+\\s+\\d+\\s+(.*)$").arg(QRegularExpression::escape(key)));
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

QString exiv2Listing(const QString &file, const QString &mode)
{
    const ToolResult result = runTool(QStringLiteral("exiv2"), { "-q", mode, file });
    return QString::fromUtf8(result.out);
}

// `exiftool -validate -warning -a`: its report, which says "OK" when nothing is wrong.
QString validation(const QString &file)
{
    const ToolResult result
        = runTool(QStringLiteral("exiftool"), { "-validate", "-warning", "-a", file });
    return QString::fromUtf8(result.out + result.err);
}

bool validates(const QString &report)
{
    static const QRegularExpression ok(
        QStringLiteral("^Validate\\s*: OK$"), QRegularExpression::MultilineOption);
    return report.contains(ok) && !report.contains(QStringLiteral("Warning"));
}

// A dataset of an IPTC record: 0x1C, record, number, length, bytes.
QByteArray dataSet(int record, int number, const QByteArray &bytes)
{
    QByteArray set;
    set.append(char(0x1C));
    set.append(char(record));
    set.append(char(number));
    set.append(char((bytes.size() >> 8) & 0xFF));
    set.append(char(bytes.size() & 0xFF));
    return set + bytes;
}

// A Photoshop image resource: "8BIM", id, empty name, size, data (padded to even).
QByteArray resource(quint16 id, const QByteArray &data)
{
    QByteArray block("8BIM");
    block.append(char(id >> 8));
    block.append(char(id & 0xFF));
    block.append(QByteArray(2, '\0'));
    const quint32 size = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        block.append(char((size >> shift) & 0xFF));
    block.append(data);
    if (data.size() % 2)
        block.append('\0');
    return block;
}

// Resolution info (72 dpi both ways), as Photoshop writes it.
QByteArray resolutionResource()
{
    return resource(0x03ED,
        QByteArray("\x00\x48\x00\x00\x00\x01\x00\x01"
                   "\x00\x48\x00\x00\x00\x01\x00\x01",
            16));
}

} // namespace

// Values beyond ASCII that Kavlo writes as attributes of the JPEG's packet, and the one another
// tool wrote there before, read the same in exiv2 and exiftool.
TEST(IPTCJPEGText, TextBeyondASCIIReadsTheSameInEveryReader)
{
    if (!haveReaders())
        GTEST_SKIP() << "exiftool or exiv2 is not installed";
    struct Case
    {
        const char *language;
        QString city;
        QString headline;
        QString state;
    };
    const QList<Case> cases {
        { "Spanish", QStringLiteral("Málaga"), QStringLiteral("Ñandú en la Peña"),
            QStringLiteral("Andalucía") },
        { "Greek", QStringLiteral("Αθήνα"), QStringLiteral("Ο Παρθενώνας"),
            QStringLiteral("Αττική") },
        { "Japanese", QStringLiteral("東京"), QStringLiteral("桜の季節"),
            QStringLiteral("東京都") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        TempDir dir;
        // Another tool's packet, holding the region as an attribute.
        const QByteArray other = "photoshop:State=\"" + c.state.toUtf8() + "\"";
        const QString jpg = dir.write("A.jpg", jpeg({ jfifSegment(), xmpSegment(packet(other)) }));
        IPTCData data;
        data.setText(IPTCKey::city, c.city);
        data.setText(IPTCKey::headline, c.headline);
        const QStringList lines
            = saveOffMain(data, { IPTCKey::city, IPTCKey::headline }, { { jpg }, jpg });
        ASSERT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();

        const QByteArray packetBytes = readJPEGXMP(jpg).value_or(QByteArray());
        EXPECT_FALSE(packetBytes.contains("&#")) << packetBytes.toStdString();
        EXPECT_TRUE(packetBytes.contains(c.city.toUtf8()));
        EXPECT_TRUE(packetBytes.contains(c.state.toUtf8()));

        EXPECT_EQ(exiv2Value(jpg, "Xmp.photoshop.City"), c.city);
        EXPECT_EQ(exiv2Value(jpg, "Xmp.photoshop.Headline"), c.headline);
        EXPECT_EQ(exiv2Value(jpg, "Xmp.photoshop.State"), c.state);
        const QString raw = exiv2Listing(jpg, "-px");
        EXPECT_TRUE(raw.contains(c.city)) << raw.toStdString();
        EXPECT_TRUE(raw.contains(c.state)) << raw.toStdString();
        EXPECT_EQ(exiftoolValue(jpg, "XMP-photoshop:City"), c.city);
        EXPECT_EQ(exiftoolValue(jpg, "XMP-photoshop:Headline"), c.headline);
        EXPECT_EQ(exiftoolValue(jpg, "XMP-photoshop:State"), c.state);
    }
}

// A JPEG with a legacy IPTC record: after an IPTC write every reader shows the new values only,
// whether it reads the record, the XMP or both the way the metadata working group says.
TEST(IPTCJPEGRecord, TheRecordFollowsAnIPTCWrite)
{
    if (!haveReaders())
        GTEST_SKIP() << "exiftool or exiv2 is not installed";
    enum class Maker { exiftool, latin1ByHand };
    for (const Maker maker : { Maker::exiftool, Maker::latin1ByHand }) {
        SCOPED_TRACE(maker == Maker::exiftool ? "made by exiftool" : "Latin-1 record by hand");
        TempDir dir;
        QString jpg;
        if (maker == Maker::exiftool) {
            jpg = dir.write("A.jpg", jpeg({ jfifSegment() }));
            const ToolResult made = runTool(QStringLiteral("exiftool"),
                { "-q", "-overwrite_original", "-IPTC:CodedCharacterSet=UTF8",
                    "-IPTC:Headline=Titular viejo", "-IPTC:City=Córdoba", "-IPTC:Keywords=viejo",
                    "-IPTC:Caption-Abstract=Pie viejo", "-IPTC:Credit=Agencia",
                    "-XMP-photoshop:Headline=Titular viejo", "-XMP-photoshop:City=Córdoba",
                    "-XMP-dc:Subject=viejo", "-XMP-dc:Description=Pie viejo",
                    "-Photoshop:IPTCDigest=new", jpg });
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        } else {
            // Without a coded character set: "Córdoba" in Latin-1. No digest, and the
            // resolution resource before the record.
            const QByteArray record = dataSet(2, 105, "Titular viejo")
                + dataSet(2, 90, "C\xF3rdoba") + dataSet(2, 25, "viejo")
                + dataSet(2, 120, "Pie viejo") + dataSet(2, 110, "Agencia");
            const QByteArray resources = resolutionResource() + resource(0x0404, record);
            jpg = dir.write(
                "A.jpg", jpeg({ jfifSegment(), segment(0xED, photoshopIdentifier() + resources) }));
        }
        ASSERT_EQ(exiftoolValue(jpg, "IPTC:City"), QStringLiteral("Córdoba"));

        IPTCData data;
        data.setText(IPTCKey::headline, QStringLiteral("Titular nuevo"));
        data.setText(IPTCKey::city, QStringLiteral("Málaga"));
        data.setList(IPTCKey::keywords, { QStringLiteral("nuevo"), QStringLiteral("mar") });
        // The caption is cleared.
        const QSet<IPTCKey> keys { IPTCKey::headline, IPTCKey::city, IPTCKey::keywords,
            IPTCKey::caption };
        const QStringList lines = saveOffMain(data, keys, { { jpg }, jpg });
        ASSERT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();

        const QString record = exiv2Listing(jpg, "-pi");
        EXPECT_TRUE(record.contains(QStringLiteral("Titular nuevo"))) << record.toStdString();
        EXPECT_TRUE(record.contains(QStringLiteral("Málaga"))) << record.toStdString();
        EXPECT_TRUE(record.contains(QStringLiteral("Agencia"))) << record.toStdString();
        for (const char *old : { "Titular viejo", "viejo", "rdoba", "Pie viejo" })
            EXPECT_FALSE(record.contains(QLatin1String(old))) << old << record.toStdString();

        EXPECT_EQ(exiftoolValue(jpg, "IPTC:Headline"), QStringLiteral("Titular nuevo"));
        EXPECT_EQ(exiftoolValue(jpg, "IPTC:City"), QStringLiteral("Málaga"));
        EXPECT_EQ(exiftoolValue(jpg, "IPTC:Keywords"), QStringLiteral("nuevo|mar"));
        EXPECT_EQ(exiftoolValue(jpg, "IPTC:Caption-Abstract"), QString());
        EXPECT_EQ(exiftoolValue(jpg, "IPTC:Credit"), QStringLiteral("Agencia"));
        EXPECT_EQ(exiftoolValue(jpg, "IPTC:ApplicationRecordVersion"), QStringLiteral("4"));
        if (maker == Maker::latin1ByHand) {
            EXPECT_EQ(exiftoolValue(jpg, "Photoshop:XResolution"), QStringLiteral("72"));
        }

        const ToolResult mwg = runTool(QStringLiteral("exiftool"),
            { "-use", "MWG", "-s3", "-MWG:City", "-MWG:Keywords", "-MWG:Description", jpg });
        EXPECT_EQ(QString::fromUtf8(mwg.out), QStringLiteral("Málaga\nnuevo, mar\n"));

        const QString report = validation(jpg);
        EXPECT_TRUE(validates(report)) << report.toStdString();
    }
}

// What only the record's editor decides: texts fitted to the datasets' limits at a character
// boundary, a dataset that needs three letters left out, the digest of the new record.
TEST(IPTCJPEGRecord, UpdatedResourcesKeepTheLimitsAndTheDigest)
{
    const QByteArray resources = resolutionResource()
        + resource(0x0404, dataSet(2, 90, "Lugo") + dataSet(2, 116, "(c) Ana"));
    QVariantMap values;
    // 1 + 2 × 200 bytes: the cut at 256 falls inside a character.
    values.insert(QStringLiteral("Headline"), QString(QLatin1Char('a') + QString(200, u'ñ')));
    values.insert(QStringLiteral("Country/PrimaryLocationCode"), QStringLiteral("ES"));
    values.insert(QStringLiteral("City"), QStringLiteral("Vigo"));
    const std::optional<QByteArray> updated = IptcRecord::updatedResources(resources, values,
        { QStringLiteral("Headline"), QStringLiteral("City"),
            QStringLiteral("Country/PrimaryLocationCode") });
    ASSERT_TRUE(updated);
    EXPECT_TRUE(updated->startsWith(resolutionResource()));
    const std::optional<QByteArray> record = IptcRecord::recordOf(*updated);
    ASSERT_TRUE(record);
    const QByteArray headline = (QLatin1Char('a') + QString(127, u'ñ')).toUtf8();
    ASSERT_EQ(headline.size(), 255);
    EXPECT_TRUE(record->contains(dataSet(2, 105, headline)));
    EXPECT_TRUE(record->contains(dataSet(2, 90, "Vigo")));
    EXPECT_TRUE(record->contains(dataSet(2, 116, "(c) Ana")));
    EXPECT_FALSE(record->contains("Lugo"));
    EXPECT_FALSE(record->contains(QByteArray("\x1C\x02\x64", 3)));
    EXPECT_TRUE(record->startsWith(dataSet(1, 90, "\x1B%G")));
    EXPECT_TRUE(record->contains(dataSet(2, 0, QByteArray("\x00\x04", 2))));
    EXPECT_TRUE(updated->contains(resource(0x0425, IptcRecord::digest(*record))));

    // Resources without a record are left alone: a file without one gets none.
    EXPECT_EQ(
        IptcRecord::updatedResources(resolutionResource(), values, { QStringLiteral("City") }),
        std::nullopt);
}

// A record after a multi-picture index (which counts its offsets to the later images from inside
// its own segment) cannot change size without moving what follows: the write is refused and the
// file stays as it was. After an ICC profile, the usual APP2 segment, the record is written.
TEST(IPTCJPEGRecord, ARecordAfterAMultiPictureIndexIsNotMoved)
{
    TempDir dir;
    const QByteArray resources = resource(0x0404, dataSet(2, 90, "Lugo"));
    const QByteArray mpf
        = segment(0xE2, QByteArray("MPF\0MM\0\x2A\0\0\0\x08", 12) + QByteArray(40, '\0'));
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Santiago de Compostela"));

    const QByteArray original
        = jpeg({ jfifSegment(), mpf, segment(0xED, photoshopIdentifier() + resources) });
    const QString refused = dir.write("A.jpg", original);
    const QStringList lines = saveOffMain(data, { IPTCKey::city }, { { refused }, refused });
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first(),
        QStringLiteral("A.jpg: estructura poco habitual (no se modifica por seguridad)"));
    EXPECT_EQ(readFile(refused), original);
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());

    const QString written = dir.write("B.jpg",
        jpeg({ jfifSegment(), app2Segment(), segment(0xED, photoshopIdentifier() + resources) }));
    EXPECT_TRUE(saveOffMain(data, { IPTCKey::city }, { { written }, written }).isEmpty());
    EXPECT_TRUE(readFile(written).contains(dataSet(2, 90, "Santiago de Compostela")));
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
}
