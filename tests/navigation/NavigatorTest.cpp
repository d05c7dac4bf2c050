// The roots of the folder column: standard folders, favourites and volumes; revealing a folder
// in the tree; re-listing the nodes of a folder.

#include "NavigationTestSupport.h"

#include "support/TempDir.h"

#include "navigation/FolderTree.h"
#include "navigation/Navigator.h"
#include "navigation/StandardFolders.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using NavigationTest::makeFolder;
using NavigationTest::waitUntil;

// Keeps the order of the rows, so comparing the result checks their order as well as their
// contents.
QStringList paths(const FolderNode::List &nodes)
{
    QStringList list;
    for (const FolderNode::Ptr &node : nodes)
        list.append(node->url());
    return list;
}

// A navigator on settings of its own and on a mount table written by the test, in which the
// volumes are folders of the test's own "home".
class Roots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = makeFolder(m_dir.filePath(QStringLiteral("casa")));
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        // The table holds just the root file system at first, and is on disk before the monitor is
        // built over it.
        writeTable({});
        VolumeMonitor::Sources sources;
        // All the mount sources lead into the temporary folder, so the machine's real mounts do
        // not show up in the tests. Only mountinfo is written by this fixture.
        sources.mountInfo = m_dir.filePath(QStringLiteral("mountinfo"));
        sources.fstab = m_dir.filePath(QStringLiteral("fstab"));
        sources.utab = m_dir.filePath(QStringLiteral("utab"));
        sources.home = m_home;
        // The empty DiskSource supplies no disk details, so what the rows show about a volume
        // comes from the mount table and the home path.
        m_volumes = std::make_unique<VolumeMonitor>(sources, VolumeMonitor::DiskSource());
        m_navigator = std::make_unique<Navigator>(*m_prefs, m_volumes.get());
    }

    // Mounts the given folders of the test's home (besides the root).
    void writeTable(const QStringList &mounted)
    {
        QByteArray table = "20 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n";
        // Each mounted folder gets its own device number, 8:17, 8:18 and so on. Counting restarts
        // with each table, so a folder's number depends on its place in the list: a disk listed
        // second has 8:18, and 8:17 once it is listed alone.
        int minor = 17;
        for (const QString &folder : mounted) {
            // Fields in mountinfo are separated by spaces, so a space inside a path is written as
            // the octal escape \040: "EOS DIGITAL" becomes "EOS\040DIGITAL". Unescaped, the path
            // would end at "EOS".
            table += "30 20 8:" + QByteArray::number(minor++) + " / "
                + QFile::encodeName(folder).replace(" ", "\\040") + " rw - exfat /dev/sdx rw\n";
        }
        m_dir.write(QStringLiteral("mountinfo"), table);
    }
    void remount(const QStringList &mounted)
    {
        writeTable(mounted);
        // Writing the table is not enough in these tests: the monitor is told to read it again.
        m_volumes->refresh();
    }
    static bool listed(const FolderNode::Ptr &node)
    {
        bool done = false;
        // The callback may come during the call or later from the event loop; waiting on the flag
        // covers both. False means the listing did not end within waitUntil's default time.
        node->loadChildren([&done] { done = true; });
        return waitUntil([&done] { return done; });
    }
    static bool revealed(Navigator &navigator, const QString &folder)
    {
        bool done = false;
        navigator.revealFolder(folder, [&done] { done = true; });
        return waitUntil([&done] { return done; });
    }
    FolderNode::Ptr volume(const QString &path) const
    {
        for (const FolderNode::Ptr &node : m_navigator->volumes()) {
            if (node->url() == path)
                return node;
        }
        // Null stands for a volume without a row, which the tests also use to check that one has
        // gone.
        return nullptr;
    }

    // Declared first, so the standard folders exist before SetUp builds the navigator, and are
    // removed last.
    const NavigationTest::UserFolders m_userFolders;
    TempDir m_dir;
    QString m_home;
    // The navigator is given the preferences by reference and the monitor by pointer. Members are
    // destroyed in reverse order, so keeping it after both means they outlive it.
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<VolumeMonitor> m_volumes;
    std::unique_ptr<Navigator> m_navigator;
};

