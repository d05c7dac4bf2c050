// Person code lists: the parser of pasted and imported lines, the expansion of codes in a text
// and the person's name taken from a code's text.

#include "iptc/IPTCCodeList.h"
#include "support/QStringPrinter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Plain pointers let a null code mean that the line gives no entry, which differs from an empty
// code: "# Hola mundo" does give an entry, with "" as its code.
struct ParseCase
{
    const char *line;
    // Nothing expected when code is null.
    const char *code;
    const char *text;
};

TEST(PersonCodes, parsesOneEntryPerLineByItsSeparator)
{
    // A separator counts if it leaves a code before it. In ";Ana Pérez" the semicolon leaves none,
    // so the space splits the line into ";Ana" and "Pérez"; in ";7;Ana" the second semicolon does.
    // A tab or semicolon goes before a space. The marks around a code are then removed, "#7" and
    // "\7\" both giving "7", while two backslashes with nothing between them stay. Quotes are not
    // treated specially, and a line starting with "//" gives no entry.
    const QList<ParseCase> cases {
        { "7\tAna Pérez", "7", "Ana Pérez" },
        { "7;Ana Pérez", "7", "Ana Pérez" },
        { "7=Ana Pérez", "7", "Ana Pérez" },
        { "7,Ana Pérez", "7", "Ana Pérez" },
        { "7 Ana Pérez", "7", "Ana Pérez" },
        // ";" wins over "," wherever the comma stands.
        { "7,b;Ana", "7,b", "Ana" },
        { "7;Ana, la capitana", "7", "Ana, la capitana" },
        // Separators at the start are passed over.
        { ";Ana", nullptr, nullptr },
        { ";Ana Pérez", ";Ana", "Pérez" },
        { ";7;Ana", "7", "Ana" },
        { "7;;Ana", "7", ";Ana" },
        // The space form keeps the spaces after the first one.
        { "7  Ana", "7", " Ana" },
        { "  b5 \t  Berta Gil  ", "b5", "Berta Gil" },
        { "#7;Ana", "7", "Ana" },
        { "\\7\\;Ana", "7", "Ana" },
        { "\\\\;Ana", "\\\\", "Ana" },
        { "# Hola mundo", "", "Hola mundo" },
        { "// 7;Ana", nullptr, nullptr },
        { "\"7\",\"Ana\"", "\"7\"", "\"Ana\"" },
        { "7", nullptr, nullptr },
        { "7;", nullptr, nullptr },
        { "   ", nullptr, nullptr },
        // A separator that gives no code gives way to the next one.
        { ";a=b", ";a", "b" },
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.line);
        const QList<IPTCCodeEntry> entries = parseCodeEntries(QString::fromUtf8(c.line));
        if (!c.code) {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.first().code, QString::fromUtf8(c.code));
        EXPECT_EQ(entries.first().text, QString::fromUtf8(c.text));
        // The parser gives the entry an id of its own, as the line holds none.
        EXPECT_FALSE(entries.first().id.isNull());
    }
}

TEST(PersonCodes, splitsLinesAtEveryLineBreakAndGivesNewIds)
{
    const QString text = QStringLiteral("1;A\r\n2;B\r3;C\n\n4;D\u000B5;E\u000C6;F\u00857;G\u20288;H"
                                        "\u20299;I");
    const QList<IPTCCodeEntry> entries = parseCodeEntries(text);
    ASSERT_EQ(entries.size(), 9);
    // A set drops duplicates, so nine ids in it means that no two entries share one.
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries.at(i).code, QString::number(i + 1));
        ids.insert(entries.at(i).id);
    }
    EXPECT_EQ(ids.size(), 9);
}

// names lists the people in the order of the text, once for each time a code is used: "#B5 y #b5"
// gives Carla twice.
struct ExpandCase
{
    const char *text;
    const char *expanded;
    QStringList names;
};

TEST(PersonCodes, expandsKnownCodesAndLeavesTheRest)
{
    // The keys are in lower case, and "#B5" must still find "b5". The key "𝔸1" begins with a
    // letter that takes two UTF-16 units, so reading a code unit by unit would break it.
    const IPTCCodeTable codes {
        { QStringLiteral("7"), QStringLiteral("Ana Pérez (CD Lugo)") },
        { QStringLiteral("8"), QStringLiteral("Berta Gil") },
        { QStringLiteral("b5"), QStringLiteral("Carla") },
        { QStringLiteral("𝔸1"), QStringLiteral("Dora") },
        { QStringLiteral("josé"), QStringLiteral("José Ruiz") },
    };
    // The code runs as far as letters and digits go, so "#78" is the unknown code 78 and not 7
    // followed by an 8. In "##7" the first mark has no code after it and stays. The backslash form
    // needs its closing mark, which is removed with the code; without it, as in "\7 no", the text
    // is left alone.
    const QList<ExpandCase> cases {
        { "Gol de #7", "Gol de Ana Pérez (CD Lugo)", { QStringLiteral("Ana Pérez") } },
        { "#7#8", "Ana Pérez (CD Lugo)Berta Gil",
            { QStringLiteral("Ana Pérez"), QStringLiteral("Berta Gil") } },
        { "#7, #8.", "Ana Pérez (CD Lugo), Berta Gil.",
            { QStringLiteral("Ana Pérez"), QStringLiteral("Berta Gil") } },
        { "#B5 y #b5", "Carla y Carla", { QStringLiteral("Carla"), QStringLiteral("Carla") } },
        { "\\7\\ sí", "Ana Pérez (CD Lugo) sí", { QStringLiteral("Ana Pérez") } },
        { "\\7 no", "\\7 no", {} },
        { "\\7", "\\7", {} },
        { "# 7", "# 7", {} },
        { "fin #", "fin #", {} },
        { "#9 no está", "#9 no está", {} },
        { "#78", "#78", {} },
        { "##7", "#Ana Pérez (CD Lugo)", { QStringLiteral("Ana Pérez") } },
        { "#𝔸1!", "Dora!", { QStringLiteral("Dora") } },
        // A combining accent belongs to the code: "jose" and a combining acute.
        { "#jose\u0301", "José Ruiz", { QStringLiteral("José Ruiz") } },
        { "sin códigos", "sin códigos", {} },
    };
    for (const ExpandCase &c : cases) {
        SCOPED_TRACE(c.text);
        const ExpandedCodes result = expandPersonCodes(QString::fromUtf8(c.text), codes);
        EXPECT_EQ(result.text, QString::fromUtf8(c.expanded));
        EXPECT_EQ(result.names, c.names);
    }
}

