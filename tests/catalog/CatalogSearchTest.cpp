// The search over the catalogue files: items built from the entries where the volume is now,
// offline hits with their own stored thumbnails, the rules, the hit limit, unreadable volume
// files and packs left out, and two cards catalogued at one mount point kept apart.

#include "CatalogTestSupport.h"

#include "catalog/CatalogSearch.h"
#include "model/LoadToken.h"
#include "model/SearchRule.h"

#include <gtest/gtest.h>

namespace {

// Every entry gets the same size, 1000, which the first test reads back from the items.
// `writeVolume` sets `tl` again from its own list of thumbnails, so the length set here does not
// reach a file written that way.
CatalogEntry entryOfFiles(
    const QString &rel, const QStringList &files, const QByteArray &thumb = {})
{
    CatalogEntry made;
    made.rel = rel;
    made.files = files;
    made.size = 1000;
    made.mtime = 1'700'000'000;
    made.tl = thumb.size();
    return made;
}

// Writes a volume file and a pack of the entries' thumbnails (given in entry order).
void writeVolume(const QString &uuid, const QString &name, const QString &root,
    QList<CatalogEntry> entries, const QList<QByteArray> &thumbs)
{
    // The thumbnails are laid end to end, and each entry records where its own begins and how long
    // it is. "thumb-1", "thumb-2", "", "thumb-4" give `to` 0, 7, 0, 14 and `tl` 7, 7, 0, 7.
    QByteArray pack;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // `value` gives an empty array past the end of the list, so a shorter `thumbs` leaves the
        // last entries without a thumbnail.
        const QByteArray thumb = thumbs.value(i);
        // The offset is the pack's size before this thumbnail is appended, so it has to be taken
        // ahead of the `+=` below.
        entries[i].to = thumb.isEmpty() ? 0 : pack.size();
        entries[i].tl = thumb.size();
        pack += thumb;
    }
    // Built only after the loop, since the entries must already hold their offsets. `entries` is
    // the function's own copy, so the caller's list stays as it was.
    const CatalogVolume volume { uuid, name, root, QDateTime::currentDateTimeUtc(), entries };
    QFile file(Catalog::volumeFilePath(uuid));
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*volume.encoded());
    QFile packFile(Catalog::packPath(uuid));
    ASSERT_TRUE(packFile.open(QIODevice::WriteOnly));
    packFile.write(pack);
}

} // namespace