TEST_F(Roots, TheStandardFoldersComeFirst)
{
    const FolderNode::List &favorites = m_navigator->favorites();
    ASSERT_EQ(favorites.size(), 4);
    const QStringList expected {
        QDir::cleanPath(QDir::homePath()),
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)),
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)),
    };
    EXPECT_EQ(paths(favorites), expected);
    // Name and icon by position, in the same order as the paths above: home, desktop, downloads,
    // pictures.
    const QList<std::pair<QString, QString>> looks {
        { StandardFolders::userName(), QStringLiteral("house") },
        { QStringLiteral("Escritorio"), QStringLiteral("menubar.dock.rectangle") },
        { QStringLiteral("Descargas"), QStringLiteral("arrow.down.circle") },
        { QStringLiteral("Imágenes"), QStringLiteral("photo") },
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(favorites.at(i)->name(), looks.at(i).first);
        EXPECT_EQ(favorites.at(i)->icon(), looks.at(i).second);
        EXPECT_FALSE(favorites.at(i)->isCustomFavorite());
        EXPECT_FALSE(favorites.at(i)->ejectable());
        // No value means the children have not been listed yet, which is different from an empty
        // list. Building the roots must not read the folders below them.
        EXPECT_FALSE(favorites.at(i)->children().has_value());
    }
    EXPECT_FALSE(StandardFolders::userName().isEmpty());
}

TEST_F(Roots, AUserFolderIsOfferedWhileItIsThere)
{
    const QString downloads
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // A copy, not a reference: it keeps the old nodes at hand for comparison after the rebuild
    // changes the navigator's own list.
    const FolderNode::List before = m_navigator->favorites();
    ASSERT_EQ(before.size(), 4);
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    // The removal shows once the roots are rebuilt. Downloads was row 2, so rows 0, 1 and 3 are
    // left, as the same node objects.
    m_navigator->rebuildRoots();
    // The other rows keep their nodes.
    EXPECT_EQ(
        m_navigator->favorites(), (FolderNode::List { before.at(0), before.at(1), before.at(3) }));
    EXPECT_FALSE(m_navigator->isFavorite(downloads));

    // A file of that name is no folder either.
    QFile file(downloads);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_navigator->rebuildRoots();
    EXPECT_EQ(m_navigator->favorites().size(), 3);
    // The file has to go before a folder can be made again under the same path.
    ASSERT_TRUE(file.remove());

    makeFolder(downloads);
    m_navigator->rebuildRoots();
    ASSERT_EQ(m_navigator->favorites().size(), 4);
    // The folder returns to its fixed place between desktop and pictures instead of being added at
    // the end.
    EXPECT_EQ(m_navigator->favorites().at(2)->url(), downloads);
    EXPECT_EQ(m_navigator->favorites().at(2)->name(), QStringLiteral("Descargas"));
}

