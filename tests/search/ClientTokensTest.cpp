/*
 * Checks how the text of a client's message becomes photo tokens, and how those tokens then pick
 * photos. The steps are tested apart: lastNumber on single names, clientTokens on whole messages,
 * and matchClientTokens on a list of tokens against a fixed set of photos. Each of these walks a
 * table, so a new behaviour is pinned by adding a row. The last test chains extraction into
 * matching.
 */
#include "search/ClientTokens.h"

#include "SearchTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

struct LastNumberCase
{
    const char16_t *name;
    // Empty when no digits count, which differs from zero: 000 gives 0.
    std::optional<int> number;
};

TEST(ClientTokensTest, LastNumberTakesTheLastRunOfAsciiDigits)
{
    // The final run wins even when it is shorter, so DSC_0412-2 gives 2. Of the eleven digits in
    // 12345678901 the first two drop off, and the nine that are left always fit an int.
    const LastNumberCase cases[] = {
        { u"DSC_0412", 412 }, { u"IMG_20240512_0533", 533 }, { u"DSC_0412-2", 2 }, { u"0007", 7 },
        { u"000", 0 }, { u"sin cifras", std::nullopt }, { u"", std::nullopt },
        { u"12345678901", 345678901 }, // only the last nine digits count
        { u"A123\u0661\u0662", 123 }, // Arabic-Indic digits end the run
        { u"x\u0661\u0662", std::nullopt }, // and are no number of their own
        { u"IMG_1234.CR3", 3 },
        { u"DSC_0412\u0301", 41 }, // a digit with a combining accent is no digit
        { u"IMG_7\uFE0F\u20E3", std::nullopt }, // nor is a keycap
        { u"A12\uFE0F3", 3 }, // and it ends the run before it
        { u"Cafe\u0301_0012", 12 }, // composed letters before the digits change nothing
    };
    for (const LastNumberCase &c : cases)
        EXPECT_EQ(lastNumber(QString::fromUtf16(c.name)), c.number)
            << QString::fromUtf16(c.name).toStdString();
}

// Both ends are included and nothing is padded: numbers(600, 602) is 600, 601, 602.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int n = from; n <= to; ++n)
        list.append(QString::number(n));
    return list;
}

struct TokenCase
{
    const char16_t *message;
    QStringList tokens;
};

TEST(ClientTokensTest, MessagesGiveTheirTokensInOrder)
{
    // A range is expanded only if it rises, is not too long and has short plain numbers at both
    // ends; otherwise it stays one token, as with 605-600 or 1234567-1234570. Expanded numbers
    // lose their leading zeros and come before the other tokens. Repeats are dropped without
    // regard to case, keeping the first spelling, but 0412 and 412 differ as text and both stay.
    const TokenCase cases[] = {
        { u"Hola! Me quedo con la 0412, 415, 433,\nDSC_0533 y de la 600 a la 605",
            { "0412", "415", "433", "DSC_0533", "600", "605" } },
        { u"600-605", numbers(600, 605) },
        { u"600 \u2013 605", numbers(600, 605) },
        { u"600\n-\n602", numbers(600, 602) },
        { u"0600-0602", numbers(600, 602) },
        { u"605-600", { "605-600" } },
        { u"600-600", { "600-600" } },
        { u"1-500", { "1-500" } },
        { u"1-302", { "1-302" } },
        { u"1-99999", { "1-99999" } },
        { u"DSC_0600-0605", { "DSC_0600-0605" } },
        { u"1234567-1234570", { "1234567-1234570" } },
        { u"0412, 412", { "0412", "412" } },
        { u"dsc_0533 DSC_0533", { "dsc_0533" } },
        { u"600-602 601", numbers(600, 602) },
        { u"0412, 600-602", { "600", "601", "602", "0412" } },
        { u"DSC_0533.JPG", { "DSC_0533" } },
        { u"IMG_1234.CR3", { "IMG_1234", "CR3" } },
        { u"-0412_", { "0412" } },
        { u"a1-3b", { "a1-3b" } },
        { u"10-12, 11-13", { "10", "11", "12", "13" } },
        // Digits of another script match both patterns but are not read as a range.
        { u"\u0661\u0662-\u0661\u0664",
            { QString::fromUtf16(u"\u0661\u0662"), QString::fromUtf16(u"\u0661\u0664") } },
        { u"", {} },
        { u"Sin números, gracias", {} },
    };
    for (const TokenCase &c : cases) {
        const QString message = QString::fromUtf16(c.message);
        EXPECT_EQ(clientTokens(message), c.tokens) << message.toStdString();
    }
    // Both spans hold 301 numbers and are still expanded; 1-302 in the table, one longer, is not.
    EXPECT_EQ(clientTokens(QStringLiteral("100-400")), numbers(100, 400));
    EXPECT_EQ(clientTokens(QStringLiteral("1-301")), numbers(1, 301));
}

