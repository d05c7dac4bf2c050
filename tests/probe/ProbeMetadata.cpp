// kavlo-probe subcommands of photo metadata, facets and the photo order.
//
//   meta FILE [--primary MAIN]     the stored form of the summary of one photo (preview FILE)
//   facets FILE                    the facet values of that one photo, by facet
//   sort DIR --key KEY [--desc]    the names of the folder's photos after the metadata pass
//                                  and the sort

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/AppState.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "model/PhotoMetaReader.h"
#include "model/ScannedItem.h"
#include "model/ScanResult.h"
#include "model/SortKey.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Turns one photo into its stored form: the paths are made absolute, readPhotoItem reads the pair,
// and the record's toJson is printed. A record that cannot be encoded ends the command with an
// error, so no partial JSON appears.
int metaCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--primary") });
    if (positional.size() != 1)
        return fail(QStringLiteral("usage: meta FILE [--primary MAIN]"), 2);
    const QString preview = absolutePath(positional.at(0));
    // Without --primary, the primary path falls back to FILE itself, so "meta a.jpg" reads the
    // pair (a.jpg, a.jpg).
    const QString primary
        = absolutePath(optionValue(arguments, QStringLiteral("--primary"), positional.at(0)));
    const std::optional<QJsonObject> json = readPhotoItem({ primary, preview }).toJson();
    if (!json)
        return fail(QStringLiteral("the record cannot be encoded"));
    printJson(*json);
    return 0;
}

// Builds the scanned item by hand for a single file instead of scanning its folder, so fields that
// are not set here, such as the badge and the sidecar, keep their defaults.
int facetsCommand(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return fail(QStringLiteral("usage: facets FILE"), 2);
    const QString path = absolutePath(arguments.at(0));
    const QFileInfo info(path);
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    // Not every file system records a birth time. QFileInfo then returns an invalid date, and
    // created is left unset rather than holding that invalid value.
    if (info.birthTime().isValid())
        item.created = info.birthTime().toUTC();
    if (info.lastModified().isValid())
        item.modified = info.lastModified().toUTC();
    Photo photo(item);
    // The metadata has to be applied before the loop below reads the facets, or values taken from
    // it would be missing.
    photo.applyMeta(readPhotoItem({ path, path }), 0);

    QJsonObject json;
    for (const Facet facet : Facets::allCases()) {
        QJsonArray values;
        for (const FacetValue &value : photo.facets().value(facet)) {
            values.append(QJsonObject { { QStringLiteral("label"), value.label },
                { QStringLiteral("order"), value.order } });
        }
        // Inserted even when the photo has no value for the facet, so each facet has a key, with
        // an empty array if need be.
        json.insert(Facets::rawValue(facet), values);
    }
    printJson(json);
    return 0;
}

int sortCommand(const QStringList &arguments)
{
    const QStringList positional = positionalArguments(arguments, { QStringLiteral("--key") });
    const std::optional<SortKey> key
        = SortKeys::fromRaw(optionValue(arguments, QStringLiteral("--key")));
    if (positional.size() != 1 || !key)
        return fail(QStringLiteral("usage: sort DIR --key KEY [--desc]"), 2);

    const ScanResult scan = scanFolderWithSubfolderList(absolutePath(positional.at(0)));
    AppState::PhotoList photos;
    for (const ScannedItem &item : scan.items)
        photos.append(Photo::make(item));

    // The order is set on the state directly: the stored settings stay as they are.
    AppState state(Preferences::shared());
    // Photos, key and direction are all in place before sortPhotos runs, since it takes its input
    // from the state.
    state.setPhotos(photos);
    state.setSortKey(*key);
    state.setSortAscending(!hasFlag(arguments, QStringLiteral("--desc")));
    QEventLoop loop;
    bool sorted = false;
    state.sortPhotos([&] {
        sorted = true;
        loop.quit();
    });
    // The callback may run before sortPhotos returns. Calling quit on a loop that has not started
    // does nothing, so entering exec afterwards would wait forever; the flag prevents that.
    // Waiting here also keeps the locals captured by reference alive until the callback has run.
    if (!sorted)
        loop.exec();

    QJsonArray names;
    for (const std::shared_ptr<Photo> &photo : state.photos())
        names.append(photo->name());
    printJson(QJsonObject { { QStringLiteral("names"), names } });
    return 0;
}

// The registrations are chained with &&, so one that returns false keeps the later ones from being
// tried.
const bool registered = registerProbeCommand(QStringLiteral("meta"),
                            QStringLiteral("meta FILE [--primary MAIN]"), &metaCommand)
    && registerProbeCommand(QStringLiteral("facets"), QStringLiteral("facets FILE"), &facetsCommand)
    && registerProbeCommand(
        QStringLiteral("sort"), QStringLiteral("sort DIR --key KEY [--desc]"), &sortCommand);

} // namespace
