// The catalogue's volume files: their JSON coding, strict reading, the summaries of the folder
// and the lookup of a catalogued volume where it is mounted now.

#include "CatalogTestSupport.h"

#include "support/TempDir.h"

#include "catalog/CatalogRecords.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Builds volumes with known values, encodes them to JSON and reads them back, or damages one
// detail at a time to see the whole file refused. The store() helpers write volume files into the
// catalogue folder, from which the ids and summaries are then read; the folder is shared, so the
// test that counts them clears it first. Mounted volumes are looked up in a written mount table
// and disk list instead of those of the machine. The last test cuts thumbnails out of a pack whose
// every byte tells its own position.
CatalogEntry entry(
    const QString &rel, std::optional<int> colour, std::optional<int> rating, qint64 to, qint64 tl)
{
    CatalogEntry made;
    made.rel = rel;
    // The last part of the path, so DCIM/IMG_1.CR3 gives IMG_1.CR3; the second name is the same
    // for all entries.
    made.files = { rel.section(QLatin1Char('/'), -1), QStringLiteral("IMG_1.xmp") };
    made.size = 24'000'123;
    // The quarter second here and the half second in the date below make a round trip that drops
    // fractions fail. Both are exact in binary, so they can be compared with plain equality.
    made.mtime = 1717245296.25;
    made.meta.width = 6000;
    made.meta.height = 4000;
    made.meta.model = QStringLiteral("Canon EOS R5");
    made.meta.date = QDateTime(QDate(2024, 6, 1), QTime(12, 34, 56, 500), Qt::UTC);
    made.c = colour;
    made.r = rating;
    made.to = to;
    made.tl = tl;
    return made;
}

// Gives entries numbered from 0 that have no marks and no thumbnail; tests that need those set
// them afterwards.
CatalogVolume volume(const QString &uuid, const QString &name, int entries)
{
    CatalogVolume made;
    made.uuid = uuid;
    made.name = name;
    made.root = QStringLiteral("/media/ana/") + name;
    // From 1 January 2001 this is 8553 days, or 738979200 seconds, plus 28800 for the eight hours:
    // the 739008000 expected in the JSON.
    made.date = QDateTime(QDate(2024, 6, 2), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < entries; ++i)
        made.entries.append(
            entry(QStringLiteral("DCIM/IMG_%1.JPG").arg(i), std::nullopt, std::nullopt, 0, 0));
    return made;
}

// Takes any bytes, so that a damaged file can be stored too. A failed ASSERT leaves only this
// helper, not the test that called it.
void store(const QString &uuid, const QByteArray &json)
{
    QFile file(Catalog::volumeFilePath(uuid));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(json);
}

// The uuid given here names the file and may differ from the one inside the volume.
void store(const CatalogVolume &volume, const QString &uuid)
{
    const std::optional<QByteArray> json = volume.encoded();
    ASSERT_TRUE(json);
    store(uuid, *json);
}

QStringList namesOf(const QList<CatalogSummary> &summaries)
{
    QStringList names;
    for (const CatalogSummary &summary : summaries)
        names.append(summary.name);
    return names;
}

} // namespace

