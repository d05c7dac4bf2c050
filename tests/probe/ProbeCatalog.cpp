// kavlo-probe commands of the disk catalogue:
//
//   catalog volume PATH [--mountinfo F] [--by-uuid DIR]
//       The volume that holds PATH as the catalogue names it: {"url","uuid","name"}, or null when
//       it cannot be catalogued. With --by-uuid only that folder of links is asked, not UDisks.
//   catalog run DIR --uuid U --name N [--crash-before-pack-rename]
//       Catalogues DIR as the volume U named N: {"count": n or null}. The crash option ends the
//       process (status 3) right before the new pack would be moved into place.
//   catalog list
//       The catalogued volumes' summaries, by name:
//       [{"uuid","name","count","date","bytes"}], dates in ISO 8601 (UTC).

#include "ProbeRegistry.h"

#include "catalog/CatalogRecords.h"
#include "catalog/CatalogRun.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

int volumeCommand(const QStringList &arguments)
{
    const QStringList valued{QStringLiteral("--mountinfo"), QStringLiteral("--by-uuid")};
    const QStringList paths = positionalArguments(arguments, valued);
    if (paths.size() != 1)
        return fail(QStringLiteral("usage: catalog volume PATH [--mountinfo F] [--by-uuid DIR]"), 2);
    VolumeIdentities::Sources sources;
    if (hasFlag(arguments, QStringLiteral("--mountinfo")))
        sources.mountInfo = optionValue(arguments, QStringLiteral("--mountinfo"));
    if (hasFlag(arguments, QStringLiteral("--by-uuid"))) {
        sources.byUUID = optionValue(arguments, QStringLiteral("--by-uuid"));
        sources.disks = nullptr;
    }
    const std::optional<MountedVolume> volume = MountedVolume::forURL(paths.first(), sources);
    if (!volume) {
        printJson(QJsonValue::Null);
        return 0;
    }
    printJson(QJsonObject{{QStringLiteral("url"), volume->url},
                          {QStringLiteral("uuid"), volume->uuid},
                          {QStringLiteral("name"), volume->name}});
    return 0;
}

int runCommand(const QStringList &arguments)
{
    const QStringList valued{QStringLiteral("--uuid"), QStringLiteral("--name")};
    const QStringList folders = positionalArguments(arguments, valued);
    const QString uuid = optionValue(arguments, QStringLiteral("--uuid"));
    const QString name = optionValue(arguments, QStringLiteral("--name"));
    if (folders.size() != 1 || uuid.isEmpty() || name.isEmpty())
        return fail(QStringLiteral("usage: catalog run DIR --uuid U --name N [--crash-before-pack-rename]"), 2);
    CatalogRun::BeforePackRename crash;
    if (hasFlag(arguments, QStringLiteral("--crash-before-pack-rename")))
        crash = [] { ::_exit(3); };
    LoadToken token;
    const std::optional<int> count = CatalogRun::runCatalog(folders.first(), uuid, name, token, {}, crash);
    printJson(QJsonObject{{QStringLiteral("count"), count ? QJsonValue(*count) : QJsonValue::Null}});
    return 0;
}

int listCommand()
{
    QJsonArray list;
    for (const CatalogSummary &summary : Catalog::catalogSummaries()) {
        list.append(QJsonObject{{QStringLiteral("uuid"), summary.uuid},
                                {QStringLiteral("name"), summary.name},
                                {QStringLiteral("count"), summary.count},
                                {QStringLiteral("date"), summary.date.toUTC().toString(Qt::ISODateWithMs)},
                                {QStringLiteral("bytes"), summary.bytes}});
    }
    printJson(list);
    return 0;
}

int catalogCommand(const QStringList &arguments)
{
    const QString verb = arguments.value(0);
    if (verb == QLatin1String("volume"))
        return volumeCommand(arguments.mid(1));
    if (verb == QLatin1String("run"))
        return runCommand(arguments.mid(1));
    if (verb == QLatin1String("list") && arguments.size() == 1)
        return listCommand();
    return fail(QStringLiteral("usage: catalog volume PATH [--mountinfo F] [--by-uuid DIR] | run DIR --uuid U "
                               "--name N [--crash-before-pack-rename] | list"),
                2);
}

const bool registered = registerProbeCommand(
    QStringLiteral("catalog"),
    QStringLiteral("catalog volume PATH [--mountinfo F] [--by-uuid DIR] | run DIR --uuid U --name N "
                   "[--crash-before-pack-rename] | list"),
    &catalogCommand);

} // namespace
