/*
 * Runs the XMP sidecar code against real files in temporary folders and checks both the returned
 * values and the bytes left on disk. Helpers build sidecar text, create sidecars that must be
 * refused, snapshot a folder and put a time limit on calls that might block. The tests then cover
 * the byte checks made before parsing, reading marks, writing them into new and foreign sidecars,
 * refusals, free-form edits and label names. Where exiftool is installed it acts as an independent
 * reader, and in one test as the writer. Preferences and the mark and sidecar stores are shared
 * across the process, so a test that changes a preference or handler confines that change to a
 * scope.
 */
#include "MarksTestSupport.h"

#include "marks/FlushMarkWrites.h"
#include "marks/MarksStore.h"
#include "marks/XMLLimits.h"
#include "marks/XMPLabels.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Leaves the rdf:Description start tag open, so the argument has to finish it: either attributes
// ending in "/>", or attributes, ">", child elements and "</rdf:Description>". Only the rdf, x,
// xmp, photomechanic, kavlo and tiff prefixes are declared; a case that uses another one must
// declare it in its own text.
QByteArray sidecarWith(const QByteArray &description)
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

// Orientation stays empty unless given, which stands for an image whose orientation is not known.
// That differs from passing 1, as the test on turns shows.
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
    // -j asks for JSON, -n for raw numbers instead of printed text, and -G1 prefixes each tag with
    // its specific group, which is where keys such as "XMP-xmp:Rating" come from.
    const ToolResult result = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G1"),
            QStringLiteral("-XMP:all"), file });
    // exiftool prints an array with one object per file. Output that is not JSON parses to an
    // empty array, so a failed run gives an empty object and lookups fall back to their defaults.
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

// A sidecar that must be refused, and how to make it at a path.
struct RefusedSidecar
{
    const char *name;
    // Returns false when the sidecar could not be created; the tests count that as a failure
    // unless the case is marked privileged.
    std::function<bool(const QString &path)> make;
    // The reason the store must report, so a sidecar refused on other grounds fails the test too.
    XMPStore::Refusal refusal;
    // Made only with a privilege the test may lack (a device node).
    bool privileged = false;
};

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The lambda holds its own copy of the bytes, because it runs long after the temporary passed in
// here is gone.
std::function<bool(const QString &)> withBytes(const QByteArray &bytes)
{
    return [bytes](const QString &path) { return writeBytes(path, bytes); };
}

// The mode carries the node type, S_IFIFO or S_IFCHR, and the permission bits are added here. The
// device number matters only for device nodes; mknod ignores it for a pipe.
bool makeNode(const QString &path, mode_t mode, dev_t device = 0)
{
    return ::mknod(QFile::encodeName(path).constData(), mode | 0644, device) == 0;
}

// Every kind of sidecar the store leaves alone; links point into `outside`.
QList<RefusedSidecar> refusedSidecars(const TempDir &outside)
{
    using Refusal = XMPStore::Refusal;
    const QByteArray valid = sidecarWith("    xmp:Rating=\"1\"/>");
    // Lies in a different folder from the sidecar under test, so a link to it leads out of that
    // folder. Its content is a valid sidecar: the refusal must come from the link, not from what
    // it points to.
    const QString target = outside.write(QStringLiteral("elsewhere.xmp"), valid);
    // The names are numbered because a repeated attribute name is not well-formed XML; here the
    // sheer count has to be the reason for the refusal.
    QByteArray manyAttributes;
    for (int i = 0; i < 200000; ++i)
        manyAttributes += " attr" + QByteArray::number(i) + "=\"value\"";
    // QFile::link makes the second argument a link to the first. The inner lambda copies the
    // target, since the reference it came from ends with the outer call.
    const auto link = [](const QString &to) {
        return [to](const QString &path) { return QFile::link(to, path); };
    };
    // In "entity", mid(39) cuts the 38 characters of the XML declaration and its newline, as a
    // declaration may stand only at the very start of a document. "Too many elements" puts
    // maxElements children inside three enclosing elements, so the total is three over the limit.
    // "Over 16 MiB" appends maxBytes blanks to a valid sidecar, which exceeds the limit by the
    // length of that sidecar.
    return {
        { "doctype", withBytes("<?xml version=\"1.0\"?>\n<!DOCTYPE x:xmpmeta>\n" + valid),
            Refusal::unsafe },
        { "entity",
            withBytes("<!DOCTYPE x [<!ENTITY big \"5\">]>\n"
                + sidecarWith("xmp:Rating=\"&big;\"/>").mid(39)),
            Refusal::unsafe },
        { "latin-1",
            withBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<x:xmpmeta "
                      "xmlns:x=\"adobe:ns:meta/\"/>"),
            Refusal::unsafe },
        { "200,000 attributes",
            withBytes(sidecarWith("    xmp:Rating=\"1\"" + manyAttributes + "/>")),
            Refusal::unsafe },
        { "too many elements",
            withBytes(sidecarWith("   >" + QByteArray("<xmp:E/>").repeated(XMLLimits::maxElements)
                + "</rdf:Description>")),
            Refusal::unsafe },
        { "undeclared prefix", withBytes(sidecarWith("    other:Rating=\"1\"/>")),
            Refusal::notXML },
        { "truncated", withBytes(valid.left(valid.size() / 2)), Refusal::notXML },
        { "empty", withBytes(QByteArray()), Refusal::notXML },
        { "no description",
            withBytes("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/></x:xmpmeta>"),
            Refusal::noDescription },
        { "over 16 MiB", withBytes(valid + QByteArray(XMPStore::maxBytes, ' ')),
            Refusal::tooLarge },
        { "link to a sidecar outside the folder", link(target), Refusal::notRegularFile },
        { "link to nothing", link(outside.filePath(QStringLiteral("none.xmp"))),
            Refusal::notRegularFile },
        { "pipe", [](const QString &path) { return makeNode(path, S_IFIFO); },
            Refusal::notRegularFile },
        { "device", [](const QString &path) { return makeNode(path, S_IFCHR, makedev(1, 3)); },
            Refusal::notRegularFile, true },
        { "folder", [](const QString &path) { return QDir().mkdir(path); },
            Refusal::notRegularFile },
    };
}

