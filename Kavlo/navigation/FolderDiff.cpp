#include "navigation/FolderDiff.h"

#include "marks/FileKinds.h"
#include "model/FolderListing.h"
#include "model/FolderScan.h"
#include "navigation/FolderPath.h"
#include "platform/files/FileNames.h"

FolderDiff diffFolder(
    const QString &folder, const QSet<QString> &known, const QHash<QString, qint64> &pending)
{
    FolderDiff diff;
    const QString root = FolderPath::standardized(folder);
    const FolderListing listing = FolderListing::read(
        FileNames::encode(root), FolderListing::Follow::rootLink, FolderListing::Facts::mediaFiles);
    if (!listing.ok())
        return diff;

    QSet<QString> seen;
    for (const FolderListing::Entry &entry : listing.entries) {
        // As in the scan: a folder is never a photo, whatever its name, and FIFOs, sockets and
        // devices are left alone.
        if (entry.type == FolderListing::Type::directory
            || entry.type == FolderListing::Type::special)
            continue;
        if (!FileKinds::isMedia(FileKinds::kindOfName(entry.name)))
            continue;
        const QString path = joinedPath(root, FileNames::decode(entry.name));
        seen.insert(path);
        // A file that belongs to a photo is not looked at again.
        if (known.contains(path))
            continue;
        const qint64 size = entry.facts ? entry.facts->size : 0;
        const auto before = pending.constFind(path);
        if (size > 0 && before != pending.cend() && before.value() == size)
            diff.ready.insert(path);
        else
            diff.growing.insert(path, size);
    }

    // A photo is taken whole: a complete file waits, keeping its size, while another new file
    // of the same photo (the JPEG of a RAW) is still being written.
    if (!diff.ready.isEmpty() && !diff.growing.isEmpty()) {
        QSet<QString> growingGroups;
        for (auto it = diff.growing.cbegin(); it != diff.growing.cend(); ++it)
            growingGroups.insert(groupKey(it.key()));
        for (auto it = diff.ready.begin(); it != diff.ready.end();) {
            if (growingGroups.contains(groupKey(*it))) {
                diff.growing.insert(*it, pending.value(*it));
                it = diff.ready.erase(it);
            } else {
                ++it;
            }
        }
    }

    for (const QString &path : known) {
        if (!seen.contains(path))
            diff.gone.insert(path);
    }
    diff.subfolders = visibleSubfolders(root, listing);
    return diff;
}

QStringList listSubfolders(const QString &folder)
{
    return visibleSubfolders(FolderPath::standardized(folder));
}
