#pragma once

#include <QString>
#include <QStringView>

// Folds text for matching without regard to letter case, diacritics or character width, in no
// particular locale: "Bodá", "BODA" and "ＢＯＤＡ" all fold to "boda". Search words and the names
// they are matched against are folded the same way, then compared as plain text.
QString foldedForSearch(QStringView text);

// Appends foldedForSearch(text) to `out` where every character of `text` folds on its own, as
// those of Latin scripts and common punctuation do (then the fold of a text is the folds of its
// parts one after the other); returns false, with `out` as it was, where one does not. One pass,
// no buffer but `out`.
bool appendFoldedForSearch(QString &out, QStringView text);

// Whether the text is plain ASCII, which folds by lower-casing alone.
bool isAscii(QStringView text);

// Characters as the user sees them: an emoji, a flag, or a letter written with its combining
// accent is one, however many code units it takes.
qsizetype characterCount(const QString &text);
