/*
 * Checks how XMP text, JPEG packets, sidecars and IPTC blocks become an IPTCData record, and how a
 * record goes back out as image properties. The first tests parse XML held in memory through
 * fromText() and fromSidecar(), then readJPEGXMP() is tried on hand-built JPEG bytes. The IPTCLoad
 * tests put real files in a temporary folder and read them with IPTCData::load(), which settles
 * field by field which source counts. Where exiftool is installed it serves as an independent
 * writer or reader; otherwise those tests, or the parts of them that need it, are skipped. Each
 * test builds its own data, so their order does not matter.
 */
#include "IPTCTestSupport.h"

#include "marks/IPTCData.h"
#include "marks/IPTCTarget.h"
#include "marks/JPEGLayout.h"
#include "marks/XMPPacket.h"
#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <libxml/tree.h>

using namespace IPTCTest;

namespace {

// The document owns the parsed tree and frees it on return, so the record has to hold its own
// values by then. A null document gives an empty record, which a check for a missing value would
// also accept.
IPTCData fromText(const QByteArray &xml)
{
    const XMLDocument document = xmpDocument(xml);
    return document ? IPTCData::fromXMP(document.get()) : IPTCData();
}

// The attributes land on the sidecar's description and the children inside it, so a test can give
// the same property in either form, or in both at once.
IPTCData fromSidecar(const QByteArray &attributes, const QByteArray &children = {})
{
    return fromText(sidecar(attributes, children));
}

// Readers match the namespace by this exact URI, so the trailing slash counts.
const QByteArray kPhotoshop = "http://ns.adobe.com/photoshop/1.0/";

} // namespace

// Input that cannot be used still gives a document to work with: one description without children,
// which reads as an empty record. Callers can therefore add properties without first handling a
// missing, broken, oversized or non-XMP source.
TEST(XMPDocument, BrokenRefusedAndForeignInputLooksEmpty)
{
    // Pins the skeleton's length in bytes, so an edit to its text that changes the length shows up
    // here.
    EXPECT_EQ(xmpSkeleton().size(), 170);
    const std::optional<QByteArray> inputs[] = {
        std::nullopt,
        QByteArray(),
        QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><broken"),
        QByteArray("<!DOCTYPE x [<!ENTITY e \"boom\">]><x>&e;</x>"),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><x/>"),
        QByteArray("<html><body>no XMP</body></html>"),
        // A prefix without a declaration.
        QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                   "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                   "<rdf:Description><photoshop:City>Lugo</photoshop:City></rdf:Description>"
                   "</rdf:RDF></x:xmpmeta>"),
        QByteArray(int(XMPStore::maxBytes) + 1, ' '),
    };
    // The inputs go from no bytes at all to one byte over XMPStore::maxBytes. Between them are
    // cut-off markup, an entity declaration, a declared encoding other than UTF-8, well-formed XML
    // that is not XMP, and an undeclared prefix. All must end in the same empty state.
    for (const std::optional<QByteArray> &input : inputs) {
        // The last input is as long as the size limit, so the trace shows just the first 60 bytes.
        SCOPED_TRACE(input ? input->left(60).toStdString() : "none");
        const XMLDocument document = xmpDocument(input);
        // Fatal, as are the size checks here, because the lines after them dereference the
        // document and its first description.
        ASSERT_TRUE(document);
        const QList<_xmlNode *> descriptions = xmpDescriptions(document.get());
        ASSERT_EQ(descriptions.size(), 1);
        EXPECT_EQ(descriptions.first()->children, nullptr);
        EXPECT_TRUE(IPTCData::fromXMP(document.get()).isEmpty());
    }
}

// A description inside a structure is listed too, after the one that encloses it. Code that walks
// the list must therefore expect nested entries and not treat each one as a top-level description.
TEST(XMPDocument, DescriptionsInDocumentOrderNestedOnesIncluded)
{
    const XMLDocument document = xmpDocument(sidecar("photoshop:City=\"A\"",
        "<Iptc4xmpCore:CreatorContactInfo><rdf:Description Iptc4xmpCore:CiAdrCity=\"B\"/>"
        "</Iptc4xmpCore:CreatorContactInfo>"));
    const QList<_xmlNode *> descriptions = xmpDescriptions(document.get());
    ASSERT_EQ(descriptions.size(), 2);
    // Two steps up: the nested description's parent is CreatorContactInfo, whose parent is the
    // outer description.
    EXPECT_EQ(descriptions.at(1)->parent->parent, descriptions.at(0));
    // Searching from a node covers what lies below it and leaves out the node itself, so the outer
    // description finds one and not two. The child list below goes one level deep: it holds
    // CreatorContactInfo but not the description within.
    EXPECT_EQ(xmpDescriptions(descriptions.at(0)).size(), 1);
    EXPECT_EQ(xmpChildElements(descriptions.at(0)).size(), 1);
}

