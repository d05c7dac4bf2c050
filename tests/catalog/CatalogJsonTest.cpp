// The volume file's own JSON writer and reader beside Qt's JSON document, which stays the
// reference: the writer gives the document's compact bytes for the same records, the reader
// reads them into the same values, and whatever the reader does not take (odd but valid JSON,
// broken or cut files) is decided by the document's parser as before.

#include "support/TempDir.h"

#include "catalog/CatalogJson.h"
#include "catalog/CatalogRecords.h"
#include "catalog/CatalogRun.h"
#include "model/LoadToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// The real run writes under this identity and the test then asks Catalog::volumeFilePath for the
// same one, so both calls must use this constant or the test looks for the wrong file.
const QString kJsonUUID = QStringLiteral("JSON-0001");

// The volume's form as the records' toJson() give it, or nothing when an entry has none.
std::optional<QJsonObject> documentForm(const CatalogVolume &volume)
{
    // Entries keep the list's order in the array, which lets the tests compare a volume read back
    // with its source index by index.
    QJsonArray entries;
    for (const CatalogEntry &entry : volume.entries) {
        const std::optional<QJsonObject> object = entry.toJson();
        if (!object)
            return std::nullopt;
        entries.append(*object);
    }
    // The order of the keys here does not matter: QJsonObject keeps its keys sorted, so the
    // compact text comes out as date, entries, name, root, uuid. The hand-written documents
    // further down use that same order.
    return QJsonObject { { "uuid", volume.uuid }, { "name", volume.name }, { "root", volume.root },
        { "date", PhotoMeta::secondsSinceReferenceDate(volume.date) }, { "entries", entries } };
}

std::optional<QByteArray> documentBytes(const CatalogVolume &volume)
{
    const std::optional<QJsonObject> form = documentForm(volume);
    if (!form)
        return std::nullopt;
    return QJsonDocument(*form).toJson(QJsonDocument::Compact);
}

// The volume as Qt's parser and the records' fromJson() read it.
std::optional<CatalogVolume> documentRead(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A document can parse without error and still be no volume: "[]" is valid JSON, but an array.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue date = object.value("date");
    if (!object.value("uuid").isString() || !object.value("name").isString()
        || !object.value("root").isString() || !date.isDouble()
        || !object.value("entries").isArray())
        return std::nullopt;
    CatalogVolume volume;
    volume.uuid = object.value("uuid").toString();
    volume.name = object.value("name").toString();
    volume.root = object.value("root").toString();
    volume.date = PhotoMeta::dateFromReferenceSeconds(date.toDouble());
    // One element that is no object, or that fromJson() refuses, drops the whole volume. The
    // reference never gives a partial list, so neither may the reader held against it.
    for (const QJsonValue &value : object.value("entries").toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const std::optional<CatalogEntry> entry = CatalogEntry::fromJson(value.toObject());
        if (!entry)
            return std::nullopt;
        volume.entries.append(*entry);
    }
    return volume;
}

// What a read gave, in a form two reads can be compared by.
QByteArray valuesOf(const std::optional<CatalogVolume> &volume)
{
    // Two reads are compared by coding both again, so spacing, key order and the style of escapes
    // in the input play no part. Neither of the two fallback texts is JSON, so a failed read can
    // match only another failed read, never a volume.
    if (!volume)
        return "nothing";
    const std::optional<QByteArray> bytes = documentBytes(*volume);
    return bytes ? *bytes : QByteArray("values without a coding");
}

CatalogEntry plainEntry(const QString &rel)
{
    CatalogEntry entry;
    entry.rel = rel;
    // The last section of the path, so "DCIM/100CANON/IMG_0001.CR3" gives "IMG_0001.CR3". A path
    // without a slash gives itself, and one that ends in a slash gives an empty name.
    entry.files = { rel.section(QLatin1Char('/'), -1) };
    entry.size = 1234;
    // A quarter is exact in binary, so the shortest decimal text of this number is just
    // 1717245296.25.
    entry.mtime = 1717245296.25;
    entry.meta.width = 400;
    entry.meta.height = 300;
    return entry;
}

