/*
 * Checks PropertyList's binary writer and its reader of binary and XML lists in three ways: a
 * round trip, an exchange with Python's plistlib in both directions, and input that must be
 * refused. Values are compared through describe(), which turns a tree into JSON with the kind
 * beside each value, in the shape the Python script prints. Bad binary lists are put together byte
 * by byte with handMade(). The Python tests are skipped where python3 is not installed.
 */
#include "platform/plist/PropertyList.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>

#include <gtest/gtest.h>

namespace {

// In UTC and whole seconds, since describe() and the Python script both write dates without a zone
// or fractions.
const QDateTime kWhen(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// The values cross the format's size steps: 7 fits one byte, 300 needs two and 5000000000 is past
// 32 bits. Text of 40 characters and data of 300 bytes are too long for the marker's own count,
// which ends at 14. Integers must be qint64, as describe() knows no other integer type.
QVariantMap sampleStore()
{
    return QVariantMap {
        { QStringLiteral("flag"), true },
        { QStringLiteral("off"), false },
        { QStringLiteral("small"), qint64(7) },
        { QStringLiteral("word"), qint64(300) },
        { QStringLiteral("big"), qint64(5000000000LL) },
        { QStringLiteral("negative"), qint64(-42) },
        { QStringLiteral("zoom"), 1.5 },
        { QStringLiteral("whole real"), 2.0 },
        { QStringLiteral("ascii"), QStringLiteral("hello") },
        { QStringLiteral("año"), QStringLiteral("Año «x» 😀") },
        { QStringLiteral("long text"), QString(40, QLatin1Char('z')) },
        { QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3) },
        { QStringLiteral("long bytes"), QByteArray(300, 'b') },
        { QStringLiteral("when"), kWhen },
        { QStringLiteral("list"),
            QVariantList { qint64(1), QStringLiteral("two"), false, QVariantList {} } },
        { QStringLiteral("nested"), QVariantMap { { QStringLiteral("inner"), QVariantMap {} } } },
    };
}

// What python's plistlib makes of a file: each value with its kind, as JSON.
const char *kDescribe = R"(
import datetime, json, plistlib, sys
def d(v):
    if isinstance(v, bool): return ["bool", v]
    if isinstance(v, int): return ["int", v]
    if isinstance(v, float): return ["real", v]
    if isinstance(v, str): return ["string", v]
    if isinstance(v, bytes): return ["data", v.hex()]
    if isinstance(v, datetime.datetime): return ["date", v.strftime("%Y-%m-%dT%H:%M:%S")]
    if isinstance(v, list): return ["array", [d(x) for x in v]]
    if isinstance(v, dict): return ["dict", {k: d(x) for k, x in v.items()}]
    return ["?", repr(v)]
with open(sys.argv[1], "rb") as f:
    print(json.dumps(d(plistlib.load(f))))
)";

// Gives [kind, value] and recurses into lists and maps. The kind keeps apart what JSON would
// merge: 2.0 becomes ["real", 2] and never equals ["int", 2]. Its kind names and date format must
// stay the same as those in kDescribe.
QJsonValue describe(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonArray { QStringLiteral("bool"), value.toBool() };
    case QMetaType::LongLong:
        return QJsonArray { QStringLiteral("int"), value.toLongLong() };
    case QMetaType::Double:
        return QJsonArray { QStringLiteral("real"), value.toDouble() };
    case QMetaType::QString:
        return QJsonArray { QStringLiteral("string"), value.toString() };
    case QMetaType::QByteArray:
        return QJsonArray { QStringLiteral("data"),
            QString::fromLatin1(value.toByteArray().toHex()) };
    case QMetaType::QDateTime:
        return QJsonArray { QStringLiteral("date"),
            value.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) };
    case QMetaType::QVariantList: {
        QJsonArray items;
        const QVariantList list = value.toList();
        for (const QVariant &item : list)
            items.append(describe(item));
        return QJsonArray { QStringLiteral("array"), items };
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), describe(it.value()));
        return QJsonArray { QStringLiteral("dict"), object };
    }
    default:
        // One element only, while the Python script adds the value's repr, so an unknown kind
        // never matches across the two.
        return QJsonArray { QStringLiteral("?") };
    }
}

