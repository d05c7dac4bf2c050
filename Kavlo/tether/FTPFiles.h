#pragma once

#include <QString>

#include <functional>
#include <optional>

// The files of the built-in FTP server in its destination folder: checking an upload and putting
// it in place, never replacing what is there.
namespace FTP {

// An upload named as a JPEG is complete when its pictures (one, or several one after another)
// are whole: after the last one's end-of-image marker come at most padding bytes 0x00 and 0xFF,
// or a trailer of the maker's or a program's own that is no picture (Photo Mechanic's, a
// phone's); a cut just after the Exif thumbnail's own end marker, or inside a picture, is not.
// An upload named as a RAW (CR2, CR3, NEF, ARW, DNG, ORF, RW2, PEF...) or a HEIF photo is
// complete when all that its own structure names lies within it: a TIFF-based file's IFDs,
// entries, strips, tiles and embedded JPEG, an ISO media file's boxes adding up to its size and
// the items and chunks they place (see FTPRawFiles.h). A RAW of a layout not known here passes.
// Every other name, and a file that cannot be opened, counts as complete.
bool isCompleteImage(const QString &path, const QString &name);

// Moves the finished file `source` into `folder` under `name`, or the first free of "base-2.ext"
// to "base-999.ext". A name already holding the same bytes (a regular file of at most 512 MiB)
// takes the place of the source, which is deleted. A name that exists in any form (a dangling
// link included) or in any letter case (other than the source's own), or that appears just
// before the move, is taken. Gives the final path (a file already there as it is spelled), or
// none when no name is free or the move fails.
std::optional<QString> placeFile(const QString &folder, const QString &source, const QString &name);

// Called with the chosen path just before the move. Only tests set this.
void setBeforeMoveHookForTesting(std::function<void(const QString &path)> hook);

// A regular file that is not a symbolic link.
bool isRegularNonSymlink(const QString &path);

// The name under which `folder` holds `name` as a regular file that is not a symbolic link: the
// name itself, else the first, in sorted order, of its spellings in other letter case (a camera
// may ask for IMG_0001.JPG as img_0001.jpg). None when there is no such file.
std::optional<QString> existingFile(const QString &folder, const QString &name);

// Free bytes on the volume of `folder` for an unprivileged writer; the largest number when it
// cannot be read.
qint64 freeSpace(const QString &folder);

// The name of a new hidden temporary file for an upload: ".kavlo-<UUID>.part".
QString temporaryUploadName();

} // namespace FTP