TEST(CatalogFiles, EntriesRoundTripAndLeaveOutAbsentMarks)
{
    CatalogVolume written = volume(QStringLiteral("4A21-0C7E"), QStringLiteral("CARD"), 0);
    // Both marks, none, and a colour of 0 without a rating: 0 is a value of its own and must not
    // come back as absent.
    written.entries = { entry(QStringLiteral("DCIM/IMG_1.CR3"), 3, 5, 0, 4096),
        entry(QStringLiteral("DCIM/IMG_2.CR3"), std::nullopt, std::nullopt, 0, 0),
        entry(QStringLiteral("DCIM/IMG_3.CR3"), 0, std::nullopt, 4096, 100) };
    const std::optional<QByteArray> json = written.encoded();
    ASSERT_TRUE(json);
    EXPECT_FALSE(json->contains('\n'));
    const QJsonObject object = QJsonDocument::fromJson(*json).object();
    // Dates count seconds from 2001.
    EXPECT_DOUBLE_EQ(object.value("date").toDouble(), 739008000.0);
    const QJsonArray entries = object.value("entries").toArray();
    EXPECT_EQ(entries[0].toObject().value("c").toInt(), 3);
    EXPECT_FALSE(entries[1].toObject().contains("c"));
    EXPECT_FALSE(entries[1].toObject().contains("r"));
    EXPECT_FALSE(entries[2].toObject().contains("r"));

    const std::optional<CatalogVolume> read = CatalogVolume::decode(*json);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->uuid, written.uuid);
    EXPECT_EQ(read->root, written.root);
    EXPECT_EQ(read->date, written.date);
    ASSERT_EQ(read->entries.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const CatalogEntry &a = read->entries[i];
        const CatalogEntry &b = written.entries[i];
        EXPECT_EQ(a.rel, b.rel);
        EXPECT_EQ(a.files, b.files);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.mtime, b.mtime);
        EXPECT_EQ(a.meta.date, b.meta.date);
        EXPECT_EQ(a.meta.model, b.meta.model);
        EXPECT_EQ(a.c, b.c);
        EXPECT_EQ(a.r, b.r);
        EXPECT_EQ(a.to, b.to);
        EXPECT_EQ(a.tl, b.tl);
    }
    // Encoding what was read gives the same bytes, which also covers the fields not compared
    // above, such as the name and the photo's width.
    EXPECT_EQ(read->encoded(), json);
}

TEST(CatalogFiles, AnyMissingKeyOrWrongTypeFailsTheWholeFile)
{
    const QByteArray good = *volume(QStringLiteral("U"), QStringLiteral("CARD"), 1).encoded();
    // The untouched file must be readable, or the failures below would prove nothing about the one
    // detail each changes.
    ASSERT_TRUE(CatalogVolume::decode(good));
    const QJsonObject object = QJsonDocument::fromJson(good).object();
    const QJsonObject first = object.value("entries").toArray().first().toObject();

    // Puts the changed entry in place of the whole list and leaves the rest of the volume as it
    // was.
    const auto withEntry = [&object](const QJsonObject &changed) {
        QJsonObject copy = object;
        copy.insert("entries", QJsonArray { changed });
        return QJsonDocument(copy).toJson();
    };
    // Works on a copy of the first entry, so that the changes of one case do not carry over to the
    // next.
    const auto withoutKey = [&](const char *key) {
        QJsonObject changed = first;
        changed.remove(QLatin1String(key));
        return withEntry(changed);
    };
    const auto withValue = [&](const char *key, const QJsonValue &value) {
        QJsonObject changed = first;
        changed.insert(QLatin1String(key), value);
        return withEntry(changed);
    };
    QJsonObject noName = object;
    noName.remove("name");
    QJsonObject textDate = object;
    textDate.insert("date", "2024-06-02");
    QJsonObject brokenMeta = first;
    QJsonObject meta = first.value("meta").toObject();
    meta.insert("width", "6000");
    // Qt's JSON objects are values: the changed meta is a copy and has to be put back into the
    // entry.
    brokenMeta.insert("meta", meta);

    // Reading is strict and all or nothing: 2.5 is not rounded to fit a whole number, "5" is not
    // turned into a number, and a fault inside one entry loses the whole volume.
    const QList<std::pair<const char *, QByteArray>> bad {
        { "not JSON", "{\"uuid\": " },
        { "an array", "[]" },
        { "no name", QJsonDocument(noName).toJson() },
        { "a text date", QJsonDocument(textDate).toJson() },
        { "an entry without files", withoutKey("files") },
        { "an entry without tl", withoutKey("tl") },
        { "a file name that is a number", withValue("files", QJsonArray { 1 }) },
        { "a fractional size", withValue("size", 2.5) },
        { "a fractional colour", withValue("c", 2.5) },
        { "a rating as text", withValue("r", "5") },
        { "a wrong type inside meta", withEntry(brokenMeta) },
    };
    for (const auto &[what, json] : bad)
        EXPECT_FALSE(CatalogVolume::decode(json)) << what;

    // A null mark reads as absent.
    const std::optional<CatalogVolume> nullMark
        = CatalogVolume::decode(withValue("c", QJsonValue::Null));
    ASSERT_TRUE(nullMark);
    EXPECT_FALSE(nullMark->entries.first().c);
}

