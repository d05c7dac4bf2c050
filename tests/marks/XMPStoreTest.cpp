#include "MarksTestSupport.h"

#include "marks/XMPLabels.h"
#include "marks/XMPStore.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray sidecar(const QByteArray &description)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
           "  <rdf:Description rdf:about=\"\"\n"
           "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
           "    xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"\n"
           "    xmlns:kavlo=\"http://ns.morvek.com/kavlo/1.0/\"\n"
           "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
           + description + "\n </rdf:RDF>\n</x:xmpmeta>\n";
}

XMPMarkValues values(int colorClass, int rating, bool tagged, int rotation = 0,
                     std::optional<int> orientation = std::nullopt)
{
    XMPMarkValues result;
    result.colorClass = colorClass;
    result.rating = rating;
    result.tagged = tagged;
    result.rotation = rotation;
    result.orientation = orientation;
    return result;
}

// What exiftool reads from the XMP of a file, by "Group:Tag", numbers as numbers.
QJsonObject exiftoolXMP(const QString &file)
{
    const ToolResult result = runTool(QStringLiteral("exiftool"),
                                      {QStringLiteral("-j"), QStringLiteral("-n"),
                                       QStringLiteral("-G1"), QStringLiteral("-XMP:all"), file});
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

} // namespace

