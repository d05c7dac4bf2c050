// The import plan: grouping and numbering in shooting order, folders, names made unique, files
// already imported, and the counter's limits.

#include "ingest/IngestPlan.h"
#include "ingest/IngestScan.h"
#include "support/LocalZone.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace {

// Local time, as the camera's clock and the folder names have it.
QDateTime local(int day, int hour, int minute = 0, int second = 0)
{
    // Year and month are fixed, so only the day varies: day 1 gives the folder 2024-05-01 and the
    // date block 20240501 in the expected paths. A QDateTime built from a date and a time alone is
    // in the machine's own zone.
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

// The default size of 100 is part of the history key, which reads name|size|seconds; a test that
// spells out a key has to use the same size.
IngestItem item(const QString &path, const QDateTime &date, qint64 size = 100,
    std::optional<QString> camera = std::nullopt)
{
    // The .MOV extension, in either letter case, marks a video; the other extensions used here
    // count as stills.
    const bool video = path.endsWith(QLatin1String(".MOV"), Qt::CaseInsensitive);
    // No such file: the item keeps the date given and gets its group key as the scan makes it.
    IngestItem made = makeIngestItem(IngestCandidate { path, size, date, video });
    // The candidate has no camera field, so the camera is put on afterwards. No value means none
    // was recorded, which a test below sets beside an empty text.
    made.camera = std::move(camera);
    return made;
}

// Makes one block per kind, in the order given, each with the settings NameToken::make gives it.
// The order of the kinds is therefore the order of the parts in the file name.
NamePattern patternOfKinds(
    const QList<NameToken::Kind> &kinds, const QString &separator = QStringLiteral("_"))
{
    NamePattern made;
    made.separator = separator;
    for (NameToken::Kind kind : kinds)
        made.tokens.append(NameToken::make(kind));
    return made;
}

// Start 1 with four digits makes the first group 0001. Renaming and the skipping of imported files
// keep the defaults of IngestOptions, so a test that depends on either sets the field itself.
IngestOptions options(IngestStructure structure, const QString &session,
    const NamePattern &namePattern = NamePattern::defaultPattern())
{
    IngestOptions made;
    made.structure = structure;
    made.session = session;
    made.pattern = namePattern;
    made.start = 1;
    made.digits = 4;
    return made;
}

// Keeps the plan's order, so comparing with a list of paths checks the order of the files as well
// as their names.
QStringList relPaths(const QList<PlannedFile> &plan)
{
    QStringList paths;
    for (const PlannedFile &file : plan)
        paths.append(file.relPath);
    return paths;
}

// Folders below this one matter to the plan: files with one base name form a group when they share
// a folder, while 100CANON/IMG_0001 and 101CANON/IMG_0001 are two different shots.
const QString card = QStringLiteral("/media/ana/EOS/DCIM/");

// The JPEG goes in first and the raw is expected first, because files of a group are ordered by
// extension and CR3 sorts before JPG. Both take number 0001, since the counter moves on per group
// and not per file.
TEST(IngestPlan, ARawAndJpegPairShareOneNumberAndName)
{
    const IngestItem jpeg
        = item(card + QStringLiteral("100CANON/IMG_0412.JPG"), local(1, 10), 8000);
    const IngestItem raw
        = item(card + QStringLiteral("100CANON/IMG_0412.CR3"), local(1, 10), 25000);
    const QList<PlannedFile> plan
        = planIngest({ jpeg, raw }, options(IngestStructure::date, QStringLiteral("Boda")), {});
    // The key holds seconds since the epoch, which for a local time depend on the machine's zone.
    // Working them out from the same local() call keeps the expected key right in any zone.
    const QString seconds = QString::number(local(1, 10).toSecsSinceEpoch());
    // Whole PlannedFile values are compared, so the source path, the size and the history key are
    // checked along with the relative path.
    const QList<PlannedFile> expected {
        { raw.url, QStringLiteral("2024-05-01 Boda/20240501_Boda_0001.CR3"), 25000,
            QStringLiteral("IMG_0412.CR3|25000|") + seconds },
        { jpeg.url, QStringLiteral("2024-05-01 Boda/20240501_Boda_0001.JPG"), 8000,
            QStringLiteral("IMG_0412.JPG|8000|") + seconds },
    };
    EXPECT_EQ(plan, expected);
}

// Each case plans its items with an empty history and compares the full list of paths. The options
// are built first because several cases share them or differ in one field.
TEST(IngestPlan, NamesAndFolders)
{
    // Without a counter, each shot of one day renders the same name, 20240501_Boda, which forces
    // the plan to tell them apart with -2 and -3.
    const NamePattern dateSession
        = patternOfKinds({ NameToken::Kind::date, NameToken::Kind::session });
    // A text block with no text renders to nothing. A file cannot be left without a name, so the
    // case below expects the camera's own name, IMG_7.JPG.
    NamePattern emptyText;
    emptyText.tokens.append(NameToken::make(NameToken::Kind::text));
    // With renaming off the pattern has no effect on the names, and with no session the folder is
    // the bare day, 2024-05-01.
    IngestOptions keepNames = options(IngestStructure::date, QString());
    keepNames.rename = false;
    IngestOptions noFolders = options(IngestStructure::none, QStringLiteral("Boda"));
    // A slash left in the session would split the path into one more folder. It becomes a hyphen
    // in both places: 2024-05-01 Boda-Playa/Boda-Playa_0001.JPG.
    IngestOptions slash = options(IngestStructure::date, QStringLiteral("Boda/Playa"),
        patternOfKinds({ NameToken::Kind::session, NameToken::Kind::counter }));
    // Dots and spaces must not survive as a folder name, since ".." would lead out of the
    // destination. The session cleans to nothing and the structure falls back to the day's folder.
    IngestOptions dotSession = options(IngestStructure::session, QStringLiteral(". .."),
        patternOfKinds({ NameToken::Kind::counter }));
    // Spaces alone count as no session: the folder falls back to the day, and the name loses the
    // session block together with its separator, giving 20240501_0001 and not 20240501__0001.
    IngestOptions blankSession = options(IngestStructure::session, QStringLiteral("   "));
    // The outer spaces are trimmed. The inner ones stay in the folder name but turn into
    // underscores in the file name, so one session is written in two ways within a path.
    IngestOptions years = options(IngestStructure::yearDate, QStringLiteral(" Boda en la playa "));
    IngestOptions months
        = options(IngestStructure::yearMonthDate, QStringLiteral("Boda en la playa"));
    IngestOptions named = options(IngestStructure::session, QStringLiteral("Boda"));
    // Two names that differ in letter case would be one file on a file system that ignores case,
    // so the later shot takes a suffix while both keep their own spelling.
    IngestOptions caseOnly = keepNames;

    const struct
    {
        const char *what;
        QList<IngestItem> items;
        // This member shares its name with the helper function above, and so does relPaths. Inside
        // the struct the member hides the function; the initialisers and the loop stand outside it
        // and still call the function.
        IngestOptions options;
        // The paths are narrow literals, which QString reads as UTF-8; the case with ÑandÚ depends
        // on that.
        QStringList relPaths;
    } cases[] = {
        { "equal names in one folder, letter case aside",
            { item(card + QStringLiteral("100CANON/C.JPG"), local(1, 12)),
                item(card + QStringLiteral("100CANON/A.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/B.JPG"), local(1, 11)) },
            options(IngestStructure::date, QStringLiteral("Boda"), dateSession),
            { "2024-05-01 Boda/20240501_Boda.JPG", "2024-05-01 Boda/20240501_Boda-2.JPG",
                "2024-05-01 Boda/20240501_Boda-3.JPG" } },
        { "equal names in different folders",
            { item(card + QStringLiteral("100CANON/A.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/B.JPG"), local(2, 10)) },
            options(IngestStructure::date, QStringLiteral("Boda"), dateSession),
            { "2024-05-01 Boda/20240501_Boda.JPG", "2024-05-02 Boda/20240502_Boda.JPG" } },
        { "camera names kept, the earlier shot keeps the plain name",
            { item(card + QStringLiteral("101CANON/IMG_0001.JPG"), local(1, 9)),
                item(card + QStringLiteral("100CANON/IMG_0001.JPG"), local(1, 10)) },
            keepNames, { "2024-05-01/IMG_0001.JPG", "2024-05-01/IMG_0001-2.JPG" } },
        { "camera names equal but for letter case",
            { item(card + QStringLiteral("100CANON/img_0001.JPG"), local(1, 9)),
                item(card + QStringLiteral("101CANON/IMG_0001.jpg"), local(1, 10)) },
            caseOnly, { "2024-05-01/img_0001.JPG", "2024-05-01/IMG_0001-2.jpg" } },
        { "names beyond ASCII equal but for letter case",
            { item(card + QStringLiteral("100CANON/ÑandÚ.JPG"), local(1, 9)),
                item(card + QStringLiteral("101CANON/ñandú.JPG"), local(1, 10)) },
            caseOnly, { "2024-05-01/ÑandÚ.JPG", "2024-05-01/ñandú-2.JPG" } },
        { "a pattern without blocks",
            { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) },
            options(IngestStructure::date, QString(), NamePattern()), { "2024-05-01/IMG_7.JPG" } },
        { "a pattern of one empty text block",
            { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) },
            options(IngestStructure::date, QString(), emptyText), { "2024-05-01/IMG_7.JPG" } },
        { "no folders", { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) },
            noFolders, { "20240501_Boda_0001.JPG" } },
        { "a session with a slash",
            { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) }, slash,
            { "2024-05-01 Boda-Playa/Boda-Playa_0001.JPG" } },
        { "a session that cleans to a parent folder",
            { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) }, dotSession,
            { "2024-05-01/0001.JPG" } },
        { "a blank session", { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) },
            blankSession, { "2024-05-01/20240501_0001.JPG" } },
        { "a session folder", { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) },
            named, { "Boda/20240501_Boda_0001.JPG" } },
        { "year and day", { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) }, years,
            { "2024/2024-05-01 Boda en la playa/20240501_Boda_en_la_playa_0001.JPG" } },
        { "year, month and day", { item(card + QStringLiteral("100CANON/IMG_7.JPG"), local(1, 9)) },
            months, { "2024/05/2024-05-01 Boda en la playa/20240501_Boda_en_la_playa_0001.JPG" } },
        { "a shot just after local midnight belongs to the new day",
            { item(card + QStringLiteral("100CANON/IMG_8.JPG"), local(2, 0, 0, 1)) }, keepNames,
            { "2024-05-02/IMG_8.JPG" } },
        { "nothing to plan", {}, keepNames, {} },
    };
    for (const auto &testCase : cases) {
        // The cases share one EXPECT line, so without the trace a failure would not tell which of
        // them it belongs to.
        SCOPED_TRACE(testCase.what);
        QStringList expected;
        for (const QString &path : testCase.relPaths)
            expected.append(path);
        EXPECT_EQ(relPaths(planIngest(testCase.items, testCase.options, {})), expected);
    }
}

