// The breadcrumbs of a folder: the root chosen (home, the volume the folder is on, the root of
// the file system), the crumbs below it, and how long paths fold.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "navigation/PathCrumbs.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Crumb = PathCrumbs::Crumb;

// Stands in for the system so that the crumb cases give the same result on each machine. Home and
// login are fixed, mounts lists the volumes besides the root, and rootName is handed back as the
// root's label. It can hold a name, an empty string or nothing, and the cases below tell these
// apart.
PathCrumbs::Places places(const QStringList &mounts, std::optional<QString> rootName)
{
    PathCrumbs::Places made;
    made.home = QStringLiteral("/home/ana");
    made.login = QStringLiteral("ana");
    // The longest mount point that holds the path, as the system answers.
    made.mountPoint = [mounts](const QString &path) {
        // Starting from the root means a path on no listed mount still gets an answer. The slash
        // added before the prefix test makes the match go by whole names: /home/anabel/x does not
        // match a mount /home/an, but it does match /home. The size test keeps the longest match,
        // whatever the order of the list.
        QString best = QStringLiteral("/");
        for (const QString &mount : mounts) {
            if ((path == mount || path.startsWith(mount + QLatin1Char('/')))
                && mount.size() > best.size())
                best = mount;
        }
        return best;
    };
    // Both lambdas copy what they need, because they are called after this function has returned.
    made.rootName = [rootName] { return rootName; };
    return made;
}

Crumb plain(const QString &url)
{
    // The name is the text after the last slash, so /home/ana/Fotos gives Fotos. A url ending in a
    // slash would give an empty name, so callers pass clean paths. Crumbs below the root carry no
    // icon.
    return { url, url.section(QLatin1Char('/'), -1), std::nullopt };
}