TEST(XMPReading, LanguageAlternativesPickTheDefaultItem)
{
    // The x-default item wins although the Spanish one stands first, so position does not decide
    // while a default exists.
    EXPECT_EQ(fromSidecar("",
                  "<dc:title><rdf:Alt><rdf:li xml:lang=\"es\">Hola</rdf:li>"
                  "<rdf:li xml:lang=\"x-default\">Hello</rdf:li></rdf:Alt></dc:title>")
                  .textValue(IPTCKey::title),
        QStringLiteral("Hello"));
    EXPECT_EQ(fromSidecar("",
                  "<dc:title><rdf:Alt><rdf:li xml:lang=\"es\">Hola</rdf:li>"
                  "</rdf:Alt></dc:title>")
                  .textValue(IPTCKey::title),
        QStringLiteral("Hola"));
    // The container need not be an Alt. A Bag with no languages still gives a single text, its
    // first item, and the rest is not joined on as it is for creators.
    EXPECT_EQ(fromSidecar("",
                  "<dc:rights><rdf:Bag><rdf:li>Primero</rdf:li>"
                  "<rdf:li>Segundo</rdf:li></rdf:Bag></dc:rights>")
                  .textValue(IPTCKey::copyright),
        QStringLiteral("Primero"));
    // A property with bare text and no container is accepted, and the line breaks and spaces
    // around an element's text are trimmed.
    EXPECT_EQ(fromSidecar("", "<dc:description>\n   Solo texto \n</dc:description>")
                  .textValue(IPTCKey::caption),
        QStringLiteral("Solo texto"));
}

// Two rules with a fixed rank: the earlier description wins whichever form it uses, and the
// attribute beats the element just within one description. The first two cases swap the order of
// the same pair to show that form does not outrank position.
TEST(XMPReading, FirstDescriptionWinsAndAttributesBeforeElements)
{
    const QByteArray declarations = namespaceDeclarations();
    // The return type is spelled out so that the joined pieces become a real QByteArray before the
    // lambda returns, even where Qt's string builder makes + yield a lazy expression that refers
    // to its operands.
    const auto twoDescriptions
        = [&](const QByteArray &first, const QByteArray &second) -> QByteArray {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF" + declarations + ">" + first
            + second + "</rdf:RDF></x:xmpmeta>";
    };
    EXPECT_EQ(fromText(twoDescriptions("<rdf:Description photoshop:City=\"Attr\"/>",
                           "<rdf:Description><photoshop:City>Elem</photoshop:City>"
                           "</rdf:Description>"))
                  .textValue(IPTCKey::city),
        QStringLiteral("Attr"));
    EXPECT_EQ(fromText(twoDescriptions("<rdf:Description><photoshop:City>Elem</photoshop:City>"
                                       "</rdf:Description>",
                           "<rdf:Description photoshop:City=\"Attr\"/>"))
                  .textValue(IPTCKey::city),
        QStringLiteral("Elem"));
    // The spaces around the attribute value are kept, unlike those around element text, which are
    // trimmed.
    EXPECT_EQ(fromSidecar("photoshop:City=\" Attr \"", "<photoshop:City>Elem</photoshop:City>")
                  .textValue(IPTCKey::city),
        QStringLiteral(" Attr "));
}