// The items of each case are given out of order on purpose. A plan that followed the list, or
// sorted single files and not groups, would give different numbers.
TEST(IngestPlan, NumbersFollowShootingOrder)
{
    // The counter shows the place a group was given and the original name shows which group it
    // was, so each expected path can be read as a pair of the two.
    const IngestOptions numbered = options(IngestStructure::none, QString(),
        patternOfKinds({ NameToken::Kind::counter, NameToken::Kind::original }));
    const struct
    {
        const char *what;
        // In the first case A has dates 11:00 and 13:00 and B has 12:00. The group counts by its
        // earliest date, so A takes 0002 and B 0003; counting by the JPEG's 13:00 would swap them.
        // IMG_5.MOV likewise stays with its still under 0001, though IMG_4 was taken a second
        // before the video.
        QList<IngestItem> items;
        // Equal dates fall back to comparing names character by character, so IMG_10 precedes
        // IMG_2. By UTF-16 units the emoji, stored as a surrogate pair starting with D83D, would
        // come before FF21; by code point 1F600 is the larger and comes last. Base names that
        // differ in case still form one group: x.JPG comes out as 0001_X.JPG.
        QStringList relPaths;
    } cases[] = {
        { "the earliest date of each group, not the card's order",
            { item(card + QStringLiteral("100CANON/B.JPG"), local(1, 12)),
                item(card + QStringLiteral("100CANON/A.CR3"), local(1, 11)),
                item(card + QStringLiteral("100CANON/A.JPG"), local(1, 13)),
                item(card + QStringLiteral("101CANON/C.JPG"), local(1, 10)) },
            { "0001_C.JPG", "0002_A.CR3", "0002_A.JPG", "0003_B.JPG" } },
        { "equal dates: the smaller first file name first",
            { item(card + QStringLiteral("100CANON/IMG_2.JPG"), local(1, 10)),
                item(card + QStringLiteral("101CANON/IMG_10.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/IMG_1.JPG"), local(1, 10)) },
            { "0001_IMG_1.JPG", "0002_IMG_10.JPG", "0003_IMG_2.JPG" } },
        { "file names in code-point order, beyond the first plane too",
            { item(card + QStringLiteral("100CANON/\U0001F600.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/\uFF21.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/a.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/B.JPG"), local(1, 10)) },
            { "0001_B.JPG", "0002_a.JPG", "0003_\uFF21.JPG", "0004_\U0001F600.JPG" } },
        { "extensions in raw order, upper case first, kept stable",
            { item(card + QStringLiteral("100CANON/X.cr3"), local(1, 10)),
                item(card + QStringLiteral("100CANON/X.xmp"), local(1, 10)),
                item(card + QStringLiteral("100CANON/x.JPG"), local(1, 10)),
                item(card + QStringLiteral("100CANON/X.CR3"), local(1, 10)) },
            { "0001_X.CR3", "0001_X.JPG", "0001_X.cr3", "0001_X.xmp" } },
        { "a video and a still of one base name",
            { item(card + QStringLiteral("100CANON/IMG_5.MOV"), local(1, 10, 0, 2)),
                item(card + QStringLiteral("100CANON/IMG_5.HEIC"), local(1, 10)),
                item(card + QStringLiteral("100CANON/IMG_4.HEIC"), local(1, 10, 0, 1)) },
            { "0001_IMG_5.HEIC", "0001_IMG_5.MOV", "0002_IMG_4.HEIC" } },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // No history is given, so nothing is left out and the numbers run without gaps from 0001.
        EXPECT_EQ(relPaths(planIngest(testCase.items, numbered, {})), testCase.relPaths);
    }
}

