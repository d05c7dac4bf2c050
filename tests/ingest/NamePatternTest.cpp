// The file-naming model: rendering names from blocks, the date formatters, the stored JSON form,
// the older placeholder strings, the fixed tables, and the probe's name command.

#include "IngestTestSupport.h"

#include "support/Tools.h"

#include "naming/NameDateFormatter.h"
#include "naming/NamePattern.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace {

using Kind = NameToken::Kind;

// 6 October 2026, 14:30:05 in local time: a Tuesday, the 279th day of the year.
QDateTime sampleDate()
{
    // No zone is given, so Qt takes these fields as local time. The formatters also write local
    // fields, so the expected text does not depend on the zone of the machine running the tests.
    return QDateTime(QDate(2026, 10, 6), QTime(14, 30, 5));
}

// Camera, original and folder are left unset on purpose: the rendering cases rely on such blocks
// giving no part, and a case that needs one sets it itself.
NameValues sampleValues()
{
    NameValues values;
    values.date = sampleDate();
    values.seq = 1;
    values.digits = 4;
    values.session = QStringLiteral("Boda");
    return values;
}

// An empty format is passed on as it is, and rendering then falls back to the default of the kind:
// a time block without one gives 143005 for the sample date. The id is new on each call, and
// pattern equality includes ids, so two patterns built from the same arguments do not compare
// equal.
NameToken block(Kind kind, const QString &format = QString(), const QString &text = QString())
{
    return NameToken { QUuid::createUuid(), kind, format, text };
}

NamePattern pattern(const QList<NameToken> &tokens, const QString &separator = QStringLiteral("_"))
{
    return NamePattern { tokens, separator };
}

// Reduces a pattern to its layout, so patterns whose ids are random can be compared with a fixed
// list.
QList<Kind> kindsOf(const NamePattern &pattern)
{
    QList<Kind> kinds;
    for (const NameToken &token : pattern.tokens)
        kinds.append(token.kind);
    return kinds;
}

// Checks whole names: the blocks' parts joined by the separator and then cleaned. Parts that come
// out empty are dropped before joining, which is why a missing camera between date and counter
// gives 20261006_0001 with one underscore.
TEST(NamePattern, RendersNames)
{
    // Starts from fresh sample values on each call, so a change made for one row cannot leak into
    // another and a row shows just the field it is about.
    const auto with = [](const std::function<void(NameValues &)> &change) {
        NameValues values = sampleValues();
        change(values);
        return values;
    };
    const NameValues sample = sampleValues();
    // Two spaces before, three in the middle and one after: the outer ones must vanish, and the
    // inner run must become a single joining character.
    const QString session = QStringLiteral("  Boda   de Ana ");
    // 100 of these take 300 bytes, over the 200-byte limit on a name. 66 of them take 198 bytes
    // and a 67th would make 201, so the cut has to fall after 66 characters, not after 200.
    const QString euros = QString(100, QChar(0x20AC)); // 3 bytes each in UTF-8
    struct Case
    {
        const char *what;
        NamePattern pattern;
        NameValues values;
        QString name;
    };
    // The session block joins its words with the separator, except that an empty separator or a
    // dot is replaced by an underscore. The clean-up of the whole name turns slashes and colons
    // into hyphens, removes leading dots and trims outer spaces, including the no-break and
    // ideographic ones. For example, "  ..IMG 1/2  " ends as "IMG 1-2", with its inner space kept.
    // The length limit counts UTF-8 bytes.
    const QList<Case> cases {
        { "no blocks", pattern({}), sample, QString() },
        { "every part empty", pattern({ block(Kind::camera), block(Kind::folder) }), sample,
            QString() },
        { "the default pattern", NamePattern::defaultPattern(), sample,
            QStringLiteral("20261006_Boda_0001") },
        { "an absent camera leaves no doubled separator",
            pattern({ block(Kind::date), block(Kind::camera), block(Kind::counter) }), sample,
            QStringLiteral("20261006_0001") },
        { "an empty camera is an absent one",
            pattern({ block(Kind::date), block(Kind::camera), block(Kind::counter) }),
            with([](NameValues &v) { v.camera = QString(); }), QStringLiteral("20261006_0001") },
        { "camera spaces removed", pattern({ block(Kind::camera) }),
            with([](NameValues &v) { v.camera = QStringLiteral("Canon EOS R5"); }),
            QStringLiteral("CanonEOSR5") },
        { "session words joined by -", pattern({ block(Kind::session) }, QStringLiteral("-")),
            with([&](NameValues &v) { v.session = session; }), QStringLiteral("Boda-de-Ana") },
        { "session words joined by _ for .", pattern({ block(Kind::session) }, QStringLiteral(".")),
            with([&](NameValues &v) { v.session = session; }), QStringLiteral("Boda_de_Ana") },
        { "session words joined by _ for none", pattern({ block(Kind::session) }, QString()),
            with([&](NameValues &v) { v.session = session; }), QStringLiteral("Boda_de_Ana") },
        { "session words joined by one space",
            pattern({ block(Kind::session) }, QStringLiteral(" ")),
            with([&](NameValues &v) { v.session = session; }), QStringLiteral("Boda de Ana") },
        { "session and counter with -",
            pattern({ block(Kind::session), block(Kind::counter) }, QStringLiteral("-")),
            with([&](NameValues &v) { v.session = session; }), QStringLiteral("Boda-de-Ana-0001") },
        { "date with slashes", pattern({ block(Kind::date, QStringLiteral("dd/MM/yyyy")) }), sample,
            QStringLiteral("06-10-2026") },
        { "time fallback", pattern({ block(Kind::time) }), sample, QStringLiteral("143005") },
        { "time format", pattern({ block(Kind::time, QStringLiteral("HH-mm-ss")) }), sample,
            QStringLiteral("14-30-05") },
        { "abbreviated weekday", pattern({ block(Kind::date, QStringLiteral("EEE")) }), sample,
            QStringLiteral("Tue") },
        { "an invalid date gives no part", pattern({ block(Kind::date), block(Kind::counter) }),
            with([](NameValues &v) { v.date = QDateTime(); }), QStringLiteral("0001") },
        { "text colon", pattern({ block(Kind::text, QString(), QStringLiteral("a:b")) }), sample,
            QStringLiteral("a-b") },
        { "leading dots removed", pattern({ block(Kind::text, QString(), QStringLiteral(".raw")) }),
            sample, QStringLiteral("raw") },
        { "original kept, then cleaned as a whole", pattern({ block(Kind::original) }),
            with([](NameValues &v) { v.original = QStringLiteral("  ..IMG 1/2  "); }),
            QStringLiteral("IMG 1-2") },
        { "folder", pattern({ block(Kind::folder), block(Kind::counter) }),
            with([](NameValues &v) { v.folder = QStringLiteral("Viaje:Roma\n"); }),
            QStringLiteral("Viaje-Roma_0001") },
        { "leading and trailing spaces trimmed", pattern({ block(Kind::original) }),
            with([](NameValues &v) { v.original = QStringLiteral("\u00A0 IMG 1\u3000 "); }),
            QStringLiteral("IMG 1") },
        { "250 ASCII characters cut to 200", pattern({ block(Kind::original) }),
            with([](NameValues &v) { v.original = QString(250, QLatin1Char('a')); }),
            QString(200, QLatin1Char('a')) },
        { "a four-byte character goes whole", pattern({ block(Kind::original) }),
            with([](NameValues &v) {
                // 199 bytes plus a four-byte character make 203. Cutting at exactly 200 would
                // leave one byte of the character, so it is dropped whole and 199 letters remain.
                // In a QString it is a surrogate pair, which must not be split either.
                v.original = QString(199, QLatin1Char('a')) + QStringLiteral("\U0001F600");
            }),
            QString(199, QLatin1Char('a')) },
        { "a letter and its accent go together", pattern({ block(Kind::original) }),
            with([](NameValues &v) {
                // 198 letters, an "e" of one byte and a combining accent of two make 201 bytes.
                // Dropping just the accent would fit, at 199, but would change the letter the
                // reader sees, so the "e" goes with it and 198 remain.
                v.original = QString(198, QLatin1Char('a')) + QStringLiteral("e\u0301");
            }),
            QString(198, QLatin1Char('a')) },
        { "three-byte characters cut to 66", pattern({ block(Kind::original) }),
            with([&](NameValues &v) { v.original = euros; }), euros.left(66) },
    };
    for (const Case &test : cases) {
        // The rows share one assertion, so the trace is what tells which of them failed.
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.pattern.render(test.values), test.name);
    }
}

