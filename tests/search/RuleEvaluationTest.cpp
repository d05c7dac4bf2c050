/*
 * Checks which photos a search rule accepts, one kind of field at a time, and then how a query
 * combines its rules. Most tests run a table of rules against the same few photos built in memory,
 * and the trace names the rule that failed. File names, folders and file types are read from the
 * path strings alone. The last test covers a photo's searchable text and its cache, and has to
 * empty the shared list of people that it fills.
 */
#include "model/SearchQuery.h"

#include "model/PeopleNames.h"

#include "SearchTestSupport.h"

#include <QDate>
#include <QTimeZone>

#include <gtest/gtest.h>

using SearchTest::photo;
using SearchTest::rule;

namespace {

SearchRule choice(SearchField field, const QString &id, SearchOp op = SearchOp::isChoice)
{
    SearchRule made = SearchRule::forField(field);
    made.op = op;
    made.choice = id;
    return made;
}

std::shared_ptr<Photo> exposed(double exposure, double aperture, qint64 iso, double bias)
{
    PhotoMeta meta;
    meta.exposure = exposure;
    meta.aperture = aperture;
    meta.iso = iso;
    meta.bias = bias;
    return photo({ QStringLiteral("/f/a.jpg") }, meta);
}

// An equality rule accepts a band around its value, and for larger values the band grows with it.
// The ISO rows fit 3 %: 3200 takes 3104 to 3296, 96 either way. Small values still get some room:
// a bias of 0 takes 0.005 and refuses 0.006, and 1/1000 s takes 1/250 s, which is 0.003 s away,
// but not 1/125 s, 0.007 s away.
TEST(RuleEvaluationTest, NumbersUseTheToleranceOfTheRulesValue)
{
    // Ranges and one-sided comparisons widen by the same band: between 100 and 200 reaches from 97
    // to 206, and at most 100 takes 103 but not 104. The range rows give 200 first, so the order
    // of the bounds must not matter.
    const struct
    {
        SearchRule rule;
        double exposure;
        double aperture;
        qint64 iso;
        double bias;
        bool holds;
    } cases[] = {
        { rule(SearchField::shutter, SearchOp::eq, "1/1000"), 1.0 / 250, 2.8, 100, 0, true },
        { rule(SearchField::shutter, SearchOp::eq, "1/1000"), 1.0 / 125, 2.8, 100, 0, false },
        { rule(SearchField::shutter, SearchOp::lte, "1/1000"), 1.0 / 2000, 2.8, 100, 0, true },
        { rule(SearchField::shutter, SearchOp::gte, "1/30"), 1.0 / 60, 2.8, 100, 0, false },
        { rule(SearchField::iso, SearchOp::eq, "3200"), 0, 2.8, 3104, 0, true },
        { rule(SearchField::iso, SearchOp::eq, "3200"), 0, 2.8, 3296, 0, true },
        { rule(SearchField::iso, SearchOp::eq, "3200"), 0, 2.8, 3103, 0, false },
        { rule(SearchField::iso, SearchOp::eq, "3200"), 0, 2.8, 3297, 0, false },
        { rule(SearchField::aperture, SearchOp::eq, "2,8"), 0, 2.85, 100, 0, true },
        { rule(SearchField::aperture, SearchOp::eq, "2,8"), 0, 2.9, 100, 0, false },
        { rule(SearchField::bias, SearchOp::eq, "0"), 0, 2.8, 100, 0.005, true },
        { rule(SearchField::bias, SearchOp::eq, "0"), 0, 2.8, 100, 0.006, false },
        { rule(SearchField::iso, SearchOp::between, "200", "100"), 0, 2.8, 150, 0, true },
        { rule(SearchField::iso, SearchOp::between, "200", "100"), 0, 2.8, 97, 0, true },
        { rule(SearchField::iso, SearchOp::between, "200", "100"), 0, 2.8, 206, 0, true },
        { rule(SearchField::iso, SearchOp::between, "200", "100"), 0, 2.8, 207, 0, false },
        { rule(SearchField::iso, SearchOp::between, "200", "100"), 0, 2.8, 96, 0, false },
        { rule(SearchField::iso, SearchOp::gte, "3200"), 0, 2.8, 3150, 0, true },
        { rule(SearchField::iso, SearchOp::lte, "100"), 0, 2.8, 103, 0, true },
        { rule(SearchField::iso, SearchOp::lte, "100"), 0, 2.8, 104, 0, false },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.rule.summary().toStdString() + " @ " + std::to_string(item.iso));
        const auto shot = exposed(item.exposure, item.aperture, item.iso, item.bias);
        EXPECT_EQ(item.rule.matches(*shot), item.holds);
        // A query of one rule must agree with the rule itself. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((SearchQuery { true, { item.rule } }.matches(*shot)), item.holds);
    }
    // No value: the rule fails whatever the operator.
    const auto bare = photo({ QStringLiteral("/f/b.jpg") });
    EXPECT_FALSE(rule(SearchField::iso, SearchOp::lte, "99999").matches(*bare));
}