// The imported files leave after the card is numbered and named: what remains keeps the number
// and the name one import of the whole card gives it.
TEST(IngestPlan, ImportedFilesLeaveAfterNaming)
{
    // The raw and the JPEG form one group, yet the history holds just the raw. Files are skipped
    // one by one, so the JPEG stays in the plan and keeps the group's number.
    const IngestItem raw = item(card + QStringLiteral("100CANON/IMG_1.CR3"), local(1, 10));
    const IngestItem jpeg = item(card + QStringLiteral("100CANON/IMG_1.JPG"), local(1, 10));
    const IngestItem done = item(card + QStringLiteral("100CANON/IMG_2.JPG"), local(1, 11));
    const IngestItem next = item(card + QStringLiteral("100CANON/IMG_3.JPG"), local(1, 12));
    // The last key has the name and size of IMG_3.JPG but another date, so it does not match. A
    // card whose numbering starts again may repeat a name and even a size, and such a shot must
    // still be imported.
    const QSet<QString> history { raw.historyKey(), done.historyKey(),
        QStringLiteral("IMG_3.JPG|100|0") };
    IngestOptions skip = options(IngestStructure::none, QStringLiteral("S"));
    skip.skipImported = true;
    // The gap is the point: 0002 belonged to the skipped IMG_2.JPG, and IMG_3.JPG keeps 0003
    // instead of moving up.
    EXPECT_EQ(relPaths(planIngest({ raw, jpeg, done, next }, skip, history)),
        (QStringList {
            QStringLiteral("20240501_S_0001.JPG"), QStringLiteral("20240501_S_0003.JPG") }));
    // With the option off the same history is passed and has no effect: the four files return
    // under the numbers they had.
    skip.skipImported = false;
    EXPECT_EQ(relPaths(planIngest({ raw, jpeg, done, next }, skip, history)),
        (QStringList { QStringLiteral("20240501_S_0001.CR3"), QStringLiteral("20240501_S_0001.JPG"),
            QStringLiteral("20240501_S_0002.JPG"), QStringLiteral("20240501_S_0003.JPG") }));
    skip.skipImported = true;
    // Both files are in the history, so the result is an empty plan.
    EXPECT_TRUE(planIngest({ raw, done }, skip, history).isEmpty());
}

