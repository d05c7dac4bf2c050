/*
 * Checks how IPTC fields are written into JPEG files and XMP sidecars. The save tests place files
 * in a temporary folder, call save() with a key set and a target made of a file list and a primary
 * path, compare the returned error lines, and read the files back with the project's own readers
 * or with exiftool. The merge tests mostly stay in memory: merged() parses a document, applies the
 * fields and serializes it. The key set decides what changes, and a listed key without a value is
 * removed.
 */
#include "IPTCTestSupport.h"

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGXMPWriter.h"
#include "marks/MarksStore.h"
#include "marks/JPEGLayout.h"
#include "marks/XMPPacket.h"
#include "marks/XMPStore.h"
#include "platform/files/SystemErrorText.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrent>

#include <libxml/tree.h>
#include <cerrno>
#include <sys/stat.h>

using namespace IPTCTest;

namespace {

// Saves off the main thread, as the application does.
QStringList save(const IPTCData &data, const QSet<IPTCKey> &keys, const IPTCTarget &target)
{
    // The lambda captures by reference, which holds because result() blocks until the worker has
    // finished.
    return QtConcurrent::run([&] { return data.save(keys, target); }).result();
}

// The values cover the awkward cases: accents, markup characters, a line break, a list, and a
// creator text that has to become two entries.
IPTCData fields()
{
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Santiago de Compostela"));
    data.setList(IPTCKey::keywords, { QStringLiteral("catedral"), QStringLiteral("lluvia") });
    data.setText(IPTCKey::creator, QStringLiteral("Ana Pérez; Luis Gil"));
    data.setText(IPTCKey::headline, QStringLiteral("Titular & <marcas>"));
    data.setText(IPTCKey::caption, QStringLiteral("Pie de foto\ncon dos líneas"));
    data.setText(IPTCKey::email, QStringLiteral("ana@ejemplo.com"));
    return data;
}

// Exactly the keys that fields() sets. A field set there but not listed here would not be written.
const QSet<IPTCKey> kFieldKeys { IPTCKey::city, IPTCKey::keywords, IPTCKey::creator,
    IPTCKey::headline, IPTCKey::caption, IPTCKey::email };

// The document a merge leaves, serialized.
QByteArray merged(const QByteArray &source, const IPTCData &data, const QSet<IPTCKey> &keys,
    bool *result = nullptr)
{
    const XMLDocument document = XMPStore::parseDocument(source, XMPStore::Form::preserveAll);
    // A source that does not parse gives empty bytes and leaves *result as the caller set it.
    if (!document)
        return {};
    const bool ok = data.mergeIntoXMP(keys, document.get());
    if (result)
        *result = ok;
    // Serialized even when the merge reports failure, so a test can check that a refused document
    // gained nothing.
    return XMPStore::serialize(document.get(), XMPStore::Layout::ownWithoutDeclaration);
}

QByteArray packetOfFile(const QString &path)
{
    // A JPEG without a readable packet becomes empty bytes here, so a test that expects a value
    // fails on the comparison.
    return readJPEGXMP(path).value_or(QByteArray());
}

IPTCData reread(const QByteArray &xml)
{
    const XMLDocument document = xmpDocument(xml);
    return IPTCData::fromXMP(document.get());
}

// `exiftool -validate` finds neither an error nor a warning.
bool exiftoolValidates(const QString &file, QString *report)
{
    // With "-a" repeated tags are shown too, so a second warning is not hidden behind the first.
    const ToolResult result
        = runTool("exiftool", { "-validate", "-warning", "-error", "-a", file });
    *report = QString::fromUtf8(result.out + result.err);
    // The multiline option makes the anchors match at each line, so "Validate : OK" must stand
    // alone on a line somewhere in the output.
    static const QRegularExpression ok(
        QStringLiteral("^Validate\\s*: OK$"), QRegularExpression::MultilineOption);
    // The report is filled before the verdict, so a failing assertion can print what exiftool
    // said.
    return result.exitCode == 0 && report->contains(ok)
        && !report->contains(QStringLiteral("Error"))
        && !report->contains(QStringLiteral("Warning"));
}

} // namespace