TEST(XMPReading, KeywordsAndCreators)
{
    // A lone item is taken as a list typed into one field: it is split at commas and semicolons
    // and each part is trimmed, so "uno, dos;tres" gives three keywords.
    EXPECT_EQ(fromSidecar("",
                  "<dc:subject><rdf:Bag><rdf:li>uno, dos;tres</rdf:li></rdf:Bag>"
                  "</dc:subject>")
                  .listValue(IPTCKey::keywords),
        (QStringList { "uno", "dos", "tres" }));
    // With several items the writer has already separated them, so the comma in "uno, dos" belongs
    // to the keyword. Duplicates are found without regard to case and the first spelling stays:
    // "Tres" is kept and "tres" dropped.
    EXPECT_EQ(fromSidecar("",
                  "<dc:subject><rdf:Bag><rdf:li>uno, dos</rdf:li><rdf:li>Tres</rdf:li>"
                  "<rdf:li>tres</rdf:li></rdf:Bag></dc:subject>")
                  .listValue(IPTCKey::keywords),
        (QStringList { "uno, dos", "Tres" }));
    EXPECT_EQ(
        fromSidecar("dc:subject=\"a;b\"").listValue(IPTCKey::keywords), (QStringList { "a", "b" }));
    // Creators are one text value, not a list: the items are joined with "; " in document order.
    EXPECT_EQ(fromSidecar("",
                  "<dc:creator><rdf:Seq><rdf:li>Ana</rdf:li><rdf:li>Luis</rdf:li>"
                  "</rdf:Seq></dc:creator>")
                  .textValue(IPTCKey::creator),
        QStringLiteral("Ana; Luis"));
    // A blank item counts as no value at all, so hasValue() is false and a later source could
    // still supply the field.
    EXPECT_FALSE(fromSidecar("",
        "<dc:creator><rdf:Seq><rdf:li> </rdf:li></rdf:Seq>"
        "</dc:creator>")
                     .hasValue(IPTCKey::creator));
}

// The same city is read through an unusual prefix bound to the Photoshop URI, and ignored under
// the usual prefix when that is bound to another URI.
TEST(XMPReading, NamespacesNotPrefixes)
{
    const auto document
        = [](const QByteArray &declaration, const QByteArray &attribute) -> QByteArray {
        return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            + declaration + " " + attribute + "/></rdf:RDF></x:xmpmeta>";
    };
    EXPECT_EQ(fromText(document("xmlns:ps=\"" + kPhotoshop + "\"", "ps:City=\"Lugo\""))
                  .textValue(IPTCKey::city),
        QStringLiteral("Lugo"));
    EXPECT_FALSE(fromText(
        document("xmlns:photoshop=\"http://example.com/other/\"", "photoshop:City=\"Lugo\""))
                     .hasValue(IPTCKey::city));
}

TEST(XMPReading, CreatorContactStructureInBothShapes)
{
    const IPTCData resource = fromSidecar("",
        "<Iptc4xmpCore:CreatorContactInfo rdf:parseType=\"Resource\">"
        "<Iptc4xmpCore:CiEmailWork> ana@ejemplo.com </Iptc4xmpCore:CiEmailWork>"
        "<Iptc4xmpCore:CiAdrCity>Lugo</Iptc4xmpCore:CiAdrCity>"
        "</Iptc4xmpCore:CreatorContactInfo>");
    EXPECT_EQ(resource.textValue(IPTCKey::email), QStringLiteral("ana@ejemplo.com"));
    EXPECT_EQ(resource.textValue(IPTCKey::contactCity), QStringLiteral("Lugo"));

    // The fields are attributes of a nested description here, and a second top-level description
    // carries another contact structure with just a telephone number.
    const IPTCData nested
        = fromText("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF" + namespaceDeclarations()
            + "><rdf:Description><Iptc4xmpCore:CreatorContactInfo><rdf:Description "
              "Iptc4xmpCore:CiEmailWork=\"ana@ejemplo.com\" Iptc4xmpCore:CiAdrCity=\"Lugo\"/>"
              "</Iptc4xmpCore:CreatorContactInfo></rdf:Description><rdf:Description>"
              "<Iptc4xmpCore:CreatorContactInfo Iptc4xmpCore:CiTelWork=\"123\"/>"
              "</rdf:Description></rdf:RDF></x:xmpmeta>");
    EXPECT_EQ(nested.textValue(IPTCKey::email), QStringLiteral("ana@ejemplo.com"));
    EXPECT_EQ(nested.textValue(IPTCKey::contactCity), QStringLiteral("Lugo"));
    // The first structure is used as a whole: the number in the second one does not fill the gap,
    // so contact details of two structures are not mixed.
    EXPECT_FALSE(nested.hasValue(IPTCKey::phone));
    // The contact fields never come from properties of the same name outside the structure.
    EXPECT_FALSE(fromSidecar("Iptc4xmpCore:CiEmailWork=\"x@y\"").hasValue(IPTCKey::email));
}

