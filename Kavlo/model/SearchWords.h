#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The words of a search text, folded like the names they are matched against (foldedForSearch):
// letter case, diacritics and character width do not count. White space separates the words.
QStringList searchWords(const QString &text);

// The number typed into a numeric search condition: unit marks ("f/", "iso", "mm", "ev", "mb",
// "mp", "px", "seg", "s", "″", '"') are dropped, a comma is a decimal point, spaces inside are
// ignored, "−" is a minus sign and one leading "+" is dropped; "a/b" is a fraction. Only decimal
// notation with a finite result reads as a number ("inf", "nan" and hexadecimal do not); an
// empty text, a zero denominator or anything left over give nothing. Any thread.
std::optional<double> parseSearchNumber(const QString &text);

// The text without the spaces and tabs at its ends (line breaks stay): how typed names and rule
// texts are trimmed.
QString trimmedOfSpacesAndTabs(const QString &text);