TEST_F(Roots, FavouritesAreAddedOnceAndRemovedEverywhere)
{
    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    QSignalSpy changed(m_navigator.get(), &Navigator::favoritesChanged);
    EXPECT_FALSE(m_navigator->isFavorite(fotos));
    // Three calls, one change: "/./" is cleaned away and the plain path is stored, the second call
    // finds it already there, and an empty optional is ignored. Hence a single favoritesChanged.
    m_navigator->addFavorite(fotos + QStringLiteral("/./"));
    m_navigator->addFavorite(fotos);
    m_navigator->addFavorite(std::nullopt);
    EXPECT_EQ(m_navigator->storedFavorites(), QStringList { fotos });
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(m_navigator->favorites().size(), 5);
    // The four standard folders take rows 0 to 3, so the user's own favourites start at row 4.
    const FolderNode::Ptr added = m_navigator->favorites().at(4);
    EXPECT_EQ(added->url(), fotos);
    EXPECT_EQ(added->name(), QStringLiteral("Fotos"));
    EXPECT_EQ(added->icon(), QStringLiteral("star"));
    EXPECT_TRUE(added->isCustomFavorite());
    EXPECT_TRUE(m_navigator->isFavorite(fotos));

    // The standard folders count as favourites already.
    for (const FolderNode::Ptr &standard : m_navigator->favorites().mid(0, 4)) {
        m_navigator->addFavorite(standard->url());
        EXPECT_TRUE(m_navigator->isFavorite(standard->url()));
    }
    EXPECT_EQ(m_navigator->storedFavorites(), QStringList { fotos });

    // A path stored twice (by hand) is one row, and removing it removes both entries.
    m_prefs->setValue(QStringLiteral("favoriteFolders"),
        QStringList { fotos, m_dir.path(), fotos + QStringLiteral("/") });
    m_navigator->rebuildRoots();
    // The first occurrence decides the place of the row, so fotos stays ahead of m_dir.
    EXPECT_EQ(paths(m_navigator->favorites()).mid(4), (QStringList { fotos, m_dir.path() }));
    m_navigator->removeFavorite(fotos);
    EXPECT_EQ(m_navigator->storedFavorites(), QStringList { m_dir.path() });
    EXPECT_FALSE(m_navigator->isFavorite(fotos));
}

TEST_F(Roots, ARebuildKeepsTheNodesThatStay)
{
    const QString fotos = makeFolder(m_dir.filePath(QStringLiteral("Fotos/2024")));
    m_navigator->addFavorite(m_dir.filePath(QStringLiteral("Fotos")));
    const FolderNode::Ptr favourite = m_navigator->favorites().at(4);
    favourite->toggle();
    ASSERT_TRUE(listed(favourite));
    const FolderNode::Ptr home = m_navigator->favorites().at(0);

    // m_home is the test's own folder "casa", not the home of the process, so it is accepted as a
    // new favourite. Adding it rebuilds the roots, and the nodes checked next must survive that
    // with their expansion and children.
    m_navigator->addFavorite(m_home);
    EXPECT_EQ(m_navigator->favorites().at(0), home);
    EXPECT_EQ(m_navigator->favorites().at(4), favourite);
    EXPECT_TRUE(favourite->isExpanded());
    EXPECT_EQ(favourite->children()->size(), 1);

    // A favourite equal to the home folder is a row of its own.
    m_navigator->addFavorite(QDir::homePath());
    // Still two, Fotos and casa: the process's home is already a standard row, so addFavorite did
    // not store it.
    EXPECT_EQ(m_navigator->storedFavorites().size(), 2);
    // Storing the home folder by hand gives two rows with one path. Four standard rows and two
    // favourites make six.
    m_prefs->setValue(QStringLiteral("favoriteFolders"),
        QStringList { m_dir.filePath(QStringLiteral("Fotos")), QDir::homePath() });
    m_navigator->rebuildRoots();
    ASSERT_EQ(m_navigator->favorites().size(), 6);
    const FolderNode::Ptr starHome = m_navigator->favorites().at(5);
    EXPECT_NE(starHome, home);
    EXPECT_EQ(starHome->icon(), QStringLiteral("star"));
    m_navigator->rebuildRoots();
    // With two rows of the same path, a rebuild that matched old nodes by path alone could swap
    // them; each must get its own node back, the house at 0 and the star at 5.
    EXPECT_EQ(m_navigator->favorites().at(5), starHome);
    EXPECT_EQ(m_navigator->favorites().at(0), home);
}