TEST(XMPReading, SidecarsWithDeclarationsOrForeignEncodingsReadEmpty)
{
    EXPECT_TRUE(fromText("<!DOCTYPE x>" + sidecar("photoshop:City=\"Lugo\"")).isEmpty());
    // A copy, because replace() edits the bytes in place. Only the declared encoding changes; the
    // text is plain ASCII and would read the same in either encoding, so it is the declaration
    // itself that makes the sidecar read as empty.
    QByteArray latin = sidecar("photoshop:City=\"Lugo\"");
    latin.replace("UTF-8", "ISO-8859-1");
    EXPECT_TRUE(fromText(latin).isEmpty());
    // The control case: the same property in an unchanged sidecar is read, so the empty results
    // above come from the altered declarations.
    EXPECT_EQ(
        fromSidecar("photoshop:City=\"Lugo\"").textValue(IPTCKey::city), QStringLiteral("Lugo"));
}

// The reader must return the packet's exact bytes or nothing. It passes over other segments, takes
// the first standard packet, and stops at the scan, where compressed image data begins.
TEST(ReadJPEGXMP, FindsTheFirstStandardPacketBeforeTheScan)
{
    const QByteArray xmp = packet("photoshop:City=\"Lugo\"");
    struct Case
    {
        // Serves both as the trace text and as the file name, so names must be unique and valid in
        // a path.
        const char *name;
        QByteArray bytes;
        std::optional<QByteArray> expected;
    };
    // There is a limit on how many segments are examined, and it goes by count, not size: 70
    // segments with one payload byte each put the packet out of reach, while three of 60000 bytes,
    // about 180 KB, do not.
    QByteArray manySegments;
    for (int i = 0; i < 70; ++i)
        manySegments.append(segment(0xEB, "x"));
    // Segments that fill whole blocks of the reading, before the packet and within it.
    const QByteArray wide = segment(0xE2, QByteArray(20000, 'p'));
    // Close to the largest a JPEG segment can be: its length field has two bytes and counts
    // itself, which leaves 65533 bytes of payload.
    const QByteArray widest = segment(0xE2, QByteArray(60000, 'p'));
    // Long enough that the packet cannot arrive in one small read. The cut at 30000 bytes falls
    // inside it, since the 20000 bytes of the wide segment come first, and a partly present packet
    // must give nothing rather than its beginning.
    const QByteArray longPacket = packet("photoshop:City=\"Lugo\"", {}, 40000);
    QByteArray afterScan = jpeg({});
    // Puts a complete packet 20 bytes past the start of the scan marker, so a plain search of the
    // file's bytes would find it but a walk over the segments must not.
    afterScan.insert(afterScan.indexOf(QByteArray("\xFF\xDA", 2)) + 20, xmpSegment(xmp));
    // Among the segment orders, a second standard packet is ignored, an extended one ahead of the
    // standard one is skipped, and extra 0xFF bytes before a marker are accepted as the padding
    // JPEG allows.
    const Case cases[] = {
        { "exif then xmp", jpeg({ exifSegment(), xmpSegment(xmp), xmpSegment("second") }), xmp },
        { "extended first", jpeg({ extendedXMPSegment(), xmpSegment(xmp) }), xmp },
        { "fill bytes", jpeg({ QByteArray("\xFF\xFF", 2) + xmpSegment(xmp) }), xmp },
        { "after the scan", afterScan, std::nullopt },
        { "no start of image", QByteArray("\x89PNG") + xmpSegment(xmp), std::nullopt },
        { "70 segments first", jpeg({ manySegments, xmpSegment(xmp) }), std::nullopt },
        { "truncated", jpeg({ xmpSegment(xmp) }).left(200), std::nullopt },
        { "no xmp", jpeg({ jfifSegment(), exifSegment() }), std::nullopt },
        { "after 20 KB", jpeg({ wide, xmpSegment(xmp) }), xmp },
        { "after 180 KB", jpeg({ widest, widest, widest, xmpSegment(xmp) }), xmp },
        { "long packet after 80 KB", jpeg({ wide, widest, xmpSegment(longPacket) }), longPacket },
        { "long packet cut short", jpeg({ wide, xmpSegment(longPacket) }).left(30000),
            std::nullopt },
    };
    TempDir dir;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name) + ".jpg");
        ASSERT_TRUE(writeFile(path, test.bytes));
        EXPECT_EQ(readJPEGXMP(path), test.expected);
        // Every case runs through the path and the device overload, which must agree. The buffer
        // is filled before it is opened because QBuffer ignores setData() while open.
        QBuffer buffer;
        buffer.setData(test.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(readJPEGXMP(buffer), test.expected);
    }
    EXPECT_EQ(readJPEGXMP(dir.filePath("missing.jpg")), std::nullopt);
}