// What must not change in a folder: each entry's name and kind, a link's target, and the bytes
// of every regular file, the target of a link included. A pipe is never opened.
QByteArray folderState(const QString &folder)
{
    QByteArray state;
    // Hidden makes a leftover dot file show up, and System is needed for pipes, devices and links
    // to nothing, which Qt otherwise leaves out. Sorting by name makes two snapshots comparable as
    // plain bytes.
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray local = QFile::encodeName(path);
        struct stat entry
        {
        };
        struct stat target
        {
        };
        // lstat describes the link itself, so replacing a link with a regular file changes the
        // recorded kind even when the bytes match.
        if (::lstat(local.constData(), &entry) != 0)
            continue;
        // The kind is written in octal: a regular file gives 100000, a folder 40000, a pipe 10000.
        // Permission bits are masked out and do not count as a change.
        state += name.toUtf8() + ' ' + QByteArray::number(entry.st_mode & S_IFMT, 8);
        if (S_ISLNK(entry.st_mode))
            state += " -> " + QFile::encodeName(QFile::symLinkTarget(path));
        // stat follows links, so the bytes of a link's target are recorded as well. It fails for a
        // link to nothing, and the regular-file check keeps a pipe from being opened, which would
        // block. Hex keeps newlines in the content apart from the newline that ends each entry.
        if (::stat(local.constData(), &target) == 0 && S_ISREG(target.st_mode))
            state += ' ' + fileBytes(path).toHex();
        state += '\n';
    }
    return state;
}

// Runs `work` on a thread of its own and gives its result, or nothing when it has not returned
// within 10 s (a read waiting on the pipe at `path`, which is then released).
template<typename Work>
auto promptly(Work work, const QString &path) -> std::optional<decltype(work())>
{
    using Result = decltype(work());
    // Shared with the thread, which is detached and may still be inside set_value when this
    // function returns; a promise on this stack could be destroyed under it.
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> future = promise->get_future();
    std::thread([promise, work] { promise->set_value(work()); }).detach();
    if (future.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return future.get();
    // Opening a pipe for writing without blocking succeeds only while a reader has it open or is
    // waiting in open. That releases a reader stuck in open, and the close then gives it end of
    // file, so the work can finish.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    // The work usually captures the caller's locals by reference, so it must have ended before
    // this returns, even though its result is dropped.
    future.wait();
    return std::nullopt;
}

} // namespace

TEST(XMPSafety, RefusesDeclarationsForeignEncodingsAndHiddenWideText)
{
    // The flag is the expected verdict. Declarations count in any letter case and wherever they
    // stand, even cut short, while an ordinary comment, which also starts with "<!", is accepted.
    // UTF-8 and UTF-16 encoding names pass; other encodings and an unfinished encoding value do
    // not. Byte strings containing zeros carry an explicit length, because the plain constructor
    // would stop at the first zero.
    const std::pair<QByteArray, bool> cases[] = {
        { "<?xml version=\"1.0\"?><a/>", false },
        { "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", false },
        { "<!DOCTYPE a><a/>", true },
        { "<a/><!doctype", true },
        { "<!Doctype a []><a/>", true },
        { "<a><!ENTITY e \"x\"></a>", true },
        { "<a><!entity", true },
        { "<!Entity", true },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", false },
        { "<?xml version='1.0' encoding='utf8'?><a/>", false },
        { "<?xml version=\"1.0\" encoding=\"utf-16le\"?><a/>", false },
        { "<?xml version=\"1.0\" encoding=\"UTF-7\"?><a/>", true },
        { "<?xml version=\"1.0\" encoding=\"", true },
        { QByteArray("<\0!\0D\0", 6), true },
        { QByteArray("\0<\0!\0D", 6), true },
        { QByteArray("\xFF\xFE<\0?\0x\0", 8), false },
        { QByteArray("<\0\0\0?\0\0\0", 8), true },
        { QByteArray("\0\0\0<\0\0\0?", 8), true },
        { "<!-- a comment --><a/>", false },
    };
    for (const auto &[bytes, unsafe] : cases) {
        // Hex, since some cases hold zero bytes and other bytes that would not print.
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
    // Numbers are brought into range rather than dropped: 7 stars become 5, class 12 becomes 8, a
    // rejection of -1 becomes 0. Rotation wraps by quarter turns, so -1 gives 3 and 6 gives 2.
    // Blanks around a number are accepted in element text but not in an attribute. An explicit
    // ColorClass beats a label, even when it is 0, and an explicit Tagged beats Prefs. In Prefs
    // "1:3:4:0" the first piece is the tag and the second the colour; the 4 is not taken as stars.
    const Case cases[] = {
        { "attributes",
            "    xmp:Rating=\"3\" photomechanic:ColorClass=\"2\" photomechanic:Tagged=\"True\" "
            "kavlo:Rotation=\"-1\"/>",
            values(2, 3, true, 3) },
        { "elements padded with blanks",
            "   >\n   <xmp:Rating>\n 3 \n</xmp:Rating>\n  "
            "<photomechanic:Tagged>1</photomechanic:Tagged>"
            "\n  </rdf:Description>",
            values(0, 3, true) },
        { "attribute padded with blanks", "    xmp:Rating=\" 3\"/>", values(0, 0, false) },
        { "rejected", "    xmp:Rating=\"-1\"/>", values(0, 0, false) },
        { "too many stars", "    xmp:Rating=\"+7\" kavlo:Rotation=\"6\"/>",
            values(0, 5, false, 2) },
        { "English label", "    xmp:Label=\"red\"/>", values(1, 0, false) },
        { "label overruled", "    xmp:Label=\"red\" photomechanic:ColorClass=\"0\"/>",
            values(0, 0, false) },
        { "colour class out of range", "    photomechanic:ColorClass=\"12\"/>",
            values(8, 0, false) },
        { "unknown label", "    xmp:Label=\"Winner\" photomechanic:Tagged=\"yes\"/>",
            values(0, 0, false) },
        { "prefs", "    photomechanic:Prefs=\"1:3:4:0\"/>", values(3, 0, true) },
        { "prefs with a tag",
            "    photomechanic:Prefs=\"1:x:4:0\" photomechanic:Tagged=\"false\"/>",
            values(0, 0, false) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("IMG_1.xmp"), sidecarWith(c.description));
        const std::optional<XMPMarkValues> read = XMPStore::shared().readMarks(path);
        // Has to be an ASSERT: the next line dereferences the optional, which is undefined when it
        // is empty.
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.expected);
    }
}

