#pragma once

#include <QString>

// Folder paths as the folder column compares them. A path is standardized by making it absolute
// and removing "." and ".." components, doubled separators and a trailing "/". Two paths are the
// same when their standardized forms are equal as strings, letter case counting, with the
// canonically equivalent Unicode forms of a name (a precomposed and a decomposed accented
// letter) counting as equal. A path lies inside a folder when it is the folder or begins with the
// folder's path followed by "/".
namespace FolderPath {

QString standardized(const QString &path);
// The standardized path in the one Unicode form used for comparing.
QString comparable(const QString &path);
bool same(const QString &a, const QString &b);
// Both arguments are compared in their comparable forms.
bool isInside(const QString &path, const QString &folder);
// The last component of the standardized path ("" for the root).
QString lastComponent(const QString &path);
// The folder that holds the path (the root holds itself).
QString parent(const QString &path);

} // namespace FolderPath
