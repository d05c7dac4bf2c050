// The search text's fold, letter by letter for Latin text, against the fold of the whole text
// (width, then accents dropped after decomposing, then letter case, then composed again).

#include "SearchTestSupport.h"

#include "model/PhotoFilter.h"
#include "model/SearchWords.h"
#include "model/TextFolding.h"

#include <QChar>
#include <QList>

#include <gtest/gtest.h>

namespace {

void appendFoldTestPoint(QString &out, char32_t codePoint)
{
    if (QChar::requiresSurrogates(codePoint)) {
        out.append(QChar(QChar::highSurrogate(codePoint)));
        out.append(QChar(QChar::lowSurrogate(codePoint)));
    } else {
        out.append(QChar(char16_t(codePoint)));
    }
}

// The fold as the whole text is folded, step by step: what every text folded to before the fold
// went letter by letter, and what it must still fold to.
QString wholeTextFold(QStringView text)
{
    QString narrow;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        const QChar::Decomposition tag = QChar::decompositionTag(codePoint);
        if (tag == QChar::Wide || tag == QChar::Narrow)
            narrow.append(QChar::decomposition(codePoint));
        else
            appendFoldTestPoint(narrow, codePoint);
    }
    const QString decomposed = narrow.normalized(QString::NormalizationForm_D);
    QString bare;
    const QList<uint> decomposedPoints = decomposed.toUcs4();
    for (const uint codePoint : decomposedPoints) {
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            appendFoldTestPoint(bare, codePoint);
    }
    return bare.toCaseFolded().normalized(QString::NormalizationForm_C);
}

// Every code unit of the blocks Latin text is written in, and a few beyond them.
QList<char16_t> foldTestUnits()
{
    QList<char16_t> units;
    for (char16_t unit = 0; unit < 0x0370; ++unit)
        units.append(unit);
    for (char16_t unit = 0x1E00; unit < 0x1F00; ++unit)
        units.append(unit);
    for (char16_t unit = 0x2000; unit < 0x2070; ++unit)
        units.append(unit);
    // Beyond: Greek, Cyrillic, the combining marks for symbols, the letterlike symbols (the
    // Kelvin and Ångström signs), a Hangul jamo pair's halves, full-width letters.
    for (const char16_t unit : { u'\u0391', u'\u03C3', u'\u03C2', u'\u0416', u'\u20D0', u'\u212A',
             u'\u212B', u'\u1100', u'\u1161', u'\uFF21', u'\uFF41', u'\uFB01' })
        units.append(unit);
    return units;
}

} // namespace

TEST(SearchTextFold, TextsWhoseFoldMatters)
{
    struct Case
    {
        const char *text;
        const char *folded;
    };
    const Case cases[] = {
        { "Córdoba", "cordoba" },
        { "ÑANDÚ y ñandú", "nandu y nandu" },
        { "Straße STRASSE ẞ", "straße strasse ß" },
        { "ÉLODIE Müller-Łukasiewicz", "elodie muller-łukasiewicz" },
        { "Ærø Øresund Œuvre", "ærø øresund œuvre" },
        { "İstanbul ıspanak", "istanbul ıspanak" },
        { "Việt Nam, Đà Nẵng", "viet nam, đa nang" },
        { "ǅemal ǄEMAL", "ǆemal ǆemal" },
        { "Cafe\xcc\x81 nai\xcc\x88ve", "cafe naive" },
        { "“Boda” – 2019…", "“boda” – 2019…" },
        { "DSC_0001.NEF | IMG_0002.JPG", "dsc_0001.nef | img_0002.jpg" },
        { "ＢＯＤＡ Bodá", "boda boda" },
        { "Ελλάδα ΣΟΦΙΑ", "ελλαδα σοφια" },
        { "Москва Ёлка", "москва елка" },
        { "Å \xe2\x84\xab K \xe2\x84\xaa", "a a k k" },
        { "", "" },
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foldedForSearch(text), QString::fromUtf8(c.folded));
        EXPECT_EQ(foldedForSearch(text), wholeTextFold(text));
    }
}

