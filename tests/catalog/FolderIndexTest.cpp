// Finding folders by name: the excluded paths, word matching, the catalogue's folder counts and
// its offline match, and the disk walk with what it never enters.

#include "CatalogTestSupport.h"

#include "catalog/CatalogFolderIndex.h"
#include "model/LoadToken.h"
#include "model/SearchWords.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Writes one catalogue volume file at the path its uuid gives, so a second call with the same uuid
// overwrites the first. Each rel becomes an entry of its own with one file, which makes a folder's
// count the number of rels directly in it. A failed ASSERT_TRUE leaves only this helper, which
// must return void for that, and the calling test runs on.
void writeCatalogue(
    const QString &uuid, const QString &name, const QString &root, const QStringList &rels)
{
    CatalogVolume volume { uuid, name, root, QDateTime::currentDateTimeUtc(), {} };
    for (const QString &rel : rels) {
        CatalogEntry entry;
        entry.rel = rel;
        entry.files = { QFileInfo(rel).fileName() };
        volume.entries.append(entry);
    }
    QFile file(Catalog::volumeFilePath(uuid));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*volume.encoded());
}

// The hits' paths in sorted order, so that a comparison does not depend on the order in which
// folders were found. The expected list has to be in the same order.
QStringList paths(const QList<FolderHit> &hits)
{
    QStringList list;
    for (const FolderHit &hit : hits)
        list.append(hit.path);
    list.sort();
    return list;
}

} // namespace

TEST(FolderIndex, ExcludedPaths)
{
    // An excluded folder also excludes what lies below it, as with Fotos.app/Contents. The ending
    // must close the name: Fotos.app is a package, Fotos.apple an ordinary folder.
    const std::pair<const char *, bool> cases[] = {
        { "/Users/ana/Library/Fotos", true },
        { "/opt/fotos", true },
        { "/usr/share/fotos", true },
        { "/home/ana/.cache/fotos", true },
        { "/home/ana/Fotos.app", true },
        { "/home/ana/Fotos.app/Contents", true },
        { "/home/ana/Caches/Fotos", true },
        { "/home/ana/web/node_modules/fotos", true },
        { "/home/ana/Fotos.apple", false },
        { "/home/ana/Fotos", false },
        { "/media/ana/EOS/DCIM", false },
        { "/home/ana/x.photoslibrary", true },
    };
    for (const auto &[path, excluded] : cases)
        EXPECT_EQ(FolderFinding::isExcludedFolderPath(path), excluded) << path;
}

TEST(FolderIndex, NamesHoldEveryFoldedWord)
{
    // A word may stand anywhere in the name, without regard to case or accents: "grafia" is found
    // inside "Fotografía". The order of the words is free, but one missing word is enough to fail,
    // and an empty word list matches nothing.
    EXPECT_TRUE(FolderFinding::nameMatches("FOTOS 2024", searchWords("fot")));
    EXPECT_TRUE(FolderFinding::nameMatches("Fotografía", searchWords("grafia")));
    EXPECT_TRUE(FolderFinding::nameMatches("Boda de Ana", searchWords("ana boda")));
    EXPECT_FALSE(FolderFinding::nameMatches("Boda de Luis", searchWords("ana boda")));
    EXPECT_FALSE(FolderFinding::nameMatches("Boda", {}));
}

