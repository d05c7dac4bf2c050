// Listing subfolders, the folder-name order, and the nodes of the sidebar's tree: listed once,
// re-listed keeping their rows, flattened into rows, found by path.

#include "NavigationTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include "navigation/FolderNode.h"
#include "navigation/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using NavigationTest::waitUntil;

// The last part of each path, in the given order: "/a/img 3" gives "img 3". A path ending in a
// slash would give an empty name.
QStringList names(const QStringList &paths)
{
    QStringList list;
    for (const QString &path : paths)
        list.append(path.section(QLatin1Char('/'), -1));
    return list;
}

QStringList names(const FolderNode::List &nodes)
{
    QStringList list;
    for (const FolderNode::Ptr &node : nodes)
        list.append(node->name());
    return list;
}

TEST(FolderTree, ListsTheVisibleSubfoldersInNameOrder)
{
    TempDir dir;
    // Made out of order on purpose. A plain byte order would put "IMG 10" before "IMG 2" and
    // "Ávila" after everything else.
    for (const char *name : { "IMG 10", "img 3", "IMG 2", ".oculta", "Ávila", "avión", "b" })
        dir.mkdir(QString::fromUtf8(name));
    dir.write(QStringLiteral("IMG_1.JPG"), "x");
    dir.write(QStringLiteral("carpeta.txt"), "x");
    // The link leads to a visible folder that exists, so only its being a link can keep it out of
    // the listing.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("b")), dir.filePath(QStringLiteral("enlace"))));

    const SubfolderListing listing = listVisibleSubfolders(dir.path());
    EXPECT_FALSE(listing.denied);
    // Letter case and accents do not count, numbers by value; no hidden folder, no file, no
    // link.
    EXPECT_EQ(names(listing.folders),
        (QStringList { QStringLiteral("Ávila"), QStringLiteral("avión"), QStringLiteral("b"),
            QStringLiteral("IMG 2"), QStringLiteral("img 3"), QStringLiteral("IMG 10") }));
    // The listing holds full paths, which the comparison by name above does not show.
    EXPECT_EQ(listing.folders.first(), dir.filePath(QStringLiteral("Ávila")));
}

TEST(FolderTree, AMissingFolderListsNothingAndIsNotDenied)
{
    TempDir dir;
    const SubfolderListing listing = listVisibleSubfolders(dir.filePath(QStringLiteral("no")));
    EXPECT_TRUE(listing.folders.isEmpty());
    EXPECT_FALSE(listing.denied);
}

TEST(FolderTree, AFolderWithModeZeroIsDeniedToAnUnprivilegedUser)
{
    // Root can read a folder whatever its mode, so the listing is made by a separate probe
    // program. An ordinary user runs it directly; root runs it as nobody.
    QStringList prefix;
    QString program = QStringLiteral(KAVLO_PROBE_PATH);
    if (::geteuid() == 0) {
        if (!hasTool(QStringLiteral("runuser")))
            GTEST_SKIP() << "running as root without runuser";
        // A trial run: if nobody cannot start the probe at all, the test is skipped, as a failure
        // would say nothing about the listing.
        if (runTool(QStringLiteral("runuser"),
                { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program,
                    QStringLiteral("version") })
                .exitCode
            != 0)
            GTEST_SKIP() << "the probe is out of reach of nobody";
        // The prefix must take the probe's path before program is replaced. The command becomes:
        // runuser -u nobody -- probe subfolders locked.
        prefix = { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program };
        program = QStringLiteral("runuser");
    }
    TempDir dir;
    // Other users may pass through the parent, so a refusal can come only from the locked folder
    // itself.
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther));
    const QString locked = dir.mkdir(QStringLiteral("cerrada"));
    // With a folder inside, an empty result cannot be mistaken for a true listing of an empty
    // folder.
    dir.mkdir(QStringLiteral("cerrada/dentro"));
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    const ToolResult result
        = runTool(program, prefix + QStringList { QStringLiteral("subfolders"), locked });
    // Restored before the assertions, since a failing ASSERT leaves the test at once and the
    // folder must be open again to be removed with its contents.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    EXPECT_TRUE(json.value(QStringLiteral("denied")).toBool(false));
    EXPECT_TRUE(json.value(QStringLiteral("folders")).toArray().isEmpty());
}

TEST(FolderTree, VisibleFolders)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("Fotos"));
    dir.mkdir(QStringLiteral(".cache"));
    dir.write(QStringLiteral("nota.txt"), "x");
    QFile::link(dir.filePath(QStringLiteral("Fotos")), dir.filePath(QStringLiteral("enlace")));
    // A closing slash still names the same folder, while a link is refused even though its target
    // is visible.
    const QList<std::pair<QString, bool>> cases {
        { QStringLiteral("Fotos"), true },
        { QStringLiteral("Fotos/"), true },
        { QStringLiteral(".cache"), false },
        { QStringLiteral("nota.txt"), false },
        { QStringLiteral("enlace"), false },
        { QStringLiteral("no-existe"), false },
    };
    for (const auto &[name, visible] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(isVisibleFolder(dir.filePath(name)), visible);
    }
}