// An empty optional is different from marks that are all zero: it tells the caller there was
// nothing to read, rather than that the marks had been cleared.
TEST(XMPRead, GivesNothingForMissingUnsafeOrEmptySidecars)
{
    TempDir dir;
    EXPECT_FALSE(XMPStore::shared().readMarks(dir.filePath(QStringLiteral("none.xmp"))));
    const QString unsafe = dir.write(QStringLiteral("a.xmp"),
        "<!DOCTYPE x [<!ENTITY e \"5\">]>" + sidecarWith("xmp:Rating=\"&e;\"/>"));
    EXPECT_FALSE(XMPStore::shared().readMarks(unsafe));
    const QString empty = dir.write(QStringLiteral("b.xmp"), "");
    EXPECT_FALSE(XMPStore::shared().readMarks(empty));
    const QString noDescription
        = dir.write(QStringLiteral("c.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    EXPECT_FALSE(XMPStore::shared().readMarks(noDescription));
    const QString broken = dir.write(QStringLiteral("d.xmp"), "<x:xmpmeta");
    EXPECT_FALSE(XMPStore::shared().readMarks(broken));
}

TEST(XMPRead, FindsASidecarWhateverItsLetterCase)
{
    TempDir dir;
    // On a file system that distinguishes letter case, the path asked for below does not exist, so
    // the store has to find this file by comparing names.
    dir.write(QStringLiteral("IMG_1.XMP"), sidecarWith("    xmp:Rating=\"4\"/>"));
    const std::optional<XMPMarkValues> read
        = XMPStore::shared().readMarks(dir.filePath(QStringLiteral("IMG_1.xmp")));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rating, 4);
}

TEST(XMPWrite, ANewSidecarHoldsTheMarksOtherToolsRead)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
    ASSERT_EQ(XMPStore::shared().writeMarks(values(3, 4, true, 1, 3), path).status,
        XMPStore::WriteResult::Status::written);
    // The saved file indents rdf:RDF by two blanks, while the packet from newSidecarPacket() uses
    // one, so the two texts cannot be compared directly.
    const QByteArray bytes = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Kavlo\">\n"
                                 "  <rdf:RDF"));
    // The marks read back compare equal to ones without an orientation, although 3 was written;
    // that value can be checked only through exiftool below.
    EXPECT_EQ(XMPStore::shared().readMarks(path), values(3, 4, true, 1));
    // GTEST_SKIP leaves the test at this point, so what needs no tool is checked above it and
    // still counts where exiftool is missing.
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const QJsonObject tags = exiftoolXMP(path);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-xmp:Rating")).toInt(), 4);
    // No label was passed in: the text is derived from colour class 3 and the label names in use.
    EXPECT_EQ(tags.value(QStringLiteral("XMP-xmp:Label")).toString(), QStringLiteral("Verde"));
    EXPECT_EQ(tags.value(QStringLiteral("XMP-photomech:ColorClass")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-photomech:Tagged")).toBool(), true);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-tiff:Orientation")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("XMP-kavlo:Rotation")).toInt(), 1);

    // No colour, no turn: no label, no rotation, no orientation.
    const QString plain = dir.filePath(QStringLiteral("IMG_2.xmp"));
    // Orientation 1 is passed, but with no rotation there is nothing to record, so it must not
    // reach the file. Zero stars, class 0 and "not tagged" are written out explicitly.
    XMPStore::shared().writeMarks(values(0, 0, false, 0, 1), plain);
    const QJsonObject plainTags = exiftoolXMP(plain);
    // The defaults here (-1, and true for the tag) differ from the expected values, so a tag
    // missing from the output fails instead of passing as zero.
    EXPECT_EQ(plainTags.value(QStringLiteral("XMP-xmp:Rating")).toInt(-1), 0);
    EXPECT_EQ(plainTags.value(QStringLiteral("XMP-photomech:ColorClass")).toInt(-1), 0);
    EXPECT_EQ(plainTags.value(QStringLiteral("XMP-photomech:Tagged")).toBool(true), false);
    EXPECT_FALSE(plainTags.contains(QStringLiteral("XMP-xmp:Label")));
    EXPECT_FALSE(plainTags.contains(QStringLiteral("XMP-kavlo:Rotation")));
    EXPECT_FALSE(plainTags.contains(QStringLiteral("XMP-tiff:Orientation")));
}