using SearchTest::photo;

using SearchTest::names;

struct MatchCase
{
    QString token;
    QStringList photos;
};

TEST(ClientTokensTest, TokensDesignatePhotosByNameThenByNumber)
{
    const QList<std::shared_ptr<Photo>> photos {
        photo({ "/f/DSC_0533.NEF", "/f/DSC_0533.JPG" }),
        photo({ "/f/IMG_0533.JPG" }),
        photo({ "/f/IMG_9999.JPG" }),
        photo({ "/f/0412.jpg" }),
        photo({ "/f/vacaciones.jpg" }),
        photo({ QString::fromUtf16(u"/f/foto\u0661.jpg") }),
        photo({ "/f/DSC_0605.jpg" }),
        photo({ "/f/IMG_0600.jpg" }),
        photo({ "/f/x.123456789.jpg" }),
    };
    // A name match settles the token: DSC_0533 leaves out IMG_0533 although both end in 533.
    // Without one the last number decides, so 1-605 is read as 605 and 99123456789 as 123456789.
    const MatchCase cases[] = {
        { "DSC_0533", { "DSC_0533.NEF" } },
        { "dsc_0533", { "DSC_0533.NEF" } },
        { "533", { "DSC_0533.NEF", "IMG_0533.JPG" } },
        { "0533", { "DSC_0533.NEF", "IMG_0533.JPG" } },
        { "DSC_9999", { "IMG_9999.JPG" } },
        { "0412", { "0412.jpg" } },
        { "412", { "0412.jpg" } },
        { "1-605", { "DSC_0605.jpg" } },
        { "605-600", { "IMG_0600.jpg" } },
        { "DSC_0600-0605", { "DSC_0605.jpg" } },
        { "99123456789", { "x.123456789.jpg" } },
        { QString::fromUtf16(u"foto\u0661"), { QString::fromUtf16(u"foto\u0661.jpg") } },
        { "777", {} },
    };
    QStringList tokens;
    for (const MatchCase &c : cases)
        tokens.append(c.token);
    const QList<ClientMatch> matches = matchClientTokens(tokens, photos);
    // The loop indexes tokens and cases by the position of the match, so a size mismatch has to
    // stop the test here.
    ASSERT_EQ(matches.size(), tokens.size());
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        SCOPED_TRACE(tokens.at(i).toStdString());
        EXPECT_EQ(matches.at(i).token, tokens.at(i));
        EXPECT_EQ(names(matches.at(i).photos), cases[i].photos);
        // This holds for 777 too, which matches no photo but still gets its entry.
        EXPECT_TRUE(matches.at(i).include);
        EXPECT_FALSE(matches.at(i).id.isNull());
        ids.insert(matches.at(i).id);
    }
    // The set drops repeated ids, so equal sizes mean that each match has its own.
    EXPECT_EQ(ids.size(), matches.size());
    EXPECT_TRUE(matchClientTokens({}, photos).isEmpty());
}

TEST(ClientTokensTest, ANameWithoutDigitsIsNeverDesignated)
{
    const QList<std::shared_ptr<Photo>> photos { photo({ "/f/vacaciones.jpg" }) };
    // The tokens are 1 and 0. The 0 matters: a photo without a number must not be taken for number
    // zero.
    for (const QString &token : clientTokens(QStringLiteral("vacaciones 1, 0, vacaciones.jpg")))
        EXPECT_TRUE(matchClientTokens({ token }, photos).first().photos.isEmpty());
}

} // namespace