// Every metadata field set, with numbers and texts of every kind.
PhotoMeta fullMeta()
{
    PhotoMeta meta;
    meta.date = QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56, 500), Qt::UTC);
    meta.width = 6000;
    meta.height = 4000;
    meta.orientation = 6;
    meta.make = QStringLiteral("Canon");
    meta.model = QStringLiteral("Canon EOS R5");
    meta.lens = QStringLiteral("RF24-70mm F2.8 L IS USM");
    // Digits kept as text: coded as a number, this would lose its leading zero.
    meta.serial = QStringLiteral("012345678901");
    meta.focal = 50.0;
    meta.focal35 = 50;
    meta.aperture = 2.8;
    meta.exposure = 1.0 / 8000;
    meta.iso = 12800;
    // A third ends neither in binary nor in decimal, so the text needs a double's full run of
    // digits to read back as the same value.
    meta.bias = -1.0 / 3;
    // False, like the white balance of 0 below, is a value that is set. A writer that tested the
    // value instead of its presence would drop both.
    meta.flashFired = false;
    meta.program = 3;
    meta.metering = 5;
    meta.whiteBalance = 0;
    meta.lat = 40.416775;
    meta.lon = -3.70379;
    meta.altitude = 650.5;
    meta.title = QStringLiteral("Título \"uno\"");
    meta.headline = QStringLiteral("Línea\ncon salto");
    // This mixes short escapes, a solidus that JSON allows unescaped, letters of three UTF-8
    // bytes, and an emoji that is a surrogate pair in the QString but a single four-byte sequence
    // in UTF-8.
    meta.caption = QStringLiteral("Tab\there, back\\slash, slash/, 日本語 😀");
    meta.persons = { QStringLiteral("Ana"), QStringLiteral("José Ñúñez") };
    meta.event = QString();
    // JSON demands an escape for characters below 0x20 but not for 0x7f, so the last keyword has
    // both sides of that rule.
    meta.keywords = { QStringLiteral("boda"), QString(), QStringLiteral("\x01\x1f\x7f") };
    meta.city = QStringLiteral("Madrid");
    meta.country = QStringLiteral("España");
    meta.artist = QStringLiteral("Ana Pérez");
    meta.copyright = QStringLiteral("© 2024");
    meta.software = QStringLiteral("Firmware 1.8.1");
    meta.colorProfile = QStringLiteral("sRGB IEC61966-2.1");
    meta.distance = 0.001;
    meta.duration = 12.0;
    meta.utcOffset = -18000;
    meta.cameraGPS = true;
    return meta;
}