TEST(XMPWrite, TheNewSidecarPacketIsFixed)
{
    // Compared in full, blanks included: there is no newline after the last tag, and only the xmp
    // and photomechanic prefixes are declared on the description.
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
    // These fixtures come from exiftool and are copied first, so the originals are never written
    // to.
    for (const char *fixture : { "XMP.xmp", "XMP5.xmp", "XMP6.xmp", "PLUS.xmp" }) {
        SCOPED_TRACE(fixture);
        TempDir dir;
        const QString path
            = dir.copy(fixturePath(QStringLiteral("exiftool/") + QLatin1String(fixture)),
                QStringLiteral("IMG_1.xmp"));
        const QByteArray before = dir.read(QStringLiteral("IMG_1.xmp"));
        const QJsonObject tagsBefore = exiftoolXMP(path);
        // Without this, an exiftool run that read nothing would leave the loop below with no tags
        // to compare, and the test would pass.
        ASSERT_FALSE(tagsBefore.isEmpty());
        ASSERT_EQ(XMPStore::shared().writeMarks(values(2, 5, true), path).status,
            XMPStore::WriteResult::Status::written);
        const QJsonObject tagsAfter = exiftoolXMP(path);
        // The tags a write may change. Orientation and rotation are not listed, because the marks
        // written here carry no turn and must leave both as they were.
        const QStringList ours { QStringLiteral("XMP-xmp:Rating"), QStringLiteral("XMP-xmp:Label"),
            QStringLiteral("XMP-photomech:ColorClass"), QStringLiteral("XMP-photomech:Tagged") };
        // Goes through the tags found before the write, so one that was lost shows up as an
        // undefined value that does not match.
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
    // This fixture binds the xmp namespace to the prefix xap. What identifies a property is its
    // namespace, so the store must reuse that prefix rather than declare a second one for the same
    // namespace.
    const QString path
        = dir.copy(fixturePath(QStringLiteral("exiftool/XMP.xmp")), QStringLiteral("IMG_1.xmp"));
    XMPStore::shared().writeMarks(values(1, 3, false), path);
    const QByteArray after = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(after.contains("xap:Rating=\"3\""));
    EXPECT_TRUE(after.contains("xap:Label=\"Rojo\""));
    EXPECT_FALSE(after.contains("xmlns:xmp="));
    // One match means the old rating was replaced; a second property under another prefix would
    // give two.
    EXPECT_EQ(after.count("Rating="), 1);
}

TEST(XMPWrite, APrefixBoundToAnotherNamespaceGetsASuffix)
{
    TempDir dir;
    // The photomechanic prefix is taken by an unrelated namespace here. Writing
    // photomechanic:ColorClass="4" would overwrite that tool's value, so the store needs a prefix
    // of its own and must leave "keep" alone.
    const QString path = dir.write(QStringLiteral("IMG_1.xmp"),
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
    // Reading goes by namespace as well, so the suffixed prefix is understood and the foreign
    // ColorClass is not mistaken for a mark.
    EXPECT_EQ(XMPStore::shared().readMarks(path), values(4, 1, true));
    // The XML declaration the file lacked is not added.
    EXPECT_TRUE(after.startsWith("<x:xmpmeta"));
}

TEST(XMPWrite, PrefsKeepsItsOtherPieces)
{
    TempDir dir;
    const QString path = dir.write(
        QStringLiteral("IMG_1.xmp"), sidecarWith("    photomechanic:Prefs=\"1:3:4:17\"/>"));
    // The pieces are tag, colour, stars and a remainder. Not tagged, class 0 and two stars turn
    // "1:3:4:17" into "0:0:2:17", with the 17 kept as found.
    XMPStore::shared().writeMarks(values(0, 2, false), path);
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_1.xmp")).contains("photomechanic:Prefs=\"0:0:2:17\""));
    // With only two pieces there is no place for the stars, so the value stays untouched even
    // though colour 5 is being written.
    const QString shortPrefs
        = dir.write(QStringLiteral("IMG_2.xmp"), sidecarWith("    photomechanic:Prefs=\"1:3\"/>"));
    XMPStore::shared().writeMarks(values(5, 2, false), shortPrefs);
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_2.xmp")).contains("photomechanic:Prefs=\"1:3\""));
}

TEST(XMPWrite, TheTurnIsWrittenAndTakenBackButAnotherToolsOrientationStays)
{
    TempDir dir;
    const QString path
        = dir.write(QStringLiteral("IMG_1.xmp"), sidecarWith("    tiff:Orientation=\"6\"/>"));
    // Neither the marks nor the sidecar has a rotation, so the stored 6 belongs to another tool
    // and the 1 passed in is ignored.
    XMPStore::shared().writeMarks(values(0, 1, false, 0, 1), path);
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_1.xmp")).contains("tiff:Orientation=\"6\""));

    // One quarter turn clockwise from orientation 6 gives 3. The rotation is stored beside it,
    // which lets a later write tell that this orientation was set for a turn.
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