TEST(PersonCodes, anEmptyTableChangesNothing)
{
    // With no codes to look up, the marks themselves must stay in the text too.
    const ExpandedCodes result = expandPersonCodes(QStringLiteral("#7 y \\8\\"), {});
    EXPECT_EQ(result.text, QStringLiteral("#7 y \\8\\"));
    EXPECT_TRUE(result.names.isEmpty());
}

TEST(PersonCodes, takesTheNameOutOfACodesText)
{
    // Closed parentheses are cut out, and the two spaces this leaves in "Ana (portera) Pérez"
    // become one. Pairs of spaces are halved in a single pass, so four become two and not one.
    // Quotes, full stops and spaces at the ends go, while a parenthesis without its partner is
    // kept. A text that is nothing but a note gives an empty name.
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("Ana Pérez (CD Lugo)"), QStringLiteral("Ana Pérez") },
        { QStringLiteral("Ana (portera) Pérez (CD Lugo)"), QStringLiteral("Ana Pérez") },
        { QStringLiteral("  «Ana Pérez».  "), QStringLiteral("Ana Pérez") },
        { QStringLiteral("Ana (sin cerrar"), QStringLiteral("Ana (sin cerrar") },
        { QStringLiteral("Ana)x(Pérez"), QStringLiteral("Ana)x(Pérez") },
        { QStringLiteral("Ana    Pérez"), QStringLiteral("Ana  Pérez") },
        { QStringLiteral("(solo nota)"), QString() },
    };
    for (const auto &[text, name] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(codePersonName(text), name);
    }
}

TEST(PersonCodes, tableTakesEnabledListsAndTheFirstEntryOfACode)
{
    const auto entry = [](const char *code, const char *text) {
        return IPTCCodeEntry { QUuid::createUuid(), QString::fromUtf8(code),
            QString::fromUtf8(text) };
    };
    // The first list is switched off, so code 9 must be missing from the table. In the others
    // codes are trimmed and put in lower case, " B5 " becoming "b5", and a blank code is skipped.
    // The first entry wins both within a list and across them, so 7 stays "Ana" and b5 is not
    // replaced by "Otra B".
    const QList<IPTCCodeList> lists {
        { QUuid::createUuid(), QStringLiteral("Apagada"), false, { entry("9", "Nadie") } },
        { QUuid::createUuid(), QStringLiteral("Local"), true,
            { entry("7", "Ana"), entry(" B5 ", " Berta "), entry("  ", "Vacío"),
                entry("7", "Otra") } },
        { QUuid::createUuid(), QStringLiteral("Visitante"), true,
            { entry("7", "Visitante"), entry("b5", "Otra B"), entry("\tc1", "Carla") } },
    };
    // The text keeps its spaces, as " Berta " shows; the trimming applies to the code.
    const IPTCCodeTable expected {
        { QStringLiteral("7"), QStringLiteral("Ana") },
        { QStringLiteral("b5"), QStringLiteral(" Berta ") },
        { QStringLiteral("c1"), QStringLiteral("Carla") },
    };
    EXPECT_EQ(codeTable(lists), expected);
}

TEST(PersonCodes, listsRoundTripThroughJsonAndRejectMissingKeys)
{
    const IPTCCodeList list { QUuid::createUuid(), QStringLiteral("Equipo"), true,
        { { QUuid::createUuid(), QStringLiteral("7"), QStringLiteral("Ana") } } };
    const QJsonObject json = list.toJson();
    // The id is stored without braces and in upper case, whereas QUuid writes lower case by
    // itself.
    EXPECT_EQ(json.value(QLatin1String("id")).toString(),
        list.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(IPTCCodeList::fromJson(json), list);
    for (const char *key : { "id", "name", "enabled", "entries" }) {
        SCOPED_TRACE(key);
        // A new copy each time, so exactly one key is missing and the refusal can be put down to
        // it.
        QJsonObject broken = json;
        broken.remove(QLatin1String(key));
        EXPECT_FALSE(IPTCCodeList::fromJson(broken));
    }
}

} // namespace
