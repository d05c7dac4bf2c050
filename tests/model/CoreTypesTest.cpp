/*
 * Checks the small value types and text helpers that the rest of the program builds on: enums with
 * raw values, facet values, the load token, the photo filter, file extensions, and the folding and
 * ordering of names. The enum tests go from case to raw value and back and also try values that
 * must be refused, since fromRaw() reports an unknown value as empty. The text tests feed fixed
 * inputs through folding, word splitting and the collator and compare exact results. The tests
 * share no state and can run in any order.
 */
#include "marks/ColorClass.h"
#include "marks/FileKinds.h"
#include "model/Facet.h"
#include "model/FacetValue.h"
#include "model/LoadToken.h"
#include "model/NameOrder.h"
#include "model/PhotoFilter.h"
#include "model/SearchWords.h"
#include "model/SortKey.h"
#include "model/TextFolding.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

TEST(ColorClass, RawValuesZeroToEightOnly)
{
    for (int raw = 0; raw <= 8; ++raw) {
        SCOPED_TRACE(raw);
        const auto color = ColorClasses::fromRaw(raw);
        // ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(color);
        EXPECT_EQ(ColorClasses::rawValue(*color), raw);
    }
    EXPECT_FALSE(ColorClasses::fromRaw(9));
    EXPECT_FALSE(ColorClasses::fromRaw(-1));
    EXPECT_EQ(ColorClasses::allCases().size(), 9);
    EXPECT_EQ(ColorClasses::allCases().first(), ColorClass::none);
    // allColors() is allCases() without none, hence 8 against 9. Code that offers colours to
    // choose from and code that must also handle an unmarked photo need different lists.
    const QList<ColorClass> colors = ColorClasses::allColors();
    ASSERT_EQ(colors.size(), 8);
    EXPECT_FALSE(colors.contains(ColorClass::none));
    EXPECT_EQ(colors.first(), ColorClass::c1);
    EXPECT_EQ(colors.last(), ColorClass::c8);
}

TEST(SortKey, RawValuesTitlesAndOrder)
{
    // Listed in the order of allCases(), because the loop pairs the two by position. Changing a
    // raw string would make sort keys already stored in preferences unreadable, as they are
    // matched by this text.
    const QStringList raws
        = { "name", "captureDate", "created", "modified", "size", "dimensions", "type", "taste" };
    const QList<SortKey> keys = SortKeys::allCases();
    ASSERT_EQ(keys.size(), raws.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(raws.at(i).toStdString());
        EXPECT_EQ(SortKeys::rawValue(keys.at(i)), raws.at(i));
        EXPECT_EQ(SortKeys::fromRaw(raws.at(i)), keys.at(i));
    }
    EXPECT_EQ(SortKeys::title(SortKey::name), QStringLiteral("Nombre de archivo"));
    EXPECT_EQ(SortKeys::title(SortKey::created), QStringLiteral("Fecha de creación del archivo"));
    EXPECT_EQ(SortKeys::title(SortKey::dimensions), QStringLiteral("Dimensiones (píxeles)"));
    EXPECT_EQ(SortKeys::title(SortKey::taste), QStringLiteral("Mi gusto (puntuación)"));
    // Matching is case-sensitive and an empty string is no key.
    EXPECT_FALSE(SortKeys::fromRaw(QStringLiteral("Name")));
    EXPECT_FALSE(SortKeys::fromRaw(QString()));
}

TEST(Facet, ThirtyTwoRawValuesMatchedExactly)
{
    const QList<Facet> facets = Facets::allCases();
    ASSERT_EQ(facets.size(), 32);
    EXPECT_EQ(Facets::rawValue(facets.first()), QStringLiteral("type"));
    EXPECT_EQ(Facets::rawValue(facets.last()), QStringLiteral("copyright"));
    // Collects the raw values to prove them distinct. If two facets shared one, fromRaw() could
    // return only one of them and the other would be lost on the way back.
    QSet<QString> seen;
    for (const Facet facet : facets) {
        const QString raw = Facets::rawValue(facet);
        SCOPED_TRACE(raw.toStdString());
        EXPECT_FALSE(seen.contains(raw));
        seen.insert(raw);
        EXPECT_EQ(Facets::fromRaw(raw), facet);
    }
    EXPECT_EQ(Facets::fromRaw(QStringLiteral("whiteBalance")), Facet::whiteBalance);
    EXPECT_FALSE(Facets::fromRaw(QStringLiteral("WhiteBalance")));
    EXPECT_FALSE(Facets::fromRaw(QStringLiteral("")));
}