// Case and accents are ignored on both sides, so "jose" finds "José". Blanks are trimmed from the
// rule but not from the photo: "  boda " equals "BODA", while the keyword " fiesta" keeps its
// space and does not begin with "fie".
TEST(RuleEvaluationTest, TextsAreFoldedAndTheRuleTextTrimmed)
{
    PhotoMeta meta;
    meta.caption = QStringLiteral("Con José en la playa");
    meta.keywords = { QStringLiteral("BODA"), QStringLiteral(" fiesta") };
    meta.model = QStringLiteral("Z 9");
    meta.make = QStringLiteral("NIKON CORPORATION");
    const auto shot = photo({ QStringLiteral("/home/ana/Fotos/DSC_1.NEF"),
                                QStringLiteral("/home/ana/Fotos/DSC_1.JPG") },
        meta);
    const auto bare = photo({ QStringLiteral("/home/ana/Otras/IMG_2.jpg") });
    // Folder rules read the whole path, so "home" is no beginning because a slash comes first. A
    // file name rule holds when either file of the photo fits. The camera joins a shortened make
    // with the model: "NIKON CORPORATION" and "Z 9" answer to "nikon z".
    const struct
    {
        SearchRule rule;
        bool onShot;
        bool onBare;
    } cases[] = {
        { rule(SearchField::caption, SearchOp::contains, "jose"), true, false },
        { rule(SearchField::keywords, SearchOp::equals, "  boda "), true, false },
        { rule(SearchField::keywords, SearchOp::equals, "fiesta"), false, false },
        { rule(SearchField::keywords, SearchOp::beginsWith, "fie"), false, false },
        { rule(SearchField::keywords, SearchOp::notContains, "boda"), false, true },
        { rule(SearchField::keywords, SearchOp::contains, "x"), false, false },
        { rule(SearchField::folderName, SearchOp::contains, "ANA"), true, true },
        { rule(SearchField::folderName, SearchOp::beginsWith, "home"), false, false },
        { rule(SearchField::folderName, SearchOp::beginsWith, "/home"), true, true },
        { rule(SearchField::fileName, SearchOp::equals, "dsc_1.jpg"), true, false },
        { rule(SearchField::fileName, SearchOp::contains, "img"), false, true },
        { rule(SearchField::camera, SearchOp::isNotEmpty), true, false },
        { rule(SearchField::camera, SearchOp::isEmpty), false, true },
        { rule(SearchField::camera, SearchOp::contains, "nikon z"), true, false },
        { rule(SearchField::anyText, SearchOp::contains, "playa"), true, false },
        { rule(SearchField::anyText, SearchOp::contains, "fotos"), true, false },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.rule.summary().toStdString());
        EXPECT_EQ(item.rule.matches(*shot), item.onShot);
        EXPECT_EQ(item.rule.matches(*bare), item.onBare);
    }
}