// Volumes that cover every value the coding treats in its own way.
QList<std::pair<const char *, CatalogVolume>> sampleVolumes()
{
    // Tests below pick samples by position: 0 is the volume without entries, 1 the one with every
    // field, 2 the texts. New samples therefore go after these three.
    QList<std::pair<const char *, CatalogVolume>> volumes;
    CatalogVolume base;
    base.uuid = QStringLiteral("4A21-0C7E");
    base.name = QStringLiteral("EOS_DIGITAL");
    base.root = QStringLiteral("/media/ana/EOS_DIGITAL");
    // 125 milliseconds are exactly an eighth of a second, so the fraction passes through a double
    // without rounding.
    base.date = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 0, 125), Qt::UTC);

    volumes.append({ "empty", base });

    CatalogVolume full = base;
    CatalogEntry entry = plainEntry(QStringLiteral("DCIM/100CANON/IMG_0001.CR3"));
    entry.files = { QStringLiteral("IMG_0001.CR3"), QStringLiteral("IMG_0001.JPG"),
        QStringLiteral("IMG_0001.xmp") };
    entry.meta = fullMeta();
    entry.c = 3;
    entry.r = 5;
    entry.to = 4096;
    entry.tl = 5120;
    full.entries.append(entry);
    volumes.append({ "every field", full });

    CatalogVolume texts = base;
    texts.name = QStringLiteral("Tarjeta \"2\" \\ año");
    texts.root = QStringLiteral("/media/ana/Tarjeta \"2\" \\ año");
    // The names sit on the borders of the coding: 0x1f and 0x20 for escapes, 0x7f and 0x80 for one
    // or two UTF-8 bytes, 0x7ff and 0x800 for two or three. Surrogates appear as a proper pair, as
    // a high one before a letter or at the end, and as a pair in the wrong order.
    const QList<QString> names {
        QString(),
        QStringLiteral("\"quoted\" \\ back/slash"),
        QStringLiteral("tab\there\nnew\rreturn\bbell\fform"),
        QString(QChar(0)) + QChar(1) + QChar(0x1f) + QChar(0x20) + QChar(0x7f) + QChar(0x80)
            + QChar(0x9f),
        QStringLiteral("Año niño ß ü ø"),
        QStringLiteral("日本語の写真"),
        QStringLiteral("😀 🇪🇸"),
        QString(QChar(0xd800)) + QStringLiteral("x"),
        QStringLiteral("end") + QChar(0xdbff),
        QString(QChar(0xdc00)) + QChar(0xd800),
        QString(QChar(0xfffe)) + QChar(0xffff) + QChar(0x2028) + QChar(0x7ff) + QChar(0x800),
    };
    // Each name goes into single texts and into lists. The ".xmp" variant also puts a letterlike
    // unit after a name's end, so a high surrogate is tried both as the last unit and with an
    // ordinary character following it.
    for (const QString &name : names) {
        CatalogEntry named = plainEntry(QStringLiteral("DCIM/") + name);
        named.files = { name, name + QStringLiteral(".xmp") };
        named.meta.keywords = { name };
        named.meta.model = name;
        texts.entries.append(named);
    }
    volumes.append({ "texts", texts });

    CatalogVolume numbers = base;
    // 9007199254740992 is 2^53, above which doubles no longer hold every whole number. 5e-324 is
    // the smallest double above zero, and -0.0 has a sign that a comparison of values alone would
    // not show.
    const QList<double> reals { 0.0, -0.0, 0.5, 1717245296.25, 1717245296.0, -1.5, 1e17,
        9007199254740992.0, 9007199254740994.0, -9007199254740992.0, 1e-7, 0.1, 1.0 / 3,
        123456789.123456789, 1e300, -2.5e-300, 5e-324, std::numeric_limits<double>::max() };
    for (const double real : reals) {
        CatalogEntry numbered = plainEntry(QStringLiteral("DCIM/IMG.JPG"));
        numbered.mtime = real;
        numbered.meta.focal = real;
        numbered.meta.lat = -real;
        // A QDateTime counts milliseconds in 64 bits, so 1e300 seconds would not fit. The
        // remainder keeps every date below 1e12 seconds: 1e17 becomes 0, while 1717245296.25 stays
        // as it is.
        numbered.meta.date = PhotoMeta::dateFromReferenceSeconds(std::fmod(real, 1e12));
        numbers.entries.append(numbered);
    }
    const QList<qint64> integers { 0, -1, 1, 2147483647, -2147483648LL,
        std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() };
    for (const qint64 integer : integers) {
        CatalogEntry numbered = plainEntry(QStringLiteral("DCIM/IMG.JPG"));
        numbered.size = integer;
        numbered.to = integer;
        // The complement gives a value of the other sign without overflow, even at the lowest
        // number: ~0 is -1, and the smallest qint64 becomes the largest. Negating the smallest
        // would overflow.
        numbered.tl = ~integer;
        numbered.meta.iso = integer;
        numbered.meta.width = integer;
        // This field takes an int, so the 64-bit extremes are clamped first; the largest qint64
        // becomes 2147483647.
        numbered.c = int(std::clamp<qint64>(
            integer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        // Dividing by -2 stays within int for every value here: -2147483648 gives 1073741824.
        // Dividing by -1 would overflow at that end.
        numbered.r = *numbered.c / -2;
        numbers.entries.append(numbered);
    }
    volumes.append({ "numbers", numbers });

    // Before 2001 and a run's date of whole seconds.
    CatalogVolume early = base;
    early.date = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    CatalogEntry old = plainEntry(QStringLiteral("IMG.JPG"));
    // One millisecond past midnight makes a count that is negative and has a fraction, where
    // rounding down and rounding toward zero give different results.
    old.meta.date = QDateTime(QDate(1990, 1, 1), QTime(0, 0, 0, 1), Qt::UTC);
    early.entries.append(old);
    volumes.append({ "early dates", early });

    // More entries than one slice of the parallel writer.
    CatalogVolume many = base;
    for (int i = 0; i < 600; ++i) {
        // The folder changes every 256 entries: 0 to 255 go to DCIM/100, 256 to 511 to DCIM/101,
        // and the rest to DCIM/102.
        CatalogEntry each
            = plainEntry(QStringLiteral("DCIM/%1/IMG_%2.JPG").arg(100 + i / 256).arg(i));
        // Every seventh entry carries the full metadata, so the coded entries differ greatly in
        // length and equal numbers of entries do not mean equal numbers of bytes.
        each.meta = i % 7 == 0 ? fullMeta() : each.meta;
        each.to = i * 100;
        each.tl = 100;
        // Entries 0, 3, 6 and so on leave this field unset; the others give 1, 2, 4, 5, 7 or 8, as
        // i % 9 is a multiple of 3 only when i is.
        each.c = i % 3 == 0 ? std::nullopt : std::optional<int>(i % 9);
        many.entries.append(each);
    }
    volumes.append({ "600 entries", many });
    return volumes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that does not open gives no bytes, the same as an empty one. The caller then finds
    // that the parsed document is no object and stops there.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(CatalogJson, WritesTheBytesOfTheCompactJsonDocument)
{
    for (const auto &[what, volume] : sampleVolumes()) {
        SCOPED_TRACE(what);
        const std::optional<QByteArray> reference = documentBytes(volume);
        // Without a reference there is nothing to compare with, and the dereference below would
        // read an empty optional, so the test stops here.
        ASSERT_TRUE(reference);
        const std::optional<QByteArray> written = CatalogJson::write(volume);
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, *reference);
        // Both sides are optionals, so encoded() has to give bytes at all and they have to be the
        // reference's, whichever way it makes them.
        EXPECT_EQ(volume.encoded(), reference);
    }
}

TEST(CatalogJson, NumbersWithoutACodingAreNeverWritten)
{
    // The sample with every field: its first entry has a focal length, a latitude and a date for
    // the cases to spoil. The sample at 0 has no first entry to change.
    const CatalogVolume volume = sampleVolumes().at(1).second;
    const auto withEntry = [&volume](const std::function<void(CatalogEntry &)> &change) {
        // The change goes into a copy, so each case starts from the same volume and no spoiled
        // value carries over to the next.
        CatalogVolume changed = volume;
        change(changed.entries.first());
        return changed;
    };
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // A real of the metadata that is not finite, or an invalid date, has no coding in the
    // document, which writes null for an mtime that is not finite (a file that then does not
    // read). The file leaves the metadata's value out, and writes such an mtime 0 (unknown).
    const struct
    {
        const char *what;
        // This puts in the value that has no coding, while the second function builds the volume
        // the file must equal afterwards. Applied to the same source, they show that the writer
        // alters that one field and no other.
        std::function<void(CatalogEntry &)> change;
        std::function<void(CatalogEntry &)> written;
    } cases[] {
        { "focal not a number", [nan](CatalogEntry &entry) { entry.meta.focal = nan; },
            [](CatalogEntry &entry) { entry.meta.focal.reset(); } },
        { "latitude infinite", [infinity](CatalogEntry &entry) { entry.meta.lat = infinity; },
            [](CatalogEntry &entry) { entry.meta.lat.reset(); } },
        { "invalid date", [](CatalogEntry &entry) { entry.meta.date = QDateTime(); },
            [](CatalogEntry &entry) { entry.meta.date.reset(); } },
        { "mtime not a number", [nan](CatalogEntry &entry) { entry.mtime = nan; },
            [](CatalogEntry &entry) { entry.mtime = 0; } },
        { "mtime infinite", [infinity](CatalogEntry &entry) { entry.mtime = -infinity; },
            [](CatalogEntry &entry) { entry.mtime = 0; } },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.what);
        const CatalogVolume changed = withEntry(each.change);
        const CatalogVolume expected = withEntry(each.written);
        const std::optional<QByteArray> document = documentBytes(changed);
        // This checks the premise of the case: the document either refuses the volume or writes a
        // null mtime. If toJson() came to code such a value differently, the case would no longer
        // test what it says.
        EXPECT_TRUE(!document || document->contains("\"mtime\":null"));
        const std::optional<QByteArray> written = CatalogJson::write(changed);
        ASSERT_TRUE(written);
        EXPECT_EQ(written, documentBytes(expected));
        EXPECT_EQ(changed.encoded(), written);
        EXPECT_FALSE(written->contains(":null"));
        // Reading back must give the replaced value, so what is written is a file that decodes and
        // not merely one without null.
        EXPECT_EQ(valuesOf(CatalogVolume::decode(*written)), valuesOf(expected));
    }
}

