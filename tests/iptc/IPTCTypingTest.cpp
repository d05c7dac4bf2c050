// The typing rules of the IPTC form's rows: when a keystroke replaces person codes, how a list
// entry is committed, which suggestions show, picking one and removing a chip.

#include "iptc/IPTCTyping.h"

#include "IPTCTestSupport.h"

#include <gtest/gtest.h>

namespace {

using IPTCTest::ana;

// Two entries: the text for code 7 carries a club in parentheses, while the one for "ñu" has none,
// so there the inserted text and the name are the same. The key is lower case and the cases below
// still reach it with "#Ñu", so a lookup must ignore case.
IPTCCodeTable codes()
{
    return IPTCCodeTable { { QStringLiteral("7"), ana },
        { QStringLiteral("ñu"), QStringLiteral("Íñigo Ñúñez") } };
}

// Turns the narrow UTF-8 strings of the case tables into QString, including characters written as
// byte escapes, such as emoji and Unicode spaces.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Passes the text before and after one keystroke. Codes are replaced only when the new text is
// exactly one visible character longer and that character ends a code. "#7" to "#7 " qualifies;
// "#" to "#7 " adds two characters and stays as typed.
TEST(IPTCFieldRow, expandsACodeOnlyInTheKeystrokeThatEndsIt)
{
    struct Case
    {
        const char *name;
        const char *oldText;
        const char *newText;
        const char *text;
        // The names found, without the part in parentheses: the text receives "Ana Pérez (CD
        // Lugo)", the list only "Ana Pérez". A code used twice gives its name twice, so nothing
        // here removes repeats.
        QStringList names;
    };
    const QStringList anaName { QStringLiteral("Ana Pérez") };
    // A trigger after # stays in the text, but the closing backslash belongs to the code and goes
    // with it: "\7\" becomes just the person. One valid trigger replaces every code in the text,
    // even one pasted earlier, which is why a second space after "#7 " expands it. Length is
    // counted in visible characters: a flag plus a space counts as two, and a combining accent
    // joins the space before it, so it adds none.
    const QList<Case> cases {
        { "a space after #7", "#7", "#7 ", "Ana Pérez (CD Lugo) ", anaName },
        { "a full stop", "Con #7", "Con #7.", "Con Ana Pérez (CD Lugo).", anaName },
        { "a closing parenthesis", "(#7", "(#7)", "(Ana Pérez (CD Lugo))", anaName },
        { "a question mark", "#7", "#7?", "Ana Pérez (CD Lugo)?", anaName },
        { "a comma", "#7", "#7,", "Ana Pérez (CD Lugo),", anaName },
        { "a semicolon", "#7", "#7;", "Ana Pérez (CD Lugo);", anaName },
        { "a colon", "#7", "#7:", "Ana Pérez (CD Lugo):", anaName },
        { "an exclamation mark", "#7", "#7!", "Ana Pérez (CD Lugo)!", anaName },
        { "a line break", "#7", "#7\n", "Ana Pérez (CD Lugo)\n", anaName },
        { "the closing backslash", "\\7", "\\7\\", "Ana Pérez (CD Lugo)", anaName },
        { "a letter after the code", "#7", "#7a", "#7a", {} },
        { "a digit after the code", "#7", "#70", "#70", {} },
        { "a paste of the code and a space", "", "#7 ", "#7 ", {} },
        { "a paste of two characters", "#", "#7 ", "#7 ", {} },
        { "one more space after a paste", "#7 ", "#7  ", "Ana Pérez (CD Lugo)  ", anaName },
        { "a deletion ending in a trigger", "#7 x", "#7 ", "#7 ", {} },
        { "a deletion of the last character", "#7  ", "#7 ", "#7 ", {} },
        { "an unknown code", "#8", "#8 ", "#8 ", {} },
        { "no # nor \\ in the text", "Lugo", "Lugo ", "Lugo ", {} },
        { "every code of the text", "#7 y #7", "#7 y #7 ",
            "Ana Pérez (CD Lugo) y Ana Pérez (CD Lugo) ", anaName + anaName },
        // One character as the user sees it, whatever its UTF-16 length.
        { "a trigger after an emoji", "#7 \xF0\x9F\x98\x80", "#7 \xF0\x9F\x98\x80 ",
            "Ana Pérez (CD Lugo) \xF0\x9F\x98\x80 ", anaName },
        { "an emoji added together with a space", "#7", "#7\xF0\x9F\x98\x80 ",
            "#7\xF0\x9F\x98\x80 ", {} },
        { "a flag of two code points and a space", "#7", "#7\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8 ",
            "#7\xF0\x9F\x87\xAA\xF0\x9F\x87\xB8 ", {} },
        { "an accented code", "#Ñu", "#Ñu ", "Íñigo Ñúñez ", { u("Íñigo Ñúñez") } },
        { "a combining accent closes nothing", "#7 ", "#7 \xCC\x81", "#7 \xCC\x81", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TypedText typed = IPTCTyping::expandTyped(u(c.oldText), u(c.newText), codes());
        EXPECT_EQ(typed.text, u(c.text));
        EXPECT_EQ(typed.names, c.names);
        // Expanding alone never sets this flag, even when names were found. It depends on the
        // field and the setting, which typedText receives.
        EXPECT_FALSE(typed.persons);
    }
}

// The headline takes codes and adding persons is on, so the empty table is the only reason for the
// text to stay as typed.
TEST(IPTCFieldRow, anEmptyTableExpandsNothing)
{
    const TypedText typed = IPTCTyping::typedText(
        IPTCKey::headline, QStringLiteral("#7"), QStringLiteral("#7 "), {}, true);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(typed, (TypedText { QStringLiteral("#7 "), {}, false }));
}

// Two separate conditions. Turning addPersons off in the headline still expands the text and still
// returns the names; only the flag changes. A field without codes, such as the email, keeps "#7 "
// untouched even with addPersons on.
TEST(IPTCFieldRow, namesGoToPersonsOnlyInFieldsWithCodesAndWhileAddPersonsIsOn)
{
    struct Case
    {
        IPTCKey key;
        bool addPersons;
        TypedText expected;
    };
    // The space that triggered the replacement stays after the name.
    const QString expanded = ana + QLatin1Char(' ');
    const QStringList names { QStringLiteral("Ana Pérez") };
    const QList<Case> cases {
        { IPTCKey::headline, true, { expanded, names, true } },
        { IPTCKey::headline, false, { expanded, names, false } },
        { IPTCKey::caption, true, { expanded, names, true } },
        { IPTCKey::email, true, { QStringLiteral("#7 "), {}, false } },
        { IPTCKey::webStatement, true, { QStringLiteral("#7 "), {}, false } },
        { IPTCKey::countryCode, true, { QStringLiteral("#7 "), {}, false } },
    };
    for (const Case &c : cases) {
        // The suffix tells the two headline cases apart in a failure message.
        SCOPED_TRACE(IPTCKeys::rawValue(c.key).toStdString() + (c.addPersons ? " on" : " off"));
        EXPECT_EQ(IPTCTyping::typedText(
                      c.key, QStringLiteral("#7"), QStringLiteral("#7 "), codes(), c.addPersons),
            c.expected);
    }
}

TEST(IPTCListRow, commitsTheEntryCutAtCommasAndSemicolons)
{
    struct Case
    {
        const char *name;
        QStringList items;
        const char *draft;
        // No value means that nothing was left to add after cutting and trimming. An entry already
        // in the list is different: it returns the list unchanged, so "madrid" against "Madrid"
        // gives a value.
        std::optional<QStringList> expected;
    };
    // Each piece is trimmed and appended after the existing items, and repeats are dropped
    // ignoring case with the first spelling kept: "Sol, SOL; luna" gives "Sol" and "luna". Codes
    // need no trigger keystroke here, and they give the full text with its parentheses.
    const QList<Case> cases {
        { "a comma typed after a word", {}, "Playa,", QStringList { QStringLiteral("Playa") } },
        { "a pasted list", { QStringLiteral("mar") }, "uno; dos ,tres",
            QStringList { QStringLiteral("mar"), QStringLiteral("uno"), QStringLiteral("dos"),
                QStringLiteral("tres") } },
        { "an empty entry", { QStringLiteral("mar") }, "", std::nullopt },
        { "a blank entry", { QStringLiteral("mar") }, " \t\xC2\xA0 ", std::nullopt },
        { "only separators", {}, ",;, ;", std::nullopt },
        { "an item in another case", { QStringLiteral("Madrid") }, "madrid",
            QStringList { QStringLiteral("Madrid") } },
        { "a repeat within the entry", {}, "Sol, SOL; luna",
            QStringList { QStringLiteral("Sol"), QStringLiteral("luna") } },
        { "Unicode spaces trimmed, inner ones kept", {},
            "\xE2\x80\x83"
            "Costa  Brava\xC2\xA0",
            QStringList { QStringLiteral("Costa  Brava") } },
        { "line breaks are not trimmed", {}, "\nola\n,",
            QStringList { QStringLiteral("\nola\n") } },
        { "codes are replaced", {}, "#7, \\ñu\\", QStringList { ana, u("Íñigo Ñúñez") } },
        { "an unknown code stays", {}, "#9", QStringList { QStringLiteral("#9") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IPTCTyping::committedDraft(c.items, u(c.draft), codes()), c.expected);
    }
    // A separator anywhere in the entry is enough, as in "a;b"; a trailing space is not.
    EXPECT_TRUE(IPTCTyping::commitsDraft(QStringLiteral("Playa,")));
    EXPECT_TRUE(IPTCTyping::commitsDraft(QStringLiteral("a;b")));
    EXPECT_FALSE(IPTCTyping::commitsDraft(QStringLiteral("Playa ")));
}

// The entry is trimmed before its length and prefix are checked, so "  b " counts as one letter
// and shows nothing, while " BA" with a tab matches "Barca" and "barco".
TEST(IPTCListRow, offersAtMostSixSuggestionsThatStartWithTheEntry)
{
    // "Bote" shares only the first letter, so it must drop out for "ba"; the lower-case "barco"
    // checks that case is ignored.
    const QStringList three { QStringLiteral("Barca"), QStringLiteral("Bote"),
        QStringLiteral("barco") };
    struct Case
    {
        const char *name;
        const char *draft;
        QStringList items;
        QStringList suggestions;
        QStringList expected;
    };
    // Nine candidates, "playa 0" to "playa 8", all match "pl"; the first six are expected in their
    // given order.
    QStringList many;
    for (int i = 0; i < 9; ++i)
        many.append(QStringLiteral("playa %1").arg(i));
    const QList<Case> cases {
        { "two letters", "ba", {}, three, { QStringLiteral("Barca"), QStringLiteral("barco") } },
        { "one letter", "b", {}, three, {} },
        { "one letter between spaces", "  b ", {}, three, {} },
        { "upper case and spaces", " BA\t", {}, three,
            { QStringLiteral("Barca"), QStringLiteral("barco") } },
        { "an item in another case hides it", "ba", { QStringLiteral("BARCO") }, three,
            { QStringLiteral("Barca") } },
        { "no prefix", "ar", {}, three, {} },
        { "at most six", "pl", {}, many, many.mid(0, 6) },
        { "one accented letter is one character", "ñ", {}, { u("ñu") }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IPTCTyping::visibleSuggestions(u(c.draft), c.items, c.suggestions), c.expected);
    }
}

// Picking ignores case when looking for a repeat, but removing compares exactly.
TEST(IPTCListRow, pickingAddsTheSuggestionAsItIsAndRemovingTakesExactMatchesOnly)
{
    // "mar" appears twice so that one removal has to take both copies, leaving only "Sol".
    const QStringList items { QStringLiteral("mar"), QStringLiteral("Sol"), QStringLiteral("mar") };
    // The code inside a picked suggestion stays as written, unlike in a committed entry.
    EXPECT_EQ(IPTCTyping::pickingSuggestion({ QStringLiteral("mar") }, QStringLiteral("#7 Barco")),
        (QStringList { QStringLiteral("mar"), QStringLiteral("#7 Barco") }));
    // The item already in the list keeps its own spelling and nothing is added.
    EXPECT_EQ(IPTCTyping::pickingSuggestion({ QStringLiteral("MAR") }, QStringLiteral("mar")),
        QStringList { QStringLiteral("MAR") });
    EXPECT_EQ(IPTCTyping::removingItem(items, QStringLiteral("mar")),
        QStringList { QStringLiteral("Sol") });
    // Neither another case nor a trailing space matches, so the list comes back whole.
    EXPECT_EQ(IPTCTyping::removingItem(items, QStringLiteral("sol")), items);
    EXPECT_EQ(IPTCTyping::removingItem(items, QStringLiteral("Sol ")), items);
}

} // namespace