TEST(RuleEvaluationTest, ChoicesReadFilesMarksAndOrientedSize)
{
    PhotoMeta turned;
    turned.width = 6000;
    turned.height = 4000;
    // Orientation 6 is a quarter turn in EXIF, so 6000 by 4000 is seen as 4000 wide and 6000 high.
    // Hence the "v" below and the width of 4000 at the end; the megapixels stay 6000 × 4000 = 24
    // million.
    turned.orientation = 6;
    turned.flashFired = false;
    turned.lat = 40.4;
    turned.lon = -3.7;
    const auto pair = photo({ QStringLiteral("/f/a.CR3"), QStringLiteral("/f/a.jpg") }, turned);
    const auto jpeg = photo({ QStringLiteral("/f/b.JPEG") });
    const auto dng = photo({ QStringLiteral("/f/c.dng") });
    const auto tif = photo({ QStringLiteral("/f/d.TIF") });
    // A raw file with its JPEG counts as "raw" and "rawjpg" but not as "jpg". The photos without a
    // size are neither "h" nor "v", yet they pass "not v", because the negated operator holds when
    // the value is missing. An unknown flash fails both "on" and "off".
    const struct
    {
        SearchRule rule;
        bool pair;
        bool jpeg;
        bool dng;
        bool tif;
    } cases[] = {
        { choice(SearchField::fileType, "raw"), true, false, true, false },
        { choice(SearchField::fileType, "rawjpg"), true, false, false, false },
        { choice(SearchField::fileType, "jpg"), false, true, false, false },
        { choice(SearchField::fileType, "dng"), false, false, true, false },
        { choice(SearchField::fileType, "tiff"), false, false, false, true },
        { choice(SearchField::fileType, "bogus"), false, false, false, false },
        { choice(SearchField::orientation, "h"), false, false, false, false },
        { choice(SearchField::orientation, "v"), true, false, false, false },
        { choice(SearchField::orientation, "v", SearchOp::isNotChoice), false, true, true, true },
        { choice(SearchField::flash, "off"), true, false, false, false },
        { choice(SearchField::flash, "on"), false, false, false, false },
        { choice(SearchField::gps, "yes"), true, false, false, false },
        { choice(SearchField::gps, "no"), false, true, true, true },
        { choice(SearchField::color, "0"), true, true, true, true },
        { choice(SearchField::sharpness, "pending"), true, true, true, true },
        { choice(SearchField::burst, "single"), true, true, true, true },
        { choice(SearchField::burst, "in"), false, false, false, false },
        { choice(SearchField::person, "not-a-uuid"), false, false, false, false },
        { choice(SearchField::person, QUuid::createUuid().toString(), SearchOp::isNotChoice), true,
            true, true, true },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.rule.summary().toStdString());
        EXPECT_EQ(item.rule.matches(*pair), item.pair);
        EXPECT_EQ(item.rule.matches(*jpeg), item.jpeg);
        EXPECT_EQ(item.rule.matches(*dng), item.dng);
        EXPECT_EQ(item.rule.matches(*tif), item.tif);
    }

    // The marks change after the table because its rows expect the JPEG with colour 0, outside a
    // burst and with nobody in it.
    const QUuid ana = QUuid::createUuid();
    jpeg->setPersonIDs({ ana });
    jpeg->setColorClass(ColorClass(3));
    jpeg->setBurstCount(4);
    jpeg->setBurstBest(true);
    // The id comes in capitals and without braces, unlike the one in the table, so it must be read
    // as a UUID and not compared as text.
    EXPECT_TRUE(
        choice(SearchField::person, ana.toString(QUuid::WithoutBraces).toUpper()).matches(*jpeg));
    EXPECT_TRUE(choice(SearchField::color, "3").matches(*jpeg));
    EXPECT_TRUE(choice(SearchField::burst, "best").matches(*jpeg));
    EXPECT_TRUE(rule(SearchField::width, SearchOp::eq, "4000").matches(*pair));
    EXPECT_TRUE(rule(SearchField::megapixels, SearchOp::eq, "24").matches(*pair));
}

// Day rules compare calendar days, while the last-days rule counts back from the present moment.
// The two May photos are one hour apart on either side of midnight, so comparing elapsed time
// would give other answers.
TEST(RuleEvaluationTest, DatesCompareLocalDaysAndLastDaysKeepsTheClockTime)
{
    const QDateTime late(QDate(2024, 5, 10), QTime(23, 30));
    const QDateTime early(QDate(2024, 5, 11), QTime(0, 30));
    PhotoMeta lateMeta;
    lateMeta.date = late;
    const auto lateShot = photo({ QStringLiteral("/f/a.jpg") }, lateMeta);
    // Without metadata the file's modification date stands in.
    const auto earlyShot = photo({ QStringLiteral("/f/b.jpg") }, std::nullopt, early);

    SearchRule onDay = SearchRule::forField(SearchField::captureDate);
    // Noon, so that a time left in the comparison would show: 23:30 is later than noon and must
    // still count as on the day, not after it.
    onDay.date = QDate(2024, 5, 10).startOfDay().addSecs(3600 * 12);
    EXPECT_TRUE(onDay.matches(*lateShot));
    EXPECT_FALSE(onDay.matches(*earlyShot));
    onDay.op = SearchOp::after;
    EXPECT_TRUE(onDay.matches(*earlyShot));
    EXPECT_FALSE(onDay.matches(*lateShot));
    onDay.op = SearchOp::before;
    EXPECT_FALSE(onDay.matches(*lateShot));
    SearchRule between = SearchRule::forField(SearchField::captureDate);
    between.op = SearchOp::dateBetween;
    // The later bound comes first, and both end days count whole: 00:30 on the 11th is past the
    // start of that day and still in range.
    between.date = QDate(2024, 5, 11).startOfDay();
    between.date2 = QDate(2024, 5, 1).startOfDay();
    EXPECT_TRUE(between.matches(*lateShot));
    EXPECT_TRUE(between.matches(*earlyShot));

    // The two photos stand a minute to each side of seven days, the span a new rule has. The
    // minute also covers the time that passes between this reading of the clock and the match.
    const QDateTime now = QDateTime::currentDateTime();
    const auto recent
        = photo({ QStringLiteral("/f/c.jpg") }, std::nullopt, now.addDays(-7).addSecs(60));
    const auto older
        = photo({ QStringLiteral("/f/d.jpg") }, std::nullopt, now.addDays(-7).addSecs(-60));
    const auto yesterday
        = photo({ QStringLiteral("/f/e.jpg") }, std::nullopt, now.addDays(-1).addSecs(-60));
    SearchRule last = SearchRule::forField(SearchField::captureDate);
    last.op = SearchOp::lastDays;
    EXPECT_TRUE(last.matches(*recent));
    EXPECT_FALSE(last.matches(*older));
    // Zero and negative counts must not reach back further than one day does. With 1, a photo from
    // a day and a minute ago is out, although its date is yesterday's.
    for (const qint64 days : { qint64(0), qint64(-3), qint64(1) }) {
        last.days = days;
        EXPECT_FALSE(last.matches(*yesterday));
        EXPECT_FALSE(last.matches(*recent));
    }
    const auto noDate = photo({ QStringLiteral("/f/f.jpg") });
    EXPECT_FALSE(last.matches(*noDate));
}