TEST(SearchTextFold, EveryLatinLetterAloneAndBeforeAnotherFoldsAsTheWholeText)
{
    const QList<char16_t> units = foldTestUnits();
    // Second letters: every combining accent, and letters, digits and signs whose fold could
    // meet the one before (a capital, a letter that folds to two, a dotless i, punctuation).
    QList<char16_t> seconds;
    for (char16_t unit = 0x0300; unit < 0x0370; ++unit)
        seconds.append(unit);
    for (const char16_t unit : { u'a', u'A', u'n', u'S', u'i', u' ', u'1', u'|', u'\u00DF',
             u'\u00C5', u'\u0130', u'\u0131', u'\u01C5', u'\u1E9E', u'\u2019', u'\u0391' })
        seconds.append(unit);
    qsizetype differing = 0;
    QString firstDiffering;
    const auto check = [&](const QString &text) {
        const QString fast = foldedForSearch(text);
        if (fast != wholeTextFold(text)) {
            if (differing++ == 0)
                firstDiffering = text;
        }
        // Appended after a prefix, the fold is the prefix and the text's fold, or nothing.
        QString appended = QStringLiteral("x | ");
        if (appendFoldedForSearch(appended, text))
            EXPECT_EQ(appended, QStringLiteral("x | ") + fast) << text.toStdString();
        else
            EXPECT_EQ(appended, QStringLiteral("x | ")) << text.toStdString();
    };
    for (const char16_t first : units) {
        check(QString(QChar(first)));
        for (const char16_t second : std::as_const(seconds)) {
            check(QString(QChar(first)) + QChar(second));
            check(QString(QChar(second)) + QChar(first));
        }
    }
    EXPECT_EQ(differing, 0) << "first: " << firstDiffering.toStdString();
}

TEST(SearchTextFold, QuickTextFindsThePhotosItFoundBefore)
{
    struct Subject
    {
        const char *file;
        const char *city;
        const char *artist;
        QStringList keywords;
    };
    const Subject subjects[] = {
        { "/fotos/Boda Núñez/DSC_1.NEF", "Córdoba", "Fotografía Peña", { "novia", "BAILE" } },
        { "/fotos/Straße/IMG_2.JPG", "München", "Jürgen Weiß", { "Hochzeit" } },
        { "/fotos/Đà Nẵng/IMG_3.JPG", "Đà Nẵng", "Nguyễn Văn An", { "đám cưới" } },
        { "/fotos/ΑΘΗΝΑ/IMG_4.JPG", "Αθήνα", "Γιώργος", { "γάμος" } },
        { "/fotos/mixed/IMG_5.JPG", "Ａｎａ Cordoba", "Œuvre", { "İzmir", "ǄEMAL" } },
    };
    QList<std::shared_ptr<Photo>> photos;
    for (const Subject &subject : subjects) {
        PhotoMeta meta;
        meta.city = QString::fromUtf8(subject.city);
        meta.artist = QString::fromUtf8(subject.artist);
        meta.keywords = subject.keywords;
        const QString file = QString::fromUtf8(subject.file);
        photos.append(SearchTest::photo({ file }, meta));
        // The search text is the whole text folded: file, folder, city, artist, keywords.
        const QString folder = file.section(QLatin1Char('/'), -2, -2);
        const QString whole
            = QStringList { file.section(QLatin1Char('/'), -1), folder, *meta.city, *meta.artist }
                  .join(QStringLiteral(" | "))
            + QStringLiteral(" | ") + subject.keywords.join(QStringLiteral(" | "));
        EXPECT_EQ(photos.back()->searchText(), wholeTextFold(whole)) << subject.file;
    }
    struct Case
    {
        const char *text;
        QStringList found;
    };
    const Case cases[] = {
        { "cordoba", { "DSC_1", "IMG_5" } },
        { "CÓRDOBA baile", { "DSC_1" } },
        { "nunez pena", { "DSC_1" } },
        { "strasse weiss", {} },
        { "straße weiß", { "IMG_2" } },
        { "STRAẞE munchen", { "IMG_2" } },
        { "STRAẞE muenchen", {} },
        { "munchen", { "IMG_2" } },
        { "da nang", {} },
        { "Đà nẵng", { "IMG_3" } },
        { "đa nang nguyen", { "IMG_3" } },
        { "dam cuoi", {} },
        { "đám", { "IMG_3" } },
        { "αθηνα γαμος", { "IMG_4" } },
        { "ΑΘΉΝΑ", { "IMG_4" } },
        { "ana oeuvre", {} },
        { "ana œuvre izmir ǆemal", { "IMG_5" } },
        { "ａｎａ", { "IMG_5" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PhotoFilter filter;
        filter.text = QString::fromUtf8(c.text);
        filter.words = searchWords(filter.text);
        QStringList found;
        for (const std::shared_ptr<Photo> &photo : std::as_const(photos)) {
            photo->setSearchCache(std::nullopt);
            if (filter.matches(*photo))
                found.append(photo->name().section(QLatin1Char('.'), 0, 0));
        }
        EXPECT_EQ(found, c.found);
    }
}