// Sources are ranked field by field, not file by file: the sidecar first, then the JPEG's packet,
// then its IPTC block. A source without a field leaves it to the next one.
TEST(IPTCLoad, SidecarThenPacketThenIPTCBlock)
{
    TempDir dir;
    const QString raw = dir.write("A.CR2", "not really a raw file");
    const QString jpg = dir.filePath("A.JPG");
    FixtureMaker::JpegOptions options;
    // Each field reaches one level further down: the headline is in all three sources, the city in
    // the packet and the block, and the credit in the block alone.
    options.tags = { { "Xmp.photoshop.Headline", "Titular del JPG" },
        { "Xmp.photoshop.City", "Vigo" }, { "Iptc.Application2.Headline", "Titular IIM" },
        { "Iptc.Application2.City", "Ourense" }, { "Iptc.Application2.Credit", "Agencia" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpg, options));
    // The sidecar is found without regard to letter case.
    dir.write("A.XMP", sidecar("photoshop:Headline=\"Titular del sidecar\""));

    // The target lists the photo's files and then its primary one. The headline comes from the
    // sidecar, the city is "Vigo" from the packet and not "Ourense" from the block, and the credit
    // falls through to "Agencia".
    const IPTCData data = IPTCData::load({ { raw, jpg }, raw });
    EXPECT_EQ(data.textValue(IPTCKey::headline), QStringLiteral("Titular del sidecar"));
    EXPECT_EQ(data.textValue(IPTCKey::city), QStringLiteral("Vigo"));
    EXPECT_EQ(data.textValue(IPTCKey::credit), QStringLiteral("Agencia"));

    // Without the sidecar the packet wins; without a JPEG only the sidecar and the primary count.
    ASSERT_TRUE(QFile::remove(dir.filePath("A.XMP")));
    const IPTCData jpegOnly = IPTCData::load({ { jpg }, jpg });
    EXPECT_EQ(jpegOnly.textValue(IPTCKey::headline), QStringLiteral("Titular del JPG"));
    EXPECT_EQ(jpegOnly.textValue(IPTCKey::credit), QStringLiteral("Agencia"));
    dir.write("A.xmp", sidecar("photoshop:Headline=\"Titular del sidecar\""));
    EXPECT_EQ(IPTCData::load({ { raw }, raw }).textValue(IPTCKey::headline),
        QStringLiteral("Titular del sidecar"));
    // No file and no sidecar with that base name exist, so the load ends in an empty record; the
    // A.xmp in the same folder is not picked up.
    EXPECT_TRUE(IPTCData::load({ {}, dir.filePath("none.CR2") }).isEmpty());
}

// The rule for XMP keywords holds for IPTC datasets as well: a lone dataset is split, while
// several are taken as they stand, so "a, b" beside "c" keeps its comma.
TEST(IPTCLoad, KeywordsOfOneIPTCDatasetAreSplitAtCommas)
{
    TempDir dir;
    const QString jpg = dir.filePath("k.jpg");
    FixtureMaker::JpegOptions options;
    options.tags = { { "Iptc.Application2.Keywords", "uno, dos" } };
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpg, options));
    EXPECT_EQ(IPTCData::load({ { jpg }, jpg }).listValue(IPTCKey::keywords),
        (QStringList { "uno", "dos" }));

    // The check above has already run, so without exiftool just the part with repeated datasets is
    // skipped.
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    const QString two = dir.filePath("two.jpg");
    ASSERT_TRUE(FixtureMaker::writeJpeg(two, {}));
    // Repeating a tag makes exiftool write one dataset per value. The option -overwrite_original
    // keeps it from leaving a backup copy beside the file.
    const ToolResult written = runTool("exiftool",
        { "-overwrite_original", "-IPTC:By-line=Ana", "-IPTC:By-line=Luis", "-IPTC:Keywords=a, b",
            "-IPTC:Keywords=c", two });
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const IPTCData data = IPTCData::load({ { two }, two });
    EXPECT_EQ(data.textValue(IPTCKey::creator), QStringLiteral("Ana; Luis"));
    EXPECT_EQ(data.listValue(IPTCKey::keywords), (QStringList { "a, b", "c" }));
}