TEST(IPTCSave, EmptyKeySetTouchesNoFile)
{
    TempDir dir;
    const QString raw = dir.write("A.CR2", "raw");
    const QString jpg = dir.write("A.JPG", jpeg({ jfifSegment() }));
    const QByteArray before = readFile(jpg);
    // The data holds values but the key set is empty, so neither a sidecar is made nor a byte of
    // the JPEG changed.
    EXPECT_TRUE(save(fields(), {}, { { raw, jpg }, raw }).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("A.xmp")));
    EXPECT_EQ(readFile(jpg), before);
}

TEST(IPTCSave, RawAndJPEGPairWithOutsideTools)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString raw = dir.write("IMG_0012.CR2", "raw");
    // A camera's JPEG that exiftool finds valid.
    const QString jpg = dir.copy(fixturePath("exiftool/Canon.jpg"), "IMG_0012.JPG");
    QString report;
    ASSERT_TRUE(exiftoolValidates(jpg, &report)) << report.toStdString();
    // An unusual mode, so that a replacement file created with default permissions would show up
    // in the check below.
    ASSERT_EQ(::chmod(QFile::encodeName(jpg).constData(), 0604), 0);
    const QByteArray marks = R"({"r":5,"t":true})";
    // Some file systems refuse user attributes. The result is kept, so the later comparison runs
    // only where the attribute was really stored.
    const bool attributes = ExtendedAttributes::set(jpg, MarksStore::attributeName(), marks)
        == ExtendedAttributes::Status::Ok;
    // Sets a past time with a nanosecond part; the save has to put both back.
    ASSERT_TRUE(setModificationTime(jpg, 1600000000));
    // Empty when ImageMagick is missing, in which case the pixel comparisons below are skipped.
    const QString pixels = pixelSignature(jpg);

    const QStringList lines = save(fields(), kFieldKeys, { { raw, jpg }, raw });
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    const QString sidecar = dir.filePath("IMG_0012.xmp");
    ASSERT_TRUE(QFileInfo::exists(sidecar));

    // Both files must show the same values: the sidecar named after the raw file, and the packet
    // inside the JPEG.
    for (const QString &file : { sidecar, jpg }) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(exiftoolValue(file, "XMP-photoshop:City"), "Santiago de Compostela");
        EXPECT_EQ(exiftoolValue(file, "XMP-dc:Subject"), "catedral|lluvia");
        // The record holds one text, "Ana Pérez; Luis Gil". It is written as two list items, which
        // exiftool joins with the bar.
        EXPECT_EQ(exiftoolValue(file, "XMP-dc:Creator"), "Ana Pérez|Luis Gil");
        EXPECT_EQ(exiftoolValue(file, "XMP-photoshop:Headline"), "Titular & <marcas>");
        // exiftool shows the line break as a dot.
        EXPECT_EQ(exiftoolValue(file, "XMP-dc:Description"), "Pie de foto.con dos líneas");
        EXPECT_EQ(exiftoolValue(file, "XMP-iptcCore:CreatorWorkEmail"), "ana@ejemplo.com");
    }
    EXPECT_TRUE(exiftoolValidates(jpg, &report)) << report.toStdString();
    if (!pixels.isEmpty()) {
        EXPECT_EQ(pixelSignature(jpg), pixels);
    }
    // Saving must not make the photo look newly modified, so even the nanoseconds have to match.
    EXPECT_EQ(modificationTime(jpg), (std::pair<qint64, long> { 1600000000, 123456789 }));
    EXPECT_EQ(exiftoolValue(jpg, "EXIF:Make"), "Canon");
    // Printed in octal, so "604" is the mode given above.
    EXPECT_EQ(runTool("stat", { "-c", "%a", jpg }).out.trimmed(), "604");
    if (attributes) {
        // The attribute name is spelt out here instead of taken from MarksStore, which also pins
        // the name used on disk.
        EXPECT_EQ(
            runTool("getfattr", { "--only-values", "-n", "user.com.morvek.kavlo.marks", jpg }).out,
            marks);
    }
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());

    // A second, shorter save goes in place.
    const qint64 size = QFileInfo(jpg).size();
    IPTCData shorter;
    shorter.setText(IPTCKey::city, QStringLiteral("Lugo"));
    // The caption is in the key set but has no value, so it is removed. The keywords are not in
    // the set, so they stay, as the checks below confirm.
    EXPECT_TRUE(
        save(shorter, { IPTCKey::city, IPTCKey::caption }, { { raw, jpg }, raw }).isEmpty());
    // An equal size shows that the shorter content was made up with padding and the rest of the
    // file did not move.
    EXPECT_EQ(QFileInfo(jpg).size(), size);
    EXPECT_EQ(exiftoolValue(jpg, "XMP-photoshop:City"), "Lugo");
    // An empty string means the tag is gone; nullopt would mean that exiftool is missing.
    EXPECT_EQ(exiftoolValue(jpg, "XMP-dc:Description"), "");
    EXPECT_EQ(exiftoolValue(jpg, "XMP-dc:Subject"), "catedral|lluvia");
    EXPECT_EQ(exiftoolValue(sidecar, "XMP-photoshop:City"), "Lugo");
    EXPECT_TRUE(exiftoolValidates(jpg, &report)) << report.toStdString();
    if (!pixels.isEmpty()) {
        EXPECT_EQ(pixelSignature(jpg), pixels);
    }
    EXPECT_EQ(modificationTime(jpg), (std::pair<qint64, long> { 1600000000, 123456789 }));

    // And reading it back gives what was written.
    const IPTCData loaded = IPTCData::load({ { raw, jpg }, raw });
    EXPECT_EQ(loaded.textValue(IPTCKey::city), QStringLiteral("Lugo"));
    // The two items stored in the file are joined again with "; ", so the user sees the text as it
    // was typed.
    EXPECT_EQ(loaded.textValue(IPTCKey::creator), QStringLiteral("Ana Pérez; Luis Gil"));
    EXPECT_EQ(loaded.textValue(IPTCKey::email), QStringLiteral("ana@ejemplo.com"));
}

