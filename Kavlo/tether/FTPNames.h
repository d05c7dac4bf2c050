#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The texts of the built-in FTP server: command lines, the virtual directory tree a camera moves
// in, and the names under which uploads may be written. Nothing here touches the disk.
namespace FTP {

// Removes spaces, tabs and the other Unicode space separators from both ends. Line ends and other
// control characters stay, so that a command line ending in a stray CR is refused.
QString trimBlanks(const QString &text);
// True when any character is below U+0020 or is U+007F; false for the empty text.
bool hasControlCharacters(const QString &text);

// The absolute virtual path an argument names from `cwd`: "." skipped, ".." never rising above
// "/", repeated and trailing "/" dropped; an empty argument gives `cwd`. Only "/" separates.
QString resolvePath(const QString &cwd, const QString &argument);
// The file name a file argument names directly inside `folder`: its last component after "/" or
// "\", trimmed of blanks; none when that name is not acceptable.
std::optional<QString> fileName(const QString &folder, const QString &argument);
// A name an upload may be written under: 1 to 255 UTF-8 bytes, not starting with ".", without
// "/", "\", ":", control or bidirectional-formatting characters, with an accepted extension.
bool isAcceptableFileName(const QString &name);
// The lower-case extensions uploads may have: the photo and video formats, "xmp", "wav", "tmp".
const QSet<QString> &acceptedUploadExtensions();

// Compares the UTF-8 bytes of both texts over the length of the longer one, looking at every
// byte whatever the outcome; texts of different length are never equal.
bool constantTimeEquals(const QString &a, const QString &b);

} // namespace FTP
