// Rating and label written into a JPEG's own XMP before an editor opens it: which packet is kept,
// how the two properties end up on the first description whatever form they had, the prefix
// chosen for them, and what exiftool reads back from real files.

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/JPEGLayout.h"
#include "marks/XMPEditing.h"
#include "marks/XMPPacket.h"
#include "marks/XMPStore.h"
#include "upload/EditorJPEGMarks.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

namespace {

// Expected packets spell out both namespace addresses here instead of asking XMPStore for them, so
// a wrong address in the code under test cannot agree with itself.
const QByteArray rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const QByteArray basic = "http://ns.adobe.com/xap/1.0/";

// An x:xmpmeta packet around the given rdf:RDF content.
QByteArray packet(const QByteArray &descriptions, const QByteArray &declaration = {})
{
    // An XML declaration is only valid at the very start of a document, so it goes before the root
    // element.
    return declaration + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + rdf + "\">"
        + descriptions + "</rdf:RDF></x:xmpmeta>";
}

// The fresh packet, as written, around one description's attributes.
QByteArray freshPacket(const QByteArray &description)
{
    // The x:xmptk attribute is what tells this packet from the one packet() builds: a result that
    // carries it was started afresh, one without it was kept.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Kavlo\"><rdf:RDF xmlns:rdf=\"" + rdf
        + "\">" + description + "</rdf:RDF></x:xmpmeta>";
}

// An rdf:Description with its namespace declarations first (as libxml2 writes them), then
// rdf:about and the given attributes, empty or holding `content`.
QByteArray description(const QByteArray &declarations, const QByteArray &attributes = {},
    const QByteArray &content = {})
{
    // Attribute order matters here because results are compared byte for byte with this text.
    QByteArray text = "<rdf:Description";
    if (!declarations.isEmpty())
        text += " " + declarations;
    text += " rdf:about=\"\"" + attributes;
    // An element without content closes itself, which is also how a description must look once its
    // only child, such as xmp:Rating, has been removed.
    if (content.isEmpty())
        return text + "/>";
    return text + ">" + content + "</rdf:Description>";
}

// One input packet and the text expected after both marks are set. For the input, nullopt means
// there is no packet at all, which is a different case from an empty one. For the label, nullopt
// means that no Label may remain.
struct PacketCase
{
    const char *what;
    std::optional<QByteArray> input;
    int rating;
    std::optional<QString> label;
    QByteArray expected;
};

TEST(EditorJPEGMarksTest, SetsRatingAndLabelOnTheFirstDescription)
{
    const QByteArray xmp = "xmlns:xmp=\"" + basic + "\"";
    const QByteArray xmpOther = "xmlns:xmp=\"http://example.com/other/\"";
    const QByteArray dc = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
    // Stands for a property the marks have nothing to do with. Where the packet is kept it must
    // survive in front of the new attributes; where the packet is replaced it must be gone.
    const QByteArray format = " dc:format=\"image/jpeg\"";
    // Properties are matched by namespace, not by prefix. With xmp bound elsewhere, the foreign
    // xmp:Rating="9" stays and the new rating goes in as xmpmorvek:Rating="3"; with xap bound to
    // the right namespace, xap:Rating goes from 1 to 3 in place. With two labelled descriptions,
    // "Rojo" and "Azul" both go and "Verde" lands on the first, while the second stays as an empty
    // element that keeps its declaration.
    const QList<PacketCase> cases {
        { "no packet: the fresh one, rating 0 written", std::nullopt, 0, QStringLiteral("Rosa"),
            freshPacket(description(xmp, " xmp:Rating=\"0\" xmp:Label=\"Rosa\"")) },
        { "an empty packet: the fresh one", QByteArray(), 2, std::nullopt,
            freshPacket(description(xmp, " xmp:Rating=\"2\"")) },
        { "ISO-8859-1 declared: replaced, its properties dropped",
            packet(description(dc, format), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), 3,
            QStringLiteral("Rojo"),
            freshPacket(description(xmp, " xmp:Rating=\"3\" xmp:Label=\"Rojo\"")) },
        { "UTF-8 declared in capitals: kept",
            packet(description(dc, format), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 3,
            std::nullopt, packet(description(dc + " " + xmp, format + " xmp:Rating=\"3\"")) },
        // In comments, where the parser alone would accept them.
        { "a DOCTYPE anywhere: replaced", packet(description(dc, format)) + "<!--<!DOCTYPE x>-->",
            1, std::nullopt, freshPacket(description(xmp, " xmp:Rating=\"1\"")) },
        { "an ENTITY: replaced", "<!--<!ENTITY a \"b\">-->" + packet(description(dc, format)), 1,
            std::nullopt, freshPacket(description(xmp, " xmp:Rating=\"1\"")) },
        { "\"<!\" in UTF-16: replaced",
            packet(description(dc, format)) + QByteArray("\x3C\x00\x21\x00", 4), 1, std::nullopt,
            freshPacket(description(xmp, " xmp:Rating=\"1\"")) },
        { "no description element: replaced", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", 4,
            std::nullopt, freshPacket(description(xmp, " xmp:Rating=\"4\"")) },
        { "Rating as an element: removed, set as an attribute",
            packet(description(xmp, {}, "<xmp:Rating>2</xmp:Rating>")), 5, std::nullopt,
            packet(description(xmp, " xmp:Rating=\"5\"")) },
        { "two descriptions with Label: both removed, the new one on the first",
            packet(description(xmp, " xmp:Label=\"Rojo\"")
                + description(xmp, {}, "<xmp:Label>Azul</xmp:Label>")),
            0, QStringLiteral("Verde"),
            packet(description(xmp, " xmp:Rating=\"0\" xmp:Label=\"Verde\"") + description(xmp)) },
        { "no label: every Label removed, none added",
            packet(description(xmp, " xmp:Label=\"Rojo\"")
                + description(xmp, {}, "<xmp:Label>Azul</xmp:Label>")),
            2, std::nullopt, packet(description(xmp, " xmp:Rating=\"2\"") + description(xmp)) },
        { "xmp bound to another namespace: xmpmorvek declared on the first description",
            packet(description(xmpOther, " xmp:Rating=\"9\"")), 3, QStringLiteral("Rosa"),
            packet(description(xmpOther + " xmlns:xmpmorvek=\"" + basic + "\"",
                " xmp:Rating=\"9\" xmpmorvek:Rating=\"3\" xmpmorvek:Label=\"Rosa\"")) },
        { "xap bound to the namespace: reused, nothing declared",
            packet(description(
                "xmlns:xap=\"" + basic + "\"", " xap:Rating=\"1\"", "<xap:Label>Azul</xap:Label>")),
            3, QStringLiteral("Rosa"),
            packet(description(
                "xmlns:xap=\"" + basic + "\"", " xap:Rating=\"3\" xap:Label=\"Rosa\"")) },
    };
    for (const PacketCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A document comes back for every input in the table, even none or an unusable one,
        // because those fall back to the fresh packet.
        const XMLDocument document = xmpDocument(c.input);
        ASSERT_TRUE(document);
        // Rating is set before Label, and the expected texts have them in that order. Where a
        // prefix must be declared, this call adds it and the next one finds it: the expected
        // packet declares xmpmorvek just once.
        ASSERT_TRUE(setXMPProperty(document.get(), XMPStore::xmpNamespace(), QStringLiteral("xmp"),
            QStringLiteral("Rating"), QString::number(c.rating)));
        // A label of nullopt removes the property, and succeeds even when there was none to
        // remove, as in the empty packet case.
        ASSERT_TRUE(setXMPProperty(document.get(), XMPStore::xmpNamespace(), QStringLiteral("xmp"),
            QStringLiteral("Label"), c.label));
        EXPECT_EQ(serializeXMPRoot(document.get()).toStdString(), c.expected.toStdString());
    }
}

TEST(EditorJPEGMarksTest, FreshPacketIsTheFixedOne)
{
    // The two opening tags take 117 bytes, the empty description 31 and the two closing tags 22,
    // which makes 170. An added line break or XML declaration would change the sum.
    EXPECT_EQ(xmpSkeleton().size(), 170);
    EXPECT_EQ(xmpSkeleton(), freshPacket("<rdf:Description rdf:about=\"\"/>"));
}

TEST(EditorJPEGMarksTest, RefusesADocumentWithoutDescription)
{
    // Well-formed XML that is not XMP, parsed directly so that the fallback of xmpDocument does
    // not step in. The setter must then report failure instead of adding a description of its own.
    const XMLDocument document = XMPStore::parseDocument("<a xmlns=\"urn:a\"><b/></a>");
    ASSERT_TRUE(document);
    EXPECT_FALSE(setXMPProperty(document.get(), XMPStore::xmpNamespace(), QStringLiteral("xmp"),
        QStringLiteral("Rating"), QStringLiteral("3")));
}

// exiftool's reading of the XMP Rating, Label and City of a file.
QJsonObject exiftoolXMP(const QString &path)
{
    // The XMP: prefix limits the reading to that group, so a rating or label stored elsewhere in
    // the file cannot pass for the one written. With -j exiftool prints an array with one object
    // per file; output that is not JSON parses to an empty array, and the caller gets an empty
    // object.
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-XMP:Rating"), QStringLiteral("-XMP:Label"),
            QStringLiteral("-XMP:City"), path });
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

// The tags are what the JPEG holds beforehand, and an empty map means it starts without XMP.
// keepsCity is true where those tags include a City, which must outlive the change of marks.
struct FileCase
{
    const char *what;
    QMap<QString, QString> tags;
    int rating;
    std::optional<QString> label;
    bool keepsCity;
};

TEST(EditorJPEGMarksTest, ExiftoolReadsTheMarksBackFromRealFiles)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const QList<FileCase> cases {
        { "no XMP at all", {}, 3, QStringLiteral("Rosa"), false },
        { "a packet with other properties and old marks",
            { { QStringLiteral("Xmp.photoshop.City"), QStringLiteral("Lugo") },
                { QStringLiteral("Xmp.xmp.Rating"), QStringLiteral("1") },
                { QStringLiteral("Xmp.xmp.Label"), QStringLiteral("Rojo") } },
            5, QStringLiteral("Verde"), true },
        { "no label: the old one removed",
            { { QStringLiteral("Xmp.photoshop.City"), QStringLiteral("Lugo") },
                { QStringLiteral("Xmp.xmp.Label"), QStringLiteral("Rojo") } },
            2, std::nullopt, true },
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A space and a semicolon would split the name if it ever passed through a shell unquoted.
        const QString path = dir.filePath(QStringLiteral("foto con espacio;1.jpg"));
        FixtureMaker::JpegOptions options;
        options.tags = c.tags;
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, options));
        // Taken after the fixture is complete and before the marks are written, so the last check
        // of the loop compares the time on both sides of that one write.
        const QDateTime modified = QFileInfo(path).lastModified();

        QList<int> progress;
        // Waiting for the end keeps the captured references valid for the whole job, and lets
        // progress be read afterwards without a lock.
        QtConcurrent::run([&] {
            writeEditorJPEGMarks({ EditorJPEGJob { path, c.rating, c.label } },
                [&progress](int handled) { progress.append(handled); });
        }).waitForFinished();
        EXPECT_EQ(progress, QList<int>({ 1 }));

        const QJsonObject read = exiftoolXMP(path);
        // The default of -1 matches no rating in the table, so a missing tag fails instead of
        // reading as 0.
        EXPECT_EQ(read.value(QStringLiteral("Rating")).toInt(-1), c.rating);
        if (c.label)
            EXPECT_EQ(read.value(QStringLiteral("Label")).toString(), *c.label);
        else
            EXPECT_FALSE(read.contains(QStringLiteral("Label")));
        // A missing City reads as a null string, which equals the QString() expected where there
        // was none.
        EXPECT_EQ(read.value(QStringLiteral("City")).toString(),
            c.keepsCity ? QStringLiteral("Lugo") : QString());
        // The contents have changed but the modification time must be the one from before.
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    }
}