// Renders single blocks, without the cleaning that the pattern applies to the joined name. It
// fixes which step does what: a date or an original name keeps its slash here and loses it later,
// while a text block is already trimmed and has its slash replaced.
TEST(NamePattern, RendersBlockPartsBeforeTheCleanUp)
{
    NameValues values = sampleValues();
    // The leading dot and the slash would both be changed in a full render, so seeing them
    // unchanged shows that the block itself leaves the original name alone.
    values.original = QStringLiteral(".IMG/1");
    values.session = QStringLiteral(" a b ");
    struct Case
    {
        NameToken token;
        QString separator;
        QString part;
    };
    // The session rows show that a block needs the pattern's separator even when rendered by
    // itself: " a b " gives a+b with a plus sign, but a_b with a dot.
    const QList<Case> cases {
        { block(Kind::date, QStringLiteral("dd/MM/yyyy")), QStringLiteral("_"),
            QStringLiteral("06/10/2026") },
        { block(Kind::date), QStringLiteral("_"), QStringLiteral("20261006") },
        { block(Kind::original), QStringLiteral("_"), QStringLiteral(".IMG/1") },
        { block(Kind::session), QStringLiteral("+"), QStringLiteral("a+b") },
        { block(Kind::session), QStringLiteral("."), QStringLiteral("a_b") },
        { block(Kind::text, QString(), QStringLiteral(" x/y\t")), QStringLiteral("_"),
            QStringLiteral("x-y") },
        // The counter ignores its format.
        { block(Kind::counter, QStringLiteral("yyyy")), QStringLiteral("_"),
            QStringLiteral("0001") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(NameTokenKinds::rawValue(test.token.kind).toStdString());
        EXPECT_EQ(test.token.render(values, test.separator), test.part);
    }
}

// The requested width is held between 1 and 8, so 0 and -3 act as 1 and 12 acts as 8. The minus
// sign counts towards the width: -5 at 4 gives -005, with two zeros and not three. A number longer
// than the width is written in full, as 12345 at 3 shows.
TEST(NamePattern, PadsTheCounterLikePrintf)
{
    // The one value whose negation does not fit in a qint64. Padding that first made the number
    // positive would overflow here; the expected text has all 19 digits and the sign, well past
    // the width of 8.
    constexpr qint64 smallest = std::numeric_limits<qint64>::min();
    struct Case
    {
        qint64 seq;
        qint64 digits;
        QString part;
    };
    const QList<Case> cases {
        { 1, 4, QStringLiteral("0001") },
        { 1, 0, QStringLiteral("1") },
        { 1, -3, QStringLiteral("1") },
        { 1, 12, QStringLiteral("00000001") },
        { 12345, 3, QStringLiteral("12345") },
        { 0, 4, QStringLiteral("0000") },
        { -5, 4, QStringLiteral("-005") },
        { -5, 1, QStringLiteral("-5") },
        { -5, 2, QStringLiteral("-5") },
        { -1234, 8, QStringLiteral("-0001234") },
        { smallest, 8, QStringLiteral("-9223372036854775808") },
    };
    // One token serves all the rows, because the number and the width come from the values and not
    // from the block.
    const NameToken counter = block(Kind::counter);
    for (const Case &test : cases) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(test.seq).arg(test.digits).toStdString());
        NameValues values = sampleValues();
        values.seq = test.seq;
        values.digits = test.digits;
        EXPECT_EQ(counter.render(values, QStringLiteral("_")), test.part);
    }
}