TEST(CatalogSearch, OfflineHitsCarryTheirStoredThumbnailsAndItemsPairFiles)
{
    CatalogTest::clearCatalogue();
    // The destructor resets the volume sources, so the machine has to outlive the searches of the
    // test.
    CatalogTest::Machine machine;
    // The constructor mounts the card, so a test of offline volumes has to take it away first.
    machine.unmount();
    writeVolume("CARD-1", "EOS_DIGITAL", "/media/ana/EOS",
        { entryOfFiles("DCIM/IMG_1.CR3", { "IMG_1.CR3", "IMG_1.JPG" }),
            entryOfFiles("DCIM/IMG_2.JPG", { "IMG_2.JPG", "IMG_2.CR3" }),
            entryOfFiles("DCIM/RAW/IMG_3.NEF", { "IMG_3.NEF" }),
            entryOfFiles("IMG_4.JPG", { "IMG_4.JPG" }) },
        { "thumb-1", "thumb-2", "", "thumb-4" });

    const ScanResult result = Catalog::searchCatalogEntries(true, {}, LoadToken());
    ASSERT_EQ(result.items.size(), 4);
    // The four entries lie in three folders: DCIM, DCIM/RAW and the root of the volume.
    EXPECT_EQ(result.folderCount, 3);
    EXPECT_FALSE(result.truncated);
    struct Expected
    {
        QString url;
        QString preview;
        bool raw;
        QString badge;
        // An entry of length 0 is expected to have no thumbnail at all, which is not the same as
        // an empty one.
        std::optional<QByteArray> thumb;
    };
    // The order of an entry's files decides the result. With the CR3 first, the item is the CR3,
    // previewed by its JPG and badged as a pair; with the JPG first, the JPG is both item and
    // preview, and the badge leaves the CR3 out.
    const Expected expected[] = {
        { "/media/ana/EOS/DCIM/IMG_1.CR3", "/media/ana/EOS/DCIM/IMG_1.JPG", false, "CR3+JPG",
            "thumb-1" },
        { "/media/ana/EOS/DCIM/IMG_2.JPG", "/media/ana/EOS/DCIM/IMG_2.JPG", false, "JPG",
            "thumb-2" },
        { "/media/ana/EOS/DCIM/RAW/IMG_3.NEF", "/media/ana/EOS/DCIM/RAW/IMG_3.NEF", true, "NEF",
            std::nullopt },
        { "/media/ana/EOS/IMG_4.JPG", "/media/ana/EOS/IMG_4.JPG", false, "JPG", "thumb-4" },
    };
    for (qsizetype i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].url.toStdString());
        const ScannedItem &item = result.items.at(i);
        EXPECT_EQ(item.url, expected[i].url);
        EXPECT_EQ(item.previewURL, expected[i].preview);
        EXPECT_EQ(item.previewIsRaw, expected[i].raw);
        EXPECT_EQ(item.badge, expected[i].badge);
        // The sidecar replaces the extension: DCIM/IMG_1.CR3 goes with DCIM/IMG_1.xmp.
        EXPECT_EQ(item.sidecarURL,
            QFileInfo(item.url).path() + '/' + QFileInfo(item.url).completeBaseName() + ".xmp");
        EXPECT_EQ(item.size, 1000);
        // Extras are keyed by the item's index. `value` would return a default extra for a missing
        // key, so its presence is asserted first.
        ASSERT_TRUE(result.extras.contains(i));
        EXPECT_TRUE(result.extras.value(i).offline);
        EXPECT_EQ(result.extras.value(i).volume, QStringLiteral("EOS_DIGITAL"));
        EXPECT_EQ(result.extras.value(i).thumb, expected[i].thumb);
    }
}

TEST(CatalogSearch, TwoCardsOfOneMountPointKeepTheirOwnData)
{
    CatalogTest::clearCatalogue();
    CatalogTest::Machine machine;
    machine.unmount();
    CatalogEntry first = entryOfFiles("DCIM/IMG_1.JPG", { "IMG_1.JPG" });
    first.c = 3;
    first.r = 2;
    CatalogEntry second = entryOfFiles("DCIM/IMG_1.JPG", { "IMG_1.JPG" });
    second.c = 12;
    writeVolume("CARD-A", "Tarjeta A", "/media/ana/CARD", { first }, { "from A" });
    writeVolume("CARD-B", "Tarjeta B", "/media/ana/CARD", { second }, { "from B" });

    const ScanResult result = Catalog::searchCatalogEntries(true, {}, LoadToken());
    ASSERT_EQ(result.items.size(), 2);
    // Same root and same relative path give equal URLs, so the URL cannot tell the cards apart;
    // only the extras of each index can.
    EXPECT_EQ(result.items.at(0).url, result.items.at(1).url);
    // Keyed by volume name, so the test does not depend on which card comes first.
    QHash<QString, std::pair<QByteArray, int>> byVolume;
    for (qsizetype i = 0; i < 2; ++i)
        byVolume.insert(result.extras.value(i).volume,
            { result.extras.value(i).thumb.value_or(QByteArray()), result.extras.value(i).color });
    EXPECT_EQ(byVolume.value("Tarjeta A"), std::pair(QByteArray("from A"), 3));
    // A colour number out of range is carried as it is.
    EXPECT_EQ(byVolume.value("Tarjeta B"), std::pair(QByteArray("from B"), 12));
}

