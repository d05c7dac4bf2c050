#pragma once

#include "model/ScanResult.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class LoadToken;
struct CatalogProgress;

// Walks of a folder tree for the photos below it. They read only the file system and may run on
// any thread.

// Collects the photo files of the folder tree below `url`, up to `limit` media files, reporting
// the count every 400 of them, and scans them into one result.
ScanResult scanTree(const QString &url, const LoadToken &token,
    const std::function<void(int)> &progress, int limit);
// The same walk for the disk catalogue, reporting a CatalogProgress named `name`.
ScanResult catalogScan(const QString &url, const LoadToken &token, int limit,
    const std::function<void(const CatalogProgress &)> &progress, const QString &name);
// The photo files below `root` whose name and folder name together contain every word of
// `words` (folded with foldedForSearch), in the order of a depth-first walk of the listings, at
// most 100000. Folders are listed on several threads at once; once 100000 are found the walk
// stops, and keeps the first 100000 in that order of those it found.
QStringList walkImageFiles(const QString &root, const QStringList &words, const LoadToken &token);
// Found files completed with their companions of the same base name in the same folder (the RAW
// or JPEG, the sidecar), without duplicates.
QStringList groupFoundFiles(const QStringList &files);
// The folders no tree walk enters when it meets them below its root: the system's own folders of
// a Linux machine (its programs, libraries, settings and state, and the kernel's virtual file
// systems), and the folders other disks are mounted in (/media, /mnt, and /run/media below /run):
// a walk of the startup disk stays on it, and each other disk is walked from its own root. A
// user's own settings and caches live in hidden folders of the home folder, which no walk enters
// either, so there is no user library folder to leave out.
const QSet<QString> &systemFolderPaths();