TEST(XMPSafety, RefusesDeclarationsForeignEncodingsAndHiddenWideText)
{
    const std::pair<QByteArray, bool> cases[] = {
        {"<?xml version=\"1.0\"?><a/>", false},
        {"<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", false},
        {"<!DOCTYPE a><a/>", true},
        {"<a/><!doctype", true},
        {"<!Doctype a []><a/>", true},
        {"<a><!ENTITY e \"x\"></a>", true},
        {"<a><!entity", true},
        {"<!Entity", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", false},
        {"<?xml version='1.0' encoding='utf8'?><a/>", false},
        {"<?xml version=\"1.0\" encoding=\"utf-16le\"?><a/>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>", true},
        {"<?xml version=\"1.0\" encoding=\"", true},
        {QByteArray("<\0!\0D\0", 6), true},
        {QByteArray("\0<\0!\0D", 6), true},
        {QByteArray("\xFF\xFE<\0?\0x\0", 8), false},
        {QByteArray("<\0\0\0?\0\0\0", 8), true},
        {QByteArray("\0\0\0<\0\0\0?", 8), true},
        {"<!-- a comment --><a/>", false},
    };
    for (const auto &[bytes, unsafe] : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_EQ(isUnsafeXML(bytes), unsafe);
    }
    // Past the first 200 bytes the declaration is not looked at.
    EXPECT_FALSE(isUnsafeXML(QByteArray(200, ' ') + "encoding=\"latin1\""));
}

TEST(XMPRead, ReadsTheMarksPropertiesAsOtherToolsWriteThem)
{
    struct Case
    {
        const char *name;
        QByteArray description;
        XMPMarkValues expected;
    };
    const Case cases[] = {
        {"attributes",
         "    xmp:Rating=\"3\" photomechanic:ColorClass=\"2\" photomechanic:Tagged=\"True\" "
         "kavlo:Rotation=\"-1\"/>",
         values(2, 3, true, 3)},
        {"elements padded with blanks",
         "   >\n   <xmp:Rating>\n 3 \n</xmp:Rating>\n  "
         "<photomechanic:Tagged>1</photomechanic:Tagged>"
         "\n  </rdf:Description>",
         values(0, 3, true)},
        {"attribute padded with blanks", "    xmp:Rating=\" 3\"/>", values(0, 0, false)},
        {"rejected", "    xmp:Rating=\"-1\"/>", values(0, 0, false)},
        {"too many stars", "    xmp:Rating=\"+7\" kavlo:Rotation=\"6\"/>", values(0, 5, false, 2)},
        {"English label", "    xmp:Label=\"red\"/>", values(1, 0, false)},
        {"label overruled", "    xmp:Label=\"red\" photomechanic:ColorClass=\"0\"/>",
         values(0, 0, false)},
        {"colour class out of range", "    photomechanic:ColorClass=\"12\"/>",
         values(8, 0, false)},
        {"unknown label", "    xmp:Label=\"Winner\" photomechanic:Tagged=\"yes\"/>",
         values(0, 0, false)},
        {"prefs", "    photomechanic:Prefs=\"1:3:4:0\"/>", values(3, 0, true)},
        {"prefs with a tag",
         "    photomechanic:Prefs=\"1:x:4:0\" photomechanic:Tagged=\"false\"/>",
         values(0, 0, false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("IMG_1.xmp"), sidecar(c.description));
        const std::optional<XMPMarkValues> read = XMPStore::shared().readMarks(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(XMPRead, GivesNothingForMissingUnsafeOrEmptySidecars)
{
    TempDir dir;
    EXPECT_FALSE(XMPStore::shared().readMarks(dir.filePath(QStringLiteral("none.xmp"))));
    const QString unsafe = dir.write(QStringLiteral("a.xmp"),
                                     "<!DOCTYPE x [<!ENTITY e \"5\">]>"
                                         + sidecar("xmp:Rating=\"&e;\"/>"));
    EXPECT_FALSE(XMPStore::shared().readMarks(unsafe));
    const QString empty = dir.write(QStringLiteral("b.xmp"), "");
    EXPECT_FALSE(XMPStore::shared().readMarks(empty));
    const QString noDescription = dir.write(QStringLiteral("c.xmp"),
                                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    EXPECT_FALSE(XMPStore::shared().readMarks(noDescription));
    const QString broken = dir.write(QStringLiteral("d.xmp"), "<x:xmpmeta");
    EXPECT_FALSE(XMPStore::shared().readMarks(broken));
}

TEST(XMPRead, FindsASidecarWhateverItsLetterCase)
{
    TempDir dir;
    dir.write(QStringLiteral("IMG_1.XMP"), sidecar("    xmp:Rating=\"4\"/>"));
    const std::optional<XMPMarkValues> read = XMPStore::shared().readMarks(
        dir.filePath(QStringLiteral("IMG_1.xmp")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rating, 4);
}

TEST(XMPWrite, ANewSidecarHoldsTheMarksOtherToolsRead)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
    ASSERT_EQ(XMPStore::shared().writeMarks(values(3, 4, true, 1, 3), path).status,
              XMPStore::WriteResult::Status::written);
    const QByteArray bytes = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Kavlo\">\n"
                                 "  <rdf:RDF"));
    EXPECT_EQ(XMPStore::shared().readMarks(path), values(3, 4, true, 1));
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const QJsonObject tags = exiftoolXMP(path);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-xmp:Rating")).toInt(), 4);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-xmp:Label")).toString(), QStringLiteral("Verde"));
    EXPECT_EQ(tags.value(QStringLiteral("XMP-photomech:ColorClass")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-photomech:Tagged")).toBool(), true);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-tiff:Orientation")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-kavlo:Rotation")).toInt(), 1);

    // No colour, no turn: no label, no rotation, no orientation.
    const QString plain = dir.filePath(QStringLiteral("IMG_2.xmp"));
    XMPStore::shared().writeMarks(values(0, 0, false, 0, 1), plain);
    const QJsonObject plainTags = exiftoolXMP(plain);
    EXPECT_EQ(plainTags.value(QStringLiteral("XMP-xmp:Rating")).toInt(-1), 0);
    EXPECT_EQ(plainTags.value(QStringLiteral("XMP-photomech:ColorClass")).toInt(-1), 0);
    EXPECT_EQ(plainTags.value(QStringLiteral("XMP-photomech:Tagged")).toBool(true), false);
    EXPECT_FALSE(plainTags.contains(QStringLiteral("XMP-xmp:Label")));
    EXPECT_FALSE(plainTags.contains(QStringLiteral("XMP-kavlo:Rotation")));
    EXPECT_FALSE(plainTags.contains(QStringLiteral("XMP-tiff:Orientation")));
}

TEST(XMPWrite, TheNewSidecarPacketIsFixed)
{
    EXPECT_EQ(XMPStore::newSidecarPacket(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Kavlo\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
              "xmlns:photomechanic=\"http://ns.camerabits.com/photomechanic/1.0/\"/>\n"
              " </rdf:RDF>\n"
              "</x:xmpmeta>");
}

TEST(XMPWrite, AnotherToolsSidecarKeepsEverythingElse)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    for (const char *fixture : {"XMP.xmp", "XMP5.xmp", "XMP6.xmp", "PLUS.xmp"}) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        const QString path = dir.copy(
            fixturePath(QStringLiteral("exiftool/") + QLatin1String(fixture)),
            QStringLiteral("IMG_1.xmp"));
        const QByteArray before = dir.read(QStringLiteral("IMG_1.xmp"));
        const QJsonObject tagsBefore = exiftoolXMP(path);
        ASSERT_FALSE(tagsBefore.isEmpty());
        ASSERT_EQ(XMPStore::shared().writeMarks(values(2, 5, true), path).status,
                  XMPStore::WriteResult::Status::written);
        const QJsonObject tagsAfter = exiftoolXMP(path);
        const QStringList ours{QStringLiteral("XMP-xmp:Rating"), QStringLiteral("XMP-xmp:Label"),
                               QStringLiteral("XMP-photomech:ColorClass"),
                               QStringLiteral("XMP-photomech:Tagged")};
        for (auto it = tagsBefore.constBegin(); it != tagsBefore.constEnd(); ++it) {
            if (ours.contains(it.key()))
                continue;
            EXPECT_EQ(tagsAfter.value(it.key()), it.value()) << it.key().toStdString();
        }
        EXPECT_EQ(tagsAfter.value(QStringLiteral("XMP-xmp:Rating")).toInt(), 5);
        EXPECT_EQ(tagsAfter.value(QStringLiteral("XMP-xmp:Label")).toString(),
                  QStringLiteral("Amarillo"));
        EXPECT_EQ(tagsAfter.value(QStringLiteral("XMP-photomech:ColorClass")).toInt(), 2);
        // Written back in its own form: the packet wrapper stays first, no declaration added.
        const QByteArray after = dir.read(QStringLiteral("IMG_1.xmp"));
        EXPECT_EQ(after.left(20), before.left(20));
    }
}

TEST(XMPWrite, UsesThePrefixInScopeForANamespace)
{
    TempDir dir;
    const QString path = dir.copy(fixturePath(QStringLiteral("exiftool/XMP.xmp")),
                                  QStringLiteral("IMG_1.xmp"));
    XMPStore::shared().writeMarks(values(1, 3, false), path);
    const QByteArray after = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(after.contains("xap:Rating=\"3\""));
    EXPECT_TRUE(after.contains("xap:Label=\"Rojo\""));
    EXPECT_FALSE(after.contains("xmlns:xmp="));
    EXPECT_EQ(after.count("Rating="), 1);
}

TEST(XMPWrite, APrefixBoundToAnotherNamespaceGetsASuffix)
{
    TempDir dir;
    const QString path = dir.write(
        QStringLiteral("IMG_1.xmp"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
        "xmlns:photomechanic=\"http://example.com/other/\">\n"
        "  <rdf:Description rdf:about=\"\" photomechanic:ColorClass=\"keep\"/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n");
    XMPStore::shared().writeMarks(values(4, 1, true), path);
    const QByteArray after = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(after.contains("photomechanic:ColorClass=\"keep\""));
    EXPECT_TRUE(
        after.contains("xmlns:photomechanic_1=\"http://ns.camerabits.com/photomechanic/1.0/\""));
    EXPECT_TRUE(after.contains("photomechanic_1:ColorClass=\"4\""));
    EXPECT_EQ(XMPStore::shared().readMarks(path), values(4, 1, true));
    // The XML declaration the file lacked is not added.
    EXPECT_TRUE(after.startsWith("<x:xmpmeta"));
}

TEST(XMPWrite, PrefsKeepsItsOtherPieces)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("IMG_1.xmp"),
                                   sidecar("    photomechanic:Prefs=\"1:3:4:17\"/>"));
    XMPStore::shared().writeMarks(values(0, 2, false), path);
    EXPECT_TRUE(
        dir.read(QStringLiteral("IMG_1.xmp")).contains("photomechanic:Prefs=\"0:0:2:17\""));
    const QString shortPrefs = dir.write(QStringLiteral("IMG_2.xmp"),
                                         sidecar("    photomechanic:Prefs=\"1:3\"/>"));
    XMPStore::shared().writeMarks(values(5, 2, false), shortPrefs);
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_2.xmp")).contains("photomechanic:Prefs=\"1:3\""));
}