// An import cut short, or one that missed a disk, is taken up again: every case plans the rest
// of the card exactly as the one import of the whole card planned it.
TEST(IngestPlan, TheRestOfACardIsNamedAsOneImportNamesIt)
{
    // Shot n is taken n seconds after 10:00, so the list is already in shooting order and the
    // shot's number equals its counter: IMG_0011 becomes 0011.
    QList<IngestItem> twenty;
    for (int shot = 1; shot <= 20; ++shot)
        twenty.append(
            item(card + QStringLiteral("100CANON/IMG_%1.JPG").arg(shot, 4, 10, QLatin1Char('0')),
                local(1, 10, 0, shot)));
    // Renaming off, two card folders with the same names: the later shots take "-2".
    QList<IngestItem> twoFolders;
    // The third character of the folder name, 0 in 100CANON and 1 in 101CANON, sets the minute.
    // The second folder is thus shot a minute later, and its names are the ones that take the
    // suffix.
    for (const char *folder : { "100CANON", "101CANON" }) {
        for (int shot = 1; shot <= 3; ++shot)
            twoFolders.append(
                item(card + QLatin1String(folder) + QStringLiteral("/IMG_%1.JPG").arg(shot),
                    local(1, 10, folder[2] == '0' ? 0 : 1, shot)));
    }
    IngestOptions numbered = options(IngestStructure::none, QString());
    // Copied before skipImported is switched on further down, so both option sets start with the
    // same setting and each case turns it on in its own copy.
    IngestOptions original = numbered;
    original.rename = false;
    struct Case
    {
        const char *what;
        QList<IngestItem> items;
        IngestOptions options;
        // The shots already imported: the first `imported` of the card's order.
        int imported;
    };
    // With three of the two folders' files imported, the rest must still be called IMG_1-2 to
    // IMG_3-2, although no other file in the remaining plan claims the plain names. With four
    // imported, IMG_2-2 and IMG_3-2 remain.
    const QList<Case> cases {
        { "half of twenty imported", twenty, numbered, 10 },
        { "three of twenty imported", twenty, numbered, 3 },
        { "all but the last imported", twenty, numbered, 19 },
        { "the first folder imported", twoFolders, original, 3 },
        { "a name of each folder imported", twoFolders, original, 4 },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        IngestOptions whole = testCase.options;
        // This plan of the whole card is the reference: its first entries provide the history, and
        // its tail is what the second plan has to equal.
        const QList<PlannedFile> once = planIngest(testCase.items, whole, {});
        // The loop below reads entries by position, so the size is asserted first; a shorter plan
        // would put at() out of range.
        ASSERT_EQ(once.size(), testCase.items.size());
        QSet<QString> history;
        for (int i = 0; i < testCase.imported; ++i)
            history.insert(once.at(i).historyKey);
        whole.skipImported = true;
        // The comparison covers sources, sizes and keys as well as names, and mid() keeps the
        // order, so for 10 of twenty it expects entries 11 to 20 exactly.
        EXPECT_EQ(planIngest(testCase.items, whole, history), once.mid(testCase.imported));
    }
    // The names the rest gets, spelt out.
    QSet<QString> firstHalf;
    // Here the keys come from the items themselves and not from a plan, which also checks that
    // both spell the key alike.
    for (int i = 0; i < 10; ++i)
        firstHalf.insert(twenty.at(i).historyKey());
    numbered.skipImported = true;
    const QStringList rest = relPaths(planIngest(twenty, numbered, firstHalf));
    ASSERT_EQ(rest.size(), 10);
    EXPECT_EQ(rest.constFirst(), QStringLiteral("20240501_0011.JPG"));
    EXPECT_EQ(rest.constLast(), QStringLiteral("20240501_0020.JPG"));
}