TEST(IPTCSave, WhichFilesReceiveTheFields)
{
    TempDir dir;
    IPTCData data;
    // One field is enough here, since these cases differ in where it is written and not in what is
    // written.
    data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    const QSet<IPTCKey> keys { IPTCKey::city };

    // A single JPEG: no sidecar is made.
    const QString single = dir.write("B.jpeg", jpeg({ jfifSegment() }));
    EXPECT_TRUE(save(data, keys, { { single }, single }).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("B.xmp")));
    EXPECT_EQ(reread(packetOfFile(single)).textValue(IPTCKey::city), QStringLiteral("Lugo"));

    // A JPEG with a HEIC: the sidecar is named after the primary JPEG.
    const QString c = dir.write("C.JPG", jpeg({}));
    const QString heic = dir.write("C.HEIC", "heic");
    // A JPEG accompanied by a file of another kind gets the fields twice: in C.xmp and in its own
    // packet.
    EXPECT_TRUE(save(data, keys, { { c, heic }, c }).isEmpty());
    EXPECT_EQ(
        reread(readFile(dir.filePath("C.xmp"))).textValue(IPTCKey::city), QStringLiteral("Lugo"));
    EXPECT_EQ(reread(packetOfFile(c)).textValue(IPTCKey::city), QStringLiteral("Lugo"));

    // A JPEG whose sidecar holds its marks: the sidecar is not touched.
    const QString d = dir.write("D.jpg", jpeg({}));
    const QByteArray marks = sidecar("xmp:Rating=\"4\"");
    dir.write("D.xmp", marks);
    EXPECT_TRUE(save(data, keys, { { d }, d }).isEmpty());
    // The whole content is compared, so even a reformatted but equivalent sidecar would fail.
    EXPECT_EQ(dir.read("D.xmp"), marks);

    // A sidecar spelt in capitals is the one edited; its other properties stay.
    const QString e = dir.write("E.NEF", "raw");
    dir.write("E.XMP", sidecar("xmp:Rating=\"2\"", "<photoshop:City>Vigo</photoshop:City>"));
    EXPECT_TRUE(save(data, keys, { { e }, e }).isEmpty());
    // Compares names from the folder listing, which keep their case. An existence check could be
    // fooled on a file system that ignores case.
    EXPECT_FALSE(QDir(dir.path()).entryList().contains("E.xmp"));
    const QByteArray edited = dir.read("E.XMP");
    EXPECT_EQ(reread(edited).textValue(IPTCKey::city), QStringLiteral("Lugo"));
    EXPECT_TRUE(edited.contains("xmp:Rating=\"2\""));
    // The old city was a child element. It has to go whatever form the new value takes, or the
    // document would hold two cities.
    EXPECT_FALSE(edited.contains("Vigo"));
}