TEST(NamePattern, FormatsDatesWithUnicodePatterns)
{
    // ICU's letters, which differ from Qt's: E weekday, a period, D day of the year, S fraction.
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("EEE"), QStringLiteral("Tue") },
        { QStringLiteral("EEEE d MMM"), QStringLiteral("Tuesday 6 Oct") },
        { QStringLiteral("h a"), QStringLiteral("2 PM") },
        { QStringLiteral("D"), QStringLiteral("279") },
        { QStringLiteral("HHmmssSSS"), QStringLiteral("143005000") },
        { QStringLiteral("yyyy'T'HH"), QStringLiteral("2026T14") },
    };
    for (const auto &[format, text] : cases) {
        SCOPED_TRACE(format.toStdString());
        // The texts are English, such as Tue and PM, so the formatter must not follow the language
        // of the machine.
        EXPECT_EQ(NameDateFormatter::cached(format).string(sampleDate()), text);
        // Compares addresses, not contents: asking twice for the same format must give the same
        // object, so the cache neither rebuilds an entry nor hands out a copy.
        EXPECT_EQ(&NameDateFormatter::cached(format), &NameDateFormatter::cached(format));
    }
    // Every label of the format table is its format applied to the sample date.
    for (const Kind kind : NameTokenKinds::allCases()) {
        // The labels are fixed text in the table, so a new choice has to be given a label that is
        // exactly what its format makes of the sample date.
        for (const NameTokenKinds::FormatChoice &choice : NameTokenKinds::formats(kind)) {
            SCOPED_TRACE(choice.format.toStdString());
            EXPECT_EQ(NameDateFormatter::cached(choice.format).string(sampleDate()), choice.label);
        }
    }
    // 31 December 2025 is a Wednesday in the week that holds 1 January 2026. A pattern using the
    // week-based year, the letter Y, would give 2026 here, while the calendar year, y, gives 2025.
    const QDateTime newYearsEve(QDate(2025, 12, 31), QTime(23, 59, 59));
    EXPECT_EQ(NameDateFormatter::yearFormatter().string(newYearsEve), QStringLiteral("2025"));
    EXPECT_EQ(NameDateFormatter::monthFormatter().string(sampleDate()), QStringLiteral("10"));
    EXPECT_EQ(NameDateFormatter::dayFormatter().string(newYearsEve), QStringLiteral("2025-12-31"));
    // An invalid date gives an empty string rather than an error, which fits the rule that a date
    // block without a valid date leaves no part in the name.
    EXPECT_EQ(NameDateFormatter::dayFormatter().string(QDateTime()), QString());
}

// Numeric patterns are written from the instant's local fields rather than by ICU; they must
// agree with ICU to the second, in zones with summer time and half-hour offsets, across the
// changes of offset, midnights, leap days and centuries. Each zone runs in a process of its
// own, set before the first formatter reads the default zone.
class NumericDates : public testing::TestWithParam<const char *>
{
};

