#pragma once

#include <QString>

// Files that are programs: they are shown in the file manager, never opened or handed to
// another application, so that opening a file never runs one.
namespace ProgramFile {

// Tested in this order:
// - an extension of programs, installers, launchers and scripts ("app", "sh", "py", "desktop",
//   "appimage", "deb", "exe", ...; any letter case);
// - a path that does not exist counts as a program (it is not opened); a directory does not;
// - content starting like an executable (ELF, Mach-O in either byte order, a fat binary) or a
//   script ("#!"), whatever the file's mode;
// - any other file with an executable bit that is not a picture or a video by its name or its
//   content (memory cards with FAT file systems mark every photo executable).
// A script is refused without its executable bit, and so is an executable file of any other
// kind: a Linux desktop's opener may run either (a launcher, a shell's "run or show" choice), and
// a mode bit is easily set again by a copy or an archive. Such a file is shown, never opened.
// Reads the first bytes of the file on the calling thread.
bool isProgram(const QString &path);

} // namespace ProgramFile
