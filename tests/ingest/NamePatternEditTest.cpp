// The name-pattern editor's edits on a pattern (by block id, stale ids changing nothing), the
// templates offered for a palette, what the editor shows for a pattern, and the probe's
// "name edit" and "name presets".

#include "IngestTestSupport.h"

#include "support/Tools.h"

#include "naming/NamePatternEdit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kind = NameToken::Kind;

// A, B, C: three text blocks named by their text.
NamePattern abc()
{
    // NameToken::make gives the blocks ids of their own, so two calls of abc() share no id; the
    // cases below read ids from the pattern they are handed.
    return NamePattern { { NameToken::make(Kind::text, QStringLiteral("A")),
                             NameToken::make(Kind::text, QStringLiteral("B")),
                             NameToken::make(Kind::text, QStringLiteral("C")) },
        QStringLiteral("-") };
}

// The texts joined in block order without the separator, so an order can be compared as "BAC". A
// block without text, such as a counter, leaves no trace here.
QString textsOf(const NamePattern &pattern)
{
    QString texts;
    for (const NameToken &token : pattern.tokens)
        texts += token.text;
    return texts;
}

// What a drag of the block at `index` carries: one text, its id without braces, the form the drop
// edits accept. The index must be in range.
QStringList dragOf(const NamePattern &pattern, qsizetype index)
{
    return { pattern.tokens.at(index).id.toString(QUuid::WithoutBraces) };
}

