/*
 * Cuts a folder's path into crumbs below a chosen root and works out how many of them a bar can
 * show. crumbs() compares path strings and asks the system only through the functions in Places,
 * so a caller can supply other answers. fold() decides by count alone; fit() starts from its
 * result and hides more until the measured widths fit.
 */
#include "navigation/PathCrumbs.h"

#include "navigation/FolderPath.h"
#include "navigation/StandardFolders.h"
#include "platform/workspace/Workspace.h"

#include <QStorageInfo>

namespace {

// The threshold must stay above the leading and trailing counts together, or fold() would hide
// nothing or a negative number; at 7 crumbs it hides 7 - 2 - 3 = 2.
constexpr int kFoldFrom = 7;
constexpr int kLeading = 2;
constexpr int kTrailing = 3;

bool startsFolder(const QString &path, const QString &root)
{
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps /home/u2 from counting as inside /home/u.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

} // namespace

PathCrumbs::Places PathCrumbs::Places::current()
{
    Places places;
    places.home = StandardFolders::current().home;
    places.login = StandardFolders::userName();
    places.mountPoint = [](const QString &path) {
        const QStorageInfo storage(path);
        return storage.isValid() ? storage.rootPath() : QString();
    };
    places.rootName = []() -> std::optional<QString> {
        const QStorageInfo root(QStringLiteral("/"));
        if (!root.isValid())
            return std::nullopt;
        return root.name();
    };
    return places;
}

QString PathCrumbs::volumeName(const QString &root, const Places &places)
{
    if (FolderPath::standardized(root) != QLatin1String("/"))
        return FolderPath::lastComponent(FolderPath::standardized(root));
    const std::optional<QString> name = places.rootName ? places.rootName() : std::nullopt;
    return name && !name->isEmpty() ? *name : QStringLiteral("Disco");
}

QList<PathCrumbs::Crumb> PathCrumbs::crumbs(const QString &folder, const Places &places)
{
    const QString path = FolderPath::standardized(folder);
    const QString home = FolderPath::standardized(places.home);
    Crumb root;
    // A home folder at "/" is passed over, so that the root crumb is then the disk and not the
    // user.
    if (!home.isEmpty() && home != QLatin1String("/") && startsFolder(path, home)) {
        root = { home, places.login, QStringLiteral("house") };
    } else {
        const QString mount
            = places.mountPoint ? FolderPath::standardized(places.mountPoint(path)) : QString();
        if (!mount.isEmpty() && mount != QLatin1String("/") && startsFolder(path, mount)) {
            root = { mount, FolderPath::lastComponent(mount), QStringLiteral("externaldrive") };
        } else {
            root = { QStringLiteral("/"), volumeName(QStringLiteral("/"), places),
                QStringLiteral("internaldrive") };
        }
    }

    QList<Crumb> list { root };
    // Skips the root and its slash: for /home/u/docs the root has 7 characters, so mid(8) leaves
    // docs. A folder equal to the root leaves nothing and gives the root crumb alone.
    const qsizetype skip = root.url == QLatin1String("/") ? 1 : root.url.size() + 1;
    const QStringList pieces = path.mid(skip).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString url = root.url;
    for (const QString &piece : pieces) {
        if (url != QLatin1String("/"))
            url += QLatin1Char('/');
        url += piece;
        list.append({ url, Workspace::displayName(url), std::nullopt });
    }
    return list;
}

PathCrumbs::Folding PathCrumbs::fold(int count)
{
    if (count < kFoldFrom)
        return { std::max(0, count), 0, 0 };
    return { kLeading, count - kLeading - kTrailing, kTrailing };
}

PathCrumbs::Folding PathCrumbs::fit(const QList<int> &widths, int room, int join, int menu)
{
    const int count = int(widths.size());
    Folding folding = fold(count);
    // The row's width under a folding: visible crumbs, a join before each but the first, and the
    // menu with its own join.
    const auto width = [&](const Folding &shown) {
        int total = 0;
        int crumbs = 0;
        for (int i = 0; i < count; ++i) {
            const bool hidden = i >= shown.leading && i < shown.leading + shown.hidden;
            if (hidden)
                continue;
            total += widths.at(i) + (crumbs > 0 ? join : 0);
            ++crumbs;
        }
        return total + (shown.isFolded() ? menu + join : 0);
    };
    // Each turn hides one more crumb, so the loop ends. Four crumbs of 50 with join 10 need 230;
    // in a room of 200 with menu 20 they become { 1, 1, 2 }, which takes 170 + 30 = 200 and fits.
    while (width(folding) > room) {
        if (!folding.isFolded()) {
            // The menu opens after the root with the crumb that followed it.
            if (count < 3)
                break;
            folding = { 1, 1, count - 2 };
        } else if (folding.leading > 1) {
            --folding.leading;
            ++folding.hidden;
        } else if (folding.trailing > 1) {
            --folding.trailing;
            ++folding.hidden;
        } else {
            break;
        }
    }
    return folding;
}