TEST(XMPWrite, TheTurnIsWrittenAndTakenBackButAnotherToolsOrientationStays)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral("IMG_1.xmp"),
                                   sidecar("    tiff:Orientation=\"6\"/>"));
    XMPStore::shared().writeMarks(values(0, 1, false, 0, 1), path);
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_1.xmp")).contains("tiff:Orientation=\"6\""));

    XMPStore::shared().writeMarks(values(0, 1, false, 1, 3), path);
    QByteArray after = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(after.contains("kavlo:Rotation=\"1\""));
    EXPECT_TRUE(after.contains("tiff:Orientation=\"3\""));

    // Turned back: the rotation goes and the orientation returns to the image's own.
    XMPStore::shared().writeMarks(values(0, 1, false, 0, 6), path);
    after = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_FALSE(after.contains("Rotation"));
    EXPECT_TRUE(after.contains("tiff:Orientation=\"6\""));

    // A photo whose sidecar another photo shares leaves the turn alone.
    XMPStore::shared().writeMarks(values(0, 1, false, 2, 8), path, XMPStore::Turn::leave);
    after = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_FALSE(after.contains("Rotation"));
    EXPECT_TRUE(after.contains("tiff:Orientation=\"6\""));

    // Without a known orientation a turned-back photo drops the one written for the turn.
    XMPStore::shared().writeMarks(values(0, 1, false, 3, 5), path);
    XMPStore::shared().writeMarks(values(0, 1, false, 0), path);
    EXPECT_FALSE(dir.read(QStringLiteral("IMG_1.xmp")).contains("Orientation"));
}

