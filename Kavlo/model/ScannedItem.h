#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// One photo item as a scan delivers it, before it becomes a Photo: the files of one base name in
// one folder (a RAW file and its JPEG together; a video on its own).
struct ScannedItem
{
    // The primary file: the RAW file when the group has one, else the JPEG, else its first file.
    QString url;
    // The file decoded for thumbnails and previews: the JPEG when there is one, else `url`.
    QString previewURL;
    // `previewURL` is a RAW file (the group has a RAW file and no JPEG).
    bool previewIsRaw = false;
    // "IMG_1.xmp" for "IMG_1.CR2" whether or not it exists, else an existing "IMG_1.CR2.xmp".
    QString sidecarURL;
    // A still and a video of the same base name in one folder (IMG_1.HEIC and IMG_1.MOV), or two
    // files whose names differ only in letter case (dup.JPG and Dup.jpg), are items with the same
    // sidecar; this is set on each, so that a file operation on one of them leaves the sidecar to
    // the others.
    bool sidecarShared = false;
    // Another item of the folder is named like this one but for letter case (dup.JPG and
    // Dup.jpg): each keeps its marks under its own file name, not under the base name they share.
    bool caseTwin = false;
    // Every file of the group, in the order of the scan's input.
    QStringList files;
    // The kind label: "CR3+JPG", "JPG", "MOV", ...
    QString badge;
    // Creation and content modification dates of `url`; absent when they cannot be read.
    std::optional<QDateTime> created;
    std::optional<QDateTime> modified;
    // The sizes of all `files`, in bytes.
    qint64 size = 0;

    friend bool operator==(const ScannedItem &, const ScannedItem &) = default;
};
