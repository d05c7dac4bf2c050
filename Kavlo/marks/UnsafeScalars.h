#pragma once

#include <QString>

// The text with every character that can hide or reorder what a name shows replaced by "_":
// control characters (below U+0020, and U+007F), the marks U+200E and U+200F, the embedding and
// override controls U+202A to U+202E and the isolate controls U+2066 to U+2069.
QString replacingUnsafeScalars(const QString &text);
