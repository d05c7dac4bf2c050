#pragma once

#include <QString>

// How many glyphs the icon font draws a ligature name with: 1 when the font knows it.
qsizetype symbolGlyphCount(const QString &ligature);