TEST(CatalogJson, ReadsWhatItWritesAndWhatTheDocumentWritesIntoTheSameValues)
{
    for (const auto &[what, volume] : sampleVolumes()) {
        SCOPED_TRACE(what);
        // The dereference relies on every sample having a coding, which the writer's test asserts.
        const QByteArray compact = *documentBytes(volume);
        const QByteArray indented
            = QJsonDocument(*documentForm(volume)).toJson(QJsonDocument::Indented);
        // The same values once without spacing and once with line breaks and indents; the direct
        // reader has to take both forms itself.
        for (const QByteArray &json : { compact, indented }) {
            const std::optional<CatalogVolume> read = CatalogJson::read(json);
            // Taken by the direct reader, not left to the parser.
            ASSERT_TRUE(read);
            EXPECT_EQ(valuesOf(read), valuesOf(documentRead(json)));
            // QDateTime compares to the millisecond, so the .125 of the volume's date has to
            // survive the way through a double and back.
            EXPECT_EQ(read->date, volume.date);
            EXPECT_EQ(read->entries.size(), volume.entries.size());
        }
        // The written texts come back unit for unit, lone surrogates included.
        const std::optional<CatalogVolume> read = CatalogJson::read(compact);
        // The comparison by valuesOf() sets one reader against the other and would miss a loss
        // they share. Here the yardstick is the volume the bytes were made from.
        for (qsizetype i = 0; i < volume.entries.size(); ++i) {
            EXPECT_EQ(read->entries[i].rel, volume.entries[i].rel);
            EXPECT_EQ(read->entries[i].files, volume.entries[i].files);
            EXPECT_EQ(read->entries[i].meta.keywords, volume.entries[i].meta.keywords);
        }
        EXPECT_EQ(read->name, volume.name);
    }
}

