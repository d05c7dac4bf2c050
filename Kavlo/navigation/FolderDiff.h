#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What one rescan of the open folder found, against the files of the folder's photos (the known
// paths) and the sizes of new files the previous rescan recorded (the pending sizes). Paths are
// standardized (FolderPath::standardized()), so the listing and the photos compare equal.
struct FolderDiff
{
    // New media files that are complete: a non-zero size equal to the pending size of the same
    // path, and no other new file of the same photo still being written.
    QSet<QString> ready;
    // Every other new media file, with its size now (0 when it cannot be read).
    QHash<QString, qint64> growing;
    // Known paths that are no longer among the folder's media files.
    QSet<QString> gone;
    // The folder's visible subfolders in name order; absent when the folder could not be listed.
    std::optional<QStringList> subfolders;

    friend bool operator==(const FolderDiff &, const FolderDiff &) = default;
};

// Lists `folder` and compares its media files with the `known` paths and the `pending` sizes of
// the previous rescan. Reads only the file system; any thread. A folder that cannot be listed
// gives the empty diff with no subfolders.
FolderDiff diffFolder(
    const QString &folder, const QSet<QString> &known, const QHash<QString, qint64> &pending);
// The visible subfolders of a folder in name order; none when it cannot be listed. Any thread.
QStringList listSubfolders(const QString &folder);
