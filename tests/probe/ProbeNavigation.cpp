// The folder column: volumes, subfolder listings, favourites, protected folders, the content
// counts before the Trash, and the cleaning of typed names.
//
//   volumes [--mountinfo FILE] [--fstab FILE] [--utab FILE] [--home DIR]
//       The user volumes of the mount table (the process's own by default), as the sidebar shows
//       them: [{"mountPoint","name","fileSystem","icon","ejectable","local","removable",
//       "internal"}]. UDisks is asked when the table is the process's own.
//   subfolders DIR
//       {"folders":[paths in name order],"denied":bool}
//   count DIR
//       {"media":n,"folders":n}: what the Trash question counts.
//   cleanname TEXT
//       The name a folder made from TEXT gets (a JSON string; "" when nothing is left).
//   protected PATH...
//       {"PATH":bool,...}: whether each folder may not be renamed or trashed.
//   favorites [add PATH | remove PATH]
//       Changes "favoriteFolders" in the settings, then prints the favourites section:
//       [{"path","name","icon","custom"}].

#include "ProbeRegistry.h"

#include "model/AppState.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderContents.h"
#include "navigation/FolderTree.h"
#include "navigation/Navigator.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonValue optionalBool(const std::optional<bool> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

int volumesCommand(const QStringList &arguments)
{
    const QString table = optionValue(arguments, QStringLiteral("--mountinfo"));
    VolumeMonitor::Sources sources;
    if (!table.isEmpty()) {
        sources.mountInfo = table;
        sources.fstab = optionValue(arguments, QStringLiteral("--fstab"));
        sources.utab = optionValue(arguments, QStringLiteral("--utab"));
        sources.home = optionValue(arguments, QStringLiteral("--home"));
    }
    const auto read = [](const QString &path) {
        QFile file(path);
        return path.isEmpty() || !file.open(QIODevice::ReadOnly) ? QByteArray() : file.readAll();
    };
    QList<Volume> found = VolumeMonitor::userVolumes(read(sources.mountInfo), read(sources.fstab),
        read(sources.utab), sources.home.isEmpty() ? QDir::homePath() : sources.home);
    if (table.isEmpty()) {
        if (const std::optional<QList<UDisks::Disk>> disks = UDisks::fetch())
            VolumeMonitor::applyDisks(found, *disks);
    }
    QJsonArray volumes;
    for (const Volume &volume : std::as_const(found)) {
        volumes.append(QJsonObject {
            { QStringLiteral("mountPoint"), volume.mountPoint },
            { QStringLiteral("name"), volume.name },
            { QStringLiteral("fileSystem"), volume.fileSystem },
            { QStringLiteral("icon"), Navigator::volumeIcon(volume) },
            { QStringLiteral("ejectable"), Navigator::volumeEjectable(volume) },
            { QStringLiteral("local"), optionalBool(volume.local) },
            { QStringLiteral("removable"), optionalBool(volume.removable) },
            { QStringLiteral("internal"), optionalBool(volume.internal) },
        });
    }
    printJson(volumes);
    return 0;
}

int subfoldersCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: subfolders DIR"), 2);
    const SubfolderListing listing = listVisibleSubfolders(arguments.at(0));
    printJson(
        QJsonObject { { QStringLiteral("folders"), QJsonArray::fromStringList(listing.folders) },
            { QStringLiteral("denied"), listing.denied } });
    return 0;
}

int countCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: count DIR"), 2);
    const FolderContents contents = FolderContents::count(arguments.at(0));
    printJson(QJsonObject { { QStringLiteral("media"), contents.media },
        { QStringLiteral("folders"), contents.folders } });
    return 0;
}

int cleanNameCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: cleanname TEXT"), 2);
    printJson(cleanFileName(arguments.at(0)));
    return 0;
}

int protectedCommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fail(QStringLiteral("usage: protected PATH..."), 2);
    AppState state;
    QJsonObject answers;
    for (const QString &path : arguments)
        answers.insert(path, FolderActions::isProtectedFolder(state, path));
    printJson(answers);
    return 0;
}

int favoritesCommand(const QStringList &arguments)
{
    Preferences &preferences = Preferences::shared();
    VolumeMonitor volumes(VolumeMonitor::Sources {}, VolumeMonitor::DiskSource());
    Navigator navigator(preferences, &volumes);
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("add"))
        navigator.addFavorite(QDir(arguments.at(1)).absolutePath());
    else if (arguments.size() == 2 && arguments.at(0) == QLatin1String("remove"))
        navigator.removeFavorite(QDir(arguments.at(1)).absolutePath());
    else if (!arguments.isEmpty())
        return fail(QStringLiteral("usage: favorites [add PATH | remove PATH]"), 2);
    preferences.flush();
    QJsonArray favorites;
    for (const FolderNode::Ptr &node : navigator.favorites()) {
        favorites.append(QJsonObject { { QStringLiteral("path"), node->url() },
            { QStringLiteral("name"), node->name() }, { QStringLiteral("icon"), node->icon() },
            { QStringLiteral("custom"), node->isCustomFavorite() } });
    }
    printJson(favorites);
    return 0;
}

const bool registered
    = registerProbeCommand(QStringLiteral("volumes"),
          QStringLiteral("volumes [--mountinfo FILE] [--fstab FILE] [--utab FILE] "
                         "[--home DIR]"),
          &volumesCommand)
    && registerProbeCommand(
        QStringLiteral("subfolders"), QStringLiteral("subfolders DIR"), &subfoldersCommand)
    && registerProbeCommand(QStringLiteral("count"), QStringLiteral("count DIR"), &countCommand)
    && registerProbeCommand(
        QStringLiteral("cleanname"), QStringLiteral("cleanname TEXT"), &cleanNameCommand)
    && registerProbeCommand(
        QStringLiteral("protected"), QStringLiteral("protected PATH..."), &protectedCommand)
    && registerProbeCommand(QStringLiteral("favorites"),
        QStringLiteral("favorites [add PATH | remove PATH]"), &favoritesCommand);

} // namespace