TEST_P(NumericDates, AgreeWithIcu)
{
    // The variable is not restored afterwards, so it stays set for whatever else runs in this
    // process. The call has to stay above the first use of cached() below.
    qputenv("TZ", GetParam());
    // Between them the formats cover padded and unpadded fields, two- and four-digit years, and
    // dates and times alone or together. With "d.M.yy H:m:s", a single-digit field must come out
    // without a zero.
    const QStringList formats {
        QStringLiteral("yyyyMMdd"),
        QStringLiteral("yyyy-MM-dd"),
        QStringLiteral("yyMMdd"),
        QStringLiteral("ddMMyyyy"),
        QStringLiteral("dd-MM-yyyy"),
        QStringLiteral("HHmmss"),
        QStringLiteral("HH-mm-ss"),
        QStringLiteral("HHmm"),
        QStringLiteral("yyyy"),
        QStringLiteral("MM"),
        QStringLiteral("d.M.yy H:m:s"),
        QStringLiteral("yyyy/MM/dd HH_mm_ss"),
    };
    // The instants are gathered once and reused for each format. The regular step gives 7480 of
    // them and the chosen moments add 11 each. As the step is not a whole number of days, hours or
    // minutes, the time of day drifts along with the date.
    std::vector<qint64> seconds;
    // Every 29 days, 7 hours, 11 minutes and 13 seconds from 1600 to 2200.
    for (qint64 s = -11'676'096'000; s < 7'258'118'400; s += 29 * 86400 + 7 * 3600 + 11 * 60 + 13)
        seconds.push_back(s);
    // Around the 2026 changes of offset in Europe and in the United States, midnights, 29
    // February 2000 and 2024 and the turn of the century, a second either side.
    for (const qint64 s : { 1774746000LL, 1792890000LL, 1773558000LL, 1793512800LL, 951782400LL,
             1709164800LL, 946684800LL, 978307200LL, 4102444800LL }) {
        // A step one second short of half an hour gives -7200, -5401, -3602 and so on up to 7192.
        // That covers two hours on both sides, enough for a change of offset of an hour or half an
        // hour, with a different seconds field at each stop.
        for (qint64 offset = -7200; offset <= 7200; offset += 1799)
            seconds.push_back(s + offset);
        seconds.push_back(s - 1);
        seconds.push_back(s + 1);
    }
    for (const QString &format : formats) {
        const NameDateFormatter &formatter = NameDateFormatter::cached(format);
        for (const qint64 s : seconds) {
            // The instant is built in UTC and handed unchanged to both functions, so each has to
            // convert it to the zone under test. A local QDateTime would let Qt's own conversion
            // take part in the comparison.
            const QDateTime date = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
            // Stops at the first difference. A wrong offset would otherwise be reported for
            // thousands of instants in each format.
            ASSERT_EQ(formatter.string(date), formatter.icuString(date))
                << format.toStdString() << " at " << s;
        }
    }
}

