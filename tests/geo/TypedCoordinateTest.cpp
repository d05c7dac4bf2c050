/*
 * Tests the reading of coordinates typed by hand, from the pieces up to the whole text. First come
 * the two splitters, then completeCoordinate(), which turns degrees, minutes and seconds into one
 * number, and last parseTypedCoordinate(), which yields a latitude and longitude or nothing. Most
 * cases sit in tables of input and expected result, and a trace names the failing input.
 */
#include "geo/TypedCoordinate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Copies the views into strings so that the pieces can be compared with a plain list and printed.
QStringList texts(const QList<QStringView> &pieces)
{
    QStringList list;
    for (QStringView piece : pieces)
        list.append(piece.toString());
    return list;
}

TEST(TypedCoordinate, SplittersCutAtTheirOwnSeparatorsOnly)
{
    // The comma is a decimal mark for the first splitter and a separator for the second, so the
    // same text gives two pieces or four.
    EXPECT_EQ(texts(splitAtSpaceSemicolonTab(u"40,42 -3,70")), (QStringList { "40,42", "-3,70" }));
    EXPECT_EQ(texts(splitAtCommaSpaceSemicolon(u"40,42 -3,70")),
        (QStringList { "40", "42", "-3", "70" }));
    // A run of separators, or one at the end, yields no empty pieces.
    EXPECT_EQ(texts(splitAtSpaceSemicolonTab(u"40.4;  -3.7\t")), (QStringList { "40.4", "-3.7" }));
    EXPECT_TRUE(splitAtSpaceSemicolonTab(u"").isEmpty());
    EXPECT_TRUE(splitAtCommaSpaceSemicolon(u" ;, ").isEmpty());
    EXPECT_TRUE(splitAtSpaceSemicolonTab(u" \t;").isEmpty());
    // A blank with a combining mark is one character, no separator; the Greek question mark is
    // canonically a semicolon.
    EXPECT_EQ(texts(splitAtSpaceSemicolonTab(u"1 \u0301 2")), (QStringList { "1 \u0301", "2" }));
    EXPECT_EQ(texts(splitAtSpaceSemicolonTab(u"1\u037E2")), (QStringList { "1", "2" }));
}

// The state handed to completeCoordinate() and what it must leave: the finished values and the
// sign. The pending text and the pieces must end up empty in each case, so they have no expected
// field.
struct Completion
{
    QString pending;
    QList<double> pieces;
    double sign;
    QList<double> finished;
    double signAfter;
};

TEST(TypedCoordinate, CompletingACoordinate)
{
    // A pending text that is no number is dropped, but the pieces before it still count: "-" after
    // 10 and 30 gives 10.5. The sign of the degrees applies to the sum, so -10 and 30 give -(10 +
    // 0.5) = -10.5, while -10 and -30 give -(10 - 0.5) = -9.5. A fourth piece is ignored. The
    // incoming sign multiplies the result, so -40 and 26 with -1 come out positive, and it then
    // returns to 1; with nothing to complete it stays as it was.
    const QList<Completion> cases = {
        { "40,5", {}, 1.0, { 40.5 }, 1.0 },
        { "-", {}, 1.0, {}, 1.0 },
        { "1,2,3", {}, 1.0, {}, 1.0 },
        { "", {}, -1.0, {}, -1.0 },
        { "10.5", { 10, 30 }, 1.0, { 10 + 30.0 / 60 + 10.5 / 3600 }, 1.0 },
        { "-", { 10, 30 }, 1.0, { 10.5 }, 1.0 },
        { "1,2,3", { 10, 30 }, 1.0, { 10.5 }, 1.0 },
        { "", { 40, 26, 46 }, 1.0, { 40 + 26.0 / 60 + 46.0 / 3600 }, 1.0 },
        { "", { 10, 20, 30, 40 }, 1.0, { 10 + 20.0 / 60 + 30.0 / 3600 }, 1.0 },
        { "", { 10, -30 }, 1.0, { 9.5 }, 1.0 },
        { "", { -10, -30 }, 1.0, { -9.5 }, 1.0 },
        { "", { -10, 30 }, 1.0, { -10.5 }, 1.0 },
        { "", { -40, 26 }, -1.0, { 40 + 26.0 / 60 }, 1.0 },
        { "-3.7", {}, 1.0, { -3.7 }, 1.0 },
        { "3.7", {}, -1.0, { -3.7 }, 1.0 },
        { " 3", {}, 1.0, {}, 1.0 },
        { "3x", {}, 1.0, {}, 1.0 },
    };
    for (const Completion &c : cases) {
        QString pending = c.pending;
        QList<double> pieces = c.pieces;
        QList<double> finished;
        double sign = c.sign;
        completeCoordinate(pending, pieces, finished, sign);
        SCOPED_TRACE(c.pending.toStdString());
        EXPECT_TRUE(pending.isEmpty());
        EXPECT_TRUE(pieces.isEmpty());
        ASSERT_EQ(finished.size(), c.finished.size());
        for (qsizetype i = 0; i < finished.size(); ++i)
            EXPECT_NEAR(finished[i], c.finished[i], 1e-12);
        EXPECT_EQ(sign, c.signAfter);
    }
}