// Puts each refused sidecar through a write, a read and an edit, and compares the folder before
// and after. Each call runs under promptly(), because opening a pipe without a writer would
// otherwise hang the whole test run.
TEST(XMPWrite, RefusedSidecarsAreFailuresThatLeaveThemAsTheyWere)
{
    const TempDir outside;
    const QString unreadable = QStringLiteral("no se pudo leer un .xmp — no se modifica");
    const QString noDescription
        = QStringLiteral("un .xmp no tiene rdf:Description — no se modifica");
    for (const RefusedSidecar &c : refusedSidecars(outside)) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
        if (!c.make(path)) {
            if (!c.privileged)
                ADD_FAILURE() << "the sidecar could not be made";
            continue;
        }
        const QByteArray before = folderState(dir.path());
        // Created anew for each case and after the sidecar is made, so the count below covers the
        // messages of this write alone.
        const LogCapture log;

        const std::optional<XMPStore::WriteResult> result = promptly(
            [&] { return XMPStore::shared().writeMarks(values(3, 5, true, 1, 6), path); }, path);
        // The outer optional tells whether the call came back in time; the WriteResult inside it
        // converts to false when nothing was written.
        ASSERT_TRUE(result) << "the write did not return";
        EXPECT_FALSE(*result);
        EXPECT_EQ(result->status, XMPStore::WriteResult::Status::refused);
        EXPECT_EQ(result->refusal, c.refusal);
        EXPECT_TRUE(result->message.startsWith(
            QStringLiteral("No se pudieron guardar las marcas en «IMG_1.xmp»: ")));
        EXPECT_TRUE(result->message.endsWith(
            QStringLiteral("; no se ha modificado, para no perder lo que guarda")));
        // Counted before the read and the edit below, so anything those two log does not affect
        // it.
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().first().startsWith(
            c.refusal == XMPStore::Refusal::noDescription ? noDescription : unreadable));
        // The log must not reveal the folder; the message for the user names the file without its
        // path as well.
        EXPECT_FALSE(log.messages().first().contains(dir.path()));

        // Neither read nor edited either.
        const std::optional<std::optional<XMPMarkValues>> read
            = promptly([&] { return XMPStore::shared().readMarks(path); }, path);
        ASSERT_TRUE(read) << "the read did not return";
        EXPECT_FALSE(*read);
        const std::optional<bool> edited = promptly(
            [&] {
                // For an accepted sidecar this would add a city and ask for the write, so an
                // unchanged folder shows that the store refused it. value(0) gives a null node on
                // an empty list, where first() would not be allowed.
                return XMPStore::shared().editSidecar(path, [](_xmlDoc *document) {
                    const QList<_xmlNode *> found = XMPStore::descriptions(document);
                    XMPStore::setProperty(found, found.value(0), QStringLiteral("City"),
                        QStringLiteral("http://ns.adobe.com/photoshop/1.0/"),
                        QStringLiteral("photoshop"), QStringLiteral("Lugo"));
                    return !found.isEmpty();
                });
            },
            path);
        ASSERT_TRUE(edited) << "the edit did not return";
        EXPECT_FALSE(*edited);
        EXPECT_EQ(folderState(dir.path()), before);
    }
    // The message takes just the file name from the path, so /f/ does not appear in it.
    EXPECT_EQ(XMPStore::refusalMessage(QStringLiteral("/f/IMG_1.xmp"), XMPStore::Refusal::unsafe),
        QStringLiteral("No se pudieron guardar las marcas en «IMG_1.xmp»: su XML no se "
                       "puede leer con seguridad; no se ha modificado, para no perder lo "
                       "que guarda"));
}

TEST(XMPWrite, ARefusedSidecarReachesTheUserOnceAsAFailedMark)
{
    // Makes the sidecar the place where marks are stored, so the rating below has to go through
    // the refused file.
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    const TempDir outside;
    for (const RefusedSidecar &c : refusedSidecars(outside)) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString image = dir.write(QStringLiteral("IMG_1.JPG"), "jpeg");
        if (!c.make(dir.filePath(QStringLiteral("IMG_1.xmp")))) {
            EXPECT_TRUE(c.privileged) << "the sidecar could not be made";
            continue;
        }
        const std::shared_ptr<Photo> photo = photoOf({ image });
        ASSERT_TRUE(photo);
        // Confirms that the photo points to the sidecar just made; otherwise an unchanged folder
        // would prove nothing.
        ASSERT_EQ(photo->sidecarURL(), dir.filePath(QStringLiteral("IMG_1.xmp")));
        // Only the sidecar is looked at: the attribute of the image is not part of the state.
        const QByteArray before = folderState(dir.path());

        QStringList texts;
        // The handler refers to this iteration's list while the store outlives it, so it has to be
        // removed before the list goes. Use EXPECT, not ASSERT, until then: an ASSERT returns at
        // once and would leave the shared store calling into a destroyed list.
        MarksStore::shared().setOnError([&texts](const QString &text) { texts.append(text); });
        {
            AppState state(Preferences::shared());
            photo->setRating(4);
            state.storeMarks(photo);
            // Flushing completes the queued write, but the error may still be on its way through
            // the event loop, hence the wait that follows.
            flushMarkWrites();
            EXPECT_TRUE(waitUntil([&] { return !texts.isEmpty(); }));
            // Lets a second report that is already queued arrive too, so the count of one below
            // really means the user is told once.
            QCoreApplication::processEvents();
        }
        MarksStore::shared().setOnError({});

        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts.first(),
            XMPStore::refusalMessage(dir.filePath(QStringLiteral("IMG_1.xmp")), c.refusal));
        EXPECT_EQ(folderState(dir.path()), before);
    }
}