// One camera name serves a whole group. Were it taken file by file, the raw and the JPEG of one
// shot could get different names whenever just one of them records the camera.
TEST(IngestPlan, TheCameraIsTheFirstOneRecordedInTheGroup)
{
    const IngestOptions cameraNames = options(IngestStructure::none, QString(),
        patternOfKinds({ NameToken::Kind::camera, NameToken::Kind::counter }));
    // The first raw records no camera and borrows the JPEG's. In the second pair the JPEG's empty
    // text must not count as a camera, so R5 is used for both. The video has none at all, and its
    // block disappears with the separator: 0003.MOV.
    const QList<IngestItem> items {
        item(card + QStringLiteral("100CANON/IMG_1.JPG"), local(1, 10), 1,
            QStringLiteral("Canon EOS R6")),
        item(card + QStringLiteral("100CANON/IMG_1.CR3"), local(1, 10), 1),
        item(card + QStringLiteral("100CANON/IMG_2.JPG"), local(1, 11), 1, QString()),
        item(card + QStringLiteral("100CANON/IMG_2.CR3"), local(1, 11), 1, QStringLiteral("R5")),
        item(card + QStringLiteral("100CANON/IMG_3.MOV"), local(1, 12), 1),
    };
    // Spaces inside the camera name are dropped, so Canon EOS R6 is written CanonEOSR6.
    EXPECT_EQ(relPaths(planIngest(items, cameraNames, {})),
        (QStringList { QStringLiteral("CanonEOSR6_0001.CR3"), QStringLiteral("CanonEOSR6_0001.JPG"),
            QStringLiteral("R5_0002.CR3"), QStringLiteral("R5_0002.JPG"),
            QStringLiteral("0003.MOV") }));
}