TEST(EditorJPEGMarksTest, AFileThatCannotBeWrittenIsCountedAndLeftAlone)
{
    TempDir dir;
    const QByteArray notJPEG = "not a jpeg at all";
    const QString broken = dir.write(QStringLiteral("broken.jpg"), notJPEG);
    const QString good = dir.filePath(QStringLiteral("good.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(good, {}));

    QList<int> progress;
    // The two failing jobs come first, so the marks found in the good file prove that a failure
    // does not end the batch.
    QtConcurrent::run([&] {
        writeEditorJPEGMarks(
            { EditorJPEGJob { broken, 4, std::nullopt },
                EditorJPEGJob { dir.filePath(QStringLiteral("gone.jpg")), 4, std::nullopt },
                EditorJPEGJob { good, 4, QStringLiteral("Gris") } },
            [&progress](int handled) { progress.append(handled); });
    }).waitForFinished();

    // Progress counts jobs handled, not jobs that succeeded: three jobs give 1, 2, 3 although two
    // of them fail.
    EXPECT_EQ(progress, QList<int>({ 1, 2, 3 }));
    EXPECT_EQ(dir.read(QStringLiteral("broken.jpg")), notJPEG);
    // A job for a missing file must not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone.jpg"))));
    const std::optional<QByteArray> written = readJPEGXMP(good);
    ASSERT_TRUE(written);
    // Both attributes are searched for as one run of text, so this also checks their order and the
    // xmp prefix.
    EXPECT_TRUE(written->contains("xmp:Rating=\"4\" xmp:Label=\"Gris\""));
}

TEST(EditorJPEGMarksTest, ProbeWritesOneFile)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("a b.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(path, {}));
    // The path is a single argument despite its space, and exiftool then reads the same file
    // independently of the probe's own answer.
    const ToolResult result
        = runProbe({ QStringLiteral("editorxmp"), path, QStringLiteral("--rating"),
            QStringLiteral("2"), QStringLiteral("--label"), QStringLiteral("Azul") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(
        QJsonDocument::fromJson(result.out).object().value(QStringLiteral("done")).toInt(), 1);
    const QJsonObject read = exiftoolXMP(path);
    EXPECT_EQ(read.value(QStringLiteral("Rating")).toInt(), 2);
    EXPECT_EQ(read.value(QStringLiteral("Label")).toString(), QStringLiteral("Azul"));
}

} // namespace