TEST(IPTCLoad, ExiftoolSamples)
{
    const IPTCData iptc = IPTCData::load(
        { { fixturePath("exiftool/IPTC.jpg") }, fixturePath("exiftool/IPTC.jpg") });
    EXPECT_FALSE(iptc.isEmpty());
    const IPTCData xmp
        = IPTCData::load({ { fixturePath("exiftool/XMP.jpg") }, fixturePath("exiftool/XMP.jpg") });
    EXPECT_FALSE(xmp.isEmpty());
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // The expected city is whatever exiftool reads from the same sample, so the test compares two
    // readers and does not repeat the fixture's content here.
    const std::optional<QString> city
        = exiftoolValue(fixturePath("exiftool/XMP.jpg"), "XMP-photoshop:City");
    ASSERT_TRUE(city);
    EXPECT_EQ(xmp.textValue(IPTCKey::city), *city);
}

// Every field as exiftool writes it, in a sidecar and in a JPEG's own packet: each namespace in
// a description of its own, simple values as elements, the contact fields in a parseType
// "Resource" structure.
TEST(IPTCLoad, EveryFieldAsExiftoolWritesIt)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // One table drives both the writing and the checking. A key with several values is either a
    // list or, like the creator, one text that joins them.
    struct Field
    {
        IPTCKey key;
        const char *tag;
        QStringList values;
    };
    const Field fields[] = {
        { IPTCKey::headline, "XMP-photoshop:Headline", { "Titular" } },
        { IPTCKey::title, "XMP-dc:Title", { "Título" } },
        { IPTCKey::caption, "XMP-dc:Description", { "Pie de foto" } },
        { IPTCKey::captionWriter, "XMP-photoshop:CaptionWriter", { "Redactora" } },
        { IPTCKey::keywords, "XMP-dc:Subject", { "faro", "mar" } },
        { IPTCKey::persons, "XMP-iptcExt:PersonInImage", { "Ana", "Luis" } },
        { IPTCKey::event, "XMP-iptcExt:Event", { "Fiesta" } },
        { IPTCKey::creator, "XMP-dc:Creator", { "Ana Pérez", "Luis" } },
        { IPTCKey::creatorTitle, "XMP-photoshop:AuthorsPosition", { "Fotógrafa" } },
        { IPTCKey::credit, "XMP-photoshop:Credit", { "Agencia" } },
        { IPTCKey::source, "XMP-photoshop:Source", { "Archivo" } },
        { IPTCKey::copyright, "XMP-dc:Rights", { "© Ana" } },
        { IPTCKey::usageTerms, "XMP-xmpRights:UsageTerms", { "Uso editorial" } },
        { IPTCKey::webStatement, "XMP-xmpRights:WebStatement", { "https://example.org/l" } },
        { IPTCKey::email, "XMP-iptcCore:CreatorWorkEmail", { "ana@example.org" } },
        { IPTCKey::phone, "XMP-iptcCore:CreatorWorkTelephone", { "+34 600 000 000" } },
        { IPTCKey::url, "XMP-iptcCore:CreatorWorkURL", { "https://example.org" } },
        { IPTCKey::address, "XMP-iptcCore:CreatorAddress", { "Rúa Nova 1" } },
        { IPTCKey::contactCity, "XMP-iptcCore:CreatorCity", { "Pontevedra" } },
        { IPTCKey::contactRegion, "XMP-iptcCore:CreatorRegion", { "Galicia" } },
        { IPTCKey::postalCode, "XMP-iptcCore:CreatorPostalCode", { "36001" } },
        { IPTCKey::contactCountry, "XMP-iptcCore:CreatorCountry", { "España" } },
        { IPTCKey::sublocation, "XMP-iptcCore:Location", { "O Berbés" } },
        { IPTCKey::city, "XMP-photoshop:City", { "Vigo" } },
        { IPTCKey::state, "XMP-photoshop:State", { "Pontevedra" } },
        { IPTCKey::country, "XMP-photoshop:Country", { "España" } },
        { IPTCKey::countryCode, "XMP-iptcCore:CountryCode", { "ESP" } },
        { IPTCKey::jobId, "XMP-photoshop:TransmissionReference", { "T-42" } },
        { IPTCKey::instructions, "XMP-photoshop:Instructions", { "Sin recortes" } },
    };
    // One argument per value, so the keywords become two arguments with the same tag, one for
    // "faro" and one for "mar", and exiftool stores them as separate items.
    QStringList arguments { "-q", "-overwrite_original" };
    for (const Field &field : fields) {
        for (const QString &value : field.values)
            arguments.append(QStringLiteral("-%1=%2").arg(QString::fromLatin1(field.tag), value));
    }

    TempDir dir;
    const QString raw = dir.write("A.CR2", "not really a raw file");
    // The result's name matters: load() finds A.xmp through the base name of A.CR2. From here on
    // the locals sidecar and packet hide the helper functions of the same names.
    const ToolResult sidecar
        = runTool("exiftool", QStringList { "-o", dir.filePath("A.xmp") } + arguments);
    ASSERT_EQ(sidecar.exitCode, 0) << sidecar.err.toStdString();
    const QString jpg = dir.filePath("B.jpg");
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpg, {}));
    const ToolResult packet = runTool("exiftool", arguments + QStringList { jpg });
    ASSERT_EQ(packet.exitCode, 0) << packet.err.toStdString();
    // exiftool's short form: simple values as attributes of the descriptions, the contact
    // fields as attributes of CreatorContactInfo itself.
    const QString shortRaw = dir.write("S.NEF", "not really a raw file");
    const ToolResult shorthand = runTool("exiftool",
        QStringList { "-api", "XMPShorthand=1", "-o", dir.filePath("S.xmp") } + arguments);
    ASSERT_EQ(shorthand.exitCode, 0) << shorthand.err.toStdString();
    const QByteArray shortText = readFile(dir.filePath("S.xmp"));
    // Makes sure exiftool really produced the attribute form; otherwise the third target would
    // just repeat the first and prove nothing about it.
    ASSERT_TRUE(shortText.contains("photoshop:City='Vigo'"));
    ASSERT_TRUE(shortText.contains("Iptc4xmpCore:CiAdrCity='Pontevedra'"));

    const std::pair<const char *, IPTCTarget> targets[] = {
        { "sidecar", { { raw }, raw } },
        { "JPEG packet", { { jpg }, jpg } },
        { "short sidecar", { { shortRaw }, shortRaw } },
    };
    for (const auto &[name, target] : targets) {
        SCOPED_TRACE(name);
        const IPTCData data = IPTCData::load(target);
        for (const Field &field : fields) {
            SCOPED_TRACE(field.tag);
            // Lists are compared item by item. Text is compared with the values joined by "; ",
            // which gives "Ana Pérez; Luis" for the creator and leaves a single value unchanged.
            if (IPTCKeys::isList(field.key))
                EXPECT_EQ(data.listValue(field.key), field.values);
            else
                EXPECT_EQ(data.textValue(field.key), field.values.join(QStringLiteral("; ")));
        }
    }
}

