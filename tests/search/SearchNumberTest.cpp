/*
 * Checks how typed search text is read, first as a number and then as words. Number parsing
 * accepts decimal commas, fractions, units and prefixes, and gives an empty optional for the rest;
 * word splitting folds case, accents and width.
 */
#include "model/SearchWords.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A typed text and its value, with nullopt where it must be refused.
struct NumberCase
{
    const char *text;
    std::optional<double> expected;
};

TEST(SearchNumberTest, ReadsTypedNumbersAndRefusesTheRest)
{
    // A point is a decimal mark, so "1.000" is 1, while the space in "4 000 px" is dropped to give
    // 4000. In "1/1e-999" the divisor is too small for a double, so it is refused like 1/0.
    const NumberCase cases[] = {
        { "2,8", 2.8 },
        { "f/2,8", 2.8 },
        { "F/2.8", 2.8 },
        { "1/1000", 0.001 },
        { "ISO 3200", 3200 },
        { "3200 iso", 3200 },
        { "50mm", 50 },
        { "\xe2\x88\x92"
          "0,3 EV",
            -0.3 },
        { "+0,7", 0.7 },
        { "24 MP", 24 },
        { "4 000 px", 4000 },
        { "30 seg", 30 },
        { "1/250 s", 0.004 },
        { "1.000", 1 },
        { "\t 5 \t", 5 },
        { "25 MB", 25 },
        { "2\xe2\x80\xb3", 2 },
        { "2\"", 2 },
        { "1e3", 1000 },
        { ".5", 0.5 },
        { "5.", 5 },
        { "1/0", std::nullopt },
        { "/250", std::nullopt },
        { "1/2/3", std::nullopt },
        { "abc", std::nullopt },
        { "mm", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "infinity", std::nullopt },
        { "0x1p3", std::nullopt },
        { "1e999", std::nullopt },
        { "1/1e-999", std::nullopt },
        { "++3", 3 },
        { "+-3", -3 },
        { "+ +", std::nullopt },
        { "3 a", std::nullopt },
        { "\n5", std::nullopt },
    };
    for (const NumberCase &item : cases) {
        SCOPED_TRACE(item.text);
        const std::optional<double> read = parseSearchNumber(QString::fromUtf8(item.text));
        // Stops the test on a mismatch, before the empty optional could be dereferenced.
        ASSERT_EQ(read.has_value(), item.expected.has_value());
        if (item.expected) {
            EXPECT_DOUBLE_EQ(*read, *item.expected);
        }
    }
}

TEST(SearchNumberTest, WordsFoldCaseAccentsAndWidthAndKeepRepeats)
{
    EXPECT_EQ(
        searchWords(QStringLiteral("BODA Álvarez")), searchWords(QStringLiteral("boda alvarez")));
    EXPECT_EQ(searchWords(QStringLiteral("ＢＯＤＡ")), QStringList { QStringLiteral("boda") });
    EXPECT_TRUE(searchWords(QStringLiteral(" \t\n\u3000 ")).isEmpty());
    // The no-break space separates words, but the hyphen and the point do not.
    EXPECT_EQ(searchWords(QStringLiteral("a a-b\u00a0a.c")),
        (QStringList { QStringLiteral("a"), QStringLiteral("a-b"), QStringLiteral("a.c") }));
    EXPECT_EQ(trimmedOfSpacesAndTabs(QStringLiteral(" \tx y\n\t ")), QStringLiteral("x y\n"));
}

} // namespace