TEST(FolderTree, SortsByNameKeepingEqualNamesInOrder)
{
    // Only the last part of a path counts: "/b/IMG 10" goes after "/a/img 3" because 10 is more
    // than 3, whatever the parents. "Fotos" and "fotos" compare equal, so "/c/Fotos" stays ahead
    // of "/a/fotos" as in the input.
    QStringList paths { QStringLiteral("/b/IMG 10"), QStringLiteral("/a/img 3"),
        QStringLiteral("/c/Fotos"), QStringLiteral("/a/fotos"), QStringLiteral("/z/IMG 2") };
    sortFoldersByName(paths);
    EXPECT_EQ(paths,
        (QStringList { QStringLiteral("/c/Fotos"), QStringLiteral("/a/fotos"),
            QStringLiteral("/z/IMG 2"), QStringLiteral("/a/img 3"), QStringLiteral("/b/IMG 10") }));
}

TEST(FolderNode, AFirstListingRunsOnceForEveryCaller)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("2024"));
    dir.mkdir(QStringLiteral("2023"));
    const FolderNode::Ptr node = FolderNode::subfolder(dir.path());
    QSignalSpy children(node.get(), &FolderNode::childrenChanged);
    int done = 0;
    node->loadChildren([&done] { ++done; });
    EXPECT_TRUE(node->isLoading());
    // Asked while the first listing is still running. The call joins that listing: both callbacks
    // run, but childrenChanged comes once.
    node->loadChildren([&done] { ++done; });
    ASSERT_TRUE(waitUntil([&done] { return done == 2; }));
    EXPECT_EQ(children.count(), 1);
    EXPECT_FALSE(node->isLoading());
    ASSERT_TRUE(node->children());
    EXPECT_EQ(
        names(*node->children()), (QStringList { QStringLiteral("2023"), QStringLiteral("2024") }));
    EXPECT_EQ((*node->children()).at(0)->icon(), QStringLiteral("folder"));

    // Listed once: a folder made later shows only after a refresh.
    dir.mkdir(QStringLiteral("2025"));
    // The children are known by now, so the callback runs before loadChildren returns and no wait
    // is needed.
    node->loadChildren([&done] { ++done; });
    EXPECT_EQ(done, 3);
    EXPECT_EQ(children.count(), 1);
}

TEST(FolderNode, ARefreshKeepsTheRowsOfFoldersThatStay)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("A/uno"));
    dir.mkdir(QStringLiteral("B"));
    const FolderNode::Ptr node = FolderNode::subfolder(dir.path());
    bool listed = false;
    node->loadChildren([&listed] { listed = true; });
    ASSERT_TRUE(waitUntil([&listed] { return listed; }));
    // Index 0 is "A" by name order. The pointer is kept to tell after the refresh whether the row
    // is still the same node.
    const FolderNode::Ptr a = node->children()->at(0);
    // Gives the node a state of its own, expanded and listed, which a refresh that replaced it
    // with a new node would lose.
    a->toggle();
    ASSERT_TRUE(waitUntil([&a] { return a->children().has_value(); }));

    // One folder comes and another goes in a single refresh. "Aa" must take its place by name
    // after "A".
    dir.mkdir(QStringLiteral("Aa"));
    QDir(dir.filePath(QStringLiteral("B"))).removeRecursively();
    bool refreshed = false;
    node->refreshChildren([&refreshed] { refreshed = true; });
    ASSERT_TRUE(waitUntil([&refreshed] { return refreshed; }));
    EXPECT_EQ(
        names(*node->children()), (QStringList { QStringLiteral("A"), QStringLiteral("Aa") }));
    // The same node, with its own listing and expansion.
    EXPECT_EQ(node->children()->at(0), a);
    EXPECT_TRUE(a->isExpanded());
    EXPECT_EQ(names(*a->children()), QStringList { QStringLiteral("uno") });

    // A node never listed is left alone.
    const FolderNode::Ptr fresh = FolderNode::subfolder(dir.path());
    bool ran = false;
    // The callback runs at once although nothing is listed, so a caller waiting on it is not left
    // hanging. The children stay unset, which is not the same as an empty list.
    fresh->refreshChildren([&ran] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(fresh->children().has_value());
}

TEST(FolderNode, ToggleExpandsAndListsThenCollapsesKeepingTheChildren)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("x"));
    const FolderNode::Ptr node = FolderNode::subfolder(dir.path());
    QSignalSpy expanded(node.get(), &FolderNode::expandedChanged);
    node->toggle();
    EXPECT_TRUE(node->isExpanded());
    ASSERT_TRUE(waitUntil([&node] { return node->children().has_value(); }));
    // Collapsing hides the rows but does not drop the listing, so the one child is still there.
    node->toggle();
    EXPECT_FALSE(node->isExpanded());
    EXPECT_EQ(node->children()->size(), 1);
    EXPECT_EQ(expanded.count(), 2);
    // Setting the same value notifies nobody.
    node->setExpanded(false);
    EXPECT_EQ(expanded.count(), 2);
}