// A card with real camera files under names that need escapes and non-ASCII letters,
// catalogued by a real run: the file is the document's coding of what it holds, and both
// readers read it alike.
TEST(CatalogJson, RealCatalogueOutputMatchesTheJsonDocument)
{
    TempDir dir;
    const QString root = dir.mkdir(QStringLiteral("Tarjeta \"Año\" \\ 日本"));
    // These names need a file system that takes backslashes, tabs and line breaks as ordinary
    // characters, as Unix ones do; there "back\slash" is one folder, not two.
    const QList<std::pair<QString, QString>> files {
        { QStringLiteral("exiftool/Canon.jpg"),
            QStringLiteral("DCIM/100CANON/IMG_0001 \"uno\".JPG") },
        { QStringLiteral("exiftool/GPS.jpg"), QStringLiteral("DCIM/100CANON/Niño en el río.jpg") },
        { QStringLiteral("exiftool/IPTC.jpg"), QStringLiteral("DCIM/日本/写真 😀.jpg") },
        { QStringLiteral("exiftool/Nikon.jpg"), QStringLiteral("DCIM/back\\slash/tab\there.jpg") },
        { QStringLiteral("exiftool/MWG.jpg"), QStringLiteral("DCIM/control/line\nbreak\x01.jpg") },
        { QStringLiteral("exiftool/FujiFilm.jpg"), QStringLiteral("DCIM/101FUJI/DSCF0001.JPG") },
    };
    for (const auto &[fixture, name] : files) {
        // QFile::copy() neither makes folders nor replaces a file that is there, so the folder is
        // made first and each target name in the list has to be unique.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root + QLatin1Char('/') + name).path()));
        ASSERT_TRUE(QFile::copy(fixturePath(fixture), root + QLatin1Char('/') + name))
            << name.toStdString();
    }
    // The count returned must equal the number of files copied, so a file left out stops the test
    // before any bytes are compared.
    ASSERT_EQ(
        CatalogRun::runCatalog(root, kJsonUUID, QStringLiteral("Tarjeta \"Año\""), LoadToken(), {}),
        files.size());

    const QByteArray bytes = readFile(Catalog::volumeFilePath(kJsonUUID));
    // The file is exactly what the document writes for its own values.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    ASSERT_TRUE(document.isObject());
    // Parsing and writing again gives the same bytes only if the file already has sorted keys, no
    // spacing, and numbers and escapes in the form Qt writes them.
    EXPECT_EQ(document.toJson(QJsonDocument::Compact), bytes);
    // Fixed bytes, so that the comparison above cannot pass on a file that lacks the awkward
    // names. The C++ literals are escaped once more than the file: "\\\\slash" stands for two
    // backslashes in the file, the JSON form of one in the name. Letters beyond ASCII are there as
    // plain UTF-8.
    EXPECT_TRUE(bytes.contains("\\\"uno\\\"") && bytes.contains("\\\\slash")
        && bytes.contains("tab\\there") && bytes.contains("line\\nbreak\\u0001")
        && bytes.contains("Niño") && bytes.contains("日本"));

    const std::optional<CatalogVolume> read = CatalogJson::read(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(valuesOf(read), valuesOf(documentRead(bytes)));
    EXPECT_EQ(CatalogJson::write(*read), bytes);
    // The camera files gave real numbers: a position, an exposure time, a capture date.
    bool located = false;
    bool exposed = false;
    // Both values of a pair must come from the same entry. It is their presence that is tested, so
    // a longitude of 0 would count as well.
    for (const CatalogEntry &entry : read->entries) {
        located = located || (entry.meta.lat && entry.meta.lon);
        exposed = exposed || (entry.meta.exposure && entry.meta.date);
    }
    EXPECT_TRUE(located);
    EXPECT_TRUE(exposed);
}

TEST(CatalogJson, OddAndBrokenFilesAreDecidedAsTheJsonParserDecides)
{
    // Head and tail together make one entry with its keys in sorted order, as the document would
    // write them. The entry stands without a separator, so the cases can add a comma or leave the
    // list empty.
    const QByteArray entryHead = R"({"c":2,"files":["a.jpg"],"meta":{"height":3,"keywords":[],)"
                                 R"("orientation":1,"persons":[],"width":4},"mtime":1.5,)";
    const QByteArray entryTail = R"("rel":"a.jpg","size":10,"tl":0,"to":0})";
    const auto document = [](const QByteArray &entries) -> QByteArray {
        return R"({"date":1.5,"entries":[)" + entries + R"(],"name":"N","root":"/r","uuid":"U"})";
    };
    const QByteArray good = document(entryHead + entryTail);
    // QByteArray::replace() changes every match, so the text to find must be specific: a.jpg"]
    // meets only the name in "files", as the one in "rel" is followed by a comma. Text that is not
    // found leaves the good document unchanged, so it has to be copied exactly.
    const auto replaced = [&good](const QByteArray &from, const QByteArray &to) {
        QByteArray changed = good;
        return changed.replace(from, to);
    };

    struct Case
    {
        const char *what;
        QByteArray json;
        // Whether CatalogJson::read takes the bytes itself. False does not mean a bad file: an
        // unknown key is valid JSON that is merely left to the parser.
        bool direct;
    };
    // Some cases stand on either side of a limit. 9007199254740993 is 2^53 + 1, which no double
    // holds, yet it is taken because it fits 64 bits; twenty nines do not fit and are left. 1E+1
    // and 10.000 are whole numbers and are taken, 10.5 is not. 2147483648 is one more than an int
    // holds.
    const QList<Case> cases {
        { "the plain form", good, true },
        { "spacing around every token",
            " \t\r\n"
                + QByteArray(good)
                      .replace(",", " ,\n ")
                      .replace(":", "\t:\r")
                      .replace("{", "{ ")
                      .replace("}", " }")
                + "\n",
            true },
        { "escaped solidus and unicode escapes",
            replaced("\"rel\":\"a.jpg\"", R"("rel":"a\/b\u00e9\uD83D\uDE00\u0000")"), true },
        { "a lone escaped surrogate", replaced("\"rel\":\"a.jpg\"", R"("rel":"\udc00x\ud800")"),
            true },
        { "an unknown escape of a letter", replaced("\"rel\":\"a.jpg\"", R"("rel":"\q")"), true },
        { "a raw control character in a name", replaced("a.jpg\"]", "a\x01\t.jpg\"]"), true },
        { "null marks", replaced("\"c\":2", "\"c\":null,\"r\":null"), true },
        { "a null optional field of the metadata",
            replaced("\"height\":3", "\"height\":3,\"make\":null"), true },
        { "a whole size written with a fraction", replaced("\"size\":10", "\"size\":10.000"),
            true },
        { "a size in exponent form", replaced("\"size\":10", "\"size\":1E+1"), true },
        { "a size beyond 2^53 within 64 bits", replaced("\"size\":10", "\"size\":9007199254740993"),
            true },
        { "a fractional size", replaced("\"size\":10", "\"size\":10.5"), false },
        { "a size beyond 64 bits", replaced("\"size\":10", "\"size\":99999999999999999999"),
            false },
        { "a mark beyond int", replaced("\"c\":2", "\"c\":2147483648"), false },
        { "a number with a plus", replaced("\"size\":10", "\"size\":+10"), false },
        { "a number with a leading zero", replaced("\"size\":10", "\"size\":010"), false },
        { "a bare minus", replaced("\"size\":10", "\"size\":-"), false },
        { "a fraction without its integer", replaced("\"mtime\":1.5", "\"mtime\":.5"), false },
        { "a point without digits", replaced("\"mtime\":1.5", "\"mtime\":1."), false },
        { "an exponent without digits", replaced("\"mtime\":1.5", "\"mtime\":1e"), false },
        { "a number too large for a double", replaced("\"mtime\":1.5", "\"mtime\":1e400"), false },
        { "a number too small for a double", replaced("\"mtime\":1.5", "\"mtime\":1e-400"), false },
        { "a byte-order mark", "\xef\xbb\xbf" + good, false },
        { "garbage after the document", good + "x", false },
        { "a second document", good + good, false },
        { "an unknown key in an entry",
            replaced("\"size\":10", "\"size\":10,\"extra\":[1,{\"a\":null}]"), false },
        { "an unknown key in the metadata",
            replaced("\"height\":3", "\"height\":3,\"future\":\"x\""), false },
        { "an unknown key in the volume", replaced("\"name\":\"N\"", "\"name\":\"N\",\"other\":1"),
            false },
        { "a repeated key", replaced("\"size\":10", "\"size\":10,\"size\":11"), false },
        { "a key written with an escape", replaced("\"rel\":", "\"r\\u0065l\":"), false },
        { "invalid UTF-8", replaced("a.jpg\"]", "a\xc3\x28.jpg\"]"), false },
        { "an overlong UTF-8 form", replaced("a.jpg\"]", "a\xc0\xaf.jpg\"]"), false },
        { "a surrogate in UTF-8", replaced("a.jpg\"]", "a\xed\xa0\x80.jpg\"]"), false },
        { "beyond U+10FFFF", replaced("a.jpg\"]", "a\xf4\x90\x80\x80.jpg\"]"), false },
        { "a sequence cut by the quote", replaced("a.jpg\"]", "a\xe6\x97\"]"), false },
        { "an escape of a non-ASCII byte", replaced("\"rel\":\"a.jpg\"", "\"rel\":\"\\\xc3\xa9\""),
            false },
        { "a short unicode escape", replaced("\"rel\":\"a.jpg\"", R"("rel":"\u12")"), false },
        { "a null required field", replaced("\"height\":3", "\"height\":null"), false },
        { "a missing required field", replaced("\"height\":3,", ""), false },
        { "a text where a number goes", replaced("\"size\":10", "\"size\":\"10\""), false },
        { "a misspelt literal", replaced("\"height\":3", "\"height\":3,\"flashFired\":tru"),
            false },
        { "an entry that is not an object", document("1"), false },
        { "a trailing comma", document(entryHead + entryTail + ","), false },
        { "no entries", document(""), true },
        { "an array", "[]", false },
        { "nothing", "", false },
        { "only spaces", "   ", false },
        { "deep nesting", QByteArray(5000, '[') + QByteArray(5000, ']'), false },
        { "an object nested without end", QByteArray(100000, '{'), false },
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(CatalogJson::read(each.json).has_value(), each.direct);
        const std::optional<CatalogVolume> reference = documentRead(each.json);
        // This holds for every case, taken directly or not: decode() must end where the parser
        // ends, with the same values or with nothing.
        EXPECT_EQ(valuesOf(CatalogVolume::decode(each.json)), valuesOf(reference));
        // Where the reader declines, its empty result says nothing about the file, and the parser
        // may well read it, so the two are compared only for the cases taken directly.
        if (each.direct) {
            EXPECT_EQ(valuesOf(CatalogJson::read(each.json)), valuesOf(reference));
        }
    }
    // A repeated key is read as the parser reads it: the last one counts.
    const std::optional<CatalogVolume> repeated
        = CatalogVolume::decode(replaced("\"size\":10", "\"size\":10,\"size\":11"));
    ASSERT_TRUE(repeated);
    // The loop shows only that decode() and the reference agree; this pins the value itself, the
    // later 11 and not the 10 before it.
    EXPECT_EQ(repeated->entries.first().size, 11);
}

TEST(CatalogJson, EveryCutOfAFileReadsAsNone)
{
    // The awkward texts plus an entry with every field, so that cuts fall inside escapes, inside
    // multi-byte letters, inside numbers and between any two parts.
    CatalogVolume volume = sampleVolumes().at(2).second;
    volume.entries.append(sampleVolumes().at(1).second.entries);
    const QByteArray json = *volume.encoded();
    // The whole file must read, or the failures expected below would prove nothing about the cuts.
    ASSERT_TRUE(CatalogJson::read(json));
    // The longest cut lacks one byte, the closing brace of the volume, so every length tried here
    // is an incomplete document.
    for (qsizetype length = 0; length < json.size(); ++length) {
        // Bytes of their own without a terminator, so that a read past the cut leaves them.
        const std::vector<char> bytes(json.constData(), json.constData() + length);
        // fromRawData() does not copy, so the vector has to outlive this array; declared before
        // it, the vector is destroyed after it in each pass.
        const QByteArray cut = QByteArray::fromRawData(bytes.data(), length);
        EXPECT_FALSE(CatalogJson::read(cut)) << length;
        EXPECT_FALSE(CatalogVolume::decode(cut)) << length;
    }
}

namespace {

// A volume of many entries whose names hold what a search for entry boundaries must pass
// over: escaped quotes and backslashes, braces, brackets and commas, a backslash just before
// the closing quote, control characters, letters beyond ASCII.
CatalogVolume awkwardVolume(int count)
{
    const QStringList names {
        QStringLiteral("IMG \"},{\"rel\":\"x\"}]"),
        QStringLiteral("ends with a backslash\\"),
        QStringLiteral("[{,}] \\\"\\\\\" ,"),
        QStringLiteral("Año 日本 😀 \"quoted\""),
        QStringLiteral("tab\tline\nbreak\x01 \\u0022"),
    };
    CatalogVolume volume = sampleVolumes().at(0).second;
    for (int i = 0; i < count; ++i) {
        // The number between # signs makes every name findable, and the closing # keeps 5 from
        // matching 52. The awkward name is filled in last, so no later arg() can take a part of it
        // for a place marker.
        CatalogEntry entry = plainEntry(QStringLiteral("DCIM/%1/#%2# %3.JPG")
                                            .arg(i / 100)
                                            .arg(i)
                                            .arg(names.at(i % names.size())));
        // The second file name has no ".JPG" after it, so the name that ends in a backslash really
        // has that backslash as its last character, right before the closing quote.
        entry.files.append(names.at((i + 1) % names.size()));
        // Seven and the five names share no factor, so over the entries each name meets both the
        // plain and the full metadata.
        if (i % 7 == 0)
            entry.meta = fullMeta();
        entry.to = qint64(i) * 100;
        entry.tl = 100;
        volume.entries.append(entry);
    }
    return volume;
}

// Where entry `index` starts in the compact coding of a volume whose entries have no marks.
qsizetype entryStart(const QByteArray &json, int index)
{
    qsizetype at = -1;
    // The search cannot hit inside a name, because a quote there is written with a backslash
    // before it. It does depend on "files" being the first key of each entry, which is why
    // awkwardVolume() leaves the fields that sort before it unset.
    for (int i = 0; i <= index; ++i)
        at = json.indexOf("{\"files\":", at + 1);
    return at;
}

} // namespace

TEST(CatalogJson, ManyEntriesAreReadAsTheJsonParserReadsThemWhereverTheyAreBroken)
{
    constexpr int kEntries = 600;
    const CatalogVolume volume = awkwardVolume(kEntries);
    const QByteArray good = *documentBytes(volume);
    const auto inserted = [&good](qsizetype at, const QByteArray &bytes) {
        return QByteArray(good).insert(at, bytes);
    };
    const auto removed
        = [&good](qsizetype at, qsizetype length) { return QByteArray(good).remove(at, length); };
    // The comma before entry i, and a place inside its name.
    const auto separator = [&good](int i) { return entryStart(good, i) - 1; };
    // The first match lies in the entry's "files" list, which is coded before "rel". The result
    // points at the first digit after the #, so bytes put there land within a text.
    const auto insideName
        = [&good](int i) { return good.indexOf(QStringLiteral("#%1#").arg(i).toUtf8()) + 1; };

    struct Case
    {
        std::string what;
        QByteArray json;
        bool direct;
    };
    // Most damage is done late, between entries 300 and 590, so that hundreds of good entries come
    // before it. In the case with a text for a number, 7 is the length of "size": with its quotes
    // and colon, and 4 that of the 1234 which plainEntry() sets.
    std::vector<Case> cases {
        { "the whole file", good, true },
        { "the whole file, indented", QJsonDocument::fromJson(good).toJson(QJsonDocument::Indented),
            true },
        { "a trailing comma after the last entry", inserted(good.lastIndexOf("}]") + 1, ","),
            false },
        { "a bracket closing the entries early", inserted(separator(400), "]"), false },
        { "an opening bracket too many", inserted(entryStart(good, 400), "["), false },
        { "a brace closing an entry early",
            inserted(good.indexOf(",\"rel\":", entryStart(good, 450)), "}"), false },
        { "an unescaped quote in a name", inserted(insideName(520), "\""), false },
        { "an escaped quote where a name ends",
            inserted(good.indexOf("\",\"size\":", insideName(300)), "\\"), false },
        { "an unknown key in a late entry",
            inserted(entryStart(good, 550) + 1, "\"extra\":[1,{\"a\":\"]\"}],"), false },
        { "a text where a number goes in a late entry",
            QByteArray(good).replace(
                good.indexOf("\"size\":1234", insideName(590)) + 7, 4, "\"1234\""),
            false },
        { "nothing after the volume's last brace but spacing", good + " \n", true },
        { "an element too short to be an entry", inserted(separator(300), ",{}"), false },
        { "a long array of tiny elements",
            R"({"date":1.5,"entries":[)" + QByteArray(200000, ',').replace(",", "1,") + "1"
                + R"(],"name":"N","root":"/r","uuid":"U"})",
            false },
    };
    // The entries' separators, at and around places where the entries may be split for
    // reading: taken away, doubled, or the file cut there.
    for (const int index : { 1, 255, 256, 257, 511, 512, kEntries - 1 }) {
        // The list of indexes starts at 1 because entry 0 follows the opening bracket and has no
        // comma before it.
        const qsizetype comma = separator(index);
        // This confirms the offset before the file is damaged there; one byte off, the cases would
        // break something else than their names say.
        ASSERT_EQ(good.at(comma), ',');
        cases.push_back(
            { "no comma before entry " + std::to_string(index), removed(comma, 1), false });
        cases.push_back(
            { "two commas before entry " + std::to_string(index), inserted(comma, ","), false });
        // The first cut ends with a complete entry, the second with the comma after it; neither
        // may pass for a finished list.
        for (const qsizetype cut : { comma, comma + 1 }) {
            cases.push_back({ "cut at " + std::to_string(cut), good.left(cut), false });
        }
        // Three bytes past the first digit is still within the name, so the cut leaves a text
        // without its closing quote.
        cases.push_back({ "cut inside the name of entry " + std::to_string(index),
            good.left(insideName(index) + 3), false });
    }
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        const std::optional<CatalogVolume> direct = CatalogJson::read(each.json);
        EXPECT_EQ(direct.has_value(), each.direct);
        const std::optional<CatalogVolume> reference = documentRead(each.json);
        EXPECT_EQ(valuesOf(CatalogVolume::decode(each.json)), valuesOf(reference));
        if (each.direct) {
            ASSERT_TRUE(reference);
            EXPECT_EQ(valuesOf(direct), valuesOf(reference));
            // The loop below indexes both lists up to kEntries, so a different length has to stop
            // the test first.
            ASSERT_EQ(direct->entries.size(), kEntries);
            // Every entry in its place, names unit for unit.
            for (int i = 0; i < kEntries; ++i) {
                EXPECT_EQ(direct->entries[i].rel, volume.entries[i].rel);
                EXPECT_EQ(direct->entries[i].files, volume.entries[i].files);
            }
        }
    }
}