TEST_F(Roots, FavouritesFollowAFolderThatMovesOrGoes)
{
    // The names are chosen for their prefixes: "Fotos/2024" lies below "Fotos", while "Fotos
    // viejas" only begins with the same letters and must stay unchanged when "Fotos" moves. The
    // favourites are listed without these folders having to be created.
    const QStringList stored { QStringLiteral("/Users/a/Fotos"),
        QStringLiteral("/Users/a/Fotos/2024"), QStringLiteral("/Users/a/Fotos viejas"),
        QStringLiteral("/otra") };
    struct Case
    {
        QString from;
        // The new path of the folder; no value when it has gone, which drops the favourites at and
        // below it.
        std::optional<QString> to;
        QStringList expected;
    };
    const QList<Case> cases {
        { QStringLiteral("/Users/a/Fotos"), QStringLiteral("/Users/a/Imágenes"),
            { QStringLiteral("/Users/a/Imágenes"), QStringLiteral("/Users/a/Imágenes/2024"),
                QStringLiteral("/Users/a/Fotos viejas"), QStringLiteral("/otra") } },
        { QStringLiteral("/Users/a/Fotos/"), std::nullopt,
            { QStringLiteral("/Users/a/Fotos viejas"), QStringLiteral("/otra") } },
        { QStringLiteral("/Users/a/Fotos/2024"), QStringLiteral("/Users/a/2024"),
            { QStringLiteral("/Users/a/Fotos"), QStringLiteral("/Users/a/2024"),
                QStringLiteral("/Users/a/Fotos viejas"), QStringLiteral("/otra") } },
        // A decomposed accent stored, the precomposed one moved: one folder.
        { QStringLiteral("/otra"), QStringLiteral("/\u00C1vila"),
            { QStringLiteral("/Users/a/Fotos"), QStringLiteral("/Users/a/Fotos/2024"),
                QStringLiteral("/Users/a/Fotos viejas"), QStringLiteral("/\u00C1vila") } },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.from.toStdString());
        // Each case starts again from the same four paths, so no case builds on the result of the
        // one before.
        m_prefs->setValue(QStringLiteral("favoriteFolders"), stored);
        m_navigator->rebuildRoots();
        m_navigator->updateFavoritesAfterMove(item.from, item.to);
        EXPECT_EQ(m_navigator->storedFavorites(), item.expected);
        // The setting and the rows are checked separately: the update has to rebuild the rows too,
        // without another call.
        EXPECT_EQ(paths(m_navigator->favorites()).mid(4), item.expected);
    }

    // Nothing at or below the folder: the setting is not written again.
    m_prefs->setValue(QStringLiteral("favoriteFolders"), stored);
    // The spy is created after the setting is restored, so that write is not counted.
    QSignalSpy written(m_prefs.get(), &Preferences::valueChanged);
    // "/Users/a/Fot" is a prefix of three stored strings but a parent of none of them.
    m_navigator->updateFavoritesAfterMove(QStringLiteral("/Users/a/Fot"), std::nullopt);
    EXPECT_EQ(written.count(), 0);
}