TEST(XMPWrite, UnsafeOrUnreadableSidecarsStayAsTheyWereAndAreLogged)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString log;
    };
    const QString unreadable = QStringLiteral("no se pudo leer un .xmp — no se modifica");
    const Case cases[] = {
        {"doctype",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE x:xmpmeta>\n" + sidecar("xmp:Rating=\"1\"/>"),
         unreadable},
        {"entity",
         "<!DOCTYPE x [<!ENTITY big \"5\">]>\n" + sidecar("xmp:Rating=\"&big;\"/>").mid(39),
         unreadable},
        {"latin-1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<x:xmpmeta "
         "xmlns:x=\"adobe:ns:meta/\"/>",
         unreadable},
        {"not XML", "<x:xmpmeta", unreadable},
        {"no description",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>",
         QStringLiteral("un .xmp no tiene rdf:Description — no se modifica")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("IMG_1.xmp"), c.bytes);
        const LogCapture log;
        EXPECT_EQ(XMPStore::shared().writeMarks(values(3, 5, true), path).status,
                  XMPStore::WriteResult::Status::refused);
        EXPECT_EQ(dir.read(QStringLiteral("IMG_1.xmp")), c.bytes);
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().first().startsWith(c.log));
        EXPECT_FALSE(log.messages().first().contains(dir.path()));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(XMPWrite, AnExistingSidecarOfAnyLetterCaseIsWrittenInPlace)
{
    TempDir dir;
    dir.write(QStringLiteral("IMG_1.XMP"), sidecar("    xmp:Rating=\"1\"/>"));
    XMPStore::shared().writeMarks(values(0, 4, false), dir.filePath(QStringLiteral("IMG_1.xmp")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("IMG_1.XMP")});
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_1.XMP")).contains("xmp:Rating=\"4\""));
}

TEST(XMPWrite, AFailedWriteIsLoggedAndWordedForTheUser)
{
    TempDir dir;
    const LogCapture log;
    const XMPStore::WriteResult result = XMPStore::shared().writeMarks(
        values(1, 1, false), dir.filePath(QStringLiteral("missing/IMG_1.xmp")));
    EXPECT_EQ(result.status, XMPStore::WriteResult::Status::failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("error guardando un .xmp: ")));
    EXPECT_GT(result.message.size(), QStringLiteral("error guardando un .xmp: ").size());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(result.message));
}

