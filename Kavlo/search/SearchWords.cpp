/*
 * Cuts the folded text into words in one pass; `start` is -1 between words.
 */
#include "search/SearchWords.h"

#include "model/TextFolding.h"

QStringList searchWords(const QString &text)
{
    const QString folded = foldedForSearch(text);
    QStringList words;
    qsizetype start = -1;
    // The extra turn at size() counts as a space and closes a last word.
    for (qsizetype i = 0; i <= folded.size(); ++i) {
        const bool space = i == folded.size() || folded.at(i).isSpace();
        if (space && start >= 0) {
            words.append(folded.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}