// strtod reads a number past the range of a double as the infinity or zero it rounds to; it
// still is a number, so it takes its place among the pieces.
TEST(TypedCoordinate, NumbersBeyondTheRangeOfADoubleStillRead)
{
    const QList<std::pair<QString, double>> cases = {
        { "1e400", HUGE_VAL },
        { "-1e400", -HUGE_VAL },
        { "1e-400", 0.0 },
        { u'1' + QString(400, u'0'), HUGE_VAL },
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(text.toStdString());
        QString pending = text;
        QList<double> pieces;
        QList<double> finished;
        double sign = 1.0;
        completeCoordinate(pending, pieces, finished, sign);
        ASSERT_EQ(finished.size(), 1);
        // Compared exactly, because the difference of two infinities is NaN and no tolerance would
        // accept it.
        EXPECT_EQ(finished.front(), value);
    }
    // Typed out in digits: an overflowing first number keeps the other two from passing for a
    // pair; an underflowing one is a latitude of 0.
    const QString zeros(400, u'0');
    EXPECT_FALSE(parseTypedCoordinate(QString(u'1' + zeros + u" 40 -3")));
    // The text is 1e-401, far below the smallest double, so it reads as 0.
    const auto zero = parseTypedCoordinate(QString(u"0." + zeros + u"1 -3.7"));
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->lat, 0.0);
    EXPECT_EQ(zero->lon, -3.7);
}

TEST(TypedCoordinate, ReadsDecimalAndSexagesimalTexts)
{
    // About 40.446111 and 3.703611 in decimal degrees.
    const double dmsLat = 40 + 26.0 / 60 + 46.0 / 3600;
    const double dmsLon = 3 + 42.0 / 60 + 13.0 / 3600;
    struct Case
    {
        QString text;
        std::optional<GeoCoordinate> expected;
    };
    // The comma takes its role from the text: "40,4168 -3,7038" has decimal commas,
    // "40.4168,-3.7038" a separating one. The limits 90 and 180 are valid, 91 is not. "O" means
    // west, as "W" does. A minus sign and an "S" cancel out, which makes the latitude positive.
    // Two sexagesimal values without letters need a separator between them: a comma or the Greek
    // question mark will do, a blank will not. Forms that strtod would take, such as "inf", "nan"
    // and "0x1p3", are refused, and so is the typographic minus U+2212.
    const QList<Case> cases = {
        { "40.4168 -3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40.4168;-3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40,4168 -3,7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40.4168,-3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40.4168", std::nullopt },
        { "40 -3 7", std::nullopt },
        { "91 10", std::nullopt },
        { "90 180", GeoCoordinate { 90, 180 } },
        { "-90 -180", GeoCoordinate { -90, -180 } },
        { "40°26′46″N 3°42′13″W", GeoCoordinate { dmsLat, -dmsLon } },
        { "40°26′46″N 3°42′13″O", GeoCoordinate { dmsLat, -dmsLon } },
        { "40º26'46''n 3º42'13''w", GeoCoordinate { dmsLat, -dmsLon } },
        { "40° 26.5' N, 3° 42' W", GeoCoordinate { 40 + 26.5 / 60, -3.7 } },
        { "40°26,5'N 3°42'W", GeoCoordinate { 40 + 26.5 / 60, -3.7 } },
        { "-40°26′46″, 3°42′13″", GeoCoordinate { -dmsLat, dmsLon } },
        { "-40°26′46″S, 3°42′13″E", GeoCoordinate { dmsLat, dmsLon } },
        { "40°26′46″ 3°42′13″", std::nullopt },
        { "40.5N 3.7W", GeoCoordinate { 40.5, -3.7 } },
        { "S 33.9, E 18.4", GeoCoordinate { -33.9, 18.4 } },
        { "40 26 46 12 N 3 42 13 W", GeoCoordinate { dmsLat, -dmsLon } },
        { "40.4168, -3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "-33.8688, 151.2093", GeoCoordinate { -33.8688, 151.2093 } },
        { "40.4168 ,-3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40.4168,\t-3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40,4168, -3,7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40, -3", GeoCoordinate { 40, -3 } },
        { "40.4168; -3.7038", GeoCoordinate { 40.4168, -3.7038 } },
        { "40.4168, -3.7038, 12", std::nullopt },
        { "91.5, 10.2", std::nullopt },
        { "Km 12,5", std::nullopt },
        { "A-6, 12", std::nullopt },
        { "28001", std::nullopt },
        { "Madrid, España", std::nullopt },
        { "Route 66", std::nullopt },
        { "40°26′46″N", std::nullopt },
        { "", std::nullopt },
        { "Madrid", std::nullopt },
        { "Calle Mayor 5, Madrid", std::nullopt },
        { "inf 3", std::nullopt },
        { "nan nan", std::nullopt },
        { "0x1p3 2", std::nullopt },
        { "40\u22123", std::nullopt },
        { "40°26′\u037E3°42′", GeoCoordinate { 40 + 26.0 / 60, 3.7 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto result = parseTypedCoordinate(c.text);
        // Stops here on a mismatch, so that the expected value is there to be read below.
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_NEAR(result->lat, c.expected->lat, 1e-9);
            EXPECT_NEAR(result->lon, c.expected->lon, 1e-9);
        }
    }
}

} // namespace