TEST(CatalogFiles, SummariesOfTheFolder)
{
    // The suite's tests share one catalogue folder: this one starts from none.
    CatalogTest::clearCatalogue();
    EXPECT_TRUE(Catalog::catalogSummaries().isEmpty());

    store(volume(QStringLiteral("OTHER-UUID"), QStringLiteral("Tarjeta 10"), 3),
        QStringLiteral("AAAA-0001"));
    store(volume(QStringLiteral("AAAA-0002"), QStringLiteral("Tarjeta 9"), 0),
        QStringLiteral("AAAA-0002"));
    store(volume(QStringLiteral("AAAA-0003"), QStringLiteral("alfa"), 1),
        QStringLiteral("AAAA-0003"));
    store(volume(QStringLiteral("AAAA-0004"), QStringLiteral("Beta"), 1),
        QStringLiteral("AAAA-0004"));
    store(volume(QStringLiteral("AAAA-0005"), QStringLiteral("Beta"), 2),
        QStringLiteral("AAAA-0005"));
    // Cut off before its closing brace. It is still listed among the ids, which go by file name,
    // but gets no summary, because that needs a readable file.
    store(QStringLiteral("BROKEN"), "{\"uuid\": \"BROKEN\"");
    // Only ".json" files are volume files.
    QFile stray(Catalog::catalogFolder() + QStringLiteral("/AAAA-0006.json.tmp"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Only the size of this pack counts for the summary, so its content can be anything.
    QFile pack(Catalog::packPath(QStringLiteral("AAAA-0001")));
    ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
    pack.write(QByteArray(1234, 'x'));
    pack.close();

    // Sorted here, so that the check does not depend on the order in which the folder is listed.
    QStringList ids = Catalog::catalogVolumeIDs();
    ids.sort();
    EXPECT_EQ(ids,
        (QStringList {
            "AAAA-0001", "AAAA-0002", "AAAA-0003", "AAAA-0004", "AAAA-0005", "BROKEN" }));

    const QList<CatalogSummary> summaries = Catalog::catalogSummaries();
    // Names are ordered without regard to case and with numbers by their value. A plain comparison
    // would put "Beta" before "alfa" and "Tarjeta 10" before "Tarjeta 9". Two volumes of the same
    // name both stay.
    EXPECT_EQ(
        namesOf(summaries), (QStringList { "alfa", "Beta", "Beta", "Tarjeta 9", "Tarjeta 10" }));
    const CatalogSummary &ten = summaries.last();
    // The uuid is the file's name, not the one written inside.
    EXPECT_EQ(ten.uuid, QStringLiteral("AAAA-0001"));
    EXPECT_EQ(ten.count, 3);
    EXPECT_EQ(ten.date, QDateTime(QDate(2024, 6, 2), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(ten.bytes, QFileInfo(Catalog::volumeFilePath("AAAA-0001")).size() + 1234);
    // Without a pack the volume file's size alone; an empty volume counts nothing.
    const CatalogSummary &nine = summaries[3];
    EXPECT_EQ(nine.count, 0);
    EXPECT_EQ(nine.bytes, QFileInfo(Catalog::volumeFilePath("AAAA-0002")).size());
    // A file that cannot be read and one that does not exist give the same answer, no summary.
    EXPECT_FALSE(Catalog::catalogSummary(QStringLiteral("BROKEN")));
    EXPECT_FALSE(Catalog::catalogSummary(QStringLiteral("MISSING")));
}

TEST(CatalogFiles, ACataloguedVolumeIsFoundWhereItIsMountedByItsExactUUID)
{
    TempDir dir;
    VolumeIdentities::Sources sources;
    sources.mountInfo = dir.write("mountinfo",
        "20 1 0:30 / / rw - ext4 /dev/vda1 rw\n"
        "41 20 0:41 / /media/ana/CARD rw - exfat /dev/sdb1 rw\n");
    // Left empty, so that the UUID can only come from the disk list below.
    sources.byUUID = dir.mkdir("by-uuid");
    UDisks::Disk card;
    card.mountPoints = { "/media/ana/CARD" };
    card.uuid = QStringLiteral("4A21-0C7E");
    // The disk is captured by copy, so the source does not depend on the local variable.
    sources.disks
        = [card]() -> std::optional<QList<UDisks::Disk>> { return QList<UDisks::Disk> { card }; };

    EXPECT_EQ(Catalog::mountedVolumeURL(QStringLiteral("4A21-0C7E"), sources),
        QStringLiteral("/media/ana/CARD"));
    // The UUID is compared with its case: the same one in small letters finds nothing.
    EXPECT_EQ(Catalog::mountedVolumeURL(QStringLiteral("4a21-0c7e"), sources), std::nullopt);
    // A folder inside the volume leads to the mount that holds it, and the name is the last part
    // of the mount point.
    EXPECT_EQ(MountedVolume::forURL(QStringLiteral("/media/ana/CARD/DCIM"), sources),
        (MountedVolume { "/media/ana/CARD", "4A21-0C7E", "CARD" }));
    // The root reports no UUID here: it cannot be catalogued.
    EXPECT_EQ(MountedVolume::forURL(QStringLiteral("/home/ana"), sources), std::nullopt);
}

TEST(CatalogFiles, LargeVolumesCodeAsOneDocumentAndOneBadEntryAnywhereFailsTheFile)
{
    // No entry, one, and counts on both sides of 256 must each give a single well-formed document;
    // a comma missing or left over between entries would show against the encoder's own output.
    for (const int count : { 0, 1, 255, 256, 257, 1000 }) {
        SCOPED_TRACE(count);
        // The quotes in the name have to be escaped in the JSON.
        CatalogVolume written
            = volume(QStringLiteral("4A21-0C7E"), QStringLiteral("CARD \"1\""), count);
        for (int i = 0; i < count; ++i) {
            // Entries 0, 9, 18 and so on have no colour, the others 1 to 8, so marked and unmarked
            // ones are mixed throughout.
            written.entries[i].c = i % 9 == 0 ? std::nullopt : std::optional<int>(i % 9);
            // Offsets rise by 10 for each entry, so an entry lost or out of place would be noticed
            // when reading back.
            written.entries[i].to = i * 10;
            written.entries[i].tl = 10;
        }
        const std::optional<QByteArray> json = written.encoded();
        ASSERT_TRUE(json);
        // What the JSON encoder gives for the whole volume at once.
        QJsonArray list;
        for (const CatalogEntry &each : std::as_const(written.entries))
            list.append(*each.toJson());
        // QJsonObject keeps its keys sorted, whatever order they are given in here, so the
        // volume's own encoding must write them in that order to match byte for byte.
        const QJsonObject whole { { "uuid", written.uuid }, { "name", written.name },
            { "root", written.root },
            { "date", PhotoMeta::secondsSinceReferenceDate(written.date) }, { "entries", list } };
        EXPECT_EQ(*json, QJsonDocument(whole).toJson(QJsonDocument::Compact));

        const std::optional<CatalogVolume> read = CatalogVolume::decode(*json);
        ASSERT_TRUE(read);
        ASSERT_EQ(read->entries.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(read->entries[i].rel, written.entries[i].rel);
            EXPECT_EQ(read->entries[i].c, written.entries[i].c);
            EXPECT_EQ(read->entries[i].to, written.entries[i].to);
        }
        // Without entries there is none to damage, and count - 1 would be -1.
        if (count == 0)
            continue;
        // One entry without "files", first or last: no volume at all.
        for (const qsizetype bad : { qsizetype(0), qsizetype(count - 1) }) {
            // Copies are damaged, so the whole volume and its list stay intact for the next
            // position; with a count of 1 both positions are the same entry.
            QJsonObject broken = whole;
            QJsonArray entries = list;
            QJsonObject object = entries[bad].toObject();
            object.remove("files");
            // The object is a copy too: it goes back into the list, and the list into the volume.
            entries[bad] = object;
            broken["entries"] = entries;
            EXPECT_FALSE(
                CatalogVolume::decode(QJsonDocument(broken).toJson(QJsonDocument::Compact)))
                << bad;
        }
    }
}

TEST(CatalogFiles, ThumbnailsReadTogetherEqualThoseReadOneByOne)
{
    TempDir dir;
    QByteArray bytes;
    // Byte i has the value i, so a thumbnail read from a wrong place cannot pass for the right
    // one.
    for (int i = 0; i < 100; ++i)
        bytes.append(char(i));
    dir.write("pack", bytes);
    // The pack's length must be the sum of the lengths for it to open.
    const QList<CatalogEntry> stored { entry("a", {}, {}, 0, 40), entry("b", {}, {}, 40, 60) };
    // The first three follow each other without a gap, up to byte 35; then come a jump ahead, a
    // step back into bytes already read, an empty length and a negative start. "past" would end at
    // 105 of 100 bytes, "end" finishes exactly at 100, and "far" starts so high that adding its
    // length overflows.
    const QList<CatalogEntry> asked {
        entry("run1", {}, {}, 0, 10),
        entry("run2", {}, {}, 10, 5),
        entry("run3", {}, {}, 15, 20),
        entry("gap", {}, {}, 50, 10),
        entry("back", {}, {}, 5, 5),
        entry("none", {}, {}, 0, 0),
        entry("neg", {}, {}, -4, 8),
        entry("past", {}, {}, 95, 10),
        entry("end", {}, {}, 90, 10),
        entry("far", {}, {}, std::numeric_limits<qint64>::max() - 2, 10),
    };
    // The pointers refer to the entries of asked, which has to outlive them unchanged.
    QList<const CatalogEntry *> pointers;
    for (const CatalogEntry &each : asked)
        pointers.append(&each);
    // A null in the middle must keep its place in the answer. It moves the later entries on by
    // one, so "end" is found at 9 below.
    pointers.insert(3, nullptr);

    ThumbnailPack together(dir.filePath("pack"), stored);
    ASSERT_TRUE(together.isOpen());
    const QList<std::optional<QByteArray>> thumbs = together.read(pointers);
    ASSERT_EQ(thumbs.size(), pointers.size());
    EXPECT_EQ(thumbs[3], std::nullopt);
    // A pack of its own, so that single reads do not lean on anything the joint read left behind.
    ThumbnailPack single(dir.filePath("pack"), stored);
    for (qsizetype i = 0; i < pointers.size(); ++i) {
        if (!pointers[i])
            continue;
        SCOPED_TRACE(pointers[i]->rel.toStdString());
        const CatalogEntry &each = *pointers[i];
        // Written with 100 - to and not with to + tl, which would overflow for "far". For "end" 10
        // <= 10 holds, for "past" 10 <= 5 does not.
        const bool inside
            = each.tl > 0 && each.to >= 0 && each.to <= 100 && each.tl <= 100 - each.to;
        EXPECT_EQ(thumbs[i], inside ? std::optional(bytes.mid(each.to, each.tl)) : std::nullopt);
        EXPECT_EQ(single.read(each), thumbs[i]);
        EXPECT_EQ(single.holds(each), inside);
        // Copied into another file behind what it holds: the same bytes, or nothing copied.
        if (each.tl == 0)
            continue;
        // The file is written anew for each entry and holds just "head", so the copy goes to
        // offset 4, right behind it.
        QFile copy(dir.write("copy", "head"));
        // The copy writes through the file's handle, past QFile, so QFile must not hold a buffer
        // of its own.
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
        EXPECT_EQ(single.copy(each.to, each.tl, copy.handle(), 4), inside);
        copy.close();
        EXPECT_EQ(
            dir.read("copy"), inside ? "head" + bytes.mid(each.to, each.tl) : QByteArray("head"));
    }
    // Two results checked against fixed ranges, apart from the rule worked out in the loop.
    EXPECT_EQ(thumbs[0], bytes.mid(0, 10));
    EXPECT_EQ(thumbs[9], bytes.mid(90, 10));

    // A pack of another length gives nothing.
    ThumbnailPack wrong(dir.filePath("pack"), { entry("a", {}, {}, 0, 99) });
    // The lengths add up to 99 while the file has 100 bytes, and a single byte too many is enough
    // to refuse it.
    EXPECT_FALSE(wrong.isOpen());
    for (const std::optional<QByteArray> &thumb : wrong.read(pointers))
        EXPECT_FALSE(thumb);
    EXPECT_FALSE(wrong.holds(stored.first()));
    QFile copy(dir.write("copy", {}));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    // These 40 bytes do lie within the file; the copy fails only because the pack did not open.
    EXPECT_FALSE(wrong.copy(0, 40, copy.handle(), 0));
}