TEST(PathCrumbs, RootsAndCrumbs)
{
    // /home is listed as a volume on purpose: the home folder has to win over the volume it lies
    // on, or the first cases would start with a /home crumb and a drive icon.
    const QStringList mounts { QStringLiteral("/media/ana/Tarjeta"), QStringLiteral("/mnt/fotos"),
        QStringLiteral("/home") };
    const Crumb home { QStringLiteral("/home/ana"), QStringLiteral("ana"),
        QStringLiteral("house") };
    const Crumb card { QStringLiteral("/media/ana/Tarjeta"), QStringLiteral("Tarjeta"),
        QStringLiteral("externaldrive") };
    const Crumb disk { QStringLiteral("/"), QStringLiteral("Sistema"),
        QStringLiteral("internaldrive") };
    struct Case
    {
        const char *name;
        QString folder;
        QList<Crumb> crumbs;
        // Cases that leave this out get a labelled root. QString() is a label that was read but is
        // empty, and nullopt is one that could not be read; both are expected to show as Disco.
        std::optional<QString> rootName = QStringLiteral("Sistema");
    };
    const Case cases[] = {
        { "the home folder itself", QStringLiteral("/home/ana"), { home } },
        { "the home folder with a slash", QStringLiteral("/home/ana/"), { home } },
        { "inside the home folder", QStringLiteral("/home/ana/Fotos/Boda"),
            { home, plain(QStringLiteral("/home/ana/Fotos")),
                plain(QStringLiteral("/home/ana/Fotos/Boda")) } },
        // A sibling whose name begins with the home folder's lies on the volume of /home.
        { "a sibling of the home folder", QStringLiteral("/home/anabel/x"),
            { { QStringLiteral("/home"), QStringLiteral("home"), QStringLiteral("externaldrive") },
                plain(QStringLiteral("/home/anabel")), plain(QStringLiteral("/home/anabel/x")) } },
        { "a card", QStringLiteral("/media/ana/Tarjeta/DCIM/100FOTOS"),
            { card, plain(QStringLiteral("/media/ana/Tarjeta/DCIM")),
                plain(QStringLiteral("/media/ana/Tarjeta/DCIM/100FOTOS")) } },
        { "the card's root", QStringLiteral("/media/ana/Tarjeta"), { card } },
        { "the folder holding the card", QStringLiteral("/media/ana"),
            { disk, plain(QStringLiteral("/media")), plain(QStringLiteral("/media/ana")) } },
        { "the root", QStringLiteral("/"), { disk } },
        { "the root without a label", QStringLiteral("/"),
            { { QStringLiteral("/"), QStringLiteral("Disco"), QStringLiteral("internaldrive") } },
            QString() },
        { "the root whose label cannot be read", QStringLiteral("/srv/x"),
            { { QStringLiteral("/"), QStringLiteral("Disco"), QStringLiteral("internaldrive") },
                plain(QStringLiteral("/srv")), plain(QStringLiteral("/srv/x")) },
            std::nullopt },
        { "dots and doubled slashes", QStringLiteral("/mnt//fotos/./2024/../2025"),
            { { QStringLiteral("/mnt/fotos"), QStringLiteral("fotos"),
                  QStringLiteral("externaldrive") },
                plain(QStringLiteral("/mnt/fotos/2025")) } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The places are built again for each case because the root's label differs between cases.
        EXPECT_EQ(PathCrumbs::crumbs(test.folder, places(mounts, test.rootName)), test.crumbs);
    }
}

TEST(PathCrumbs, AMountPointThatDoesNotHoldTheFolderIsNoRoot)
{
    // The system may answer for the place a link leads to; only a mount point that is a prefix
    // of the path shown becomes its root.
    PathCrumbs::Places odd = places({}, QStringLiteral("Sistema"));
    // Gives the same mount point for whatever path is asked, and /srv/fotos does not lie below it.
    // The root of the file system has to take its place, which leaves three crumbs: /, /srv and
    // /srv/fotos.
    odd.mountPoint = [](const QString &) { return QStringLiteral("/media/otra"); };
    const QList<Crumb> crumbs = PathCrumbs::crumbs(QStringLiteral("/srv/fotos"), odd);
    ASSERT_EQ(crumbs.size(), 3);
    EXPECT_EQ(crumbs.at(0).url, QStringLiteral("/"));
}

TEST(PathCrumbs, TheSystemsMountPointsAsFindmntSeesThem)
{
    // findmnt gives an independent answer to compare with, so without it there is nothing to
    // check.
    if (!hasTool(QStringLiteral("findmnt")))
        GTEST_SKIP() << "findmnt is not installed";
    const PathCrumbs::Places system = PathCrumbs::Places::current();
    EXPECT_FALSE(system.login.isEmpty());
    TempDir dir;
    int checked = 0;
    for (const QString &path :
        { QStringLiteral("/dev/shm"), QStringLiteral("/proc/sys"), QStringLiteral("/sys/fs/cgroup"),
            QStringLiteral("/usr/share"), QStringLiteral("/tmp"), dir.path() }) {
        // A link is left out because the volume it leads to need not be the one its written path
        // lies on, and the two answers could then differ rightly.
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
            continue;
        const QString clean = QDir::cleanPath(path);
        // Below the home folder the first crumb is home and not the mount point, so the comparison
        // would not hold. The temporary folder can land there, depending on the machine.
        if (clean == system.home || clean.startsWith(system.home + QLatin1Char('/')))
            continue;
        SCOPED_TRACE(path.toStdString());
        const ToolResult found = runTool(QStringLiteral("findmnt"),
            { QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("TARGET"),
                QStringLiteral("--target"), clean });
        ASSERT_EQ(found.exitCode, 0);
        // Trimming first removes the final line break, which would otherwise leave an empty last
        // element. If several lines come back, the last one counts.
        const QString mount = QString::fromLocal8Bit(found.out.trimmed().split('\n').last());
        const QList<Crumb> crumbs = PathCrumbs::crumbs(clean, system);
        ASSERT_FALSE(crumbs.isEmpty());
        EXPECT_EQ(crumbs.constFirst().url, mount);
        EXPECT_EQ(crumbs.constFirst().icon,
            mount == QLatin1String("/") ? QStringLiteral("internaldrive")
                                        : QStringLiteral("externaldrive"));
        EXPECT_EQ(crumbs.constLast().url, clean);
        ++checked;
    }
    // Each path can be skipped above, so this keeps the test from passing without having compared
    // anything.
    EXPECT_GT(checked, 0);
}

TEST(PathCrumbs, TheHomeCrumbIsNamedByTheLoginName)
{
    const PathCrumbs::Places system = PathCrumbs::Places::current();
    // The test does not create Fotos; the crumbs follow from the text of the path. Two are
    // expected, home and Fotos, with no crumb for the folders above home.
    const QList<Crumb> crumbs = PathCrumbs::crumbs(system.home + QStringLiteral("/Fotos"), system);
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(crumbs.at(0).name, system.login);
    EXPECT_EQ(crumbs.at(0).icon, QStringLiteral("house"));
    // The login is compared with the user name the system reports, but only if the tool exists and
    // succeeds.
    if (hasTool(QStringLiteral("id"))) {
        const ToolResult id = runTool(QStringLiteral("id"), { QStringLiteral("-un") });
        if (id.exitCode == 0) {
            EXPECT_EQ(system.login, QString::fromLocal8Bit(id.out.trimmed()));
        }
    }
}

TEST(PathCrumbs, Folding)
{
    // Up to six crumbs all stay in the leading part. From seven on, two stay in front and three at
    // the end, and the rest is hidden: 7 hides 2, 8 hides 3 and 20 hides 15.
    const struct
    {
        int count;
        PathCrumbs::Folding folding;
    } cases[] = {
        { 1, { 1, 0, 0 } },
        { 5, { 5, 0, 0 } },
        { 6, { 6, 0, 0 } },
        { 7, { 2, 2, 3 } },
        { 8, { 2, 3, 3 } },
        { 20, { 2, 15, 3 } },
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.count);
        const PathCrumbs::Folding folding = PathCrumbs::fold(test.count);
        EXPECT_EQ(folding, test.folding);
        // The three parts have to add up to the count, so that no crumb is lost or shown twice.
        EXPECT_EQ(folding.leading + folding.hidden + folding.trailing, test.count);
        EXPECT_EQ(folding.isFolded(), test.count >= 7);
    }
}

} // namespace
