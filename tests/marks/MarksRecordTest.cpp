/*
 * Holds marks to their exact stored form: one photo's record as JSON for its attribute, a folder's
 * marks file as sorted JSON, and the keys that files, folders and cameras are stored under. Marks
 * tests take a record through encodeAttribute and decode, while MarksFile tests work on bytes in
 * memory or call load on a temporary folder. Reading has two levels: decode gives nothing for a
 * file with a fault in its structure, whereas parse and load report a state and hand over the
 * records that could be salvaged. Inside a record, reading is lenient, and a bad value costs only
 * its own field.
 */
#include "marks/Marks.h"
#include "marks/MarksFile.h"
#include "model/CameraID.h"
#include "platform/files/FileNames.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Gives c, r, t, o and k a value each, so a writer that loses or misplaces one shows up. The crop
// lies inside the frame (0.1 + 0.5 and 0.2 + 0.6 stay below 1), so reading it back changes nothing
// and round trips compare equal.
Marks fullRecord()
{
    Marks marks;
    marks.c = 3;
    marks.r = 4;
    marks.t = true;
    marks.o = 1;
    marks.k = CropSpec { 0.1, 0.2, 0.5, 0.6, 1.5 };
    return marks;
}

} // namespace

// The attribute's order is c, r, t, o, k and, inside the crop, x, y, w, h, angle. This differs
// from the folder's file, which sorts its keys, so the two writers cannot stand in for each other.
TEST(Marks, AttributeValueHoldsThePresentFieldsInFieldOrder)
{
    struct Case
    {
        Marks marks;
        QByteArray bytes;
    };
    Marks rated;
    rated.r = 5;
    Marks untagged;
    // False is a set value, not an absent one: it is written as "t":false and has to come back
    // that way.
    untagged.t = false;
    untagged.o = 2;
    const Case cases[] = {
        { fullRecord(),
            R"({"c":3,"r":4,"t":true,"o":1,"k":{"x":0.1,"y":0.2,"w":0.5,"h":0.6,"angle":1.5}})" },
        { rated, R"({"r":5})" },
        { untagged, R"({"t":false,"o":2})" },
        { Marks(), "{}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        const std::optional<QByteArray> encoded = c.marks.encodeAttribute();
        ASSERT_TRUE(encoded);
        EXPECT_EQ(*encoded, c.bytes);
        // An empty record is still a record: "{}" decodes to a Marks with nothing set, not to an
        // empty optional, which would compare unequal here.
        EXPECT_EQ(Marks::decode(*encoded), c.marks);
    }
}

// JSON has no way to write NaN or infinity. One such number makes both writers refuse the whole
// record, including its valid rating of 2, rather than write it without the crop.
TEST(Marks, NonFiniteCropNumbersCannotBeEncoded)
{
    for (const double bad : { std::nan(""), std::numeric_limits<double>::infinity() }) {
        Marks marks;
        marks.r = 2;
        marks.k = CropSpec { 0.1, 0.1, 0.5, 0.5, bad };
        EXPECT_FALSE(marks.encodeAttribute());
        QByteArray out;
        EXPECT_FALSE(marks.appendSorted(out));
    }
}

// A field of the wrong type or out of range is left unset and its neighbours stay. Only text that
// is not a complete JSON object gives no record at all.
TEST(Marks, DecodingKeepsEachValidFieldOnItsOwn)
{
    struct Case
    {
        const char *json;
        Marks expected;
    };
    Marks ratingThree;
    ratingThree.r = 3;
    Marks tagOff;
    tagOff.t = false;
    Marks colourEight;
    colourEight.c = 8;
    colourEight.o = 3;
    Marks keptCrop;
    // On a crop of the whole frame the angle decides: 0.01 is kept as a real turn, while 0.005 in
    // the case before it counts as no crop.
    keptCrop.k = CropSpec { 0, 0, 1, 1, 0.01 };
    // A crop with a field missing or odd is repaired, not dropped.
    Marks repairedCrop;
    // The JSON has x 0.1 and w 1, which would end at 1.1, so the width is cut to 0.9 to end at the
    // frame's edge. The missing angle becomes 0.
    repairedCrop.k = CropSpec { 0.1, 0, 0.9, 1, 0 };
    Marks halfCrop;
    halfCrop.r = 3;
    // The angle given as text becomes 0, and neither the rest of the crop nor the rating beside it
    // is lost.
    halfCrop.k = CropSpec { 0.2, 0, 0.5, 1, 0 };
    // The cases mark out the limits: r 0, c 9, c -1, o 0 and o 4 are dropped, while c 8 and o 3
    // are kept. A number counts as whole by its value, so 3.0 reads as 3 and 3.5 is dropped. For
    // t, neither "yes" nor 1 stands for true, and a crop written as an array is ignored.
    const Case cases[] = {
        { R"({"r":0,"c":9,"o":4,"t":"yes"})", Marks() },
        { R"({"r":3,"c":"3"})", ratingThree },
        { R"({"r":3.0,"c":-1,"o":0})", ratingThree },
        { R"({"r":3.5})", Marks() },
        { R"({"t":false,"r":null,"extra":1})", tagOff },
        { R"({"c":8,"o":3,"t":1})", colourEight },
        { R"({"k":{"x":0,"y":0,"w":1,"h":1,"angle":0.005}})", Marks() },
        { R"({"k":{"x":0,"y":0,"w":1,"h":1,"angle":0.01}})", keptCrop },
        { R"({"k":{"x":0.1,"y":0,"w":1,"h":1}})", repairedCrop },
        { R"({"k":{"x":0.2,"y":0,"w":0.5,"h":1,"angle":"level"},"r":3})", halfCrop },
        { R"({"k":[0,0,1,1,0]})", Marks() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<Marks> decoded = Marks::decode(c.json);
        // Holds even where every field was dropped: the result is then an empty record, which
        // callers can tell from text that could not be decoded.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.expected);
    }
    for (const char *notRecord : { "[1]", "3", "\"r\"", "{", "" }) {
        SCOPED_TRACE(notRecord);
        EXPECT_FALSE(Marks::decode(notRecord));
    }
}

// The tolerance is 0.0001 on position and size, limit included: x 0.0001 and w 0.9999 pass, x
// 0.00011 and w 0.9998 do not. A turn of -0.0099 still counts as none, and a NaN angle never
// passes as unturned.
TEST(Marks, IdentityCropIsTheWholeFrameUnturned)
{
    EXPECT_TRUE(Marks::isIdentityCrop(CropSpec { 0.0001, 0.0001, 0.9999, 0.9999, -0.0099 }));
    EXPECT_FALSE(Marks::isIdentityCrop(CropSpec { 0.00011, 0, 1, 1, 0 }));
    EXPECT_FALSE(Marks::isIdentityCrop(CropSpec { 0, 0, 0.9998, 1, 0 }));
    EXPECT_FALSE(Marks::isIdentityCrop(CropSpec { 0, 0, 1, 1, std::nan("") }));
}

// Sorting applies at each level: the file's members, the records by key, the fields of a record
// and the numbers of a crop. Records go in out of order here, so the order in the bytes has to
// come from encode.
TEST(MarksFile, BytesAreCompactWithEveryObjectsKeysSorted)
{
    MarksFile file;
    // A record with no fields is written as {} and not skipped, so its key survives the round
    // trip.
    file.marks.insert(QStringLiteral("img_0002"), Marks());
    file.marks.insert(QStringLiteral("img_0001"), fullRecord());
    Marks second;
    second.r = 2;
    second.t = true;
    file.marks.insert(QStringLiteral("dsc_10"), second);
    file.cameraOffsets = CameraOffsets { { QStringLiteral("Canon|Canon EOS R5|S"), 3600 },
        { QStringLiteral("FUJIFILM|X-T4"), -90.5 } };
    const QByteArray expected
        = R"({"app":"Kavlo","cameraOffsets":{"Canon|Canon EOS R5|S":3600,"FUJIFILM|X-T4":-90.5},)"
          R"("marks":{"dsc_10":{"r":2,"t":true},"img_0001":{"c":3,"k":{"angle":1.5,"h":0.6,"w":0.5,)"
          R"("x":0.1,"y":0.2},"o":1,"r":4,"t":true},"img_0002":{}},"version":1})";
    const std::optional<QByteArray> bytes = file.encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, expected);
    EXPECT_EQ(MarksFile::decode(*bytes), file);

    // Offsets that are present but empty leave the whole member out, instead of writing
    // "cameraOffsets":{}.
    file.cameraOffsets = CameraOffsets();
    EXPECT_EQ(*file.encode(),
        R"({"app":"Kavlo","marks":{"dsc_10":{"r":2,"t":true},"img_0001":{"c":3,)"
        R"("k":{"angle":1.5,"h":0.6,"w":0.5,"x":0.1,"y":0.2},"o":1,"r":4,"t":true},)"
        R"("img_0002":{}},"version":1})");
}

TEST(MarksFile, KeysSortByCodePointAndEscapeAsJson)
{
    MarksFile file;
    Marks one;
    one.r = 1;
    file.marks.insert(QStringLiteral("ñandú"), one);
    file.marks.insert(QStringLiteral("zeta"), one);
    file.marks.insert(QStringLiteral("a\"b\\c\td"), one);
    file.marks.insert(QStringLiteral("💡"), one);
    // This key tells the two possible orders apart. U+FB01 is below the code point of 💡, U+1F4A1,
    // but above its first UTF-16 unit, 0xD83D, so comparing QString units would put 💡 first.
    file.marks.insert(QStringLiteral("\uFB01"), one);
    const std::optional<QByteArray> bytes = file.encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes,
        QStringLiteral(R"({"app":"Kavlo","marks":{"a\"b\\c\u0009d":{"r":1},)"
                       R"("zeta":{"r":1},"ñandú":{"r":1},"ﬁ":{"r":1},)"
                       R"("💡":{"r":1}},"version":1})")
            .toUtf8());
    const std::optional<MarksFile> decoded = MarksFile::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->marks, file.marks);
}