TEST(XMPSafety, AnElementWithAHugeNumberOfAttributesIsRefusedQuickly)
{
    TempDir dir;
    // 200,000 attributes in one element, 3.8 MB: libxml2 alone took minutes over them.
    QByteArray attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += " attr" + QByteArray::number(i) + "=\"value\"";
    const QString path = dir.write(
        QStringLiteral("IMG_1.xmp"), sidecarWith("    xmp:Rating=\"2\"" + attributes + "/>"));
    const QByteArray before = dir.read(QStringLiteral("IMG_1.xmp"));
    // Guards the test data: the file must be this large to exercise the attribute limit, yet stay
    // under 16 MiB, or it would be refused as too large instead of unsafe.
    ASSERT_GT(before.size(), 3000000);

    // The time covers a read and a write together, so the excess has to be noticed on both paths
    // before the parser gets the bytes.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(XMPStore::shared().readMarks(path));
    const XMPStore::WriteResult result = XMPStore::shared().writeMarks(values(1, 1, false), path);
    // Generous: both take a few milliseconds, even under the sanitizers.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(result.refusal, XMPStore::Refusal::unsafe);
    EXPECT_EQ(dir.read(QStringLiteral("IMG_1.xmp")), before);

    // Up to the limit a sidecar is read as usual.
    attributes.clear();
    // The description already has six attributes: rdf:about, four namespace declarations and the
    // rating. Adding the limit minus 7 brings it to one below the limit.
    for (qsizetype i = 0; i < XMLLimits::maxAttributesPerElement - 7; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    const QString many = dir.write(
        QStringLiteral("IMG_2.xmp"), sidecarWith("    xmp:Rating=\"2\"" + attributes + "/>"));
    const std::optional<XMPMarkValues> read = XMPStore::shared().readMarks(many);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rating, 2);
}

TEST(XMPSafety, ElementsAndAttributesAreCountedBeforeParsing)
{
    // An element whose attribute names all differ (a0, a1 and so on), each with the same value.
    // The value can hold "=" or ">" to check that quoted text is not taken for markup.
    const auto element = [](qsizetype attributes, const QByteArray &value = "v") -> QByteArray {
        QByteArray text = "<e";
        for (qsizetype i = 0; i < attributes; ++i)
            text += " a" + QByteArray::number(i) + "=\"" + value + "\"";
        return text + "/>";
    };
    // Adds the FF FE mark for little-endian text, which matches what utf16() gives on a
    // little-endian machine. Each unit takes two bytes, so the length in bytes is twice the
    // string's size.
    const auto utf16 = [](const QByteArray &text) -> QByteArray {
        const QString string = QString::fromUtf8(text);
        return QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char *>(string.utf16()), string.size() * 2);
    };
    const qsizetype perElement = XMLLimits::maxAttributesPerElement;
    // Either exactly at a limit or full of things that merely look like markup. Equal signs in
    // values, text and instructions, and tags inside comments or CDATA, must not be counted; 5,000
    // of them would give a false alarm if they were.
    const std::pair<const char *, QByteArray> within[] = {
        { "attributes up to the limit", element(perElement) },
        { "equal signs in values", element(2, QByteArray(5000, '=')) + element(1, "a>b") },
        { "equal signs in text", "<a>" + QByteArray(5000, '=') + "</a>" },
        { "comments", "<a><!--" + element(perElement + 1) + "--></a>" },
        { "CDATA", "<a><![CDATA[" + element(perElement + 1) + "]]></a>" },
        { "instructions", "<?p " + QByteArray(5000, '=') + "?><a/>" },
        { "elements up to the limit", QByteArray("<a/>").repeated(XMLLimits::maxElements) },
        { "UTF-16 up to the limit", utf16(element(perElement)) },
        { "UTF-8 beyond ASCII", "<a b=\"" + QByteArray("é=").repeated(3000) + "\"/>" },
    };
    for (const auto &[name, bytes] : within) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(XMLLimits::exceeded(bytes));
    }
    // "Attributes of the document" keeps each element at its own limit and goes over the total:
    // with limits of, say, 300 per element and 1,000 in all, 1000 / 300 + 1 = 4 elements hold
    // 1,200. Namespace declarations count as attributes. The big-endian case repeats a 10-byte
    // attribute (five characters) and never closes its tag, so the count cannot rely on finding
    // the end.
    const std::pair<const char *, QByteArray> beyond[] = {
        { "attributes of one element", element(perElement + 1) },
        { "namespace declarations",
            "<a" + QByteArray(" xmlns:p=\"u\"").repeated(perElement + 1) + "/>" },
        { "attributes of the document",
            element(perElement).repeated(XMLLimits::maxAttributes / perElement + 1) },
        { "elements", QByteArray("<a/>").repeated(XMLLimits::maxElements + 1) },
        { "UTF-16", utf16(element(perElement + 1)) },
        { "UTF-16 big-endian without a mark",
            QByteArray("\0<\0a", 4)
                + QByteArray("\0 \0a\0=\0\"\0\"", 10).repeated(perElement + 1) },
    };
    for (const auto &[name, bytes] : beyond) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(XMLLimits::exceeded(bytes));
        // The general check includes the limits, so callers of isUnsafeXML need no second call.
        EXPECT_TRUE(isUnsafeXML(bytes));
    }
}

TEST(XMPWrite, AnExistingSidecarOfAnyLetterCaseIsWrittenInPlace)
{
    TempDir dir;
    dir.write(QStringLiteral("IMG_1.XMP"), sidecarWith("    xmp:Rating=\"1\"/>"));
    XMPStore::shared().writeMarks(values(0, 4, false), dir.filePath(QStringLiteral("IMG_1.xmp")));
    // A single entry under its old name shows that no second sidecar was made beside the first;
    // hidden files are listed so that a leftover temporary one would show as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("IMG_1.XMP") });
    EXPECT_TRUE(dir.read(QStringLiteral("IMG_1.XMP")).contains("xmp:Rating=\"4\""));
}

