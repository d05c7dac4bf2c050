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
//   catalog start PATH [--mountinfo F] [--by-uuid DIR] [--auto]
//       Catalogues the volume of PATH as the application does (with --auto, as when the volume
//       is mounted: only with "catalogAutoUpdate" on and a catalogue of it present), waits for
//       the run's end and prints its toast: {"toast": text or null}.
//   catalog search [--any] [--rule JSON]... [--mountinfo F] [--by-uuid DIR]
//       The advanced search over the catalogue as the results view shows it:
//       {"items":[{"url","badge","offline","volume","color","rating","thumb"}],"folderCount"},
//       "thumb" the stored thumbnail in Base64 or null.
//   folders TEXT [--scope DIR] [--home DIR] [--volumes DIR,...]
//       The folder search of TEXT once every source has reported:
//       {"hits":[{"path","name","parent","volume","online","photos"?}]}. --home and --volumes
//       stand for the home folder and the mounted volumes the search walks.

#include "ProbeRegistry.h"

#include "ProbeSupport.h"

#include "catalog/CatalogControl.h"
#include "catalog/CatalogRecords.h"
#include "catalog/CatalogRun.h"
#include "catalog/CatalogState.h"
#include "catalog/FolderSearchCenter.h"
#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/SearchRule.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include <unistd.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// The volume sources the options name; with --by-uuid UDisks is not asked.
VolumeIdentities::Sources sourcesOf(const QStringList &arguments)
{
    VolumeIdentities::Sources sources;
    if (hasFlag(arguments, QStringLiteral("--mountinfo")))
        sources.mountInfo = optionValue(arguments, QStringLiteral("--mountinfo"));
    if (hasFlag(arguments, QStringLiteral("--by-uuid"))) {
        sources.byUUID = optionValue(arguments, QStringLiteral("--by-uuid"));
        sources.disks = nullptr;
    }
    return sources;
}

// Runs the event loop until `done` holds, checking after every change `signal` tells.
template<typename Sender, typename Signal>
void waitFor(Sender *sender, Signal signal, const std::function<bool()> &done)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, [&loop, &done] {
        if (done())
            loop.quit();
    });
    if (!done())
        loop.exec();
}

int volumeCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--mountinfo"), QStringLiteral("--by-uuid") };
    const QStringList paths = positionalArguments(arguments, valued);
    if (paths.size() != 1)
        return fail(
            QStringLiteral("usage: catalog volume PATH [--mountinfo F] [--by-uuid DIR]"), 2);
    const std::optional<MountedVolume> volume
        = MountedVolume::forURL(paths.first(), sourcesOf(arguments));
    if (!volume) {
        printJson(QJsonValue::Null);
        return 0;
    }
    printJson(QJsonObject { { QStringLiteral("url"), volume->url },
        { QStringLiteral("uuid"), volume->uuid }, { QStringLiteral("name"), volume->name } });
    return 0;
}

int runCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--uuid"), QStringLiteral("--name") };
    const QStringList folders = positionalArguments(arguments, valued);
    const QString uuid = optionValue(arguments, QStringLiteral("--uuid"));
    const QString name = optionValue(arguments, QStringLiteral("--name"));
    if (folders.size() != 1 || uuid.isEmpty() || name.isEmpty())
        return fail(
            QStringLiteral("usage: catalog run DIR --uuid U --name N [--crash-before-pack-rename]"),
            2);
    CatalogRun::BeforePackRename crash;
    if (hasFlag(arguments, QStringLiteral("--crash-before-pack-rename")))
        crash = [] { ::_exit(3); };
    LoadToken token;
    const std::optional<int> count
        = CatalogRun::runCatalog(folders.first(), uuid, name, token, {}, crash);
    printJson(
        QJsonObject { { QStringLiteral("count"), count ? QJsonValue(*count) : QJsonValue::Null } });
    return 0;
}

int listCommand()
{
    QJsonArray list;
    for (const CatalogSummary &summary : Catalog::catalogSummaries()) {
        list.append(QJsonObject { { QStringLiteral("uuid"), summary.uuid },
            { QStringLiteral("name"), summary.name }, { QStringLiteral("count"), summary.count },
            { QStringLiteral("date"), summary.date.toUTC().toString(Qt::ISODateWithMs) },
            { QStringLiteral("bytes"), summary.bytes } });
    }
    printJson(list);
    return 0;
}

int startCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--mountinfo"), QStringLiteral("--by-uuid") };
    const QStringList paths = positionalArguments(arguments, valued);
    if (paths.size() != 1)
        return fail(
            QStringLiteral("usage: catalog start PATH [--mountinfo F] [--by-uuid DIR] [--auto]"),
            2);
    Catalog::setVolumeSources(sourcesOf(arguments));
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    std::optional<QString> toast;
    QObject::connect(&state, &CoreState::toastChanged, &state, [&state, &toast] {
        if (state.toast())
            toast = state.toast()->message;
    });
    const QString path = absolutePath(paths.first());
    if (hasFlag(arguments, QStringLiteral("--auto")))
        CatalogControl::autoUpdateCatalog(state.app(), path);
    else
        CatalogControl::startCatalog(state.app(), path);
    waitFor(&state.catalog(), &CatalogState::catalogProgressChanged,
        [&state] { return !state.catalog().catalogProgress(); });
    printJson(
        QJsonObject { { QStringLiteral("toast"), toast ? QJsonValue(*toast) : QJsonValue::Null } });
    return 0;
}

