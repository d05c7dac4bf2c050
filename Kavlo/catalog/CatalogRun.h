#pragma once

#include "model/CatalogProgress.h"
#include "model/LoadToken.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <span>

// The cataloguing run of one mounted volume: the whole volume walked for images, the metadata
// and a small thumbnail read for every new or changed image (in parallel, 48 at a time, between
// two cancellation checks), the marks of every image read from its folder's marks file or its
// attributes, then the volume's new thumbnail pack and volume file written in the catalogue's
// replacement order. An unchanged image (same size, modification time within a second) is never
// opened: its data and thumbnail bytes come from the previous files. Synchronous; runs on a
// background task.
namespace CatalogRun {

// What one image of a batch gave: its metadata and its stored thumbnail.
struct ReadResult
{
    PhotoMeta meta;
    std::optional<QByteArray> thumb;
};

// Called, where tests ask for it, just before the new pack is moved into place.
using BeforePackRename = std::function<void()>;

// The number of entries written, or nothing when the run was cancelled or failed (the previous
// files are then untouched, unless the failure came after the volume file was written).
std::optional<int> runCatalog(const QString &volumeURL, const QString &uuid, const QString &name,
    const LoadToken &token, const std::function<void(const CatalogProgress &)> &progress,
    const BeforePackRename &beforePackRename = {});

// Reads image `index` into its slot when it needs reading; touches no other slot.
void readCatalogItems(qsizetype index, const QList<bool> &needsReading,
    const QList<ScannedItem> &images, std::span<std::optional<ReadResult>> results);

// The stored thumbnail of a decoded image: at most 180 pixels on its long side (never
// enlarged), JPEG at quality 60; nothing on any failure.
std::optional<QByteArray> catalogThumbJPEG(const QImage &image);

} // namespace CatalogRun