TEST(MarksFile, NamesThatAreNotUtf8KeepARecordEachAsEscapesOtherReadersTakeBack)
{
    MarksFile file;
    Marks one;
    one.r = 1;
    Marks two;
    two.r = 2;
    file.marks.insert(FileNames::decode("bad\xff"), one);
    file.marks.insert(FileNames::decode("bad\xfe"), two);
    // The first two bytes are a valid é. The last one starts a sequence that never ends, so it
    // alone becomes a lone code unit, 0xDC00 + 0xC3 = U+DCC3.
    file.marks.insert(FileNames::decode("\xc3\xa9\xc3"), two);
    const std::optional<QByteArray> bytes = file.encode();
    ASSERT_TRUE(bytes);
    // Valid UTF-8 throughout; each stray byte is the escape of its lone code unit.
    EXPECT_EQ(QString::fromUtf8(*bytes).toUtf8(), *bytes);
    // The keys differ only in their last byte, yet each keeps its own rating. 0xDCFE sorts before
    // 0xDCFF, so the second name inserted comes first.
    EXPECT_TRUE(bytes->contains(R"("bad\udcfe":{"r":2},"bad\udcff":{"r":1})"));
    EXPECT_TRUE(bytes->contains(R"("é\udcc3":{"r":2})"));
    const std::optional<MarksFile> decoded = MarksFile::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->marks, file.marks);

    // Python's JSON reader takes the escapes back to the very bytes of the names.
    if (!hasTool(QStringLiteral("python3")))
        return;
    // The surrogateescape handler turns U+DC80 to U+DCFF back into the bytes 80 to FF. Printing
    // hex keeps the comparison free of the output's own encoding; 626164 is "bad".
    const ToolResult python = runTool(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import json,sys\n"
                           "for k in sorted(json.load(sys.stdin)['marks']):\n"
                           "    print(k.encode('utf-8','surrogateescape').hex())") },
        *bytes);
    ASSERT_EQ(python.exitCode, 0) << python.err.toStdString();
    EXPECT_EQ(python.out, QByteArray("626164fe\n626164ff\nc3a9c3\n"));
}