// exiftool writes a title in one language only, or the default beside it: the default wins,
// else the only item.
TEST(IPTCLoad, LanguageAlternativesAsExiftoolWritesThem)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    // A tag without a language suffix writes the x-default item, so the second case holds both a
    // Spanish title and a default.
    const std::pair<QStringList, QString> cases[] = {
        { { "-XMP-dc:Title-es=Sólo en español" }, "Sólo en español" },
        { { "-XMP-dc:Title-es=En español", "-XMP-dc:Title=Por defecto" }, "Por defecto" },
    };
    for (const auto &[tags, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        // A new folder for each case, because exiftool's -o does not overwrite an existing C.xmp.
        TempDir dir;
        const QString raw = dir.write("C.NEF", "not really a raw file");
        const ToolResult written
            = runTool("exiftool", QStringList { "-q", "-o", dir.filePath("C.xmp") } + tags);
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
        EXPECT_EQ(IPTCData::load({ { raw }, raw }).textValue(IPTCKey::title), expected);
    }
}

// The creator text is split back into one by-line per name, and text such as the city keeps its
// leading space. Persons and e-mail get no entry, which is why five fields set give three
// properties.
TEST(IPTCData, ImageIOProperties)
{
    IPTCData data;
    data.setText(IPTCKey::creator, QStringLiteral("Ana Pérez; Luis"));
    data.setText(IPTCKey::city, QStringLiteral(" Lugo"));
    data.setList(IPTCKey::keywords, { "faro", "mar" });
    data.setList(IPTCKey::persons, { "Ana" });
    data.setText(IPTCKey::email, QStringLiteral("a@b"));
    const ImagePropertyDictionary properties = data.imageIOProperties();
    using namespace ImageProperty;
    EXPECT_EQ(properties.value(IPTCByline).toStringList(), (QStringList { "Ana Pérez", "Luis" }));
    EXPECT_EQ(properties.value(IPTCCity).toString(), QStringLiteral(" Lugo"));
    EXPECT_EQ(properties.value(IPTCKeywords).toStringList(), (QStringList { "faro", "mar" }));
    EXPECT_EQ(properties.size(), 3);

    IPTCData doubled;
    doubled.setText(IPTCKey::creator, QStringLiteral("Ana;;Luis"));
    // The empty name between the two semicolons is dropped, so no blank by-line is written.
    EXPECT_EQ(doubled.imageIOProperties().value(IPTCByline).toStringList(),
        (QStringList { "Ana", "Luis" }));
    IPTCData personsOnly;
    personsOnly.setList(IPTCKey::persons, { "Ana" });
    // A record with nothing that maps to a property gives an empty dictionary, not one with empty
    // entries.
    EXPECT_TRUE(personsOnly.imageIOProperties().isEmpty());
}