// These functions are static and work from a Volume filled in by hand, so combinations are covered
// that the mount table of the other tests cannot express.
TEST(VolumeRows, IconAndEjectFollowWhatIsKnown)
{
    struct Case
    {
        const char *what;
        // Each fact has three states: yes, no and not known. The last must not be read as no: "not
        // internal" is enough to offer eject, whereas an unknown internal is not.
        std::optional<bool> local, root, internal, removable, ejectable;
        const char *icon;
        bool canEject;
    };
    const std::optional<bool> unknown;
    // A volume that is not local gets the network icon, even as root, and the root cannot be
    // ejected in any case. Among the others, being remote, external, removable or ejectable is
    // each enough for the eject button. The card icon needs a removable medium that is not
    // internal: with removable true, internal false gives "sdcard" and internal true gives
    // "internaldrive".
    const QList<Case> cases {
        { "root", true, true, true, false, false, "internaldrive", false },
        { "root, nothing else known", true, true, unknown, unknown, unknown, "internaldrive",
            false },
        { "root on a network", false, true, unknown, unknown, unknown, "network", false },
        { "internal disk", true, false, true, false, false, "internaldrive", false },
        { "card in a reader", true, false, false, true, true, "sdcard", true },
        { "usb disk", true, false, false, false, true, "externaldrive", true },
        { "external, only 'not internal' known", true, false, false, unknown, unknown,
            "externaldrive", true },
        { "internal but removable medium", true, false, true, true, unknown, "internaldrive",
            true },
        { "nothing known", unknown, unknown, unknown, unknown, unknown, "externaldrive", false },
        { "share", false, false, unknown, unknown, unknown, "network", true },
        { "ejectable internal", true, false, true, false, true, "internaldrive", true },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.what);
        Volume volume;
        volume.mountPoint = QStringLiteral("/media/x");
        volume.local = item.local;
        volume.rootFileSystem = item.root;
        volume.internal = item.internal;
        volume.removable = item.removable;
        volume.ejectable = item.ejectable;
        EXPECT_EQ(Navigator::volumeIcon(volume), QLatin1String(item.icon));
        EXPECT_EQ(Navigator::volumeEjectable(volume), item.canEject);
        // With no existing nodes to reuse, the row is made from the volume alone, so it must agree
        // with the two functions above.
        const FolderNode::Ptr node = Navigator::makeVolumeNode(volume, {});
        EXPECT_EQ(node->icon(), QLatin1String(item.icon));
        EXPECT_EQ(node->ejectable(), item.canEject);
        // Without a label the name is the last part of the mount point: "/media/x" gives "x".
        EXPECT_EQ(node->name(), QStringLiteral("x"));
    }
}

TEST_F(Roots, VolumesFollowTheMountTable)
{
    // The space in this name takes the path through the escaping in writeTable and back through
    // the monitor's reading of it.
    const QString card = makeFolder(m_home + QStringLiteral("/EOS DIGITAL"));
    const QString disk = makeFolder(m_home + QStringLiteral("/Disco"));
    ASSERT_EQ(paths(m_navigator->volumes()), QStringList { QStringLiteral("/") });
    EXPECT_EQ(m_navigator->volumes().at(0)->name(), QStringLiteral("/"));
    EXPECT_EQ(m_navigator->volumes().at(0)->icon(), QStringLiteral("internaldrive"));
    EXPECT_FALSE(m_navigator->volumes().at(0)->ejectable());

    QSignalSpy changed(m_navigator.get(), &Navigator::volumesChanged);
    remount({ card });
    // One refresh that brings a change gives one signal, so the column rebuilds its volumes once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(paths(m_navigator->volumes()), (QStringList { QStringLiteral("/"), card }));
    const FolderNode::Ptr cardNode = volume(card);
    ASSERT_TRUE(cardNode);
    EXPECT_EQ(cardNode->name(), QStringLiteral("EOS DIGITAL"));
    // Expanded and listed, so the next remount has some state to lose if the node were made anew.
    cardNode->toggle();
    ASSERT_TRUE(listed(cardNode));

    // Another volume comes: the card keeps its node and its expansion.
    remount({ card, disk });
    EXPECT_EQ(volume(card), cardNode);
    EXPECT_TRUE(cardNode->isExpanded());
    // It goes again.
    remount({ disk });
    EXPECT_FALSE(volume(card));
    EXPECT_EQ(paths(m_navigator->volumes()), (QStringList { QStringLiteral("/"), disk }));
}