TEST(FolderIndex, ParentLabels)
{
    const QString home = QDir::homePath();
    // The label is the parent's path below the volume's root, unless it lies in the home folder
    // and shortens to "~". A volume mounted inside the home folder keeps its own root:
    // home/CARD/DCIM reads "/DCIM". With a home of /home/ana, the "bel" case is
    // /home/anabel/Fotos, which shares the letters but not the folder, and stays whole.
    const struct
    {
        QString root;
        QString parent;
        QString label;
    } cases[] = {
        { "/media/ana/CARD", "/media/ana/CARD/DCIM/100", "/DCIM/100" },
        { "/media/ana/CARD", "/media/ana/CARD", "/" },
        { "/", home, "~" },
        { "/", home + "/Fotos", "~/Fotos" },
        { "", home + "/Fotos", "~/Fotos" },
        { "/", home + "bel/Fotos", home + "bel/Fotos" },
        { "/", "/srv/fotos", "/srv/fotos" },
        { "/", "/", "/" },
        // The disk of the home folder mounted apart from the root.
        { QFileInfo(home).path(), home + "/Fotos", "~/Fotos" },
        { home, home + "/Fotos", "~/Fotos" },
        { QFileInfo(home).path(), QFileInfo(home).path() + "/otra/Fotos",
            QFileInfo(home).path() + "/otra/Fotos" },
        { home + "/CARD", home + "/CARD/DCIM", "/DCIM" },
    };
    for (const auto &each : cases)
        EXPECT_EQ(FolderFinding::parentLabel(each.root, each.parent), each.label)
            << QString(each.root + " " + each.parent).toStdString();
}

TEST(FolderIndex, FolderCountsOfTheEntries)
{
    using Counts = QHash<QString, int>;
    // Only files directly in a folder count for it: A has 1 from 2.jpg, and the file in A/B adds
    // nothing to it. A folder that merely leads to others is still listed, with 0, so that it can
    // be found by name.
    EXPECT_EQ(CatalogFolderIndex::folderCounts({ "A/B/1.jpg", "A/2.jpg" }),
        (Counts { { "A", 1 }, { "A/B", 1 } }));
    EXPECT_EQ(
        CatalogFolderIndex::folderCounts({ "A/B/1.jpg" }), (Counts { { "A", 0 }, { "A/B", 1 } }));
    // A file at the top of the volume has no folder to count for, so the root gets no key.
    EXPECT_EQ(CatalogFolderIndex::folderCounts({ "top.jpg" }), Counts());
    // Paths that begin with a slash are counted up to "/Users"; the "/" above it gets no key.
    EXPECT_EQ(CatalogFolderIndex::folderCounts({ "/Users/x/Fotos/1.jpg", "/Users/x/Fotos/2.jpg" }),
        (Counts { { "/Users/x/Fotos", 2 }, { "/Users/x", 0 }, { "/Users", 0 } }));
}

TEST(FolderIndex, TheCatalogueMatchFindsFoldersOfDisksThatAreNotConnected)
{
    CatalogTest::clearCatalogue();
    CatalogTest::Machine machine;
    // Only Fotos/Boda is made on the card. Fotos/Playa exists in the catalogue alone, which the
    // offline check further down relies on.
    machine.dir.mkdir("media/CARD/Fotos/Boda");
    writeCatalogue(machine.uuid, "EOS_DIGITAL", "/media/old",
        { "Fotos/Boda/1.jpg", "Fotos/Boda/2.jpg", "Fotos/3.jpg", "Fotos/Playa/4.jpg" });
    writeCatalogue("ROOT-1", "Disco", "/", { "/Users/x/Fotos/5.jpg" });

    LoadToken token;
    QList<FolderHit> hits = FolderFinding::matchCatalogFolders(searchWords("fot"), token, 300);
    // The match is on a folder's own name, so Boda and Playa are not found through their parent
    // Fotos. The card's hit lies under its present mount point, not under the /media/old written
    // in its file.
    ASSERT_EQ(paths(hits), (QStringList { "/Users/x/Fotos", machine.card + "/Fotos" }));
    for (const FolderHit &hit : hits) {
        // The count of 1 is Fotos/3.jpg; the pictures in Boda and Playa do not add to their
        // parent.
        if (hit.volume == "EOS_DIGITAL")
            EXPECT_EQ(
                hit, (FolderHit { machine.card + "/Fotos", "Fotos", "/", "EOS_DIGITAL", true, 1 }));
        else
            EXPECT_EQ(
                hit, (FolderHit { "/Users/x/Fotos", "Fotos", "/Users/x", "Disco", false, 1 }));
    }

    // A folder on the mounted card that is gone now is offline; a disconnected card's are too.
    hits = FolderFinding::matchCatalogFolders(searchWords("playa"), token, 300);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first(),
        (FolderHit { machine.card + "/Fotos/Playa", "Playa", "/Fotos", "EOS_DIGITAL", false, 1 }));
    // Without the mount, the same volume falls back to the root stored in its file, so the hit's
    // path changes to /media/old.
    machine.unmount();
    hits = FolderFinding::matchCatalogFolders(searchWords("boda"), token, 300);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first(),
        (FolderHit { "/media/old/Fotos/Boda", "Boda", "/Fotos", "EOS_DIGITAL", false, 2 }));

    // A rewritten volume file is read again.
    writeCatalogue(machine.uuid, "EOS_DIGITAL", "/media/old", { "Fotos/Boda/1.jpg" });
    QFile stamped(Catalog::volumeFilePath(machine.uuid));
    ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
    // Both writes can fall within one step of the file system's clock. A time 60 seconds ahead
    // makes the change of the file certain to show.
    ASSERT_TRUE(stamped.setFileTime(
        QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime));
    stamped.close();
    hits = FolderFinding::matchCatalogFolders(searchWords("boda"), token, 300);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().photos, 1);

    // Both Boda and Fotos hold an "o", so it is the limit of 1 that cuts the list.
    EXPECT_EQ(FolderFinding::matchCatalogFolders(searchWords("o"), token, 1).size(), 1);
    EXPECT_TRUE(FolderFinding::matchCatalogFolders({}, token, 300).isEmpty());
}