TEST(NamePatternEditor, EditsFindBlocksById)
{
    // A random id that no block of abc() has. The lambdas that use it capture it by reference, so
    // they must run inside this test, as the loop below does.
    const QUuid stale = QUuid::createUuid();
    struct Case
    {
        const char *name;
        std::function<void(NamePattern &)> edit;
        const char *result;
    };
    // A move exchanges the block with the one at the target position: A moved by two gives "CBA",
    // while taking it out and inserting it again would give "BCA". A target outside the pattern
    // leaves the order alone.
    const std::vector<Case> cases {
        { "remove B", [](NamePattern &p) { NamePatternEdit::remove(p, p.tokens.at(1).id); }, "AC" },
        { "remove stale", [&](NamePattern &p) { NamePatternEdit::remove(p, stale); }, "ABC" },
        { "move A right", [](NamePattern &p) { NamePatternEdit::move(p, p.tokens.at(0).id, 1); },
            "BAC" },
        { "move C left", [](NamePattern &p) { NamePatternEdit::move(p, p.tokens.at(2).id, -1); },
            "ACB" },
        { "move A by two", [](NamePattern &p) { NamePatternEdit::move(p, p.tokens.at(0).id, 2); },
            "CBA" },
        { "move A left", [](NamePattern &p) { NamePatternEdit::move(p, p.tokens.at(0).id, -1); },
            "ABC" },
        { "move C right", [](NamePattern &p) { NamePatternEdit::move(p, p.tokens.at(2).id, 1); },
            "ABC" },
        { "move by the largest offset",
            [](NamePattern &p) {
                // Position 0 plus this offset lies far past the last position, 2. The move has to
                // be dropped whole: held to the end instead, it would take A away from the front.
                NamePatternEdit::move(p, p.tokens.at(0).id, std::numeric_limits<qint64>::max());
            },
            "ABC" },
        { "move by the smallest offset",
            [](NamePattern &p) {
                // The same at the other end: the target is far below 0, and a move held to the
                // front would take C away from the last place.
                NamePatternEdit::move(p, p.tokens.at(2).id, std::numeric_limits<qint64>::min());
            },
            "ABC" },
        { "move stale", [&](NamePattern &p) { NamePatternEdit::move(p, stale, 1); }, "ABC" },
        { "drop A on C",
            [](NamePattern &p) {
                // Unlike a move, a drop takes the block out and inserts it: A gets the position C
                // had, and B and C each go one place left.
                EXPECT_TRUE(NamePatternEdit::dropOnBlock(p, dragOf(p, 0), p.tokens.at(2).id));
            },
            "BCA" },
        { "drop C on A",
            [](NamePattern &p) {
                // Dragged leftwards, C lands before its target, at position 0, and A and B shift
                // right.
                EXPECT_TRUE(NamePatternEdit::dropOnBlock(p, dragOf(p, 2), p.tokens.at(0).id));
            },
            "CAB" },
        { "drop B on itself",
            [](NamePattern &p) {
                // A drop on the same block counts as taken, though there is nothing to reorder.
                EXPECT_TRUE(NamePatternEdit::dropOnBlock(p, dragOf(p, 1), p.tokens.at(1).id));
            },
            "ABC" },
        { "drop upper-case id",
            [](NamePattern &p) {
                // The hexadecimal digits of an id are read in either case, so an upper-case copy
                // still finds A.
                const QStringList upper { dragOf(p, 0).first().toUpper() };
                EXPECT_TRUE(NamePatternEdit::dropOnBlock(p, upper, p.tokens.at(1).id));
            },
            "BAC" },
        { "drop stale id on B",
            [&](NamePattern &p) {
                // The result tells whether the text could be read as an id, not whether the
                // pattern changed: a well-formed id that no block has returns true and moves
                // nothing.
                const QStringList texts { stale.toString(QUuid::WithoutBraces) };
                EXPECT_TRUE(NamePatternEdit::dropOnBlock(p, texts, p.tokens.at(1).id));
            },
            "ABC" },
        { "drop A on a stale target",
            [&](NamePattern &p) {
                // The target may be stale too, for instance when its block has left the pattern;
                // the drop is taken and A stays where it is.
                EXPECT_TRUE(NamePatternEdit::dropOnBlock(p, dragOf(p, 0), stale));
            },
            "ABC" },
        { "drop no text",
            [](NamePattern &p) {
                EXPECT_FALSE(NamePatternEdit::dropOnBlock(p, {}, p.tokens.at(2).id));
            },
            "ABC" },
        { "drop a non-id first text",
            [](NamePattern &p) {
                // The first text alone decides. A's valid id comes second and is not tried; if it
                // were, the result would be "BCA".
                const QStringList texts { QStringLiteral("hola"), dragOf(p, 0).first() };
                EXPECT_FALSE(NamePatternEdit::dropOnBlock(p, texts, p.tokens.at(2).id));
            },
            "ABC" },
        { "drop a braced id",
            [](NamePattern &p) {
                // toString() without a format puts braces around the id. QUuid can parse that
                // form, so the refusal is the drop's own rule and not a parsing failure.
                const QStringList texts { p.tokens.at(0).id.toString() };
                EXPECT_FALSE(NamePatternEdit::dropOnBlock(p, texts, p.tokens.at(2).id));
            },
            "ABC" },
        { "drop A at the end",
            [](NamePattern &p) { EXPECT_TRUE(NamePatternEdit::dropAtEnd(p, dragOf(p, 0))); },
            "BCA" },
        { "drop C at the end",
            [](NamePattern &p) { EXPECT_TRUE(NamePatternEdit::dropAtEnd(p, dragOf(p, 2))); },
            "ABC" },
        { "drop stale at the end",
            [&](NamePattern &p) {
                // As in a drop on a block, a readable id is taken even when it belongs to no
                // block.
                EXPECT_TRUE(
                    NamePatternEdit::dropAtEnd(p, { stale.toString(QUuid::WithoutBraces) }));
            },
            "ABC" },
        { "drop junk at the end",
            [](NamePattern &p) { EXPECT_FALSE(NamePatternEdit::dropAtEnd(p, { QString() })); },
            "ABC" },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fresh pattern for each row, so no edit sees the result of the row before it.
        NamePattern pattern = abc();
        const NamePattern before = pattern;
        testCase.edit(pattern);
        EXPECT_EQ(textsOf(pattern), QString::fromLatin1(testCase.result));
        // textsOf leaves the separator out, so it is compared apart: moving, removing and dropping
        // blocks must not touch it.
        EXPECT_EQ(pattern.separator, before.separator);
    }
}