TEST(XMPWrite, AFailedWriteIsLoggedAndWordedForTheUser)
{
    TempDir dir;
    const LogCapture log;
    // The folder "missing" does not exist, so there is nowhere to write. That is a failure,
    // distinct from a refusal, where an existing sidecar is left alone on purpose.
    const XMPStore::WriteResult result = XMPStore::shared().writeMarks(
        values(1, 1, false), dir.filePath(QStringLiteral("missing/IMG_1.xmp")));
    EXPECT_EQ(result.status, XMPStore::WriteResult::Status::failed);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("error guardando un .xmp: ")));
    // Longer than the fixed opening, so a reason has to follow it.
    EXPECT_GT(result.message.size(), QStringLiteral("error guardando un .xmp: ").size());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(result.message));
}

TEST(XMPEdit, WritesOnlyWhenTheEditAsksForIt)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
    // Returning false means the edit changed nothing worth saving, and then no new sidecar may
    // appear either.
    EXPECT_FALSE(XMPStore::shared().editSidecar(path, [](_xmlDoc *) { return false; }));
    EXPECT_FALSE(QFile::exists(path));
    // The sidecar still does not exist, so the edit works on a new document, which already has a
    // description to put the property in.
    EXPECT_TRUE(XMPStore::shared().editSidecar(path, [](_xmlDoc *document) {
        const QList<_xmlNode *> found = XMPStore::descriptions(document);
        XMPStore::setProperty(found, found.value(0), QStringLiteral("City"),
            QStringLiteral("http://ns.adobe.com/photoshop/1.0/"), QStringLiteral("photoshop"),
            QStringLiteral("Lugo"));
        return true;
    }));
    const XMLDocument document = XMPStore::loadDocument(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(XMPStore::propertyValue(XMPStore::descriptions(document.get()),
                  QStringLiteral("City"), QStringLiteral("http://ns.adobe.com/photoshop/1.0/")),
        QStringLiteral("Lugo"));
    dir.write(QStringLiteral("IMG_2.xmp"), "<!DOCTYPE a><a/>");
    // The edit returns true, yet the declaration in the file takes precedence: the call fails and
    // the bytes stay as they were.
    EXPECT_FALSE(XMPStore::shared().editSidecar(
        dir.filePath(QStringLiteral("IMG_2.xmp")), [](_xmlDoc *) { return true; }));
    EXPECT_EQ(dir.read(QStringLiteral("IMG_2.xmp")), "<!DOCTYPE a><a/>");
}

TEST(XMPLabelNames, WrittenNamesFollowTheChosenLabels)
{
    // With no preference set, the first preset supplies the names. Colour classes 1 to 8 have one;
    // 0, 9 and -1 give nothing.
    EXPECT_EQ(adobeLabelNames(), adobeLabelPresets().first().labels);
    EXPECT_EQ(xmpLabelName(1), QStringLiteral("Rojo"));
    EXPECT_EQ(xmpLabelName(0), std::nullopt);
    EXPECT_EQ(xmpLabelName(9), std::nullopt);
    EXPECT_EQ(xmpLabelName(-1), std::nullopt);
    // A usable list has five names. One of 4 or 6 is ignored as a whole and the default stays in
    // force: with six names, class 5 would otherwise be written as "N4".
    for (const int count : { 4, 6 }) {
        SCOPED_TRACE(count);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("N%1").arg(i));
        const PreferenceScope labels(QStringLiteral("adobeLabels"), names);
        EXPECT_EQ(xmpLabelName(5), QStringLiteral("Morado"));
    }
    // The chosen labels cover classes 1 to 5. Classes 6 to 8 keep their fixed names whichever
    // preset is in use, and "Rojo" is still recognised on reading although it is no longer the
    // name written.
    const PreferenceScope bridge(QStringLiteral("adobeLabels"), adobeLabelPresets().at(2).labels);
    EXPECT_EQ(xmpLabelName(2), QStringLiteral("Second"));
    EXPECT_EQ(xmpLabelName(6), QStringLiteral("Naranja"));
    EXPECT_EQ(xmpLabelName(7), QStringLiteral("Rosa"));
    EXPECT_EQ(xmpLabelName(8), QStringLiteral("Gris"));
    EXPECT_EQ(colorClassForLabel(QStringLiteral("Rojo")), ColorClass::c1);
}

// Labels as another tool writes them into a sidecar, and the names in use as it reads them.
TEST(XMPLabelNames, LabelsOtherToolsWriteAndRead)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    // Names from several presets and languages are understood whichever are in use. Letter case
    // and surrounding blanks do not matter, as in "  review ", and an unknown label such as
    // "Winner" gives class 0 instead of failing the read.
    const std::pair<const char *, int> written[] = {
        { "Rojo", 1 },
        { "Yellow", 2 },
        { "Approved", 3 },
        { "  review ", 4 },
        { "To Do", 5 },
        { "Naranja", 6 },
        { "pink", 7 },
        { "Grey", 8 },
        { "Winner", 0 },
    };
    for (const auto &[label, colorClass] : written) {
        SCOPED_TRACE(label);
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
        // With -o and no source file, exiftool creates the sidecar from the tag given, so its
        // layout is the tool's own and not that of sidecarWith().
        const ToolResult result = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-q"), QStringLiteral("-o"), path,
                QStringLiteral("-XMP-xmp:Label=") + QString::fromUtf8(label) });
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const std::optional<XMPMarkValues> read = XMPStore::shared().readMarks(path);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->colorClass, colorClass);
    }

    const PreferenceScope bridge(QStringLiteral("adobeLabels"), adobeLabelPresets().at(2).labels);
    // Classes 2 and 5 take their names from the chosen preset, class 7 its fixed one.
    const std::pair<int, const char *> names[] = { { 2, "Second" }, { 5, "To Do" }, { 7, "Rosa" } };
    for (const auto &[colorClass, label] : names) {
        SCOPED_TRACE(label);
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("IMG_1.xmp"));
        ASSERT_EQ(XMPStore::shared().writeMarks(values(colorClass, 0, false), path).status,
            XMPStore::WriteResult::Status::written);
        EXPECT_EQ(exiftoolXMP(path).value(QStringLiteral("XMP-xmp:Label")).toString(),
            QString::fromUtf8(label));
    }
}

