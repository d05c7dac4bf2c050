#pragma once

#include <QString>
#include <QStringList>

// The words of a search text, folded like the names they are matched against (foldedForSearch):
// letter case, diacritics and character width do not count. White space separates the words.
QStringList searchWords(const QString &text);