TEST_F(Roots, AVolumeWithANewLabelGetsANewRow)
{
    const QString disk = makeFolder(m_home + QStringLiteral("/Disco"));
    remount({ disk });
    const FolderNode::Ptr before = volume(disk);
    ASSERT_TRUE(before);
    // A copy of the monitor's volumes: the label goes on this list only, and the monitor keeps the
    // unlabelled volume for the last comparison.
    QList<Volume> labelled = m_volumes->mountedVolumes();
    UDisks::Disk details;
    // No mount in the table has device number zero, so these details have to be matched to the
    // volume by mount point.
    details.deviceNumber = 0;
    details.mountPoints = { QFile::encodeName(disk) };
    details.label = QStringLiteral("Archivo");
    VolumeMonitor::applyDisks(labelled, { details });
    // Nodes that may be reused, keyed by mount point.
    QHash<QString, FolderNode::Ptr> existing { { disk, before } };
    // Index 1 is the disk, as the root volume comes first. The map offers a node for the same
    // path, but its name is "Disco" and the label now says "Archivo", so it cannot be reused.
    const FolderNode::Ptr after = Navigator::makeVolumeNode(labelled.at(1), existing);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->name(), QStringLiteral("Archivo"));
    // The same map with the unlabelled volume gives the old node back, which shows that the label
    // made the difference.
    EXPECT_EQ(Navigator::makeVolumeNode(m_volumes->mountedVolumes().at(1), existing), before);
}

TEST_F(Roots, RevealingAFolderExpandsTheWayDownToIt)
{
    const QString volumeRoot = makeFolder(m_home + QStringLiteral("/Tarjeta"));
    makeFolder(volumeRoot + QStringLiteral("/DCIM/100CANON/Selección"));
    makeFolder(volumeRoot + QStringLiteral("/DCIM/101CANON"));
    remount({ volumeRoot });
    const FolderNode::Ptr root = volume(volumeRoot);
    ASSERT_TRUE(root);

    ASSERT_TRUE(revealed(*m_navigator, volumeRoot + QStringLiteral("/DCIM/100CANON/Selección")));
    QList<FlatRow> rows;
    // Flattening follows expanded nodes only, so the rows are exactly what the column would show.
    // The depth in front of each name tells children from siblings.
    flattenVisibleRows({ root }, 0, rows);
    QStringList shown;
    for (const FlatRow &row : rows)
        shown.append(QString::number(row.depth) + QLatin1Char(' ') + row.node->name());
    // 101CANON shows up although nobody asked for it: expanding DCIM to reach 100CANON brings all
    // its subfolders into view.
    EXPECT_EQ(shown,
        (QStringList { QStringLiteral("0 Tarjeta"), QStringLiteral("1 DCIM"),
            QStringLiteral("2 100CANON"), QStringLiteral("3 Selección"),
            QStringLiteral("2 101CANON") }));
    // The folder itself is shown, not expanded.
    EXPECT_FALSE(rows.at(3).node->isExpanded());
    EXPECT_FALSE(rows.at(3).node->children().has_value());

    // A folder that is not there stops the walk where it is missing.
    root->toggle();
    const FolderNode::Ptr dcim = root->children()->at(0);
    dcim->setExpanded(false);
    // 102CANON does not exist, so the walk opens the root and DCIM and ends there. The callback
    // still has to run, or revealed() would time out.
    ASSERT_TRUE(revealed(*m_navigator, volumeRoot + QStringLiteral("/DCIM/102CANON/x")));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(dcim->isExpanded());

    // The mount point itself expands nothing.
    const QString other = makeFolder(m_home + QStringLiteral("/Otro"));
    makeFolder(other + QStringLiteral("/a"));
    remount({ volumeRoot, other });
    const FolderNode::Ptr otherNode = volume(other);
    ASSERT_TRUE(otherNode);
    // The trailing slash must not make the mount point look like a folder below itself.
    ASSERT_TRUE(revealed(*m_navigator, other + QStringLiteral("/")));
    EXPECT_FALSE(otherNode->isExpanded());
    EXPECT_FALSE(otherNode->children().has_value());
}

