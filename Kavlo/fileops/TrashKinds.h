#pragma once

#include <QString>

class Photo;

// The kinds of file the Trash commands move alone: "RAW" (any RAW format), "JPG" (JPEG), or an
// upper-case extension as the file-type facet shows it ("CR3", "HEIC").
namespace TrashKinds {

// Whether a file of that name is of kind K, by its last extension.
bool matches(const QString &file, const QString &kind);
// Whether the photo has two files or more, one of them of kind K.
bool hasFileOfKind(const Photo &photo, const QString &kind);

} // namespace TrashKinds