// Adding one to the largest qint64 is undefined in C++, so the counter has to stay where it is.
// The number then repeats, and the suffix for equal names keeps the files apart.
TEST(IngestPlan, TheCounterStopsAtItsLargestValue)
{
    IngestOptions last
        = options(IngestStructure::none, QString(), patternOfKinds({ NameToken::Kind::counter }));
    // Starting one below the limit lets the first step succeed. Of three shots, the second reaches
    // the largest value and the third has no number left, so it ends in -2. The setting of four
    // digits is a minimum width and cuts nothing off.
    last.start = std::numeric_limits<qint64>::max() - 1;
    const QList<IngestItem> items {
        item(card + QStringLiteral("100CANON/A.JPG"), local(1, 10)),
        item(card + QStringLiteral("100CANON/B.JPG"), local(1, 11)),
        item(card + QStringLiteral("100CANON/C.JPG"), local(1, 12)),
    };
    EXPECT_EQ(relPaths(planIngest(items, last, {})),
        (QStringList { QStringLiteral("9223372036854775806.JPG"),
            QStringLiteral("9223372036854775807.JPG"),
            QStringLiteral("9223372036854775807-2.JPG") }));
}

TEST(IngestPlan, ManyEqualNamesStayUnique)
{
    // Every group renders the same name; a name of the series that a group already has
    // ("N-3") is never given twice.
    IngestOptions same = options(IngestStructure::date, QStringLiteral("Boda"),
        patternOfKinds({ NameToken::Kind::session }));
    QList<IngestItem> items;
    // One shot per second: i / 60 reaches 49 at most, so the minutes stay valid and the shooting
    // order follows i.
    for (int i = 0; i < 3000; ++i)
        items.append(item(
            card + QStringLiteral("100CANON/IMG_%1.JPG").arg(i), local(1, 10, i / 60, i % 60)));
    // Taken an hour before the others, so it comes first. With renaming on, its own name Boda-3
    // plays no part and it receives the plain Boda.JPG.
    items.append(item(card + QStringLiteral("100CANON/Boda-3.JPG"), local(1, 9)));
    // The same folders but with the camera's names kept, for the last check of this test.
    IngestOptions literal = same;
    literal.rename = false;
    QList<PlannedFile> plan = planIngest(items, same, {});
    ASSERT_EQ(plan.size(), 3001);
    QSet<QString> names;
    // Lower case makes names that differ in letter case fall together in the set, so its size
    // proves uniqueness in the strict sense the plan promises.
    for (const PlannedFile &file : std::as_const(plan))
        names.insert(file.relPath.toLower());
    EXPECT_EQ(names.size(), 3001);
    EXPECT_EQ(plan.at(0).relPath, QStringLiteral("2024-05-01 Boda/Boda.JPG"));
    // The first group has no suffix and the second starts at -2, so the last of 3001 groups ends
    // in -3001.
    EXPECT_EQ(plan.at(3000).relPath, QStringLiteral("2024-05-01 Boda/Boda-3001.JPG"));

    // A camera name that looks like a suffixed one takes its plain name first.
    QList<IngestItem> mixed { item(card + QStringLiteral("100CANON/Boda-2.JPG"), local(1, 9)),
        item(card + QStringLiteral("101CANON/Boda.JPG"), local(1, 10)),
        item(card + QStringLiteral("102CANON/Boda.JPG"), local(1, 11)) };
    // Boda-2 is shot first and keeps its name. The second Boda.JPG then finds both the plain name
    // and -2 in use and moves on to -3.
    EXPECT_EQ(relPaths(planIngest(mixed, literal, {})),
        (QStringList { QStringLiteral("2024-05-01 Boda/Boda-2.JPG"),
            QStringLiteral("2024-05-01 Boda/Boda.JPG"),
            QStringLiteral("2024-05-01 Boda/Boda-3.JPG") }));
}