TEST(FolderIndex, TheWalkSkipsHiddenExcludedPackagesAndLinks)
{
    TempDir dir;
    const QString root = dir.mkdir("CARD");
    // The hidden folder, Caches and Visor.app each hold a Fotos that would match by name, so they
    // stay out only if the walk never enters their parents. Otras is entered but does not match.
    for (const char *folder : { "CARD/Fotos", "CARD/DCIM/Fotos 1", "CARD/.oculto/Fotos",
             "CARD/Caches/Fotos", "CARD/Visor.app/Fotos", "CARD/Otras", "elsewhere/Fotos" })
        dir.mkdir(folder);
    // The link's target lies outside CARD and holds a matching Fotos, which would appear if links
    // were followed.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), root + "/enlace"));
    QString deep = "CARD/hondo";
    // Builds a chain from fotos0 to fotos12 below hondo, in which each name matches, so that depth
    // alone decides which are found.
    for (int i = 0; i < 13; ++i) {
        deep += "/fotos" + QString::number(i);
        dir.mkdir(deep);
    }
    const FolderVolume volume { "CARD", root };
    LoadToken token;
    const QList<FolderHit> hits
        = FolderFinding::walkFolders(root, searchWords("fotos"), token, 300, 80000, volume);
    QStringList expected { root + "/Fotos", root + "/DCIM/Fotos 1" };
    // Twelve levels below the start are listed; the thirteenth is not entered.
    QString path = root + "/hondo";
    // With hondo at level 1, fotos10 is at level 12 and is still listed, which reports fotos11.
    // That one is not entered, so fotos12 stays unfound.
    for (int i = 0; i < 12; ++i) {
        path += "/fotos" + QString::number(i);
        expected.append(path);
    }
    expected.sort();
    EXPECT_EQ(paths(hits), expected);
    for (const FolderHit &hit : hits) {
        if (hit.path == root + "/DCIM/Fotos 1") {
            // The walk does not count pictures, so the count is empty rather than 0.
            EXPECT_EQ(hit,
                (FolderHit {
                    root + "/DCIM/Fotos 1", "Fotos 1", "/DCIM", "CARD", true, std::nullopt }));
        }
        if (hit.path == root + "/Fotos") {
            EXPECT_EQ(hit.parent, "/");
        }
    }

    // The limits are checked before each folder is listed.
    EXPECT_EQ(
        FolderFinding::walkFolders(root, searchWords("fotos"), token, 1, 80000, volume).size(), 1);
    // A token cancelled before the start yields nothing, not even the matches directly in the
    // root.
    token.cancel();
    EXPECT_TRUE(FolderFinding::walkFolders(root, searchWords("fotos"), token, 300, 80000, volume)
                    .isEmpty());
}
