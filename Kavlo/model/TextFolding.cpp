#include "model/TextFolding.h"

#include <QChar>
#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <iterator>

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

// The whole fold, for any text: width, then diacritics, then letter case.
QString foldedWhole(QStringView text)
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

// The fold of single characters of the blocks that names, places and captions in Latin scripts
// are written in: Latin-1, Latin Extended-A and B, the IPA letters, the spacing modifiers, the
// combining accents, Latin Extended Additional and the general punctuation. Each one's fold is
// the whole fold of it alone. Where every character of a text is one that folds alone, the
// text's fold is its characters' folds one after the other: decomposing splits a letter from
// its accents and no further, the accents are dropped, and what is left (letters, digits and
// signs of these blocks that no accent follows any more, none of which composes with the next)
// folds a character at a time and comes out of the final composition as it went in.
class SingleFolds
{
public:
    struct Fold
    {
        char16_t units[3] = {};
        quint8 length = 0;
        bool alone = false;
    };

    static const SingleFolds &shared()
    {
        static const SingleFolds table;
        return table;
    }

    // Nothing for a character outside the blocks.
    const Fold *of(char16_t unit) const
    {
        qsizetype offset = 0;
        for (const Block &block : kBlocks) {
            if (unit < block.start)
                return nullptr;
            if (unit < block.end)
                return &m_folds[size_t(offset + (unit - block.start))];
            offset += block.end - block.start;
        }
        return nullptr;
    }

private:
    struct Block
    {
        char16_t start;
        char16_t end;
    };
    // In order, none touching the next.
    static constexpr Block kBlocks[]
        = { { 0x0000, 0x0370 }, { 0x1E00, 0x1F00 }, { 0x2000, 0x2070 } };
    static constexpr Block kCombiningAccents = { 0x0300, 0x0370 };
    static constexpr qsizetype kCount = 0x0370 + 0x0100 + 0x0070;

    SingleFolds()
    {
        qsizetype offset = 0;
        for (const Block &block : kBlocks) {
            for (char16_t unit = block.start; unit < block.end; ++unit)
                m_folds[size_t(offset++)] = foldOf(unit);
        }
    }

    static bool inBlocks(char16_t unit)
    {
        return std::any_of(std::begin(kBlocks), std::end(kBlocks),
            [unit](const Block &block) { return unit >= block.start && unit < block.end; });
    }

    // What `unit` folds to, and whether that stands alone: a character that folds to
    // something outside the blocks, or to a combining character, is left to the whole fold.
    static Fold foldOf(char16_t unit)
    {
        Fold fold;
        const QString folded = foldedWhole(QStringView(&unit, 1));
        if (folded.size() > qsizetype(std::size(fold.units)))
            return fold;
        for (const QChar c : folded) {
            const char16_t out = c.unicode();
            const bool accent = out >= kCombiningAccents.start && out < kCombiningAccents.end;
            if (!inBlocks(out) || accent || c.combiningClass() != 0)
                return fold;
            fold.units[fold.length++] = out;
        }
        fold.alone = true;
        return fold;
    }

    std::array<Fold, size_t(kCount)> m_folds;
};

} // namespace

bool appendFoldedForSearch(QString &out, QStringView text)
{
    const qsizetype start = out.size();
    qsizetype size = start;
    out.resize(start + text.size());
    char16_t *data = reinterpret_cast<char16_t *>(out.data());
    qsizetype room = out.size();
    const SingleFolds &folds = SingleFolds::shared();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            data[size++] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
            continue;
        }
        const SingleFolds::Fold *fold = folds.of(unit);
        if (!fold || !fold->alone) {
            out.resize(start);
            return false;
        }
        // A character may fold to more than one ("ß" to "ss"): room for it and the rest.
        const qsizetype needed = size + fold->length + (count - i - 1);
        if (needed > room) {
            out.resize(needed + (count - i));
            data = reinterpret_cast<char16_t *>(out.data());
            room = out.size();
        }
        for (quint8 k = 0; k < fold->length; ++k)
            data[size++] = fold->units[k];
    }
    out.resize(size);
    return true;
}

QString foldedForSearch(QStringView text)
{
    QString folded;
    if (appendFoldedForSearch(folded, text))
        return folded;
    return foldedWhole(text);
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