// One bad offset refuses the whole file, marks included. Dropping such values is the work of
// validOffsets, not of encode.
TEST(MarksFile, NonFiniteOffsetsCannotBeEncoded)
{
    MarksFile file;
    file.cameraOffsets = CameraOffsets { { QStringLiteral("X"), std::nan("") } };
    EXPECT_FALSE(file.encode());
}

// The structure is strict: app must be text, version a whole number, and marks an object holding
// only objects. A single record or offset of the wrong type makes decode refuse the whole file.
TEST(MarksFile, DecodingNeedsAppVersionAndMarksOfTheirTypes)
{
    const char *const unreadable[] = {
        R"({"app":"Kavlo","marks":{}})",
        R"({"version":1,"marks":{}})",
        R"({"app":"Kavlo","version":1})",
        R"({"app":1,"version":1,"marks":{}})",
        R"({"app":"Kavlo","version":"1","marks":{}})",
        R"({"app":"Kavlo","version":1.5,"marks":{}})",
        R"({"app":"Kavlo","version":1,"marks":[]})",
        R"({"app":"Kavlo","version":1,"marks":{"a":3}})",
        R"({"app":"Kavlo","version":1,"marks":{"a":null}})",
        R"({"app":"Kavlo","version":1,"marks":{},"cameraOffsets":{"A":"1"}})",
        R"({"app":"Kavlo","version":1,"marks":{},"cameraOffsets":[1]})",
        "not json",
    };
    for (const char *json : unreadable) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(MarksFile::decode(json));
    }
    // What may vary: another app name, another version and a null in place of the offsets, which
    // reads as none. In the record, r 9 is out of range and goes, while c 2 stays.
    const std::optional<MarksFile> other
        = MarksFile::decode(R"({"app":"Otro","version":7,"marks":{"a":{"r":9,"c":2}},)"
                            R"("cameraOffsets":null})");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->app, QStringLiteral("Otro"));
    EXPECT_EQ(other->version, 7);
    EXPECT_FALSE(other->cameraOffsets);
    Marks colourTwo;
    colourTwo.c = 2;
    EXPECT_EQ(other->marks.value(QStringLiteral("a")), colourTwo);
}

