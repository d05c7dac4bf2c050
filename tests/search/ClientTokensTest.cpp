#include "search/ClientTokens.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase
{
    const char16_t *name;
    std::optional<int> number;
};

TEST(ClientTokensTest, LastNumberTakesTheLastRunOfAsciiDigits)
{
    const NumberCase cases[] = {
        {u"DSC_0412", 412},
        {u"IMG_20240512_0533", 533},
        {u"DSC_0412-2", 2},
        {u"0007", 7},
        {u"000", 0},
        {u"sin cifras", std::nullopt},
        {u"", std::nullopt},
        {u"12345678901", 345678901},      // only the last nine digits count
        {u"A123\u0661\u0662", 123},       // Arabic-Indic digits end the run
        {u"x\u0661\u0662", std::nullopt}, // and are no number of their own
        {u"IMG_1234.CR3", 3},
    };
    for (const NumberCase &c : cases)
        EXPECT_EQ(lastNumber(QString::fromUtf16(c.name)), c.number) << QString::fromUtf16(c.name).toStdString();
}

} // namespace