TEST(FolderNode, AListingThatFindsNothingLeavesAnEmptyList)
{
    TempDir dir;
    const FolderNode::Ptr gone = FolderNode::subfolder(dir.filePath(QStringLiteral("borrada")));
    bool listed = false;
    gone->loadChildren([&listed] { listed = true; });
    ASSERT_TRUE(waitUntil([&listed] { return listed; }));
    // A set but empty list means "listed, nothing found"; an unset one means "not listed yet". A
    // missing folder gives the first and does not count as denied.
    ASSERT_TRUE(gone->children().has_value());
    EXPECT_TRUE(gone->children()->isEmpty());
    EXPECT_FALSE(gone->accessDenied());
}

TEST(FolderNode, NoCallbackReachesANodeThatIsGone)
{
    TempDir dir;
    dir.mkdir(QStringLiteral("x"));
    bool ran = false;
    {
        // The only pointer held here goes at the end of the block, right after the listing was
        // asked for. The flag lives outside it, so a late callback would still write to a live
        // variable.
        const FolderNode::Ptr node = FolderNode::subfolder(dir.path());
        node->loadChildren([&ran] { ran = true; });
    }
    // There is no event to wait for, so the event loop runs for a while to give a late callback
    // its chance.
    QTest::qWait(200);
    EXPECT_FALSE(ran);
}

// Builds a node with its children set by hand, so the paths need not exist on disk. With neither
// children nor expansion the node stays unlisted; expanded without children, it gets an empty list
// and counts as listed.
FolderNode::Ptr node(
    const QString &path, const FolderNode::List &children = {}, bool expanded = false)
{
    FolderNode::Ptr made = FolderNode::subfolder(path);
    if (!children.isEmpty() || expanded)
        made->setChildren(children);
    made->setExpanded(expanded);
    return made;
}

TEST(FolderTree, FlatRowsFollowTheExpandedNodes)
{
    const FolderNode::Ptr deep = node(QStringLiteral("/v/a/x/deep"));
    const FolderNode::Ptr x = node(QStringLiteral("/v/a/x"), { deep }, true);
    const FolderNode::Ptr y = node(QStringLiteral("/v/a/y"));
    const FolderNode::Ptr a = node(QStringLiteral("/v/a"), { x, y }, true);
    const FolderNode::Ptr hidden = node(QStringLiteral("/v/b/h"));
    const FolderNode::Ptr b = node(QStringLiteral("/v/b"), { hidden }, false);
    const FolderNode::Ptr v = node(QStringLiteral("/v"), { a, b }, true);

    QList<FlatRow> rows;
    flattenVisibleRows({ v }, 0, rows);
    // Each parent comes before its children, and the number is the depth. "deep" is at 3 because
    // v, a and x are all expanded; "h" is left out because b is collapsed, though its children are
    // listed.
    const QList<FlatRow> expected { { v, 0 }, { a, 1 }, { x, 2 }, { deep, 3 }, { y, 2 }, { b, 1 } };
    EXPECT_EQ(rows, expected);

    // Expanded with children never listed: no rows below.
    const FolderNode::Ptr unlisted = node(QStringLiteral("/u"));
    unlisted->setExpanded(true);
    rows.clear();
    // The depth passed in is that of the given nodes themselves, so the single row has depth 2.
    flattenVisibleRows({ unlisted }, 2, rows);
    EXPECT_EQ(rows, (QList<FlatRow> { { unlisted, 2 } }));
}

TEST(FolderTree, NodesWithPathSearchesEveryListedNode)
{
    const FolderNode::Ptr inVolume = node(QStringLiteral("/media/ana/SD/DCIM"));
    // Collapsed on purpose: the search follows the listed children, not the rows that are shown.
    const FolderNode::Ptr volume = node(QStringLiteral("/media/ana/SD"), { inVolume }, false);
    const FolderNode::Ptr favourite = node(QStringLiteral("/media/ana/SD/DCIM/"));
    // Begins with the same text as the path searched for, so a comparison by prefix would wrongly
    // find it.
    const FolderNode::Ptr other = node(QStringLiteral("/media/ana/SD/DCIMX"));
    const FolderNode::List found
        = nodesWithPath({ favourite, volume, other }, QStringLiteral("/media/ana/SD/./DCIM"));
    // Both spellings, with a closing slash and with "/./", come down to one path. The result keeps
    // the order of the search: the first root, then the child found under the second.
    EXPECT_EQ(found, (FolderNode::List { favourite, inVolume }));
    // Unicode forms of one name are one folder.
    const FolderNode::Ptr decomposed = node(QStringLiteral("/Fotos/A\u0301vila"));
    EXPECT_EQ(nodesWithPath({ decomposed }, QStringLiteral("/Fotos/\u00C1vila")).size(), 1);
}

} // namespace