// B is dated 12:00 and the two files of A 13:00 and 11:00, so A's group goes first thanks to its
// raw, which also leads inside the group because CR3 sorts before JPG.
TEST(IngestPlan, OrderedGroupsAreThePlansOrder)
{
    const QList<IngestItem> items {
        item(card + QStringLiteral("100CANON/B.JPG"), local(1, 12)),
        item(card + QStringLiteral("100CANON/A.JPG"), local(1, 13)),
        item(card + QStringLiteral("100CANON/A.CR3"), local(1, 11)),
    };
    const QList<IngestGroup> groups = orderedIngestGroups(items);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups.at(0), (IngestGroup { items.at(2), items.at(1) }));
    EXPECT_EQ(groups.at(1), (IngestGroup { items.at(0) }));
    EXPECT_TRUE(IngestItem::groupOrder(groups.at(0), groups.at(1)));
    EXPECT_FALSE(IngestItem::groupOrder(groups.at(1), groups.at(0)));
    // A group must not come before itself: sorting needs a strict order, and a comparison that is
    // true for equal groups would break it.
    EXPECT_FALSE(IngestItem::groupOrder(groups.at(0), groups.at(0)));
}

TEST(IngestPlan, StructuresReadTheirRawTexts)
{
    // Going through allCases() covers a newly added structure without a change here, as long as
    // its raw text can be read back.
    for (IngestStructure structure : IngestStructures::allCases())
        EXPECT_EQ(IngestStructures::fromRaw(IngestStructures::rawValue(structure)), structure);
    EXPECT_EQ(IngestStructures::allCases().size(), 5);
    EXPECT_EQ(IngestStructures::rawValue(IngestStructure::yearMonthDate),
        QStringLiteral("yearMonthDate"));
    // Reading is sensitive to letter case, and a text that matches no structure gives no value
    // instead of some default, which leaves the choice to the caller.
    EXPECT_FALSE(IngestStructures::fromRaw(QStringLiteral("Date")));
    EXPECT_FALSE(IngestStructures::fromRaw(QString()));
}

} // namespace