// A record handed to an image as its IPTC properties reaches exiftool as IPTC datasets, one
// by-line and one keyword dataset per name, and reads back from the file's IPTC block alone.
TEST(IPTCData, ImageIOPropertiesAsExiftoolReadsThem)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    IPTCData data;
    data.setText(IPTCKey::creator, QStringLiteral("Ana Pérez; Luis"));
    data.setList(IPTCKey::keywords, { "faro", "mar" });
    data.setText(IPTCKey::headline, QStringLiteral("Titular"));
    data.setText(IPTCKey::jobId, QStringLiteral("T-42"));
    data.setList(IPTCKey::persons, { "Eva" });

    TempDir dir;
    const QString jpg = dir.filePath("copia.jpg");
    const std::unique_ptr<ImageDestination> destination
        = ImageDestination::createWithFile(jpg, QStringLiteral("public.jpeg"));
    ASSERT_TRUE(destination);
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::gray);
    // The record's properties go in as a nested dictionary under the IPTC key. finalize() has to
    // succeed before exiftool opens the file.
    ASSERT_TRUE(destination->addImage(
        image, { { QString(ImageProperty::IPTCDictionary), data.imageIOProperties() } }));
    ASSERT_TRUE(destination->finalize());

    // Several values of one tag are compared as a single string with "|" between them, so both
    // their number and their order are checked.
    const std::pair<const char *, const char *> tags[] = {
        { "IPTC:By-line", "Ana Pérez|Luis" },
        { "IPTC:Keywords", "faro|mar" },
        { "IPTC:Headline", "Titular" },
        { "IPTC:OriginalTransmissionReference", "T-42" },
    };
    for (const auto &[tag, expected] : tags) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(exiftoolValue(jpg, QString::fromLatin1(tag)), QString::fromUtf8(expected));
    }
    // Persons have no IPTC dataset.
    EXPECT_FALSE(exiftoolValue(jpg, QStringLiteral("IPTC:all"))->contains(QStringLiteral("Eva")));

    const ToolResult stripped
        = runTool("exiftool", { "-q", "-overwrite_original", "-XMP:all=", jpg });
    ASSERT_EQ(stripped.exitCode, 0) << stripped.err.toStdString();
    // Without this check the reads below could pass on a packet, which ranks above the IPTC block.
    // With no packet in the file and no sidecar beside it, the values must come from the block.
    ASSERT_EQ(readJPEGXMP(jpg), std::nullopt);
    const IPTCData loaded = IPTCData::load({ { jpg }, jpg });
    EXPECT_EQ(loaded.textValue(IPTCKey::creator), QStringLiteral("Ana Pérez; Luis"));
    EXPECT_EQ(loaded.listValue(IPTCKey::keywords), (QStringList { "faro", "mar" }));
    EXPECT_EQ(loaded.textValue(IPTCKey::headline), QStringLiteral("Titular"));
    EXPECT_EQ(loaded.textValue(IPTCKey::jobId), QStringLiteral("T-42"));
    // The person set at the start is lost on this route, since it was not among the properties
    // handed to the image.
    EXPECT_FALSE(loaded.hasValue(IPTCKey::persons));
}