TEST(XMPLabelNames, LabelsReadInAnyKnownLanguage)
{
    // Blanks and tabs around a label are removed, but a newline is not, so "rojo\n" is unknown. A
    // label of nothing but blanks gives no colour.
    const std::pair<const char *, std::optional<ColorClass>> cases[] = {
        { " select\t", ColorClass::c1 },
        { "To Do", ColorClass::c5 },
        { "purple", ColorClass::c5 },
        { "Naranja", ColorClass::c6 },
        { "grey", ColorClass::c8 },
        { "GRAY", ColorClass::c8 },
        { "ORANGE", ColorClass::c6 },
        { "pink", ColorClass::c7 },
        { "verde", ColorClass::c3 },
        { "Winner", std::nullopt },
        { "  ", std::nullopt },
        { "rojo\n", std::nullopt },
    };
    for (const auto &[label, colour] : cases) {
        SCOPED_TRACE(label);
        EXPECT_EQ(colorClassForLabel(QString::fromUtf8(label)), colour);
    }
    // Names in use come first.
    const PreferenceScope custom(QStringLiteral("adobeLabels"),
        QStringList { QStringLiteral("Azul"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d"), QStringLiteral("e") });
    EXPECT_EQ(colorClassForLabel(QStringLiteral("azul")), ColorClass::c1);
}

namespace {

// A sidecar another tool wrote, what Kavlo then stores, and what exiftool reads back.
struct ForeignRatingCase
{
    const char *name;
    // Holds the whole sidecar, already wrapped by sidecarWith(), not just the description part.
    QByteArray description;
    XMPMarkValues written;
    // The rating as exiftool must find it, which can be -1 for a rejection even though 0 stars
    // were written.
    int rating;
    // The percentage exiftool reads; absent when there must be none.
    std::optional<int> percent;
};

} // namespace

TEST(XMPWrite, AnotherToolsRejectionAndPercentageFollowOnlyTheStarsSet)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    // The MicrosoftPhoto prefix is not among those sidecarWith() declares, so each description
    // brings its own declaration.
    const QByteArray rejected = "    xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"\n"
                                "    xmp:Rating=\"-1\" MicrosoftPhoto:RatingPercent=\"1\"/>";
    const QByteArray fourStars = "    xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"\n"
                                 "    xmp:Rating=\"4\" MicrosoftPhoto:RatingPercent=\"75\"/>";
    // A rejection already reads as 0 stars, so writing 0 over it changes nothing and -1 stays,
    // with its percentage. When the stars do change, a percentage that is present follows them: 1,
    // 25, 50, 75 and 99 for one to five stars, and it is removed for none. One that was absent is
    // not added.
    const QList<ForeignRatingCase> cases {
        { "a rejected photo given a colour stays rejected", sidecarWith(rejected),
            values(2, 0, false), -1, 1 },
        { "a rejected photo tagged stays rejected", sidecarWith(rejected), values(0, 0, true), -1,
            1 },
        { "a rejected photo given three stars has them", sidecarWith(rejected), values(0, 3, false),
            3, 50 },
        { "a rejection without a percentage gets none", sidecarWith("    xmp:Rating=\"-1\"/>"),
            values(0, 5, false), 5, std::nullopt },
        { "unchanged stars keep the percentage", sidecarWith(fourStars), values(1, 4, false), 4,
            75 },
        { "one star", sidecarWith(fourStars), values(0, 1, false), 1, 1 },
        { "two stars", sidecarWith(fourStars), values(0, 2, false), 2, 25 },
        { "five stars", sidecarWith(fourStars), values(0, 5, false), 5, 99 },
        { "no stars take the percentage away", sidecarWith(fourStars), values(0, 0, false), 0,
            std::nullopt },
    };
    for (const ForeignRatingCase &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempDir dir;
        const QString path = dir.write(QStringLiteral("IMG_1.xmp"), testCase.description);
        ASSERT_EQ(XMPStore::shared().writeMarks(testCase.written, path).status,
            XMPStore::WriteResult::Status::written);
        const QJsonObject tags = exiftoolXMP(path);
        // The default of 100 lies outside the expected ratings. Here -1 is a valid result, so it
        // could not reveal a missing tag.
        EXPECT_EQ(tags.value(QStringLiteral("XMP-xmp:Rating")).toInt(100), testCase.rating);
        if (testCase.percent)
            EXPECT_EQ(tags.value(QStringLiteral("XMP-microsoft:RatingPercent")).toInt(-100),
                *testCase.percent);
        else
            EXPECT_FALSE(tags.contains(QStringLiteral("XMP-microsoft:RatingPercent")));
        EXPECT_EQ(tags.value(QStringLiteral("XMP-photomech:ColorClass")).toInt(-1),
            testCase.written.colorClass);
        // Kavlo itself reads the rejection as no stars.
        const std::optional<XMPMarkValues> read = XMPStore::shared().readMarks(path);
        ASSERT_TRUE(read);
        // Turns the expected -1 into 0, while ratings from 0 to 5 pass through unchanged.
        EXPECT_EQ(read->rating, std::max(testCase.rating, 0));
    }
}