TEST(XMPEdit, WritesOnlyWhenTheEditAsksForIt)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
    EXPECT_FALSE(XMPStore::shared().editSidecar(path, [](_xmlDoc *) { return false; }));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(XMPStore::shared().editSidecar(path, [](_xmlDoc *document) {
        const QList<_xmlNode *> found = XMPStore::descriptions(document);
        XMPStore::setProperty(found, found.value(0), QStringLiteral("City"),
                              QStringLiteral("http://ns.adobe.com/photoshop/1.0/"),
                              QStringLiteral("photoshop"), QStringLiteral("Lugo"));
        return true;
    }));
    const XMLDocument document = XMPStore::loadDocument(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(XMPStore::propertyValue(XMPStore::descriptions(document.get()),
                                      QStringLiteral("City"),
                                      QStringLiteral("http://ns.adobe.com/photoshop/1.0/")),
              QStringLiteral("Lugo"));
    dir.write(QStringLiteral("IMG_2.xmp"), "<!DOCTYPE a><a/>");
    EXPECT_FALSE(XMPStore::shared().editSidecar(dir.filePath(QStringLiteral("IMG_2.xmp")),
                                                [](_xmlDoc *) { return true; }));
    EXPECT_EQ(dir.read(QStringLiteral("IMG_2.xmp")), "<!DOCTYPE a><a/>");
}

TEST(XMPLabelNames, WrittenNamesFollowTheChosenLabels)
{
    EXPECT_EQ(adobeLabelNames(), adobeLabelPresets().first().labels);
    EXPECT_EQ(xmpLabelName(1), QStringLiteral("Rojo"));
    EXPECT_EQ(xmpLabelName(0), std::nullopt);
    EXPECT_EQ(xmpLabelName(9), std::nullopt);
    EXPECT_EQ(xmpLabelName(-1), std::nullopt);
    for (const int count : {4, 6}) {
        SCOPED_TRACE(count);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("N%1").arg(i));
        const PreferenceScope labels(QStringLiteral("adobeLabels"), names);
        EXPECT_EQ(xmpLabelName(5), QStringLiteral("Morado"));
    }
    const PreferenceScope bridge(QStringLiteral("adobeLabels"), adobeLabelPresets().at(2).labels);
    EXPECT_EQ(xmpLabelName(2), QStringLiteral("Second"));
    EXPECT_EQ(xmpLabelName(6), QStringLiteral("Naranja"));
    EXPECT_EQ(xmpLabelName(7), QStringLiteral("Rosa"));
    EXPECT_EQ(xmpLabelName(8), QStringLiteral("Gris"));
    EXPECT_EQ(colorClassForLabel(QStringLiteral("Rojo")), ColorClass::c1);
}

TEST(XMPLabelNames, LabelsReadInAnyKnownLanguage)
{
    const std::pair<const char *, std::optional<ColorClass>> cases[] = {
        {" select\t", ColorClass::c1}, {"To Do", ColorClass::c5}, {"purple", ColorClass::c5},
        {"Naranja", ColorClass::c6},   {"grey", ColorClass::c8},  {"GRAY", ColorClass::c8},
        {"ORANGE", ColorClass::c6},    {"pink", ColorClass::c7},  {"verde", ColorClass::c3},
        {"Winner", std::nullopt},      {"  ", std::nullopt},      {"rojo\n", std::nullopt},
    };
    for (const auto &[label, colour] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(colorClassForLabel(QString::fromUtf8(label)), colour);
    }
    // Names in use come first.
    const PreferenceScope custom(QStringLiteral("adobeLabels"),
                                 QStringList{QStringLiteral("Azul"), QStringLiteral("b"),
                                             QStringLiteral("c"), QStringLiteral("d"),
                                             QStringLiteral("e")});
    EXPECT_EQ(colorClassForLabel(QStringLiteral("azul")), ColorClass::c1);
}
