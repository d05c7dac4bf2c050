// Moving through folders: the counts a folder tile shows and the breadcrumbs of a folder.
//
//   countcontents DIR
//       {"photos":n,"folders":n}: the images (a RAW and its JPEG once) and the visible
//       subfolders directly in DIR, as its folder tile counts them.
//   crumbs DIR [--home DIR] [--login NAME]
//       {"crumbs":[{"url","name","icon"}],"folding":{"leading","hidden","trailing"}}: the path
//       bar's crumbs of DIR, root first (icon null below the root), and how they fold. The
//       home folder and the login name are the system's unless given.

#include "ProbeRegistry.h"

#include "navigation/FolderCoverCache.h"
#include "navigation/PathCrumbs.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

int countContentsCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, {});
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: countcontents DIR"), 2);
    const FolderCounts counts = FolderCoverCache::countContents(positional.constFirst());
    printJson(QJsonObject { { QStringLiteral("photos"), counts.photos },
        { QStringLiteral("folders"), counts.folders } });
    return 0;
}

int crumbsCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--home"), QStringLiteral("--login") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: crumbs DIR [--home DIR] [--login NAME]"), 2);
    PathCrumbs::Places places = PathCrumbs::Places::current();
    places.home = optionValue(arguments, QStringLiteral("--home"), places.home);
    places.login = optionValue(arguments, QStringLiteral("--login"), places.login);
    const QList<PathCrumbs::Crumb> crumbs = PathCrumbs::crumbs(positional.constFirst(), places);
    QJsonArray list;
    for (const PathCrumbs::Crumb &crumb : crumbs) {
        list.append(QJsonObject { { QStringLiteral("url"), crumb.url },
            { QStringLiteral("name"), crumb.name },
            { QStringLiteral("icon"),
                crumb.icon ? QJsonValue(*crumb.icon) : QJsonValue(QJsonValue::Null) } });
    }
    const PathCrumbs::Folding folding = PathCrumbs::fold(int(crumbs.size()));
    printJson(QJsonObject { { QStringLiteral("crumbs"), list },
        { QStringLiteral("folding"),
            QJsonObject { { QStringLiteral("leading"), folding.leading },
                { QStringLiteral("hidden"), folding.hidden },
                { QStringLiteral("trailing"), folding.trailing } } } });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("countcontents"),
                            QStringLiteral("countcontents DIR"), &countContentsCommand)
    && registerProbeCommand(QStringLiteral("crumbs"),
        QStringLiteral("crumbs DIR [--home DIR] [--login NAME]"), &crumbsCommand);

} // namespace