TEST(FacetValue, EqualityAndHashCoverLabelAndOrder)
{
    const FacetValue a { QStringLiteral("50 mm"), 50 };
    const FacetValue b { QStringLiteral("50 mm"), 51 };
    EXPECT_NE(a, b);
    EXPECT_EQ(a, (FacetValue { QStringLiteral("50 mm"), 50 }));
    // Zero and minus zero compare equal though their bits differ. Equal values must hash alike or
    // a QSet could hold both, so a hash taken over the raw bits would break here.
    const FacetValue zero { QStringLiteral("x"), 0.0 };
    const FacetValue minusZero { QStringLiteral("x"), -0.0 };
    EXPECT_EQ(zero, minusZero);
    EXPECT_EQ(qHash(zero, 7), qHash(minusZero, 7));
    // Passing a twice adds it once, and b stays separate because its order is 51 instead of 50
    // despite the same label.
    QSet<FacetValue> set { a, b, a };
    EXPECT_EQ(set.size(), 2);

    EXPECT_EQ(FacetValue::noData().label, QStringLiteral("(sin dato)"));
    // The largest double puts the "no data" entry after every ordinary value when sorted by
    // ascending order.
    EXPECT_EQ(FacetValue::noData().order, std::numeric_limits<double>::max());
    EXPECT_EQ(FacetValue::noKeywords().label, QStringLiteral("(sin palabras clave)"));
    EXPECT_EQ(FacetValue::noKeywords().order, FacetValue::noData().order);
}

TEST(LoadToken, CancelIsPermanentAndSeenAcrossThreads)
{
    const auto fresh = LoadToken::make();
    EXPECT_FALSE(fresh->cancelled());

    const auto token = LoadToken::make();
    std::thread canceller([token] { token->cancel(); });
    // Joining first makes the result certain: the cancel has finished before the check, and the
    // test does not depend on timing.
    canceller.join();
    EXPECT_TRUE(token->cancelled());
    token->cancel();
    EXPECT_TRUE(token->cancelled());
    // Cancelling one token leaves others alone, so each load can be given its own.
    EXPECT_FALSE(LoadToken::make()->cancelled());
}

TEST(PhotoFilter, EmptyFilterAndFieldByFieldEquality)
{
    const PhotoFilter empty;
    EXPECT_TRUE(empty.colors.isEmpty());
    EXPECT_EQ(empty.tag, TagFilter::any);
    EXPECT_EQ(empty.minRating, 0);
    EXPECT_EQ(empty.sharp, SharpFilter::any);
    EXPECT_FALSE(empty.advanced);
    EXPECT_FALSE(empty.person);

    PhotoFilter text;
    text.text = QStringLiteral("boda");
    EXPECT_NE(empty, text);

    PhotoFilter meta;
    meta.meta[Facet::camera] = { QStringLiteral("Canon EOS R5") };
    PhotoFilter sameMeta;
    sameMeta.meta[Facet::camera] = { QStringLiteral("Canon EOS R5") };
    EXPECT_EQ(meta, sameMeta);
    // The two filters were equal with separately built sets, so contents are compared. One more
    // camera under the same facet is enough to make them differ.
    sameMeta.meta[Facet::camera].insert(QStringLiteral("Nikon Z 9"));
    EXPECT_NE(meta, sameMeta);

    PhotoFilter advanced;
    // An advanced search that is present but left at its defaults is not the same as having none.
    advanced.advanced = SearchQuery {};
    EXPECT_NE(empty, advanced);
}