// Each refused file gives one line with its name and the reason, and keeps both its bytes and its
// time.
TEST(IPTCSave, FailuresAreOneLinePerFileAndLeaveTheFiles)
{
    TempDir dir;
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    const QSet<IPTCKey> keys { IPTCKey::city };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *line;
    };
    // Properties the save does not touch. They give the otherwise sound packets content that a
    // careless rewrite could lose.
    const QByteArray other = "xmp:Rating=\"5\" photoshop:State=\"Galicia\"";
    QByteArray doctype = packet(other);
    // The document stays well formed; the DOCTYPE alone is the reason for refusal.
    doctype.insert(doctype.indexOf("<x:xmpmeta"), "<!DOCTYPE x:xmpmeta>");
    QByteArray broken = packet(other);
    // The closing tag no longer matches its opening tag, so the XML cannot be parsed.
    broken.replace("</rdf:Description>", "</rdf:Descripcion>");
    // A merge would declare the prefix and so turn the old element into a property.
    QByteArray unbound = packet(other, "<ps:City>Vigo</ps:City>");
    // Each row pairs the bytes with the exact line expected. The file name in the line repeats the
    // name of the row, because both go to the same place in the parallel lists built below.
    const Case cases[] = {
        { "doctype.jpg", jpeg({ xmpSegment(doctype) }), "doctype.jpg: XMP no válido" },
        { "broken.jpg", jpeg({ xmpSegment(broken) }), "broken.jpg: XMP no válido" },
        { "unbound.jpg", jpeg({ xmpSegment(unbound) }), "unbound.jpg: XMP no válido" },
        { "foreign.jpg",
            jpeg({ xmpSegment(*xmpPacketData("<other:meta xmlns:other=\"urn:x\">"
                                             "keep</other:meta>")) }),
            "foreign.jpg: XMP no válido" },
        { "latin.jpg",
            jpeg({ xmpSegment("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + packet(other)) }),
            "latin.jpg: XMP no válido" },
        { "png.jpg", readFile(fixturePath("exiftool/PNG.png")), "png.jpg: no es un JPG válido" },
        { "ext.jpg", readFile(fixturePath("exiftool/ExtendedXMP.jpg")),
            "ext.jpg: usa XMP extendido (no se modifica por seguridad)" },
        // A multi-picture index before the XMP would lose its offsets to the later images (an
        // ICC profile there is written, see JPEGSegmentOrder).
        { "mpf.jpg",
            jpeg({ segment(0xE2, QByteArray("MPF\0MM\0\x2A\0\0\0\x08", 12) + QByteArray(40, '\0')),
                xmpSegment(packet(other, {}, 0)) }),
            "mpf.jpg: estructura poco habitual (no se modifica por seguridad)" },
    };
    QStringList files;
    QStringList expected;
    for (const Case &test : cases) {
        files.append(dir.write(test.name, test.bytes));
        // An old, known time, so that a rewrite with identical bytes would still be noticed.
        setModificationTime(files.last(), 1200000000);
        expected.append(QString::fromUtf8(test.line));
    }
    // The sidecar line comes first: an unsafe sidecar is refused as it is.
    const QString raw = dir.write("doctype.ORF", "raw");
    const QByteArray unsafeSidecar = "<!DOCTYPE x>" + sidecar("photoshop:City=\"Vigo\"");
    dir.write("doctype.xmp", unsafeSidecar);
    files.prepend(raw);
    expected.prepend(QStringLiteral("doctype.xmp: no se pudo guardar"));

    // The lines follow the order of the files after the sidecar line. The raw file gets no line of
    // its own, only its sidecar does.
    EXPECT_EQ(save(data, keys, { files, raw }), expected);
    // Starts at 1 because the raw file was put in front, so files[i] belongs to cases[i - 1].
    for (qsizetype i = 1; i < files.size(); ++i) {
        SCOPED_TRACE(files.at(i).toStdString());
        EXPECT_EQ(readFile(files.at(i)), cases[i - 1].bytes);
        EXPECT_EQ(
            modificationTime(files.at(i)), (std::pair<qint64, long> { 1200000000, 123456789 }));
    }
    EXPECT_EQ(dir.read("doctype.xmp"), unsafeSidecar);
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
}

TEST(IPTCSave, AJPEGThatCannotBeReadGivesTheSystemError)
{
    TempDir dir;
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    const QString missing = dir.filePath("gone.jpg");
    // A folder with a JPEG name: it exists, but reading it as a file fails with EISDIR.
    const QString folder = dir.mkdir("folder.jpg");
    // The first failure does not stop the second file from being tried. No sidecar line is
    // expected, since both names count as JPEGs.
    EXPECT_EQ(save(data, { IPTCKey::city }, { { missing, folder }, missing }),
        (QStringList { QStringLiteral("gone.jpg: ") + systemErrorText(ENOENT),
            QStringLiteral("folder.jpg: ") + systemErrorText(EISDIR) }));
    // A failed save must not create the missing file.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(leftoverTemporaries(dir.path()).isEmpty());
}

TEST(IPTCSave, OtherXMPOfTheJPEGSurvives)
{
    TempDir dir;
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    const QByteArray other = "xmp:Rating=\"5\" photoshop:State=\"Galicia\"";
    const QByteArray gps = "<exif:GPSLatitude xmlns:exif=\"http://ns.adobe.com/exif/1.0/\">"
                           "42,52.8N</exif:GPSLatitude>";
    // Seventy small APP11 segments of five bytes each, to push the packet beyond the first 64.
    // They travel as one part, which jpeg() simply appends.
    QByteArray many;
    for (int i = 0; i < 70; ++i)
        many.append(segment(0xEB, "x"));
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The first two rows differ in room: 3000 spare bytes can take the new city in place, while 0
    // leaves nothing to use. The two empty ones have no description yet, so one must be created.
    const Case cases[] = {
        { "roomy.jpg", jpeg({ xmpSegment(packet(other, gps, 3000)) }) },
        { "tight.jpg", jpeg({ exifSegment(), xmpSegment(packet(other, gps, 0)) }) },
        { "empty packet.jpg", jpeg({ xmpSegment(*xmpPacketData({}, 300)) }) },
        { "empty rdf.jpg",
            jpeg({ xmpSegment(
                *xmpPacketData("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"t\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>"
                               "</x:xmpmeta>")) }) },
        // A packet past the reader's 64 segments is still the one the writer replaces.
        { "far.jpg", jpeg({ many, xmpSegment(packet(other, gps, 0)) }) },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.write(test.name, test.bytes);
        EXPECT_TRUE(save(data, { IPTCKey::city }, { { path }, path }).isEmpty());
        // The packet is located by scanning the segments, because the reader's limit of 64 would
        // miss the one in far.jpg.
        const std::optional<JPEGLayout> layout = scanJPEGSegments(readFile(path));
        ASSERT_TRUE(layout && layout->xmpSegment);
        // The 33 bytes skipped are the marker (2), the length (2) and the XMP identifier with its
        // closing zero (29).
        const QByteArray packetBytes = readFile(path).mid(qsizetype(layout->xmpSegment->start + 33),
            qsizetype(layout->xmpSegment->end - layout->xmpSegment->start - 33));
        const IPTCData written = reread(packetBytes);
        EXPECT_EQ(written.textValue(IPTCKey::city), QStringLiteral("Lugo"));
        // The rows named "empty" had no other properties, so there is nothing more to look for in
        // them.
        if (!QByteArray(test.name).startsWith("empty")) {
            EXPECT_EQ(written.textValue(IPTCKey::state), QStringLiteral("Galicia"));
            EXPECT_TRUE(packetBytes.contains("xmp:Rating=\"5\""));
            EXPECT_TRUE(packetBytes.contains("42,52.8N"));
        }
    }
}

TEST(IPTCMerge, RemovalsEverywhereAdditionsToTheFirstDescription)
{
    // The city appears once as an attribute and once as a child element, in different
    // descriptions, so a removal has to cover both forms and go past the first description.
    const QByteArray two = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF"
        + namespaceDeclarations()
        + "><rdf:Description photoshop:City=\"A\" xmp:Rating=\"1\"/>"
          "<rdf:Description><photoshop:City>B</photoshop:City>"
          "<photoshop:Country>C</photoshop:Country></rdf:Description>"
          "</rdf:RDF></x:xmpmeta>";
    IPTCData blank;
    // Inserted directly because setText() would drop it. hasValue() would count the line break as
    // content, yet the merge has to treat the text as blank and remove the field.
    blank.text.insert(QStringLiteral("city"), QStringLiteral(" \n"));
    const QByteArray removed = merged(two, blank, { IPTCKey::city });
    EXPECT_FALSE(removed.contains("City"));
    EXPECT_TRUE(removed.contains("xmp:Rating=\"1\""));
    EXPECT_TRUE(removed.contains("<photoshop:Country>C</photoshop:Country>"));

    IPTCData data;
    data.setText(IPTCKey::country, QStringLiteral("España"));
    const QByteArray replaced = merged(two, data, { IPTCKey::country });
    // A simple property is added as an attribute, which is why the search includes the equals sign
    // and quotes.
    const qsizetype added = replaced.indexOf("photoshop:Country=\"España\"");
    EXPECT_GT(added, 0);
    // Only the second description is written without attributes, so a position before this tag
    // means the country went into the first.
    EXPECT_LT(added, replaced.indexOf("<rdf:Description>"));
    EXPECT_FALSE(replaced.contains(">C<"));

    // Starts as true, so the false expected below can only come from the merge itself.
    bool ok = true;
    // The root declares the rdf namespace but holds no rdf:RDF. The merge reports failure and adds
    // nothing.
    const QByteArray foreign = "<a xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>";
    EXPECT_FALSE(merged(foreign, data, { IPTCKey::country }, &ok).contains("Country"));
    EXPECT_FALSE(ok);
}

TEST(IPTCMerge, FormsOfTheWrittenProperties)
{
    // Holds two languages on purpose. The new caption replaces the whole alternative, since
    // keeping the English text would leave a translation of the old one.
    const QByteArray source = sidecar("",
        "<dc:description><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">Viejo</rdf:li>"
        "<rdf:li xml:lang=\"en\">Old</rdf:li>"
        "</rdf:Alt></dc:description>");
    IPTCData data;
    data.setText(IPTCKey::caption, QStringLiteral("Nuevo"));
    // Split at the semicolons this gives " Ana ", "  ", " Luis" and an empty end. Trimming and
    // dropping blanks leaves Ana and Luis.
    data.setText(IPTCKey::creator, QStringLiteral(" Ana ;  ; Luis;"));
    data.setList(IPTCKey::persons, { QStringLiteral("Marta") });
    const QByteArray result
        = merged(source, data, { IPTCKey::caption, IPTCKey::creator, IPTCKey::persons });
    EXPECT_TRUE(result.contains("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">Nuevo"
                                "</rdf:li></rdf:Alt></dc:description>"))
        << result.toStdString();
    EXPECT_FALSE(result.contains("Old"));
    // The creators go into an ordered Seq, while the persons below use an unordered Bag.
    EXPECT_TRUE(result.contains("<dc:creator><rdf:Seq><rdf:li>Ana</rdf:li><rdf:li>Luis</rdf:li>"
                                "</rdf:Seq></dc:creator>"));
    EXPECT_TRUE(result.contains("<Iptc4xmpExt:PersonInImage><rdf:Bag><rdf:li>Marta</rdf:li>"
                                "</rdf:Bag></Iptc4xmpExt:PersonInImage>"));
    // The source does not declare this prefix, so the merge has to add the declaration along with
    // the property.
    EXPECT_TRUE(result.contains("xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/"
                                "2008-02-29/\""));

    // Characters XML cannot carry are left out rather than make the document unreadable.
    IPTCData control;
    // U+0001 is not allowed in XML 1.0 even as a character reference, so it has to be dropped and
    // "ab" remains.
    control.setText(IPTCKey::headline, QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"));
    const QByteArray cleaned = merged(source, control, { IPTCKey::headline });
    EXPECT_EQ(reread(cleaned).textValue(IPTCKey::headline), QStringLiteral("ab"));
}

TEST(IPTCMerge, CreatorContactStructure)
{
    const QByteArray withCity = sidecar("",
        "<Iptc4xmpCore:CreatorContactInfo rdf:parseType=\"Resource\">"
        "<Iptc4xmpCore:CiAdrCity>Lugo</Iptc4xmpCore:CiAdrCity>"
        "</Iptc4xmpCore:CreatorContactInfo>");
    IPTCData email;
    email.setText(IPTCKey::email, QStringLiteral("ana@ejemplo.com"));
    const QByteArray result = merged(withCity, email, { IPTCKey::email });
    // The email joins the existing structure, ahead of the city, instead of opening a second one,
    // and the city is kept though its key was not given.
    EXPECT_TRUE(result.contains(
        "<Iptc4xmpCore:CreatorContactInfo rdf:parseType=\"Resource\"><Iptc4xmpCore:CiEmailWork>"
        "ana@ejemplo.com</Iptc4xmpCore:CiEmailWork><Iptc4xmpCore:CiAdrCity>Lugo"
        "</Iptc4xmpCore:CiAdrCity></Iptc4xmpCore:CreatorContactInfo>"))
        << result.toStdString();
    const IPTCData back = reread(result);
    EXPECT_EQ(back.textValue(IPTCKey::contactCity), QStringLiteral("Lugo"));
    EXPECT_EQ(back.textValue(IPTCKey::email), QStringLiteral("ana@ejemplo.com"));

    // An empty record with both keys removes both fields. The structure then has no members left
    // and must go as well.
    const QByteArray cleared = merged(result, IPTCData(), { IPTCKey::email, IPTCKey::contactCity });
    EXPECT_FALSE(cleared.contains("CreatorContactInfo"));
}

TEST(IPTCMerge, APrefixTakenByAnotherNamespaceGetsASuffix)
{
    // The document binds "photoshop" to another namespace. Binding it anew would change the
    // meaning of the City already there, so the writer needs a prefix of its own.
    const QByteArray source = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                              "<rdf:Description xmlns:photoshop=\"http://example.com/other/\" "
                              "photoshop:City=\"keep\"/></rdf:RDF></x:xmpmeta>";
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    const QByteArray result = merged(source, data, { IPTCKey::city });
    EXPECT_TRUE(result.contains("xmlns:photoshop_1=\"http://ns.adobe.com/photoshop/1.0/\""));
    EXPECT_TRUE(result.contains("photoshop_1:City=\"Lugo\""));
    // This attribute only looks like the IPTC city. Its namespace differs, so it is neither
    // replaced nor read as one.
    EXPECT_TRUE(result.contains("photoshop:City=\"keep\""));
    EXPECT_EQ(reread(result).textValue(IPTCKey::city), QStringLiteral("Lugo"));
}

TEST(IPTCMerge, NestedDescriptionsInsideRemovedPropertiesAreSafe)
{
    // A property element that holds a description of its own: removing it must not leave the
    // writers with a freed description in hand.
    const QByteArray source = sidecar("",
        "<photoshop:City><rdf:Description photoshop:State=\"x\" xmp:Rating=\"3\"/>"
        "</photoshop:City><xmp:Rating><rdf:Description xmp:Label=\"Rojo\"/></xmp:Rating>");
    // The city element contains a description that carries the state, so removing the city also
    // frees a node that the state would otherwise be looked up in. The email adds the contact
    // structure to the same pass.
    IPTCData data;
    data.setText(IPTCKey::city, QStringLiteral("Lugo"));
    data.setText(IPTCKey::state, QStringLiteral("Galicia"));
    data.setText(IPTCKey::email, QStringLiteral("a@b"));
    const QByteArray result
        = merged(source, data, { IPTCKey::city, IPTCKey::state, IPTCKey::email });
    EXPECT_EQ(reread(result).textValue(IPTCKey::city), QStringLiteral("Lugo"));
    EXPECT_EQ(reread(result).textValue(IPTCKey::state), QStringLiteral("Galicia"));

    TempDir dir;
    // The marks writer gets the same source, where the xmp:Rating element holds a nested
    // description as well.
    const QString path = dir.write("n.xmp", source);
    XMPMarkValues values;
    values.rating = 2;
    values.colorClass = 1;
    const XMPStore::WriteResult written = XMPStore::shared().writeMarks(values, path);
    EXPECT_EQ(written.status, XMPStore::WriteResult::Status::written);
    // The rating read back is the one just written, neither the 3 nested in the city element nor a
    // leftover of the old xmp:Rating element.
    EXPECT_EQ(XMPStore::shared().readMarks(path)->rating, 2);
}