// Two days are 2 × 86400 = 172800 seconds. The limit itself is allowed in both directions, so
// 172800 and -172800 stay and 172800.5 goes. Fractions such as 0.25 are kept as they are.
TEST(MarksFile, OffsetsOfMoreThanTwoDaysOrNotFiniteAreDropped)
{
    const CameraOffsets offsets { { QStringLiteral("a"), 172800 },
        { QStringLiteral("b"), 172800.5 }, { QStringLiteral("c"), -200000 },
        { QStringLiteral("d"), -172800 }, { QStringLiteral("e"), std::nan("") },
        { QStringLiteral("f"), -std::numeric_limits<double>::infinity() },
        { QStringLiteral("g"), 0.25 } };
    const CameraOffsets expected { { QStringLiteral("a"), 172800 },
        { QStringLiteral("d"), -172800 }, { QStringLiteral("g"), 0.25 } };
    EXPECT_EQ(MarksFile::validOffsets(offsets), expected);
}

// In these steps the former file answers only while the current one is absent. Once the current
// file exists, even damaged, its own contents are the answer and the two are not merged.
TEST(MarksFile, LoadPrefersTheCurrentFileAndFallsBackOnlyWhenItCannotBeRead)
{
    TempDir dir;
    const QByteArray current = R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})";
    const QByteArray former
        = R"({"app":"Tavik","cameraOffsets":{"C":7200,"D":900000},"marks":{"b":{"c":1}},)"
          R"("version":1})";

    EXPECT_FALSE(MarksFile::load(dir.path()));

    dir.write(QStringLiteral(".tavik.json"), former);
    // Starts as ok so that the check for absent proves load wrote it. The state describes the
    // current file, even when the records returned come from the former one.
    MarksFile::ReadState state = MarksFile::ReadState::ok;
    std::optional<MarksFile> loaded = MarksFile::load(dir.path(), &state);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(state, MarksFile::ReadState::absent);
    EXPECT_TRUE(loaded->marks.contains(QStringLiteral("b")));
    // The offset of 900000 is past the two-day limit, so load itself filters offsets; 7200 stays.
    EXPECT_EQ(loaded->cameraOffsets, (CameraOffsets { { QStringLiteral("C"), 7200 } }));

    dir.write(QStringLiteral(".kavlo.json"), current);
    // The folder is given with a needless "/./", which must still lead to the same file.
    loaded = MarksFile::load(dir.path() + QStringLiteral("/./"), &state);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(state, MarksFile::ReadState::ok);
    EXPECT_EQ(loaded->marks.keys(), QStringList { QStringLiteral("a") });
    EXPECT_FALSE(loaded->cameraOffsets);

    // The first is not JSON and the second has no version. The former file is still in the folder,
    // so its record "b" would appear if damage led back to it.
    for (const QByteArray &damaged :
        { QByteArray("{not json"), QByteArray(R"({"app":"Kavlo","marks":{}})") }) {
        SCOPED_TRACE(damaged.toStdString());
        dir.write(QStringLiteral(".kavlo.json"), damaged);
        // What could be salvaged, and never the former file's records.
        loaded = MarksFile::load(dir.path(), &state);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(loaded->marks.isEmpty());
        EXPECT_EQ(state, MarksFile::ReadState::damaged);
    }
}

