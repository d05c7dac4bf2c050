/*
 * Rebuilds scan items from the entries stored for each catalogued volume and, when the search has
 * active rules, keeps those that match. searchCatalogEntries reads one volume file at a time,
 * chooses the base its relative paths hang from, and passes each entry through catalogItem, which
 * works out preview, sidecar and badge from names alone. Hits and their extras grow in step, tied
 * by position.
 */
#include "catalog/CatalogSearch.h"

#include "catalog/CatalogRecords.h"
#include "marks/FileKinds.h"
#include "model/LoadToken.h"
#include "model/Photo.h"
#include "model/SearchQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimeZone>

namespace Catalog {

namespace {

QString appendedPath(const QString &base, const QString &component)
{
    if (base.endsWith(QLatin1Char('/')))
        return QDir::cleanPath(base + component);
    return QDir::cleanPath(base + QLatin1Char('/') + component);
}

QString withExtension(const QString &path, const QString &extension)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    // Only the last suffix is replaced: "a.b.nef" with "xyz" gives "a.b.xyz", while "scan", which
    // has none, gives "scan.xyz".
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return appendedPath(folder, stem + QLatin1Char('.') + extension);
}

} // namespace

ScannedItem catalogItem(const CatalogEntry &entry, const QString &base)
{
    ScannedItem item;
    item.url = appendedPath(base, entry.rel);
    const QString folder = QFileInfo(item.url).path();
    for (const QString &name : entry.files)
        item.files.append(appendedPath(folder, name));
    item.previewURL = item.url;
    QString jpeg;
    bool hasRaw = false;
    for (const QString &file : std::as_const(item.files)) {
        const QString extension = FileKinds::lowerExtension(file);
        if (jpeg.isEmpty() && FileKinds::jpegExtensions().contains(extension))
            jpeg = file;
        if (FileKinds::rawExtensions().contains(extension))
            hasRaw = true;
    }
    // The first JPEG in the entry's file order becomes the preview; without one, the item previews
    // itself.
    if (!jpeg.isEmpty())
        item.previewURL = jpeg;
    item.previewIsRaw
        = FileKinds::rawExtensions().contains(FileKinds::lowerExtension(item.previewURL));
    item.sidecarURL = withExtension(item.url, FileKinds::sidecarExtension());
    item.badge = QFileInfo(item.url).suffix().toUpper();
    // An item "a.nef" with "a.jpg" beside it reads "NEF+JPG". When the item is itself that JPEG,
    // nothing is added.
    if (hasRaw && !jpeg.isEmpty() && jpeg != item.url)
        item.badge += QLatin1Char('+') + QFileInfo(jpeg).suffix().toUpper();
    // The stored time is in seconds with a fraction: 1.5 becomes 1500 ms.
    item.modified = QDateTime::fromMSecsSinceEpoch(qint64(entry.mtime * 1000.0), Qt::UTC);
    item.size = entry.size;
    return item;
}

ScanResult searchCatalogEntries(
    bool all, const QList<SearchRule> &rules, const LoadToken &token, int limit)
{
    ScanResult result;
    SearchQuery query;
    query.all = all;
    query.rules = rules;
    const bool everything = query.activeRules().isEmpty();
    QSet<QString> folders;
    const VolumeIdentities::Sources sources = volumeSources();
    bool stopped = false;
    for (const QString &uuid : catalogVolumeIDs()) {
        if (stopped || token.cancelled())
            break;
        QFile file(volumeFilePath(uuid));
        // A volume whose file cannot be opened or decoded is skipped, and the search goes on with
        // the next.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::optional<CatalogVolume> volume = CatalogVolume::decode(file.readAll());
        file.close();
        if (!volume)
            continue;
        const std::optional<QString> mounted = mountedVolumeURL(uuid, sources);
        const QString base = QDir::cleanPath(mounted ? *mounted : volume->root);
        ThumbnailPack pack(packPath(uuid), volume->entries);
        for (const CatalogEntry &entry : volume->entries) {
            // Tested before an entry is added, so the hits cannot exceed the limit. The break
            // leaves only the inner loop; the flag ends the outer one.
            if (token.cancelled() || result.items.size() >= limit) {
                stopped = true;
                break;
            }
            ScannedItem item = catalogItem(entry, base);
            if (!everything) {
                const std::shared_ptr<Photo> photo = Photo::make(item);
                photo->applyMeta(entry.meta, 0);
                photo->setColorClass(
                    ColorClasses::fromRaw(entry.c.value_or(0)).value_or(ColorClass::none));
                photo->setRating(entry.r.value_or(0));
                if (!query.matches(*photo))
                    continue;
            }
            CatalogExtra extra;
            extra.meta = entry.meta;
            extra.color = entry.c.value_or(0);
            extra.rating = entry.r.value_or(0);
            // A file gone from a mounted volume counts as offline too, and gets its stored
            // thumbnail.
            extra.offline = !mounted || !QFileInfo::exists(item.url);
            if (extra.offline)
                extra.thumb = pack.read(entry);
            extra.volume = volume->name;
            folders.insert(QFileInfo(item.url).path());
            // The extra goes in before the item is appended, while size() is still the index the
            // item will take; swapped, the keys would be one too high.
            result.extras.insert(result.items.size(), std::move(extra));
            result.items.append(std::move(item));
        }
    }
    result.folderCount = int(folders.size());
    return result;
}

} // namespace Catalog
