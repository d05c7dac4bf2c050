#pragma once

#include <QString>
#include <QStringView>

// Folds text for matching without regard to letter case, diacritics or character width, in no
// particular locale: "Bodá", "BODA" and "ＢＯＤＡ" all fold to "boda". Search words and the names
// they are matched against are folded the same way, then compared as plain text.
QString foldedForSearch(QStringView text);

// Whether the text is plain ASCII, which folds by lower-casing alone.
bool isAscii(QStringView text);

// Characters as the user sees them: an emoji, a flag, or a letter written with its combining
// accent is one, however many code units it takes.
qsizetype characterCount(const QString &text);