TEST(MarksFile, FilesOfSixtyFourMebibytesAreNotRead)
{
    TempDir dir;
    // Valid JSON padded with blanks: read, it would load.
    QByteArray big = R"({"app":"Kavlo","marks":{},"version":1})";
    // Shows that trailing blanks do no harm by themselves, so the refusal further down can only
    // come from the size.
    dir.write(QStringLiteral(".kavlo.json"), big + QByteArray(4096, ' '));
    EXPECT_TRUE(MarksFile::load(dir.path()));
    // Pads to exactly one byte past maxBytes, counting the JSON already there.
    big.append(QByteArray(MarksFile::maxBytes + 1 - big.size(), ' '));
    dir.write(QStringLiteral(".kavlo.json"), big);
    dir.write(QStringLiteral(".tavik.json"), R"({"app":"Kavlo","marks":{},"version":1})");
    MarksFile::ReadState state = MarksFile::ReadState::ok;
    const std::optional<MarksFile> loaded = MarksFile::load(dir.path(), &state);
    EXPECT_EQ(state, MarksFile::ReadState::damaged);
    ASSERT_TRUE(loaded);
    // An oversized file still gives a MarksFile, but a default one: nothing is salvaged from it,
    // though its state is damaged like that of a file with broken JSON.
    EXPECT_EQ(*loaded, MarksFile());
}

// Each input goes through parse, which salvages, and through decode, which must refuse the same
// bytes. Callers that need every record intact can rely on decode, and those that want what is
// left use parse and look at its state.
TEST(MarksFile, ADamagedFileGivesTheRecordsThatDecode)
{
    // Ends inside the marks object, after record "a" and its comma. With the tail directly behind
    // it the file is valid, so in each case the damage comes only from what is added, changed or
    // cut off.
    const QByteArray head = R"({"app":"Kavlo","marks":{"a":{"r":2},)";
    const QByteArray tail = R"("c":{"c":3}},"version":1})";
    // Well-formed JSON whose unknown member "z" nests 300 arrays. The depth alone makes the file
    // damaged, and the records before it are still salvaged.
    QByteArray deep = R"({"app":"Kavlo","marks":{"a":{"r":2},"c":{"c":3}},"version":1,"z":)";
    deep += QByteArray(300, '[') + QByteArray(300, ']') + '}';
    // A zero byte after each ASCII byte gives little-endian UTF-16 without a byte order mark.
    // Nothing can be salvaged from it.
    QByteArray utf16;
    for (const char c : QByteArray(R"({"app":"Kavlo","marks":{"a":{"r":2}},"version":1})"))
        utf16 += QByteArray(1, c) + '\0';
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QStringList salvaged;
    };
    const QStringList both { QStringLiteral("a"), QStringLiteral("c") };
    // A faulty record costs only itself: with 1e400, too large for a double, in "b", both "a" and
    // "c" remain. A record cut off before its closing brace is dropped whole, so the r 4 already
    // read from "b" is not kept. Faults outside the marks, in the offsets, the version or an
    // unknown member, cost no records. A byte order mark, however, loses them all, although valid
    // JSON follows it.
    const Case cases[] = {
        { "trailing bytes", head + tail + "x", both },
        { "a second object after it", head + tail + "{}", both },
        { "cut short inside a record", head + R"("b":{"r":4,"c")", { QStringLiteral("a") } },
        { "cut short after a record", head, { QStringLiteral("a") } },
        { "empty", "", {} },
        { "only blanks", "  \n", {} },
        { "a number too large in a record", head + R"("b":{"r":1e400},)" + tail, both },
        { "a number too large in a crop",
            head + R"("b":{"k":{"angle":0,"h":1,"w":1,"x":-1e999,"y":0}},)" + tail, both },
        { "a number too large in the offsets",
            R"({"app":"Kavlo","cameraOffsets":{"X":1e400},"marks":{"a":{"r":2},"c":{}},"version":1})",
            both },
        { "a number too large in the version", head + R"("c":{"c":3}},"version":1e400})", both },
        { "a Latin-1 byte in a key", head + "\"b\xe9\":{\"r\":1}," + tail, both },
        { "a Latin-1 byte in an unknown member", head + tail.chopped(1) + ",\"z\":\"\xe9\"}",
            both },
        { "a record that is not an object", head + R"("b":3,)" + tail, both },
        { "a null record", head + R"("b":null,)" + tail, both },
        { "no version", head + R"("c":{"c":3}}})", both },
        { "a version that is not whole", head + R"("c":{"c":3}},"version":1.5})", both },
        { "nesting too deep", deep, both },
        { "UTF-16", utf16, {} },
        { "a byte order mark", "\xef\xbb\xbf" + head + tail, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const MarksFile::Read read = MarksFile::parse(c.bytes);
        EXPECT_EQ(read.state, MarksFile::ReadState::damaged);
        ASSERT_TRUE(read.file);
        QStringList keys = read.file->marks.keys();
        keys.sort();
        EXPECT_EQ(keys, c.salvaged);
        // Only salvaged records are counted; a "b" that was dropped does not add to the number.
        EXPECT_EQ(read.recordCount, c.salvaged.size());
        if (keys.contains(QStringLiteral("a"))) {
            EXPECT_EQ(read.file->marks.value(QStringLiteral("a")).r, 2);
        }
        // Counting alone gives the same count and keeps no record.
        const MarksFile::Read counted = MarksFile::parse(c.bytes, MarksFile::Records::count);
        EXPECT_EQ(counted.recordCount, c.salvaged.size());
        EXPECT_TRUE(counted.file->marks.isEmpty());
        EXPECT_FALSE(MarksFile::decode(c.bytes));
    }
}