TEST(CatalogSearch, AMountedVolumeIsFoundWhereItIsNowAndAMissingFileIsOffline)
{
    CatalogTest::clearCatalogue();
    CatalogTest::Machine machine;
    // Only IMG_1 exists on the card; IMG_2 is in the catalogue alone.
    machine.photo("DCIM/IMG_1.JPG");
    // The UUID ties the volume to the mounted card, while the recorded root is another path, so a
    // URL below the card proves that the current mount point is used.
    writeVolume(machine.uuid, "EOS_DIGITAL", "/media/elsewhere",
        { entryOfFiles("DCIM/IMG_1.JPG", { "IMG_1.JPG" }),
            entryOfFiles("DCIM/IMG_2.JPG", { "IMG_2.JPG" }) },
        { "one", "two" });

    const ScanResult result = Catalog::searchCatalogEntries(true, {}, LoadToken());
    ASSERT_EQ(result.items.size(), 2);
    EXPECT_EQ(result.items.at(0).url, machine.card + "/DCIM/IMG_1.JPG");
    EXPECT_FALSE(result.extras.value(0).offline);
    // The pack does hold "one" for this file, but a file that is present carries no stored
    // thumbnail.
    EXPECT_FALSE(result.extras.value(0).thumb);
    EXPECT_TRUE(result.extras.value(1).offline);
    EXPECT_EQ(result.extras.value(1).thumb, QByteArray("two"));
}

TEST(CatalogSearch, RulesLimitDamagedFilesAndAPackOfTheWrongLengthAreHonoured)
{
    CatalogTest::clearCatalogue();
    CatalogTest::Machine machine;
    machine.unmount();
    QList<CatalogEntry> entries;
    for (int i = 1; i <= 5; ++i)
        entries.append(entryOfFiles(
            QStringLiteral("DCIM/IMG_%1.JPG").arg(i), { QStringLiteral("IMG_%1.JPG").arg(i) }));
    writeVolume("CARD-1", "EOS_DIGITAL", "/media/ana/EOS", entries, { "a", "b", "c", "d", "e" });
    // A run stopped between the volume file and the pack's move left a pack of other offsets.
    QFile pack(Catalog::packPath("CARD-1"));
    // The entries account for 5 bytes, one each, and the pack now has 10. The offsets 0 to 4 still
    // fall inside it, yet the length differs, so no thumbnail may be taken from it.
    ASSERT_TRUE(pack.open(QIODevice::Append));
    pack.write("stale");
    // Closed here because the search reads the pack while `pack` is still in scope; unflushed
    // bytes would be missed.
    pack.close();
    // A volume file that cannot be parsed must not cost the other volume its five items.
    QFile broken(Catalog::volumeFilePath("BROKEN"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{not json");
    broken.close();

    ScanResult result = Catalog::searchCatalogEntries(true, {}, LoadToken());
    ASSERT_EQ(result.items.size(), 5);
    for (const CatalogExtra &extra : std::as_const(result.extras))
        EXPECT_FALSE(extra.thumb);

    SearchRule rule = SearchRule::forField(SearchField::fileName);
    // Lower case on purpose: it has to find IMG_3.JPG.
    rule.text = "img_3";
    result = Catalog::searchCatalogEntries(true, { rule }, LoadToken());
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items.first().url, QStringLiteral("/media/ana/EOS/DCIM/IMG_3.JPG"));

    // Three of the five items come back, and `truncated` stays false even though the limit cut the
    // list.
    result = Catalog::searchCatalogEntries(true, {}, LoadToken(), 3);
    EXPECT_EQ(result.items.size(), 3);
    EXPECT_FALSE(result.truncated);

    LoadToken cancelled;
    // Cancelled before the search starts, so the result is empty rather than partial.
    cancelled.cancel();
    EXPECT_TRUE(Catalog::searchCatalogEntries(true, {}, cancelled).items.isEmpty());
}