TEST(CatalogJson, RealsAreWrittenInTheShortestFormOfTheJsonDocument)
{
    // Reals of every scale and length of digits: where the document writes a decimal point,
    // where an exponent, with one, two or three exponent digits, and the ties between the two.
    std::vector<double> reals { 0.1, 0.5, 1.5, -2.25, 1.0 / 3, 1.0 / 8000, 1e-4, 1.5e-4, 1e-5,
        1.25e-5, 0.001, 0.0001234, 123.456, 1717245296.25, 1e15 + 0.5, 9007199254740993.0, 1e20,
        1.5e20, 123e20, 1e21, 2.1095211383423862e+21, 1e22, 1e100, 1.5e300, -1.5e-300, 5e-324,
        2.2250738585072014e-308, std::numeric_limits<double>::max(), 40.416775, -3.70379 };
    // The seed is fixed so that a failure can be repeated. The standard fixes the generator's
    // numbers but not how the distribution turns them into reals, so those may differ between
    // standard libraries.
    std::mt19937_64 random(20260607);
    std::uniform_real_distribution<double> unit(-1, 1);
    while (reals.size() < 12000) {
        // Random bits taken as a double spread over all exponents, which drawing from a range
        // would not do. Some patterns are infinities or not numbers; these have no coding and are
        // skipped.
        const quint64 bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            reals.push_back(any);
        // Scales from 1e-30 to 1e30 with a full run of digits, around the sizes where decimal and
        // exponent form change places.
        reals.push_back(unit(random) * std::pow(10.0, int(random() % 61) - 30));
        // Numbers with few digits, such as 123457 / 10^3 = 123.457, whose shortest text is much
        // shorter than that of the reals above.
        reals.push_back(std::round(unit(random) * 1e6) / std::pow(10.0, int(random() % 12)));
    }
    CatalogVolume volume = sampleVolumes().at(0).second;
    // Six reals fill one entry, one for each field set below; up to five left over at the end are
    // not used.
    for (std::size_t i = 0; i + 6 <= reals.size(); i += 6) {
        CatalogEntry entry = plainEntry(QStringLiteral("DCIM/IMG_%1.JPG").arg(i));
        entry.mtime = reals[i];
        entry.meta.aperture = reals[i + 1];
        entry.meta.exposure = reals[i + 2];
        entry.meta.lat = reals[i + 3];
        entry.meta.lon = reals[i + 4];
        entry.meta.altitude = reals[i + 5];
        volume.entries.append(entry);
    }
    const std::optional<QByteArray> written = CatalogJson::write(volume);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, documentBytes(volume));
    // The shortest form differs for any two different doubles, so equal bytes here mean that both
    // readers turned each decimal text into the same double, down to the last bit.
    EXPECT_EQ(valuesOf(CatalogJson::read(*written)), valuesOf(documentRead(*written)));
}