int searchCommand(const QStringList &arguments)
{
    QList<SearchRule> rules;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--rule"))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(arguments.value(i + 1).toUtf8());
        const std::optional<SearchRule> rule = SearchRule::fromJson(document.object());
        if (!rule)
            return fail(QStringLiteral("not a rule: ") + arguments.value(i + 1), 2);
        rules.append(*rule);
    }
    Catalog::setVolumeSources(sourcesOf(arguments));
    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    const bool all = !hasFlag(arguments, QStringLiteral("--any"));
    if (!loadAfter(state, [&state, all, &rules] { state.catalog().searchCatalog(all, rules); }))
        return fail(QStringLiteral("the search did not finish"));
    QJsonArray items;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        const std::optional<QByteArray> &thumb = photo->catalogThumb();
        items.append(QJsonObject { { QStringLiteral("url"), photo->url() },
            { QStringLiteral("badge"), photo->badge() },
            { QStringLiteral("offline"), photo->offline() },
            { QStringLiteral("volume"), photo->volumeName().value_or(QString()) },
            { QStringLiteral("color"), int(photo->colorClass()) },
            { QStringLiteral("rating"), photo->rating() },
            { QStringLiteral("thumb"),
                thumb ? QJsonValue(QString::fromLatin1(thumb->toBase64())) : QJsonValue::Null } });
    }
    printJson(QJsonObject { { QStringLiteral("items"), items },
        { QStringLiteral("folderCount"), state.folderCount() } });
    return 0;
}

int foldersCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--scope"), QStringLiteral("--home"),
        QStringLiteral("--volumes") };
    const QStringList texts = positionalArguments(arguments, valued);
    if (texts.size() != 1)
        return fail(
            QStringLiteral("usage: folders TEXT [--scope DIR] [--home DIR] [--volumes DIR,...]"),
            2);
    FolderSearchCenter center;
    if (hasFlag(arguments, QStringLiteral("--home"))
        || hasFlag(arguments, QStringLiteral("--volumes"))) {
        FolderSearchCenter::Places places;
        places.home = hasFlag(arguments, QStringLiteral("--home"))
            ? absolutePath(optionValue(arguments, QStringLiteral("--home")))
            : QString();
        for (const QString &volume : optionValue(arguments, QStringLiteral("--volumes"))
                                         .split(QLatin1Char(','), Qt::SkipEmptyParts))
            places.volumes.append(absolutePath(volume));
        center.setPlaces(places);
    }
    std::optional<QString> scope;
    if (hasFlag(arguments, QStringLiteral("--scope")))
        scope = absolutePath(optionValue(arguments, QStringLiteral("--scope")));
    center.search(texts.first(), scope, 0);
    waitFor(
        &center, &FolderSearchCenter::searchingChanged, [&center] { return !center.searching(); });
    QJsonArray hits;
    for (const FolderHit &hit : center.hits()) {
        QJsonObject object { { QStringLiteral("path"), hit.path },
            { QStringLiteral("name"), hit.name }, { QStringLiteral("parent"), hit.parent },
            { QStringLiteral("volume"), hit.volume }, { QStringLiteral("online"), hit.online } };
        if (hit.photos)
            object.insert(QStringLiteral("photos"), *hit.photos);
        hits.append(object);
    }
    printJson(QJsonObject { { QStringLiteral("hits"), hits } });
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
    if (verb == QLatin1String("start"))
        return startCommand(arguments.mid(1));
    if (verb == QLatin1String("search"))
        return searchCommand(arguments.mid(1));
    return fail(QStringLiteral(
                    "usage: catalog volume PATH [--mountinfo F] [--by-uuid DIR] | run DIR --uuid U "
                    "--name N [--crash-before-pack-rename] | list | start PATH [--auto] | search "
                    "[--any] [--rule JSON]..."),
        2);
}

const bool registered
    = registerProbeCommand(QStringLiteral("catalog"),
          QStringLiteral(
              "catalog volume PATH [--mountinfo F] [--by-uuid DIR] | run DIR --uuid U --name N "
              "[--crash-before-pack-rename] | list | start PATH [--mountinfo F] [--by-uuid DIR] "
              "[--auto] | "
              "search [--any] [--rule JSON]... [--mountinfo F] [--by-uuid DIR]"),
          &catalogCommand)
    && registerProbeCommand(QStringLiteral("folders"),
        QStringLiteral("folders TEXT [--scope DIR] [--home DIR] [--volumes DIR,...]"),
        &foldersCommand);

} // namespace
