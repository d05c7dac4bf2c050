#pragma once

#include "navigation/FolderCoverCache.h"

#include <QString>

#include <optional>

// The count texts of folder tiles, of the header over the subfolder tiles and of the path bar,
// in Spanish. Numbers of images are grouped by thousands (groupedNumber); numbers of folders
// and files are plain digits.
namespace FolderCountText {

// The count line of a folder tile: a single space while the counts are unknown (the line keeps
// its height); "12.345 imágenes · 1 carpeta", "1 imagen", "2 carpetas"; "Vacía" for a folder
// with neither.
QString tileLine(const std::optional<FolderCounts> &counts);
// The title over the subfolder tiles: "3 carpetas", "1 carpeta · 3 archivos"; `otherFiles`
// counts only when the other files are shown. Empty when neither part applies.
QString gridSummary(int folders, int otherFiles, bool showOthers);
// The number of photos of the open folder: "1 imagen", "1.234 imágenes".
QString photoCount(int photos);

} // namespace FolderCountText