// A binary list assembled by hand: the objects in order, one-byte offsets and references.
QByteArray handMade(const QList<QByteArray> &objects, int top = 0)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray &object : objects) {
        // The offset is taken before the object is appended, so the first one is 8, just past the
        // header. It is a single byte, so the objects must all start below 256.
        offsets.append(char(out.size()));
        out.append(object);
    }
    const int tableStart = out.size();
    out.append(offsets);
    // The 32-byte trailer starts here: 6 unused bytes, the sizes of an offset and of a reference,
    // then the object count, the top object and the start of the offset table. Those three are 8
    // bytes each with the high byte first, so 7 zeros and one byte hold them.
    out.append(QByteArray(6, '\0'));
    out.append(char(1));
    out.append(char(1));
    out.append(QByteArray(7, '\0') + char(objects.size()));
    out.append(QByteArray(7, '\0') + char(top));
    out.append(QByteArray(7, '\0') + char(tableStart));
    return out;
}

} // namespace

TEST(PropertyList, BinaryListsReadBackWhatWasWritten)
{
    const QVariantMap store = sampleStore();
    const auto bytes = PropertyList::writeBinary(store);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("bplist00"));
    const auto read = PropertyList::read(*bytes);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(read);
    EXPECT_EQ(describe(*read), describe(store));
}

TEST(PropertyList, ValuesWithoutAListFormAreRefused)
{
    // A type the format lacks fails the whole write even when nested in a map, and so does an
    // invalid date or a null value at the top.
    EXPECT_FALSE(PropertyList::writeBinary(
        QVariantMap { { QStringLiteral("x"), QVariant::fromValue(QSize(1, 2)) } }));
    EXPECT_FALSE(PropertyList::writeBinary(QVariantMap { { QStringLiteral("x"), QDateTime() } }));
    EXPECT_FALSE(PropertyList::writeBinary(QVariant()));
}

TEST(PropertyList, PythonReadsTheBinaryListsWeWrite)
{
    if (!hasTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    const QVariantMap store = sampleStore();
    const QString path = dir.write(QStringLiteral("p.plist"), *PropertyList::writeBinary(store));
    const ToolResult result = runTool(
        QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(kDescribe), path });
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    // JSON objects compare by key, so the order in which each side lists a dictionary does not
    // matter.
    EXPECT_EQ(QJsonDocument::fromJson(result.out).array(), describe(store).toArray());
}

TEST(PropertyList, ListsWrittenByPythonAreRead)
{
    if (!hasTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    const char *script = R"(
import datetime, plistlib, sys
v = {"flag": True, "n": -3, "big": 2**40, "r": 0.25, "s": "Año «x» 😀", "b": b"\x00\xff",
     "when": datetime.datetime(2026, 3, 4, 5, 6, 7), "l": [1, "a", [], {}], "e": ""}
fmt = plistlib.FMT_BINARY if sys.argv[1] == "binary" else plistlib.FMT_XML
sys.stdout.buffer.write(plistlib.dumps(v, fmt=fmt))
)";
    const QVariantMap expected {
        { QStringLiteral("flag"), true },
        { QStringLiteral("n"), qint64(-3) },
        { QStringLiteral("big"), qint64(1) << 40 },
        { QStringLiteral("r"), 0.25 },
        { QStringLiteral("s"), QStringLiteral("Año «x» 😀") },
        { QStringLiteral("b"), QByteArray("\x00\xff", 2) },
        { QStringLiteral("when"), kWhen },
        { QStringLiteral("l"),
            QVariantList { qint64(1), QStringLiteral("a"), QVariantList {}, QVariantMap {} } },
        { QStringLiteral("e"), QString() },
    };
    // One expected tree serves both formats, so the reader must give the same kinds from XML text
    // as from binary markers.
    for (const QString &format : { QStringLiteral("binary"), QStringLiteral("xml") }) {
        SCOPED_TRACE(format.toStdString());
        const ToolResult result = runTool(
            QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromUtf8(script), format });
        ASSERT_EQ(result.exitCode, 0) << result.err.constData();
        const auto read = PropertyList::read(result.out);
        ASSERT_TRUE(read);
        // Compared as compact text, so a failure prints both trees.
        EXPECT_EQ(
            QJsonDocument(describe(*read).toArray()).toJson(QJsonDocument::Compact).toStdString(),
            QJsonDocument(describe(expected).toArray())
                .toJson(QJsonDocument::Compact)
                .toStdString());
    }
}