TEST(NamePatternEditor, AddClearAndBlockAccess)
{
    NamePattern pattern { {}, QStringLiteral("-") };
    const QUuid date = NamePatternEdit::add(pattern, Kind::date);
    const QUuid time = NamePatternEdit::add(pattern, Kind::time);
    const QUuid text = NamePatternEdit::add(pattern, Kind::text);
    ASSERT_EQ(pattern.tokens.size(), 3);
    // The comparison includes the id, so add() must return the id of the very block it appended. A
    // date gets its default format on the way; a text block further down starts with neither text
    // nor format.
    EXPECT_EQ(
        pattern.tokens.at(0), (NameToken { date, Kind::date, QStringLiteral("yyyyMMdd"), {} }));
    EXPECT_EQ(pattern.tokens.at(1), (NameToken { time, Kind::time, QStringLiteral("HHmmss"), {} }));
    EXPECT_EQ(pattern.tokens.at(2), (NameToken { text, Kind::text, {}, {} }));
    EXPECT_NE(date, time);

    // Writing a block through its id; a write for an id no block has changes nothing.
    NameToken edited = NamePatternEdit::token(pattern, text);
    // `edited` is a copy, so the pattern stays as it was until setToken() finds the block with the
    // same id and overwrites it.
    edited.text = QStringLiteral("boda");
    NamePatternEdit::setToken(pattern, edited);
    EXPECT_EQ(pattern.tokens.at(2).text, QStringLiteral("boda"));
    const NamePattern before = pattern;
    NamePatternEdit::setToken(pattern, NameToken::make(Kind::text, QStringLiteral("x")));
    EXPECT_EQ(pattern, before);

    // A stale id reads as a fresh empty text block that is not in the pattern.
    const NameToken stale = NamePatternEdit::token(pattern, QUuid::createUuid());
    EXPECT_EQ(stale.kind, Kind::text);
    EXPECT_TRUE(stale.text.isEmpty());
    EXPECT_TRUE(stale.format.isEmpty());
    EXPECT_FALSE(stale.id.isNull());
    EXPECT_EQ(pattern, before);

    NamePatternEdit::clear(pattern);
    EXPECT_TRUE(pattern.tokens.isEmpty());
    EXPECT_EQ(pattern.separator, QStringLiteral("-"));

    const QList<NamePatternPreset> presets = NamePattern::presets();
    // A template replaces the separator as well as the blocks. Since clear() kept "-", the "_"
    // expected below can only come from the template.
    NamePatternEdit::applyPreset(pattern, presets.last());
    ASSERT_EQ(pattern.tokens.size(), 1);
    EXPECT_EQ(pattern.tokens.first().kind, Kind::original);
    EXPECT_EQ(pattern.separator, QStringLiteral("_"));
}

TEST(NamePatternEditor, TemplatesFollowThePalette)
{
    // Titles in the order presetsFor() returns them; the comparisons below therefore check the
    // order of the templates too.
    const auto titles = [](const QList<Kind> &kinds) {
        QStringList list;
        for (const NamePatternPreset &preset : NamePatternEdit::presetsFor(kinds))
            list.append(preset.title);
        return list;
    };
    QStringList all;
    for (const NamePatternPreset &preset : NamePattern::presets())
        all.append(preset.title);
    EXPECT_EQ(titles(kIngestKinds), all);
    EXPECT_EQ(all.size(), 7);
    // Of the ingest kinds, the export palette lacks just the session, and that takes two of the
    // seven templates away. The rest keep their order.
    EXPECT_EQ(titles(kExportKinds),
        (QStringList { QStringLiteral("Fecha · Número"), QStringLiteral("Fecha · Hora · Número"),
            QStringLiteral("Fecha · Nombre original"), QStringLiteral("Cámara · Fecha · Número"),
            QStringLiteral("Solo el nombre original") }));
    EXPECT_EQ(
        titles({ Kind::original }), QStringList { QStringLiteral("Solo el nombre original") });
    EXPECT_TRUE(titles({}).isEmpty());
}