TEST(FileKinds, SetsAndExtensions)
{
    // The totals show that the sets do not overlap: 25 + 2 + 10 gives the 37 image extensions, and
    // 7 video ones bring it to 44. An extension listed in two sets would make a total fall short,
    // and adding one means updating both its own count and the totals.
    EXPECT_EQ(FileKinds::rawExtensions().size(), 25);
    EXPECT_EQ(FileKinds::jpegExtensions().size(), 2);
    EXPECT_EQ(FileKinds::otherImageExtensions().size(), 10);
    EXPECT_EQ(FileKinds::imageExtensions().size(), 37);
    EXPECT_EQ(FileKinds::videoExtensions().size(), 7);
    EXPECT_EQ(FileKinds::mediaExtensions().size(), 44);
    EXPECT_TRUE(FileKinds::rawExtensions().contains(QStringLiteral("3fr")));
    EXPECT_TRUE(FileKinds::videoExtensions().contains(QStringLiteral("m2ts")));

    struct Case
    {
        const char *name;
        const char *extension;
    };
    // Only the last dot of the last path component counts, and it needs text on both sides. So
    // "/dir.jpg/noext" has no extension although its directory contains a dot, and ".hidden" and
    // "name." give an empty one.
    const Case cases[] = {
        { "IMG_1.CR3", "cr3" },
        { "/a.b/IMG_1.JpEg", "jpeg" },
        { "IMG_1.CR3.xmp", "xmp" },
        { "README", "" },
        { ".hidden", "" },
        { "name.", "" },
        { "/dir.jpg/noext", "" },
        { "archive.tar.gz", "gz" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            FileKinds::lowerExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension));
    }
    // These extensions are passed in lower case without the dot, the form lowerExtension()
    // returns. A sidecar has its own kind, apart from images and from unknown files.
    EXPECT_EQ(FileKinds::kindOfExtension(u"mov"), FileKinds::Kind::video);
    EXPECT_EQ(FileKinds::kindOfExtension(u"jpeg"), FileKinds::Kind::jpeg);
    EXPECT_EQ(FileKinds::kindOfExtension(u"nef"), FileKinds::Kind::raw);
    EXPECT_EQ(FileKinds::kindOfExtension(u"heic"), FileKinds::Kind::otherImage);
    EXPECT_EQ(FileKinds::kindOfExtension(u"xmp"), FileKinds::Kind::sidecar);
    EXPECT_EQ(FileKinds::kindOfExtension(u"txt"), FileKinds::Kind::other);
}

// Folding removes accents, full-width and half-width forms and capitals, but does not replace
// letters by others: "Straße" keeps its ß and does not become "strasse". Text and search words
// must both be folded to match.
TEST(TextFolding, CaseDiacriticsAndWidthDoNotCount)
{
    struct Case
    {
        const char *text;
        const char *folded;
    };
    const Case cases[] = {
        { "Boda 2019", "boda 2019" },
        { "BODÁ", "boda" },
        { "Ａｎｔóｎ", "anton" }, // full-width letters with an accent
        { "ＩＭＧ＿００４２", "img_0042" }, // full-width digits and low line
        { "ﾎﾞﾀﾞ", "ホタ" }, // half-width katakana, voicing marks dropped
        { "Ñandú", "nandu" },
        { "Straße", "straße" },
        { "Ärger über Öl", "arger uber ol" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(foldedForSearch(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded));
    }
}

TEST(SearchWords, FoldedAndSplitAtWhiteSpace)
{
    // Runs of spaces, tabs and line ends separate words without yielding empty ones, including at
    // the start and end. The full-width word comes out as plain "beso" because folding is applied
    // too.
    EXPECT_EQ(searchWords(QStringLiteral("  Bodá\t2019  ＢＥＳＯ\n")),
        (QStringList { QStringLiteral("boda"), QStringLiteral("2019"), QStringLiteral("beso") }));
    EXPECT_TRUE(searchWords(QStringLiteral(" \t ")).isEmpty());
}

TEST(NameOrder, DigitRunsByValueAndLetterCaseAside)
{
    QStringList names = { QStringLiteral("IMG_10.JPG"), QStringLiteral("img_9.jpg"),
        QStringLiteral("IMG_2.JPG"), QStringLiteral("b"), QStringLiteral("A"),
        QStringLiteral("a100b"), QStringLiteral("a20b") };
    const QCollator collator = nameCollator();
    // Runs of digits compare as numbers, so 9 comes before 10 and a20b before a100b, where
    // comparing character by character would reverse both. Case is ignored, which lets img_9.jpg
    // fall between IMG_2.JPG and IMG_10.JPG.
    std::stable_sort(names.begin(), names.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("A"), QStringLiteral("a20b"), QStringLiteral("a100b"),
            QStringLiteral("b"), QStringLiteral("IMG_2.JPG"), QStringLiteral("img_9.jpg"),
            QStringLiteral("IMG_10.JPG") }));
    // Names that differ only in case compare as equal, so the collator alone does not decide their
    // order; a stable sort leaves them as they came.
    EXPECT_EQ(collator.compare(QStringLiteral("IMG_1.jpg"), QStringLiteral("img_1.JPG")), 0);
}