TEST(PropertyList, DamagedAndHostileListsAreRefused)
{
    // The trailer sits at the very end of a binary list, so even a cut of one byte damages it. The
    // loop starts at size 0, the empty input.
    const QByteArray valid = *PropertyList::writeBinary(sampleStore());
    // Every cut of a valid list: refused or read, never a crash or a read past the end.
    for (qsizetype size = 0; size < valid.size(); ++size)
        EXPECT_FALSE(PropertyList::read(valid.left(size))) << size;

    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // In a binary marker the high half is the kind and the low half the count, with F meaning that
    // an integer with the length follows. So 5F 10 7F claims 127 characters in an object of three
    // bytes.
    const QList<Case> cases {
        // An array that holds itself: only the depth limit ends it.
        { "array holding itself", handMade({ QByteArray("\xA1\x00", 2) }) },
        // Each array holds the next one twice: 2^40 visits if sharing were not counted.
        { "shared arrays",
            [] {
                // Object i is an array naming object i + 1 twice, and object 40 is a plain true.
                // The 41 objects take 8 + 40 x 3 + 1 = 129 bytes with the header, within
                // handMade's one-byte offsets.
                QList<QByteArray> objects;
                for (int i = 0; i < 40; ++i)
                    objects.append(QByteArray("\xA2", 1) + char(i + 1) + char(i + 1));
                objects.append(QByteArray("\x09", 1));
                return handMade(objects);
            }() },
        { "reference past the end", handMade({ QByteArray("\xA1\x05", 2) }) },
        { "dictionary key not text",
            handMade({ QByteArray("\xD1\x01\x01", 3), QByteArray("\x10\x01", 2) }) },
        { "string longer than the list", handMade({ QByteArray("\x5F\x10\x7F", 3) }) },
        { "length of 2^63",
            handMade({ QByteArray("\x4F\x13\x80\x00\x00\x00\x00\x00\x00\x00", 10) }) },
        { "top object out of range", handMade({ QByteArray("\x09", 1) }, 3) },
        { "unknown marker", handMade({ QByteArray("\x80\x00", 2) }) },
        { "XML entity expansion",
            QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\">"
                       "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                       "<plist version=\"1.0\"><string>&b;</string></plist>") },
        { "XML external entity",
            QByteArray("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM "
                       "\"file:///etc/passwd\">]>"
                       "<plist version=\"1.0\"><string>&x;</string></plist>") },
        { "XML key without value", QByteArray("<plist><dict><key>a</key></dict></plist>") },
        { "XML bad integer", QByteArray("<plist><integer>12x</integer></plist>") },
        { "XML two roots", QByteArray("<plist><true/></plist><plist><true/></plist>") },
        { "not a list", QByteArray("hello") },
    };
    for (const Case &entry : cases)
        EXPECT_FALSE(PropertyList::read(entry.bytes)) << entry.name;

    // The same shared arrays, read with room for every visit, come back whole.
    PropertyList::Limits roomy;
    // The list below has two objects but three visits, the array and its one item twice. Sharing
    // alone is therefore no reason to refuse a list.
    roomy.maxObjects = 100;
    EXPECT_TRUE(PropertyList::read(
        handMade({ QByteArray("\xA2\x01\x01", 3), QByteArray("\x09", 1) }), roomy));
}

TEST(PropertyList, LimitsOfSizeCountAndDepth)
{
    // Ten arrays around one true: depth 10 and eleven objects, the numbers the cases below sit on
    // and just under.
    QVariant deep = true;
    for (int i = 0; i < 10; ++i)
        deep = QVariantList { deep };
    const QByteArray bytes = *PropertyList::writeBinary(deep);
    // The same tree as XML, so that one set of limits can be tried on both readers.
    const QByteArray xml = "<plist>" + QByteArray("<array>").repeated(10) + "<true/>"
        + QByteArray("</array>").repeated(10) + "</plist>";

    struct Case
    {
        const char *name;
        PropertyList::Limits limits;
        bool accepted;
    };
    // Limits are given by position as bytes, objects and depth. Each case below the defaults
    // tightens one of them to its edge and leaves the others wide. Depth 10 is enough for the ten
    // arrays, so the true inside them does not count as a level.
    const QList<Case> cases {
        { "defaults", {}, true },
        { "depth 10 allowed", { 1 << 20, 100, 10 }, true },
        { "depth 9 refused", { 1 << 20, 100, 9 }, false },
        { "eleven objects", { 1 << 20, 11, 64 }, true },
        { "ten objects", { 1 << 20, 10, 64 }, false },
        { "one byte short", { bytes.size() - 1, 100, 64 }, false },
    };
    for (const Case &entry : cases) {
        EXPECT_EQ(bool(PropertyList::read(bytes, entry.limits)), entry.accepted)
            << entry.name << " binary";
        // The last case takes its byte limit from the size of the binary form, which says nothing
        // about the XML text, so XML is left out there.
        if (entry.limits.maxBytes >= bytes.size()) {
            EXPECT_EQ(bool(PropertyList::read(xml, entry.limits)), entry.accepted)
                << entry.name << " xml";
        }
    }
}
