#pragma once

#include <QString>
#include <QStringList>

// The files of a folder that are neither photos, videos, sidecars nor folders: documents,
// archives, texts, programs. The grid shows them after the photos when "gridOtherFiles" is on.
namespace OtherFiles {

// The folder's other files, shallow, hidden entries skipped, in the file manager's name order
// (letter case ignored, numbers by value; names that compare equal keep the listing order).
// Blocking, any thread but the main one; an unreadable folder gives an empty list.
QStringList list(const QString &folder);

// The kind badge: "DOC", "XLS", "PPT", "TXT" for their families, "FILE" without extension, else
// the extension upper-cased and cut to 4 characters.
QString kind(const QString &path);

// The information line: the upper-cased extension (for a file without one, its type's Spanish
// description, else "Archivo"), then " · " and the size when it is a file whose size is known,
// written as every size is ("85 bytes", "512 KB", "1,5 MB").
QString info(const QString &path);

} // namespace OtherFiles