TEST(NamePatternEditor, WarningCounterControlsAndPresence)
{
    struct Case
    {
        QList<Kind> kinds;
        bool warning;
        bool counter;
    };
    // The warning needs at least one block and neither a counter nor an original name among them,
    // so an empty pattern does not warn. The counter controls depend on the counter alone: the
    // last row shows them without a warning.
    const Case cases[] = {
        { {}, false, false },
        { { Kind::original }, false, false },
        { { Kind::counter }, false, true },
        { { Kind::date, Kind::time, Kind::text }, true, false },
        { { Kind::session, Kind::camera, Kind::folder }, true, false },
        { { Kind::date, Kind::session, Kind::counter }, false, true },
    };
    for (const Case &testCase : cases) {
        NamePattern pattern { {}, QStringLiteral("_") };
        for (const Kind kind : testCase.kinds)
            NamePatternEdit::add(pattern, kind);
        // The cases have no name, so the pattern's JSON tells which one failed.
        SCOPED_TRACE(pattern.jsonString().toStdString());
        EXPECT_EQ(NamePatternEdit::showsWarning(pattern), testCase.warning);
        EXPECT_EQ(NamePatternEdit::showsCounterControls(pattern), testCase.counter);
        // A text block may be used many times and so never counts as present: the fourth row adds
        // one, and isPresent() still says no for it.
        for (const Kind kind : NameTokenKinds::allCases()) {
            EXPECT_EQ(NamePatternEdit::isPresent(pattern, kind),
                kind != Kind::text && testCase.kinds.contains(kind));
        }
    }
    EXPECT_EQ(NamePatternEdit::separatorGlyph(QStringLiteral(" ")), QStringLiteral("␣"));
    EXPECT_EQ(NamePatternEdit::separatorGlyph(QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(NamePatternEdit::separatorGlyph(QStringLiteral("  ")), QStringLiteral("  "));
    EXPECT_TRUE(NamePatternEdit::separatorGlyph(QString()).isEmpty());
}

// Parses what the probe printed. A failing exit code is recorded with the error output but does
// not stop the caller, which then reads whatever could be parsed.
QJsonDocument probeJson(const QStringList &arguments)
{
    const ToolResult result = runProbe(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out);
}

TEST(NamePatternEditor, ProbeEditsAndListsTemplates)
{
    const NamePattern start = abc();
    struct Case
    {
        QStringList ops;
        const char *texts;
        bool warning;
    };
    // Each edit sees the positions the previous one left: C,A,B; then A to the end; a stale
    // position and a move out of range change nothing; B leaves; a counter comes.
    const Case cases[] = {
        { { QStringLiteral("drop:0:2") }, "BCA", true },
        { { QStringLiteral("drop:2:0"), QStringLiteral("dropend:1"), QStringLiteral("move:7:1"),
              QStringLiteral("move:0:-1"), QStringLiteral("remove:1"),
              QStringLiteral("add:counter") },
            "CA", false },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.ops.join(QLatin1Char(' ')).toStdString());
        // Both cases start from the same JSON, with the edits as further arguments. In "drop:0:2"
        // the numbers are the positions of the dragged block and of its target: A goes onto C,
        // giving "BCA".
        const QJsonObject result = probeJson(
            QStringList { QStringLiteral("name"), QStringLiteral("edit"), start.jsonString() }
            + testCase.ops)
                                       .object();
        const std::optional<NamePattern> edited
            = NamePattern::fromJson(result.value(QStringLiteral("pattern")).toObject());
        // The lines below dereference the optional, so the test has to stop here if the pattern
        // cannot be read back.
        ASSERT_TRUE(edited);
        EXPECT_EQ(textsOf(*edited), QString::fromLatin1(testCase.texts));
        EXPECT_EQ(edited->separator, QStringLiteral("-"));
        EXPECT_EQ(result.value(QStringLiteral("warning")).toBool(), testCase.warning);
        // The added counter has no text, so it is missing from "CA"; this comparison and the
        // warning, now gone, are what reveal it.
        EXPECT_EQ(result.value(QStringLiteral("counterControls")).toBool(),
            edited->contains(Kind::counter));
    }

    // The word "default" stands where the other cases pass a pattern as JSON. The template is
    // picked by its title and replaces the blocks.
    const QJsonObject preset
        = probeJson({ QStringLiteral("name"), QStringLiteral("edit"), QStringLiteral("default"),
                        QStringLiteral("preset:Fecha · Hora · Número") })
              .object();
    const std::optional<NamePattern> fromPreset
        = NamePattern::fromJson(preset.value(QStringLiteral("pattern")).toObject());
    ASSERT_TRUE(fromPreset);
    EXPECT_EQ(fromPreset->tokens.size(), 3);
    EXPECT_EQ(fromPreset->tokens.at(1).kind, Kind::time);

    // The same kinds as kExportKinds, so the count agrees with the five titles checked above.
    EXPECT_EQ(probeJson({ QStringLiteral("name"), QStringLiteral("presets"),
                            QStringLiteral("text,original,counter,date,time,camera,folder") })
                  .array()
                  .size(),
        5);
    // An unknown kind must make the probe fail. runProbe is called directly because probeJson
    // expects exit code 0.
    EXPECT_NE(runProbe({ QStringLiteral("name"), QStringLiteral("edit"), QStringLiteral("default"),
                           QStringLiteral("add:nada") })
                  .exitCode,
        0);
}

} // namespace
