#pragma once

#include <QString>

// The clean-up of a name typed for a file or a folder. Pure; any thread.

// Drops control characters (U+0000 to U+001F, U+007F) and the direction marks (U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069), turns "/" and ":" into "-", and trims whitespace and line
// ends from both ends.
QString sanitizeNamePart(const QString &text);

// Whether cleanFileName cuts a long name: names Kavlo makes (copies, folders of an import) are
// cut; a name the user asks for by renaming is kept whole, and one longer than the file system
// allows is refused where it is checked.
enum class LongName { cut, kept };

// sanitizeNamePart, then leading "." removed, space separators (Unicode Zs) and tabs trimmed
// from both ends again (line breaks stay), and, with LongName::cut, whole characters removed from
// the end while the name is longer than 200 bytes in UTF-8. The result may be empty, and may
// still be "." or ".." (see isDotName).
QString cleanFileName(const QString &text, LongName longName = LongName::cut);

// "." or "..": names that stand for a folder itself or its parent, never for a new entry.
bool isDotName(const QString &name);
