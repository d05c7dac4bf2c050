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

namespace {

// The whole fold of a text that is not plain ASCII.
QString foldedOutsideAscii(QStringView text)
{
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

char16_t asciiLower(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

} // namespace

QString foldedForSearch(QStringView text)
{
    // Most of a text (file names, camera models, a caption with a few accents) is ASCII, which
    // folds by lower-casing alone. Each stretch of other characters is folded with the ASCII
    // character before it, which a combining mark after it may belong to. The stretches fold
    // on their own: ASCII characters are starters that no character after them composes with
    // or is reordered across, so the normal forms of the whole are those of its pieces.
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype other = pos;
        while (other < size && text[other].unicode() < 0x80)
            ++other;
        const qsizetype start = other > pos && other < size ? other - 1 : other;
        for (qsizetype i = pos; i < start; ++i)
            out.append(QChar(asciiLower(text[i].unicode())));
        if (start == size)
            break;
        qsizetype end = other;
        while (end < size && text[end].unicode() >= 0x80)
            ++end;
        out.append(foldedOutsideAscii(text.sliced(start, end - start)));
        pos = end;
    }
    return out;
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