// The plan works out each date's local day and time once per stretch of one offset of the zone;
// its folders and names must stay those each date gives on its own, across the changes of
// offset (Europe's, the United States', Lord Howe's half hour), midnights and the turn of a year,
// with date and time blocks and an original name that is "plain" or needs cleaning.
TEST(IngestPlanZones, FoldersAndNamesFollowEachDateAcrossChangesOfOffset)
{
    // Its own suite, so its own process under ctest: the zone is set before the first formatter
    // reads it (in a run of the whole program the formatters may have the zone of before, which
    // the plan and the names on their own then share), and put back after.
    const LocalZoneGuard zone("Europe/Madrid");
    QList<IngestItem> items;
    std::vector<qint64> instants;
    // A shot every 37 minutes and 11 seconds for four days around each change, and around New
    // Year's Eve, in UTC as the scan gives them.
    for (const qint64 change : { 1774746000LL, 1792890000LL, 1773558000LL, 1793512800LL,
             1775318400LL, 1791043200LL, 1767225600LL }) {
        // Each window yields 155 shots, since four days are 345600 seconds and the step is 2231.
        // The step divides neither an hour nor a day evenly, so the times of day differ from one
        // day to the next.
        for (qint64 s = change - 2 * 86400; s < change + 2 * 86400; s += 37 * 60 + 11)
            instants.push_back(s);
    }
    // The changes are not listed in order of time. The plan returns shooting order and is compared
    // with the items by position below, so the instants must be sorted before items are made from
    // them.
    std::sort(instants.begin(), instants.end());
    for (size_t n = 0; n < instants.size(); ++n) {
        // Every seventh name starts with a dot, such as .IMG_00007, and so needs cleaning; the
        // others are plain. The five-digit number keeps each stem different, so no suffix is ever
        // due.
        const QString stem = card
            + QStringLiteral("100CANON/%1IMG_%2.")
                  .arg(n % 7 == 0 ? QStringLiteral(".") : QString())
                  .arg(n, 5, 10, QLatin1Char('0'));
        // The raw is added before the JPEG because the plan puts the files of a group in that
        // order.
        for (const char *extension : { "CR3", "JPG" }) {
            // The date is given in UTC, unlike in the tests above, so the plan itself must turn it
            // into Madrid's local day and time.
            items.append(item(stem + QLatin1String(extension),
                QDateTime::fromSecsSinceEpoch(instants[n], Qt::UTC), 100,
                QStringLiteral("Canon EOS R5")));
        }
    }
    // There is no counter, so a name depends on nothing but its own shot and can be rendered alone
    // for comparison. The third block is built by hand because it is a second date block carrying
    // a text of its own, EEE.
    const NamePattern names {
        { NameToken::make(NameToken::Kind::date), NameToken::make(NameToken::Kind::time),
            NameToken { QUuid::createUuid(), NameToken::Kind::date, QStringLiteral("EEE"), {} },
            NameToken::make(NameToken::Kind::original) },
        QStringLiteral("_"),
    };
    // These are the structures whose folders always contain the date; the other two do not depend
    // on it when a session is set.
    for (const IngestStructure structure :
        { IngestStructure::yearMonthDate, IngestStructure::yearDate, IngestStructure::date }) {
        SCOPED_TRACE(IngestStructures::rawValue(structure).toStdString());
        const IngestOptions chosen = options(structure, QStringLiteral("Viaje"), names);
        const QList<PlannedFile> plan = planIngest(items, chosen, {});
        ASSERT_EQ(plan.size(), items.size());
        // Both files of a shot share its date, and the shots come in shooting order.
        for (qsizetype i = 0; i < plan.size(); ++i) {
            const IngestItem &source = items.at(i);
            // Checking the source first separates a wrong order from a wrong name: if the
            // positions had shifted, each path comparison after that would mislead.
            ASSERT_EQ(plan.at(i).src, source.url);
            // The counter is left unset, as the pattern has no block that reads it.
            NameValues values;
            values.date = source.date;
            values.camera = source.camera;
            // The complete base name runs up to the last dot, so .IMG_00007.CR3 gives .IMG_00007
            // and the leading dot reaches the renderer, which has to clean it as the plan does.
            values.original = QFileInfo(source.url).completeBaseName();
            values.session = chosen.session;
            // The expected path is built from this date alone, through the folder function and the
            // renderer, without the per-stretch reckoning the plan uses. A wrong offset kept past
            // a change would show up as a difference here.
            const QString expected = ingestFolderPath(source.date, chosen) + QLatin1Char('/')
                + names.render(values) + QLatin1Char('.') + QFileInfo(source.url).suffix();
            // An assertion stops at the first wrong path; going on could print the same mistake
            // for some two thousand files.
            ASSERT_EQ(plan.at(i).relPath, expected) << source.url.toStdString();
        }
    }
}