// Kolkata is half an hour off the whole hours, Lord Howe moves its clocks by half an hour instead
// of an hour, New York lies behind UTC, and UTC itself has no changes and acts as the plain case.
INSTANTIATE_TEST_SUITE_P(NamePattern, NumericDates,
    testing::Values(
        "Europe/Madrid", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe", "UTC"));

// Formats from many threads at once and compares with names worked out afterwards on a single
// thread. A formatter whose state was disturbed by another thread would show up as a wrong date in
// some of the 4000 names.
TEST(NamePattern, NamesRenderedOnManyThreadsAgree)
{
    // Formats with the same letters in Qt, so Qt gives the expected text independently; the
    // quoted one is new to this process, so its formatter is made while others format.
    const QStringList formats { QStringLiteral("yyyyMMdd"), QStringLiteral("HHmmss"),
        QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd-MM-yyyy"), QStringLiteral("ss.mm.HH") };
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    QList<int> indices(4000);
    std::iota(indices.begin(), indices.end(), 0);
    // Each call builds its own values and pattern. The captured start date and formats are just
    // read, so what the threads really contend for is the cached formatters.
    const auto render = [&](int index) {
        NameValues values;
        // 7919 seconds are 2 h 11 min 59 s, so neighbouring indices differ in hours, minutes and
        // seconds, and 4000 steps run a little past the leap year 2024. Index 1 uses the second
        // format and gives 021159_00001.
        values.date = start.addSecs(qint64(index) * 7919);
        values.seq = index;
        values.digits = 5;
        // Taking the format from the index modulo 5 puts different formats next to each other, so
        // threads use several formatters at the same time and several threads share each one.
        const NamePattern names { { block(Kind::date, formats.at(index % formats.size())),
                                      block(Kind::counter) },
            QStringLiteral("_") };
        return names.render(values);
    };
    // The call waits for all the work, so the lambda's references stay valid, and it keeps the
    // order of the input, so the result at a position belongs to the index with that number.
    const QList<QString> rendered = QtConcurrent::blockingMapped(indices, render);
    // Has to hold before the loop below, which reads the results by index.
    ASSERT_EQ(rendered.size(), indices.size());
    for (const int index : std::as_const(indices)) {
        const QDateTime date = start.addSecs(qint64(index) * 7919);
        const QString expected = QLocale::c().toString(date, formats.at(index % formats.size()))
            + QLatin1Char('_') + QStringLiteral("%1").arg(index, 5, 10, QLatin1Char('0'));
        ASSERT_EQ(rendered.at(index), expected) << index;
    }
}

// Pins the exact stored text, because patterns saved earlier must go on being readable. Writing
// and then reading must give back an equal pattern, ids included.
TEST(NamePattern, WritesTheStoredForm)
{
    // Given in lower case so that the expected text below shows the id being written in upper
    // case, without braces.
    const QUuid first = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00cf4fc964ff"));
    const QUuid second = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000a"));
    const NamePattern stored {
        { NameToken { first, Kind::date, QStringLiteral("yyyy-MM-dd"), QString() },
            NameToken { second, Kind::text, QString(), QStringLiteral("Boda \"Ana\" ñ") } },
        QStringLiteral(" ")
    };
    const QString text = stored.jsonString();
    // The text is compact, with keys in alphabetical order. Empty strings are written rather than
    // left out, which matters because reading refuses a token that lacks its format or text.
    // Quotes are escaped, and the ñ stays as it is.
    EXPECT_EQ(text,
        QStringLiteral("{\"separator\":\" \",\"tokens\":[{\"format\":\"yyyy-MM-dd\","
                       "\"id\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\",\"kind\":\"date\","
                       "\"text\":\"\"},{\"format\":\"\",\"id\":"
                       "\"00000000-0000-0000-0000-00000000000A\",\"kind\":\"text\","
                       "\"text\":\"Boda \\\"Ana\\\" ñ\"}]}"));
    EXPECT_EQ(NamePattern::fromJSON(text), stored);
    // Lowering the text also changes the format and the words of the text block, so just the id is
    // compared: ids are read in either case.
    EXPECT_EQ(NamePattern::fromJSON(text.toLower())->tokens.at(0).id, first);
    EXPECT_EQ(NamePattern::fromJSON(NamePattern {}.jsonString()), NamePattern {});
    for (const Kind kind : NameTokenKinds::allCases()) {
        // The text is set for each kind, including those that do not use it in a name, to check
        // that storing keeps it anyway.
        const NamePattern one { { NameToken::make(kind, QStringLiteral("t")) },
            QStringLiteral("-") };
        EXPECT_EQ(NamePattern::fromJSON(one.jsonString()), one);
    }
}

// Reading is all or nothing: a missing key, a wrong type, an unknown kind or a badly written id
// makes the whole text unreadable. Extra keys are the exception and are ignored.
TEST(NamePattern, ReadsOnlyWellFormedStoredText)
{
    // The first argument goes inside the braces of a single token and the second after the
    // separator, inside the outer object. A row can thus add or spoil something at either level.
    const auto text = [](const QString &tokenFields, const QString &rest = QString()) {
        return QStringLiteral("{\"tokens\":[{%1}],\"separator\":\"_\"%2}").arg(tokenFields, rest);
    };
    // Kept apart from the other fields so that rows can leave out the kind, the format or the text
    // and still carry a valid id.
    const QString id = QStringLiteral("\"id\":\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\"");
    const QString fields = id + QStringLiteral(",\"kind\":\"date\",\"format\":\"\",\"text\":\"\"");
    struct Case
    {
        const char *what;
        QString text;
        bool reads;
    };
    // The rows that start from fields and call replace() work on a copy, since replace() changes
    // the string in place, and spoil one thing each. This way a refusal can be put down to that
    // one thing. In the lower-case row the id alone changes, as the rest has no capitals.
    const QList<Case> cases {
        { "well formed", text(fields), true },
        { "extra keys ignored",
            text(fields + QStringLiteral(",\"x\":1"), QStringLiteral(",\"y\":[]")), true },
        { "lower-case id", text(fields.toLower()), true },
        { "no tokens at all", QStringLiteral("{\"tokens\":[],\"separator\":\"\"}"), true },
        { "empty text", QString(), false },
        { "not JSON", QStringLiteral("{fecha}_{num}"), false },
        { "an array", QStringLiteral("[]"), false },
        { "a string", QStringLiteral("\"x\""), false },
        { "no separator", QStringLiteral("{\"tokens\":[]}"), false },
        { "null separator", QStringLiteral("{\"tokens\":[],\"separator\":null}"), false },
        { "numeric separator", QStringLiteral("{\"tokens\":[],\"separator\":1}"), false },
        { "no tokens key", QStringLiteral("{\"separator\":\"_\"}"), false },
        { "tokens not an array", QStringLiteral("{\"tokens\":{},\"separator\":\"_\"}"), false },
        { "a token not an object", QStringLiteral("{\"tokens\":[\"date\"],\"separator\":\"_\"}"),
            false },
        { "no text", text(id + QStringLiteral(",\"kind\":\"date\",\"format\":\"\"")), false },
        { "no format", text(id + QStringLiteral(",\"kind\":\"date\",\"text\":\"\"")), false },
        { "no kind", text(id + QStringLiteral(",\"format\":\"\",\"text\":\"\"")), false },
        { "no id", text(QStringLiteral("\"kind\":\"date\",\"format\":\"\",\"text\":\"\"")), false },
        { "kind year",
            text(QString(fields).replace(QStringLiteral("date"), QStringLiteral("year"))), false },
        { "kind in other case",
            text(QString(fields).replace(QStringLiteral("date"), QStringLiteral("Date"))), false },
        { "numeric text",
            text(QString(fields).replace(
                QStringLiteral("\"text\":\"\""), QStringLiteral("\"text\":0"))),
            false },
        { "null format",
            text(QString(fields).replace(
                QStringLiteral("\"format\":\"\""), QStringLiteral("\"format\":null"))),
            false },
        { "id in braces",
            text(QString(fields)
                     .replace(QStringLiteral("\"6F"), QStringLiteral("\"{6F"))
                     .replace(QStringLiteral("FF\","), QStringLiteral("FF}\","))),
            false },
        { "id without hyphens",
            text(QStringLiteral("\"id\":\"6F9619FF8B86D011B42D00CF4FC964FF\",\"kind\":\"date\","
                                "\"format\":\"\",\"text\":\"\"")),
            false },
        { "id not hexadecimal",
            text(QString(fields).replace(QStringLiteral("6F96"), QStringLiteral("6G96"))), false },
        { "numeric id",
            text(QStringLiteral("\"id\":7,\"kind\":\"date\",\"format\":\"\",\"text\":\"\"")),
            false },
        { "trailing garbage", text(fields) + QStringLiteral("x"), false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // A refused text gives an empty optional, not a default pattern, so the caller can tell
        // unreadable text from a pattern without blocks.
        EXPECT_EQ(NamePattern::fromJSON(test.text).has_value(), test.reads)
            << test.text.toStdString();
    }
}

// Checks how strings with placeholders in braces become blocks. Known placeholders turn into their
// kinds, and what stands between them turns into text blocks once the separator characters at its
// ends are removed.
TEST(NamePattern, ConvertsOlderPlaceholderStrings)
{
    // Has no id, because converted blocks get new ones that cannot be written down beforehand.
    struct Block
    {
        Kind kind;
        QString format;
        QString text;
    };
    struct Case
    {
        QString legacy;
        QList<Block> blocks;
        QString separator;
    };
    const QString date = QStringLiteral("yyyyMMdd");
    const QString time = QStringLiteral("HHmmss");
    // A single separator character between two placeholders becomes the pattern's separator, and
    // the first one wins: "{fecha}-{hora}_{num}" gives a hyphen. A longer run such as "-._" is
    // dropped and the separator is an underscore. Placeholders are matched by exact case, so
    // {FECHA} stays as text, as does the unknown {foto}. In "{{hora}}" the inner braces form the
    // placeholder and the outer ones become text.
    const QList<Case> cases {
        { QStringLiteral("{fecha}_{sesion}_{num}"),
            { { Kind::date, date, {} }, { Kind::session, {}, {} }, { Kind::counter, {}, {} } },
            QStringLiteral("_") },
        { QStringLiteral("IMG_{num}"),
            { { Kind::text, {}, QStringLiteral("IMG") }, { Kind::counter, {}, {} } },
            QStringLiteral("_") },
        { QStringLiteral("{fecha}-{hora}_{num}"),
            { { Kind::date, date, {} }, { Kind::time, time, {} }, { Kind::counter, {}, {} } },
            QStringLiteral("-") },
        { QStringLiteral("{fecha}{num}"), { { Kind::date, date, {} }, { Kind::counter, {}, {} } },
            QStringLiteral("_") },
        { QStringLiteral("{foto}"), { { Kind::text, {}, QStringLiteral("{foto}") } },
            QStringLiteral("_") },
        { QStringLiteral("{camara} {original}"),
            { { Kind::camera, {}, {} }, { Kind::original, {}, {} } }, QStringLiteral(" ") },
        { QStringLiteral("__{FECHA}.-{num}--"),
            { { Kind::text, {}, QStringLiteral("{FECHA}") }, { Kind::counter, {}, {} } },
            QStringLiteral("_") },
        { QStringLiteral("{num}-._{num}"), { { Kind::counter, {}, {} }, { Kind::counter, {}, {} } },
            QStringLiteral("_") },
        { QStringLiteral("{{hora}}"),
            { { Kind::text, {}, QStringLiteral("{") }, { Kind::time, time, {} },
                { Kind::text, {}, QStringLiteral("}") } },
            QStringLiteral("_") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.legacy.toStdString());
        const NamePattern converted = NamePattern::fromLegacy(test.legacy);
        EXPECT_EQ(converted.separator, test.separator);
        // An assertion that stops the test, since the loop below reads the converted blocks by the
        // positions of the expected ones.
        ASSERT_EQ(converted.tokens.size(), test.blocks.size());
        // Collects the ids to show that they differ: a repeated id would make the set smaller than
        // the list of blocks. The null id is ruled out separately, as a single block with it would
        // pass the count.
        QSet<QUuid> ids;
        for (qsizetype i = 0; i < test.blocks.size(); ++i) {
            const NameToken &token = converted.tokens.at(i);
            EXPECT_EQ(token.kind, test.blocks.at(i).kind) << i;
            EXPECT_EQ(token.format, test.blocks.at(i).format) << i;
            EXPECT_EQ(token.text, test.blocks.at(i).text) << i;
            ids.insert(token.id);
        }
        EXPECT_EQ(ids.size(), test.blocks.size());
        EXPECT_FALSE(ids.contains(QUuid()));
    }
    // Nothing is left to convert in an empty string or in one made of separator characters alone,
    // so the default pattern is returned instead of one without blocks. As equality includes ids,
    // it has to be the shared default and not a new pattern that looks the same.
    EXPECT_EQ(NamePattern::fromLegacy(QString()), NamePattern::defaultPattern());
    EXPECT_EQ(NamePattern::fromLegacy(QStringLiteral("_-. ")), NamePattern::defaultPattern());
    // Converting the same string twice gives different ids, so a converted pattern has to be
    // stored if its ids are to last.
    EXPECT_NE(NamePattern::fromLegacy(QStringLiteral("{num}")).tokens.at(0).id,
        NamePattern::fromLegacy(QStringLiteral("{num}")).tokens.at(0).id);
}

TEST(NamePattern, FixedTables)
{
    const QList<Kind> kinds = NameTokenKinds::allCases();
    QStringList raw;
    for (const Kind kind : kinds) {
        raw.append(NameTokenKinds::rawValue(kind));
        EXPECT_EQ(NameTokenKinds::fromRaw(NameTokenKinds::rawValue(kind)), kind);
    }
    // These words are what the stored JSON holds as the kind, so changing one would make saved
    // patterns unreadable. The order is fixed here as well.
    EXPECT_EQ(raw.join(QLatin1Char(',')),
        QStringLiteral("date,time,session,counter,camera,original,text,folder"));
    EXPECT_EQ(NameTokenKinds::defaultFormat(Kind::date), QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(NameTokenKinds::defaultFormat(Kind::time), QStringLiteral("HHmmss"));
    EXPECT_EQ(NameTokenKinds::defaultFormat(Kind::session), QString());
    EXPECT_EQ(NameTokenKinds::color(Kind::counter), QColor::fromRgbF(0.35f, 0.70f, 0.40f));

    const NamePattern &standard = NamePattern::defaultPattern();
    // Compares addresses: both functions return the same object, so its ids are the same wherever
    // it is used in the process.
    EXPECT_EQ(&standard, &NamePattern::standard());
    EXPECT_EQ(kindsOf(standard), (QList<Kind> { Kind::date, Kind::session, Kind::counter }));
    EXPECT_EQ(standard.tokens.at(0).format, QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(standard.separator, QStringLiteral("_"));

    // Titles, order, layouts and separators are compared with a written-out list, so adding or
    // moving a preset means changing this list too.
    const QList<NamePatternPreset> presets = NamePattern::presets();
    const QList<std::pair<QString, QList<Kind>>> expected {
        { QStringLiteral("Fecha · Sesión · Número"), { Kind::date, Kind::session, Kind::counter } },
        { QStringLiteral("Fecha · Número"), { Kind::date, Kind::counter } },
        { QStringLiteral("Sesión · Número"), { Kind::session, Kind::counter } },
        { QStringLiteral("Fecha · Hora · Número"), { Kind::date, Kind::time, Kind::counter } },
        { QStringLiteral("Fecha · Nombre original"), { Kind::date, Kind::original } },
        { QStringLiteral("Cámara · Fecha · Número"), { Kind::camera, Kind::date, Kind::counter } },
        { QStringLiteral("Solo el nombre original"), { Kind::original } },
    };
    ASSERT_EQ(presets.size(), expected.size());
    for (qsizetype i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(presets.at(i).title.toStdString());
        EXPECT_EQ(presets.at(i).title, expected.at(i).first);
        EXPECT_EQ(kindsOf(presets.at(i).pattern), expected.at(i).second);
        EXPECT_EQ(presets.at(i).pattern.separator, QStringLiteral("_"));
        for (const NameToken &token : presets.at(i).pattern.tokens) {
            // Preset blocks carry the default format of their kind explicitly, which for kinds
            // without one is an empty string.
            EXPECT_EQ(token.format, NameTokenKinds::defaultFormat(token.kind));
            EXPECT_TRUE(token.text.isEmpty());
        }
    }
    // The first preset is the default pattern itself; the others are made anew each time.
    const QList<NamePatternPreset> again = NamePattern::presets();
    EXPECT_EQ(again.at(0).pattern, standard);
    EXPECT_EQ(presets.at(0).pattern, standard);
    // The kinds, formats, texts and separator of both copies were fixed by the checks above, so
    // the difference lies in the ids.
    EXPECT_NE(again.at(1).pattern, presets.at(1).pattern);

    // Value and label are joined with "=" so that a failure shows both. The last two rows are a
    // space and an empty value, which would be hard to tell apart without the sign.
    QStringList separators;
    for (const NamePattern::Separator &separator : NamePattern::separators())
        separators.append(separator.value + QLatin1Char('=') + separator.label);
    EXPECT_EQ(separators,
        (QStringList { QStringLiteral("_=_  Guion bajo"), QStringLiteral("-=-  Guion"),
            QStringLiteral(".=.  Punto"), QStringLiteral(" =Espacio"),
            QStringLiteral("=Ninguno") }));
}

// A pattern counts as having a unique block when it holds the counter or the original name. Date,
// session, text, camera, folder and time do not count, even together, and a pattern without blocks
// has none.
TEST(NamePattern, FindsItsBlocks)
{
    struct Case
    {
        QList<Kind> kinds;
        bool unique;
    };
    const QList<Case> cases {
        { {}, false },
        { { Kind::date, Kind::session, Kind::text }, false },
        { { Kind::date, Kind::counter }, true },
        { { Kind::original }, true },
        { { Kind::camera, Kind::folder, Kind::time }, false },
    };
    for (const Case &test : cases) {
        NamePattern names;
        for (const Kind kind : test.kinds)
            names.tokens.append(NameToken::make(kind));
        EXPECT_EQ(names.hasUniqueToken(), test.unique);
        // Goes through all the kinds, not just those in the row, so a block wrongly reported as
        // present fails too.
        for (const Kind kind : NameTokenKinds::allCases())
            EXPECT_EQ(names.contains(kind), test.kinds.contains(kind));
    }
}

TEST(NamePattern, ProbeRendersInTheLocalTimeZone)
{
    // Built here and passed to the probe as its JSON text, so this also takes the stored form from
    // one process to another. The quoted T is literal text in the date pattern.
    const QString stored
        = NamePattern { { block(Kind::date, QStringLiteral("yyyyMMdd'T'HHmmss")),
                            block(Kind::date, QStringLiteral("EEE")), block(Kind::session),
                            block(Kind::camera), block(Kind::counter) },
              QStringLiteral("-") }
              .jsonString();
    // The date is read as local time and written in local time: the same wall clock in a zone
    // half an hour off UTC, and on the day summer time begins (this process itself runs in the
    // machine's zone).
    for (const QString &zone :
        { QStringLiteral("Asia/Kolkata"), QStringLiteral("Europe/Madrid") }) {
        SCOPED_TRACE(zone.toStdString());
        // In Madrid the clocks go from 02:00 to 03:00 on this date, so 04:15 comes after the
        // change, and using the winter offset in one direction alone would move the hour. The zone
        // is set in the environment of the probe, which leaves this process as it was.
        const QJsonObject rendered = probeObject(
            { QStringLiteral("name"), QStringLiteral("render"), stored, QStringLiteral("--date"),
                QStringLiteral("2026-03-29T04:15:00"), QStringLiteral("--session"),
                QStringLiteral(" Boda  de Ana"), QStringLiteral("--camera"),
                QStringLiteral("EOS R5"), QStringLiteral("--seq"), QStringLiteral("-7") },
            { QStringLiteral("TZ=") + zone });
        // The double hyphen is the separator followed by the minus sign: -7 at a width of four is
        // -007. The spaces in the session become single hyphens, while those in the camera name
        // are removed.
        EXPECT_EQ(rendered.value(QStringLiteral("name")).toString(),
            QStringLiteral("20260329T041500-Sun-Boda-de-Ana-EOSR5--007"));
        EXPECT_EQ(rendered.value(QStringLiteral("parts")).toArray().size(), 5);
    }
    // The weekday as the C library's own date program spells it.
    const ToolResult weekday = runTool(QStringLiteral("date"),
        { QStringLiteral("-d"), QStringLiteral("2026-10-06 14:30:05"), QStringLiteral("+%a") }, {},
        { QStringLiteral("LC_ALL=C") });
    // Without a successful run there is no weekday to compare with, so the test stops here.
    ASSERT_EQ(weekday.exitCode, 0);
    // The pattern is a single weekday block, so the name is that part alone and can be compared
    // directly with the other program's output once its line end is trimmed.
    const QJsonObject tuesday = probeObject({ QStringLiteral("name"), QStringLiteral("render"),
        QStringLiteral("{\"tokens\":[{\"id\":\"6f9619ff-8b86-d011-b42d-00cf4fc964ff\","
                       "\"kind\":\"date\",\"format\":\"EEE\",\"text\":\"\"}],\"separator\":\"\"}"),
        QStringLiteral("--date"), QStringLiteral("2026-10-06T14:30:05") });
    EXPECT_EQ(tuesday.value(QStringLiteral("name")).toString().toUtf8(), weekday.out.trimmed());
}

TEST(NamePattern, ProbeReadsConvertsAndListsPatterns)
{
    // The stored text has a lower-case id, an unknown key and its keys in another order, so the
    // probe has to read it and write it again rather than echo it.
    const QJsonObject read = probeObject({ QStringLiteral("name"), QStringLiteral("read"),
        QStringLiteral("{\"tokens\":[{\"id\":\"6f9619ff-8b86-d011-b42d-00cf4fc964ff\","
                       "\"kind\":\"counter\",\"format\":\"\",\"text\":\"\",\"extra\":1}],"
                       "\"separator\":\"-\"}") });
    // The probe's answer was parsed and is written again by Qt, which sorts the keys. This
    // therefore checks the id in capitals and the missing extra key, but not the order in which
    // the probe printed them.
    EXPECT_EQ(QJsonDocument(read).toJson(QJsonDocument::Compact),
        QByteArray(
            "{\"separator\":\"-\",\"tokens\":[{\"format\":\"\",\"id\":"
            "\"6F9619FF-8B86-D011-B42D-00CF4FC964FF\",\"kind\":\"counter\",\"text\":\"\"}]}"));
    // The answer here is a bare null and not an object, so the raw output is examined. The exit
    // code is still 0: an unreadable pattern is a normal answer, not a failure of the command.
    const ToolResult unreadable
        = runProbe({ QStringLiteral("name"), QStringLiteral("read"), QStringLiteral("{}") });
    EXPECT_EQ(unreadable.exitCode, 0);
    EXPECT_EQ(unreadable.out.trimmed(), QByteArray("null"));

    const QJsonObject legacy = probeObject(
        { QStringLiteral("name"), QStringLiteral("legacy"), QStringLiteral("IMG_{num}") });
    EXPECT_EQ(legacy.value(QStringLiteral("separator")).toString(), QStringLiteral("_"));
    // The two blocks are the text IMG and the counter; the underscore between them is not kept as
    // text.
    EXPECT_EQ(legacy.value(QStringLiteral("tokens")).toArray().size(), 2);

    const QJsonObject tables = probeObject({ QStringLiteral("name"), QStringLiteral("tables") });
    // Just the sizes are checked, since the contents are compared in the test of the fixed tables.
    // The formats have one entry for each of the eight kinds.
    EXPECT_EQ(tables.value(QStringLiteral("presets")).toArray().size(), 7);
    EXPECT_EQ(tables.value(QStringLiteral("separators")).toArray().size(), 5);
    EXPECT_EQ(tables.value(QStringLiteral("formats")).toArray().size(), 8);
    // Within one process the default pattern and the first preset share their ids.
    EXPECT_EQ(tables.value(QStringLiteral("default")),
        tables.value(QStringLiteral("presets"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("pattern")));
}

} // namespace
