#pragma once

#include <QString>

// Files that are programs: they are shown in the file manager, never opened or handed to
// another application, so that opening a file never runs one.
namespace ProgramFile {

// A desktop entry or an AppImage (by extension), an ELF binary, a script starting with "#!", or
// any other file with an executable bit that is not a picture or a video by its name or its
// content (memory cards with FAT file systems mark every photo executable). Reads the first bytes
// of the file on the calling thread.
bool isProgram(const QString &path);

} // namespace ProgramFile
