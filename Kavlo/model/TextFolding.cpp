#include "model/TextFolding.h"

#include <QChar>
#include <QList>
#include <QTextBoundaryFinder>

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

namespace {

void appendCodePoint(QString &out, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        out.append(QChar(QChar::highSurrogate(codePoint)));
        out.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        out.append(QChar(char16_t(codePoint)));
    }
}

} // namespace

QString foldedForSearch(QStringView text)
{
    if (isAscii(text))
        return text.toString().toLower();

    // Width: full-width and half-width forms become their ordinary counterparts.
    QString narrow;
    narrow.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        const QChar::Decomposition tag = QChar::decompositionTag(codePoint);
        if (tag == QChar::Wide || tag == QChar::Narrow)
            narrow.append(QChar::decomposition(codePoint));
        else
            appendCodePoint(narrow, codePoint);
    }

    // Diacritics: decompose, then drop the combining marks.
    const QString decomposed = narrow.normalized(QString::NormalizationForm_D);
    QString bare;
    bare.reserve(decomposed.size());
    const QList<uint> decomposedPoints = decomposed.toUcs4();
    for (const uint codePoint : decomposedPoints) {
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            appendCodePoint(bare, codePoint);
    }

    return bare.toCaseFolded().normalized(QString::NormalizationForm_C);
}

qsizetype characterCount(const QString &text)
{
    if (isAscii(text))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}