// Unknown members are held as raw bytes, so 2.50 does not turn into 2.5 and a null is kept as a
// member. The input is already compact and sorted, which is what lets encode return the same
// bytes, with album before app and sesion between marks and version.
TEST(MarksFile, UnknownMembersAreKeptAsWrittenAndWrittenBackInTheirPlace)
{
    const QByteArray bytes
        = R"({"album":{"name":"Boda","n":[1,2.50,"é"]},"app":"Otro","marks":{"a":{"r":2}},)"
          R"("sesion":"x","version":2,"zeta":null})";
    const std::optional<MarksFile> file = MarksFile::decode(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->otherFields.keys(),
        (QStringList {
            QStringLiteral("album"), QStringLiteral("sesion"), QStringLiteral("zeta") }));
    EXPECT_EQ(
        file->otherFields.value(QStringLiteral("album")), R"({"name":"Boda","n":[1,2.50,"é"]})");
    EXPECT_EQ(file->encode(), bytes);
}

// Only the last extension is cut, so archive.tar.gz keeps ".tar", and a name whose only dot comes
// first is kept whole. IMG_0042.CR3 and img_0042.jpg get one key and therefore share one record.
// Lower-casing goes beyond ASCII, as Á shows.
TEST(MarksFile, FileKeysJoinThePairAndIgnoreLetterCase)
{
    const std::pair<const char *, const char *> cases[] = {
        { "/f/IMG_0042.CR3", "img_0042" },
        { "/f/img_0042.jpg", "img_0042" },
        { "/f/Árbol.JPEG", "árbol" },
        { "/f/archive.tar.gz", "archive.tar" },
        { "/f/.hidden", ".hidden" },
        { "/f/NoExtension", "noextension" },
        { "relative.NEF", "relative" },
    };
    for (const auto &[path, key] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MarksFile::fileKey(QString::fromUtf8(path)), QString::fromUtf8(key));
    }
    EXPECT_EQ(MarksFile::folderOf(QStringLiteral("/a/b/../c/./IMG.jpg")), QStringLiteral("/a/c"));
    EXPECT_EQ(MarksFile::folderKey(QStringLiteral("/a/b/../c/")), QStringLiteral("/a/c"));
}

// A folder's key is its path cleaned, whether the path needs it or is already clean.
TEST(MarksFile, FolderKeysAreCleanedPaths)
{
    // Beside real "." and ".." steps there are names that only resemble them, such as ".b", "..b",
    // "b.." and "...", which must stay. Blanks around a name belong to it, and ".." at the root
    // has nowhere to climb.
    const char *const paths[] = {
        "/",
        "/a",
        "/a/b",
        "/a/b/",
        "/a//b",
        "//a",
        "/a/./b",
        "/a/.",
        "/.",
        "/..",
        "/a/..",
        "/a/../b",
        "/a/b/..",
        "/a/.b",
        "/a/..b",
        "/a/b.",
        "/a/b..",
        "/a/...",
        "/.a/b",
        "/a/b/c.jpg",
        "/a/ b /c",
        "/Á/é/ñ",
        "/a/b//",
        "/a/./",
        "/a/../",
    };
    for (const char *path : paths) {
        SCOPED_TRACE(path);
        const QString text = QString::fromUtf8(path);
        EXPECT_EQ(MarksFile::folderKey(text), QDir::cleanPath(text));
    }
}

