#pragma once

#include "model/CatalogExtra.h"
#include "model/ScannedItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The answer of every scan: the photo items in display order and what the scan learnt on the
// way.
struct ScanResult
{
    // The photos, in display order (by folder, then by file name).
    QList<ScannedItem> items;
    // The visible subfolders of the scanned folder, in name order.
    QStringList subfolders;
    // The folder could not be read because access was refused.
    bool denied = false;
    // The item keys of every "xmp" file among the input.
    QSet<QString> xmpKeys;
    // Folders the scan listed whole (MarksFile::folderKey) without meeting a temporary file of
    // Kavlo's: their marks files are read without looking for leftovers to clean up.
    QSet<QString> tidyFolders;
    // The number of distinct folders that hold the items.
    int folderCount = 0;
    // A tree scan stopped at its file limit.
    bool truncated = false;
    // Catalogue data of items that come from the disk catalogue, by the item's index in `items`
    // (two catalogued cards mounted at one place may give two hits of one path).
    QHash<qsizetype, CatalogExtra> extras;
};