// A rule whose text cannot be read, such as an ISO of "abc", is left out before the rest are
// combined. A query left without rules accepts the photo even in "any" mode, but an incomplete
// rule does not rescue one beside it that fails.
TEST(RuleEvaluationTest, QueriesIgnoreIncompleteRulesAndFollowAllOrAny)
{
    const auto shot = exposed(0.01, 2.8, 800, 0);
    const SearchRule yes = rule(SearchField::iso, SearchOp::eq, "800");
    const SearchRule no = rule(SearchField::iso, SearchOp::eq, "1600");
    const SearchRule incomplete = rule(SearchField::iso, SearchOp::eq, "abc");
    EXPECT_TRUE((SearchQuery { true, {} }.matches(*shot)));
    EXPECT_TRUE((SearchQuery { false, { incomplete } }.matches(*shot)));
    EXPECT_TRUE((SearchQuery { true, { incomplete, yes } }.matches(*shot)));
    EXPECT_FALSE((SearchQuery { true, { yes, no } }.matches(*shot)));
    EXPECT_TRUE((SearchQuery { false, { no, yes } }.matches(*shot)));
    EXPECT_FALSE((SearchQuery { false, { no, incomplete } }.matches(*shot)));

    // A query changed after it was used is prepared again.
    SearchQuery query { true, { yes } };
    EXPECT_TRUE(query.matches(*shot));
    query.rules[0].text = QStringLiteral("1600");
    EXPECT_FALSE(query.matches(*shot));
    query.all = false;
    query.rules.append(yes);
    EXPECT_TRUE(query.matches(*shot));
}

// The folded parts follow a fixed order: file names, folder, title, city, camera, keywords, people
// in the metadata, and people assigned by id. The folder appears once although both files lie in
// it.
TEST(RuleEvaluationTest, SearchTextJoinsNamesMetadataAndPeopleOnce)
{
    PhotoMeta meta;
    meta.title = QStringLiteral("Título");
    meta.city = QStringLiteral("Ávila");
    meta.keywords = { QStringLiteral("Boda") };
    meta.persons = { QStringLiteral("Lucía") };
    meta.model = QStringLiteral("X-T5");
    meta.make = QStringLiteral("FUJIFILM");
    const auto shot = photo(
        { QStringLiteral("/f/Viaje/IMG_1.CR3"), QStringLiteral("/f/Viaje/IMG_1.JPG") }, meta);
    const QUuid ana = QUuid::createUuid();
    PeopleNames::shared().setList({ { ana, QStringLiteral("Ána") } });
    shot->setPersonIDs({ ana });
    EXPECT_EQ(shot->searchText(),
        QStringLiteral("img_1.cr3 | img_1.jpg | viaje | titulo | avila | "
                       "fujifilm x-t5 | boda | lucia | ana"));
    // Emptying the shared list keeps the name out of later tests. The photo is not told, so its
    // text still ends in the old name.
    PeopleNames::shared().setList({});
    // Served from the cache until whoever changes the photo forgets it.
    EXPECT_TRUE(shot->searchText().endsWith(QStringLiteral("| ana")));
    // With the cache gone the text is built again, and an id without a name in the list adds
    // nothing, which leaves "lucia" last.
    shot->setSearchCache(std::nullopt);
    EXPECT_TRUE(shot->searchText().endsWith(QStringLiteral("| lucia")));
}

} // namespace
