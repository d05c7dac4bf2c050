#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

class FolderNameIndex;

// Sidecars named after a media file's whole name ("IMG_1.CR2.xmp"), as many tools name a RAW
// file's: beside the sidecar of a photo's base name ("IMG_1.xmp"), a photo may have one for each
// of its files. Where it has no sidecar of its base name, the first of them is its sidecar.
namespace FileNamedSidecars {

// The sidecar named after `file` ("IMG_1.CR2" gives "IMG_1.CR2.xmp").
QString of(const QString &file);

// For such a sidecar's name or path (any letter case), the extension of the file it is named
// after, as written ("CR2" of "IMG_1.CR2.xmp"); nothing for any other name ("IMG_1.xmp").
std::optional<QString> fileExtension(QStringView nameOrPath);

// The sidecars named after `files` that exist, as spelled on the disk (found without regard to
// letter case), in the order of `files`, leaving out `except` (any letter case). Reads the
// folders, through `names` when given.
QStringList existing(
    const QStringList &files, const QString &except = {}, FolderNameIndex *names = nullptr);

} // namespace FileNamedSidecars