// Runs every folder against every file and takes folderOf as the reference, so a change in either
// one that parts them fails here.
TEST(MarksFile, IsFolderOfAnswersAsFolderOfDoes)
{
    const char *const folders[] = { "/", "/a", "/a/b", "/a/b/", "/a/./b", "/a//b", "a", "." };
    const char *const files[] = {
        "/a/b/c.jpg",
        "/a/b/c/d.jpg",
        "/a/bc.jpg",
        "/a/b//c.jpg",
        "/a/b/./c.jpg",
        "/a/b/../c.jpg",
        "/a/b/.",
        "/a/b/..",
        "/a/b/",
        "/a/./b/c.jpg",
        "/a//b/c.jpg",
        "/c.jpg",
        "a/c.jpg",
        "c.jpg",
        "/a/b/.c",
        "/a/b/..c",
    };
    for (const char *folder : folders) {
        for (const char *file : files) {
            SCOPED_TRACE(std::string(folder) + " " + file);
            const QString folderText = QString::fromLatin1(folder);
            const QString fileText = QString::fromLatin1(file);
            // The file's side is cleaned and the folder's text is compared as given. A folder
            // spelled "/a/b/" or "/a/./b" therefore holds no file at all.
            EXPECT_EQ(MarksFile::isFolderOf(folderText, fileText),
                MarksFile::folderOf(fileText) == folderText);
        }
    }
    // The folders of the cases above that hold their file, as cleaned.
    EXPECT_TRUE(MarksFile::isFolderOf(QStringLiteral("/a/b"), QStringLiteral("/a/b/c.jpg")));
    EXPECT_TRUE(MarksFile::isFolderOf(QStringLiteral("/a/b"), QStringLiteral("/a/b//c.jpg")));
    // A closing ".." is a step up, not a file in /a/b, although the text begins with that folder.
    EXPECT_FALSE(MarksFile::isFolderOf(QStringLiteral("/a/b"), QStringLiteral("/a/b/..")));
    // Same spelling on both sides, and still false, because the folder is not in its clean form.
    // Callers have to pass a cleaned path, such as folderKey gives.
    EXPECT_FALSE(MarksFile::isFolderOf(QStringLiteral("/a/./b"), QStringLiteral("/a/./b/c.jpg")));
}

// Make, model and serial are joined in that order. A part that is absent or blank leaves no bar
// behind, so cameras of one model without a serial share a key.
TEST(CameraID, TrimsBlanksDropsEmptyPartsAndJoinsWithBars)
{
    struct Case
    {
        std::optional<QString> make;
        std::optional<QString> model;
        std::optional<QString> serial;
        std::optional<QString> key;
    };
    const Case cases[] = {
        { QStringLiteral("Canon"), QStringLiteral("Canon EOS R5 "), QStringLiteral("S"),
            QStringLiteral("Canon|Canon EOS R5|S") },
        { QStringLiteral("Canon"), QStringLiteral("Canon EOS R5"), std::nullopt,
            QStringLiteral("Canon|Canon EOS R5") },
        { QStringLiteral("Canon"), QStringLiteral("Canon EOS R5"), QStringLiteral(" \t\u00A0"),
            QStringLiteral("Canon|Canon EOS R5") },
        { std::nullopt, QStringLiteral("X-T4"), std::nullopt, QStringLiteral("X-T4") },
        { QStringLiteral("\tNikon\u2003"), std::nullopt, QStringLiteral("123"),
            QStringLiteral("Nikon|123") },
        { QStringLiteral("Sony\n"), QStringLiteral(""), std::nullopt, QStringLiteral("Sony\n") },
        { QStringLiteral("  "), std::nullopt, QStringLiteral(""), std::nullopt },
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.value_or(QStringLiteral("(none)")).toStdString());
        PhotoMeta meta;
        meta.make = c.make;
        meta.model = c.model;
        meta.serial = c.serial;
        EXPECT_EQ(cameraID(meta), c.key);
    }
    // A photo with no metadata has no key either, so callers need not check for that first.
    EXPECT_EQ(cameraID(std::nullopt), std::nullopt);
}