TEST_F(Roots, TheClosestRootHoldsTheRevealedFolder)
{
    const QString pictures
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Both folders are noted for removal before the checks start, as they lie in the process's
    // home, which other tests share. Documentos is made only further down; until then removing it
    // would do nothing.
    const NavigationTest::RemovedAtEnd made { { makeFolder(pictures + QStringLiteral("/2024")),
        QDir::homePath() + QStringLiteral("/Documentos") } };
    makeFolder(pictures + QStringLiteral("/2024/Boda"));
    const FolderNode::Ptr home = m_navigator->favorites().at(0);
    const FolderNode::Ptr picturesNode = m_navigator->favorites().at(3);
    const FolderNode::Ptr root = m_navigator->volumes().at(0);
    ASSERT_EQ(picturesNode->url(), pictures);
    // The root volume contains this folder as well, but Pictures is the nearest root above it, so
    // the walk has to start there.
    ASSERT_TRUE(revealed(*m_navigator, pictures + QStringLiteral("/2024/Boda")));
    EXPECT_TRUE(picturesNode->isExpanded());
    ASSERT_TRUE(picturesNode->children());
    EXPECT_TRUE(picturesNode->children()->at(0)->isExpanded());
    // Neither the home folder nor the root volume was touched.
    EXPECT_FALSE(home->isExpanded());
    EXPECT_FALSE(home->children().has_value());
    EXPECT_FALSE(root->isExpanded());
    EXPECT_FALSE(root->children().has_value());

    // A folder outside every root reveals nothing: there is always the root volume, so only a
    // navigator without it shows that; a folder of the home folder goes below home.
    const QString documents = makeFolder(QDir::homePath() + QStringLiteral("/Documentos"));
    // Documentos is below both the home folder and "/"; the home folder is the longer match, so it
    // is the one that opens.
    ASSERT_TRUE(revealed(*m_navigator, documents));
    EXPECT_TRUE(home->isExpanded());
    EXPECT_FALSE(root->isExpanded());
}

TEST_F(Roots, ARefreshListsEveryListedNodeOfTheFolder)
{
    const QString card = makeFolder(m_home + QStringLiteral("/Tarjeta"));
    const QString dcim = makeFolder(card + QStringLiteral("/DCIM/100CANON"));
    remount({ card });
    // DCIM now has two places in the column, a favourite at the top level and a child of the
    // volume, each with its own node and its own list of children.
    m_navigator->addFavorite(card + QStringLiteral("/DCIM"));
    const FolderNode::Ptr favourite = m_navigator->favorites().at(4);
    ASSERT_TRUE(revealed(*m_navigator, dcim));
    // The favourite holds DCIM more closely than the volume: list the volume's way by hand.
    const FolderNode::Ptr root = volume(card);
    ASSERT_TRUE(listed(root));
    // DCIM is the card's only subfolder, so it is the first child.
    const FolderNode::Ptr inVolume = root->children()->at(0);
    ASSERT_TRUE(listed(inVolume));
    ASSERT_TRUE(favourite->children());

    makeFolder(card + QStringLiteral("/DCIM/101CANON"));
    bool done = false;
    // The path is given with a trailing slash, while the nodes have theirs without one; they must
    // still match.
    m_navigator->refresh(card + QStringLiteral("/DCIM/"), [&done] { done = true; });
    ASSERT_TRUE(waitUntil([&done] { return done; }));
    // Both nodes see 100CANON and 101CANON. A refresh that stopped at the first match would leave
    // one of them with a single child.
    EXPECT_EQ(favourite->children()->size(), 2);
    EXPECT_EQ(inVolume->children()->size(), 2);

    // Nothing of that folder listed: nothing happens, and the walk still ends.
    done = false;
    m_navigator->refresh(card + QStringLiteral("/DCIM/101CANON"), [&done] { done = true; });
    // Checked without waiting: with nothing to list, the callback has to run before refresh()
    // returns.
    EXPECT_TRUE(done);
}

} // namespace
