// The import sheet's figures and texts: the bottom bar and the import button, the destinations,
// the pattern it starts with, the card summary, free space, "Quedará en", the name examples and
// preview, the verdict of a run with its pills, the speed and the backup's folder to reveal.

#include "ingest/IngestScan.h"
#include "ingest/IngestSheetTexts.h"
#include "model/DateFormatter.h"
#include "model/ThumbField.h"

#include <gtest/gtest.h>

namespace {

// A moment in May 2024 in local time. Expected days are also written from local dates, so results
// do not depend on the machine's time zone.
QDateTime localDay(int day, int hour = 10)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0));
}

// Builds the item through makeIngestItem(), as its group and history keys are needed by the tests,
// and hands over the date in UTC. The camera is set afterwards; left out, it stands for a file
// without a known model.
IngestItem sheetItem(const QString &path, const QDateTime &date, qint64 size = 1000,
    std::optional<QString> camera = std::nullopt)
{
    IngestItem made = makeIngestItem(IngestCandidate { path, size, date.toUTC(), false });
    made.camera = std::move(camera);
    return made;
}

// A plan entry as the text functions need it: source path, path relative to the destination, and
// size. The last field stays empty.
PlannedFile planned(const QString &src, const QString &relPath, qint64 size = 1000)
{
    return PlannedFile { src, relPath, size, QString() };
}

// Ends in a slash, so tests append a file name directly.
const QString cardFolder = QStringLiteral("/media/ana/EOS/DCIM/100CANON/");

// A pattern with the original name as its single token, so its result can be read straight off the
// source file: DSC_0002.nef stays DSC_0002.nef.
NamePattern originalOnly()
{
    NamePattern pattern;
    pattern.tokens = { NameToken::make(NameToken::Kind::original) };
    return pattern;
}

} // namespace

// The bar is checked with each combination of plan, destinations and verification, then the
// button's title and when it can be pressed.
TEST(IngestSheetTexts, BarAndButton)
{
    // A RAW and a JPEG with the same base name count as one image but two files, and their sizes
    // add up: 1,500,000 + 500,000 = 2,000,000 bytes.
    const QList<PlannedFile> pair { planned(cardFolder + "IMG_1.CR3", "IMG_1.CR3", 1500000),
        planned(cardFolder + "IMG_1.JPG", "IMG_1.JPG", 500000) };
    const QString size = ThumbFields::fileSizeText(2000000);
    EXPECT_EQ(size, QStringLiteral("2 MB"));
    struct Case
    {
        QList<PlannedFile> plan;
        bool hasItems;
        int destinations;
        bool verify;
        IngestBar bar;
    };
    // A missing destination wins over everything else and is the only case with the warning flag.
    // With a destination, an empty plan means all was imported if the card has items, and gives an
    // empty bar if it has none. The disk count appears from two destinations on, before the
    // verification note.
    const QList<Case> cases {
        { pair, true, 1, false, { "Se copiarán 1 imagen · 2 archivos · " + size, false } },
        { pair, true, 2, false,
            { "Se copiarán 1 imagen · 2 archivos · " + size + " · a 2 discos", false } },
        { pair, true, 1, true,
            { "Se copiarán 1 imagen · 2 archivos · " + size + " · con verificación", false } },
        { pair, true, 2, true,
            { "Se copiarán 1 imagen · 2 archivos · " + size + " · a 2 discos · con verificación",
                false } },
        { {}, true, 1, true, { "Todo lo de la tarjeta ya está importado", false } },
        { {}, false, 1, true, {} },
        { pair, true, 0, true, { "Elige el disco de trabajo", true } },
        { {}, false, 0, true, { "Elige el disco de trabajo", true } },
    };
    for (const Case &test : cases)
        EXPECT_EQ(ingestBar(test.plan, test.hasItems, test.destinations, test.verify), test.bar)
            << test.bar.text.toStdString();

    EXPECT_EQ(ingestButtonTitle(pair), QStringLiteral("Importar 1 imagen"));
    EXPECT_EQ(ingestButtonTitle({}), QStringLiteral("Importar"));
    // Counts are never grouped.
    QList<PlannedFile> many;
    // Each number gives its own base name, so no two files join into one image: 1234 files are
    // 1234 images, written without a thousands separator.
    for (int i = 0; i < 1234; ++i)
        many.append(planned(cardFolder + QString::number(i) + ".NEF", QString::number(i) + ".NEF"));
    EXPECT_EQ(ingestButtonTitle(many), QStringLiteral("Importar 1234 imágenes"));
    EXPECT_TRUE(ingestSummaryText(many, 1, false)
                    .startsWith("Se copiarán 1234 imágenes · 1234 archivos · "));

    // The button needs a plan, at least one destination and a false third argument; each of the
    // next three lines breaks one of these conditions.
    EXPECT_TRUE(ingestButtonEnabled(pair, 1, false));
    EXPECT_FALSE(ingestButtonEnabled({}, 1, false));
    EXPECT_FALSE(ingestButtonEnabled(pair, 0, false));
    EXPECT_FALSE(ingestButtonEnabled(pair, 1, true));
}

TEST(IngestSheetTexts, Destinations)
{
    struct Case
    {
        QString dest;
        bool backupOn;
        QString backup;
        QStringList expected;
    };
    // A backup counts only when its switch is on, its path is not empty and it differs from the
    // working folder. The working folder is not required: with it empty, an enabled backup is the
    // single destination.
    const QList<Case> cases {
        { "", false, "", {} },
        { "/w", false, "/b", { "/w" } },
        { "/w", true, "/b", { "/w", "/b" } },
        { "/w", true, "", { "/w" } },
        { "/w", true, "/w", { "/w" } },
        { "", true, "/b", { "/b" } },
        { "", false, "/b", {} },
        // Compared as text: a trailing "/" makes another destination.
        { "/w", true, "/w/", { "/w", "/w/" } },
    };
    for (const Case &test : cases)
        EXPECT_EQ(ingestDestinations(test.dest, test.backupOn, test.backup), test.expected)
            << test.dest.toStdString() << " " << test.backup.toStdString();
}

// Covers the order of preference: readable stored JSON, then the older placeholder text, then the
// default. The store flag tells the caller whether to write the pattern back.
TEST(IngestSheetTexts, PatternMigration)
{
    const NamePattern stored = originalOnly();
    // The stored JSON wins over the placeholder.
    IngestLoadedPattern loaded = ingestLoadPattern(stored.jsonString(), QStringLiteral("{num}"));
    EXPECT_EQ(loaded.pattern, stored);
    // The flag is set even though the pattern came from the store, so it does not mean that
    // something was converted.
    EXPECT_TRUE(loaded.store);
    // Unreadable JSON: the placeholder is converted and stored.
    loaded = ingestLoadPattern(QStringLiteral("{nope"), QStringLiteral("{fecha}_{num}"));
    EXPECT_EQ(loaded.pattern.tokens.size(), NamePattern::fromLegacy("{fecha}_{num}").tokens.size());
    // The first token is checked by kind as well, since equal token counts alone would not show
    // that {fecha} became a date.
    EXPECT_EQ(loaded.pattern.tokens.at(0).kind, NameToken::Kind::date);
    EXPECT_TRUE(loaded.store);
    // A placeholder that converts to the default pattern itself: nothing to store.
    for (const std::optional<QString> &legacy : { std::optional<QString>(),
             std::optional<QString>(QString()), std::optional<QString>(QStringLiteral("_-. ")) }) {
        // Tries no placeholder, an empty one and one made of separators only. None of them yields
        // a token, so all three end in the default and leave the preferences untouched.
        loaded = ingestLoadPattern(QString(), legacy);
        EXPECT_EQ(loaded.pattern, NamePattern::defaultPattern());
        EXPECT_FALSE(loaded.store);
    }
}

TEST(IngestSheetTexts, CardSummary)
{
    // These five files share few facts on purpose: two belong to one shot, one has no camera, and
    // one camera name is in lower case.
    const IngestItem raw
        = sheetItem(cardFolder + "IMG_1.CR3", localDay(1, 9), 3000, QStringLiteral("Canon EOS R5"));
    const IngestItem jpeg
        = sheetItem(cardFolder + "IMG_1.JPG", localDay(1, 9), 1000, QStringLiteral("Canon EOS R5"));
    const IngestItem later = sheetItem(
        cardFolder + "IMG_2.CR3", localDay(3, 18), 2000, QStringLiteral("Canon EOS R6"));
    const IngestItem small
        = sheetItem(cardFolder + "IMG_3.NEF", localDay(3, 19), 500, QStringLiteral("canon"));
    const IngestItem none = sheetItem(cardFolder + "CLIP.MOV", localDay(2, 12), 7000);

    // A RAW and its JPEG on one day with one camera: one image, one date, "Cámara".
    IngestCardSummary summary = ingestCardSummary({ raw, jpeg }, {});
    // The pair shares a base name, so it is one image. Bytes still count both files: 3000 + 1000 =
    // 4000.
    EXPECT_EQ(summary.images, 1);
    EXPECT_EQ(summary.files, 2);
    EXPECT_EQ(summary.bytes, 4000);
    EXPECT_EQ(summary.alreadyImported, 0);
    // Formatted by the same formatter the summary's rows are compared with, so the test does not
    // fix a date style.
    const QString day1 = dayFormatter().string(localDay(1, 9));
    QList<std::pair<QString, QString>> rows = ingestCardSummaryRows(summary);
    const QList<std::pair<QString, QString>> expected {
        { "Imágenes", "1" },
        { "Archivos", "2" },
        { "Tamaño", ThumbFields::fileSizeText(4000) },
        { "Fechas", day1 },
        { "Cámara", "Canon EOS R5" },
    };
    // The order of the rows is part of the check. There is no row for imported files because their
    // number is zero.
    EXPECT_EQ(rows, expected);

    // Two days, several cameras in code-point order (capitals first), one file imported before.
    summary = ingestCardSummary({ later, raw, none, small, jpeg }, { raw.historyKey() });
    // Five files make four images, as only the IMG_1 pair joins. The video counts as an image of
    // its own.
    EXPECT_EQ(summary.images, 4);
    // The repeated Canon EOS R5 appears once, and the file without a camera adds no entry.
    EXPECT_EQ(summary.cameras, QStringList({ "Canon EOS R5", "Canon EOS R6", "canon" }));
    rows = ingestCardSummaryRows(summary);
    // The five usual rows plus the one for files already imported.
    ASSERT_EQ(rows.size(), 6);
    // The range runs from the earliest to the latest date, whatever the order of the list: the
    // later file comes first in it, yet the row starts on day 1.
    EXPECT_EQ(rows.at(3),
        std::pair(QStringLiteral("Fechas"),
            QString(day1 + " – " + dayFormatter().string(localDay(3, 19)))));
    EXPECT_EQ(rows.at(4),
        std::pair(QStringLiteral("Cámaras"), QStringLiteral("Canon EOS R5, Canon EOS R6, canon")));
    EXPECT_EQ(rows.at(5), std::pair(QStringLiteral("Ya importados"), QStringLiteral("1 archivo")));

    // Code points, not UTF-16 units: a model with a character above U+FFFF (its surrogates
    // U+D83D…) comes after one with a fullwidth letter (U+FF21), as after plain letters.
    const QString beyond = QStringLiteral("Cam \U0001F4F7");
    const QString fullwidth = QStringLiteral("Cam \uFF21");
    const QString plain = QStringLiteral("Cam z");
    // Three rotations of the same names must give one result, so the order comes from sorting and
    // not from the first file seen.
    for (const QStringList &order : { QStringList { beyond, fullwidth, plain },
             QStringList { fullwidth, plain, beyond }, QStringList { plain, beyond, fullwidth } }) {
        QList<IngestItem> models;
        for (const QString &model : order)
            models.append(sheetItem(cardFolder + model + ".JPG", localDay(1, 9), 10, model));
        EXPECT_EQ(ingestCardSummary(models, {}).cameras, QStringList({ plain, fullwidth, beyond }));
    }

    // A changed size is another file: no longer counted as imported.
    IngestItem resized = raw;
    // The history key takes the size into account: 3000 became 3001, so the stored key no longer
    // matches.
    resized.size = 3001;
    EXPECT_EQ(ingestCardSummary({ resized }, { raw.historyKey() }).alreadyImported, 0);

    // Nothing found: zero figures and no optional row.
    rows = ingestCardSummaryRows(ingestCardSummary({}, { raw.historyKey() }));
    // The history holds a key, but without a matching item it counts for nothing, so just the
    // three fixed rows remain.
    EXPECT_EQ(rows,
        (QList<std::pair<QString, QString>> { { "Imágenes", "0" }, { "Archivos", "0" },
            { "Tamaño", ThumbFields::fileSizeText(0) } }));

    // A damaged history says so last, whatever else the card holds.
    rows = ingestCardSummaryRows(ingestCardSummary({ raw, jpeg }, {}, true));
    ASSERT_EQ(rows.size(), expected.size() + 1);
    // The damage notice must be added after the usual rows without changing or moving any of them.
    EXPECT_EQ(rows.mid(0, expected.size()), expected);
    EXPECT_EQ(rows.constLast(), std::pair(QStringLiteral("Historial"), ingestDamagedHistoryText));
    EXPECT_TRUE(ingestDamagedHistoryText.startsWith(QStringLiteral("Dañado")));
}

TEST(IngestSheetTexts, FreeSpace)
{
    // The first argument is the free space and the second the need. An exact fit is enough.
    EXPECT_EQ(ingestFreeSpaceText(5000000, 5000000),
        (IngestFreeSpaceText { ThumbFields::fileSizeText(5000000) + " libres", false }));
    // One byte short is already a shortage: the text gets its prefix and the flag is set.
    EXPECT_EQ(ingestFreeSpaceText(4999999, 5000000),
        (IngestFreeSpaceText {
            "Falta espacio: " + ThumbFields::fileSizeText(4999999) + " libres", true }));
    // Needing nothing on a full disk is not a shortage, since the comparison is between equal
    // values.
    EXPECT_EQ(ingestFreeSpaceText(0, 0),
        (IngestFreeSpaceText { ThumbFields::fileSizeText(0) + " libres", false }));
}

// The same sizes go through the summary, the card rows and both forms of the free space text, so
// no place can drift to other units or rounding.
TEST(IngestSheetTexts, SizesAreWrittenInTheUnitsOfTheFileSizes)
{
    // Units step by 1000, not 1024. Kilobytes have no decimals, so 1500 bytes round to 2 KB;
    // 999,499 stays at 999 KB, while 999,500 would round to 1000 KB and moves up to 1 MB.
    // Megabytes show up to one decimal and gigabytes up to two, after a comma and without trailing
    // zeros.
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = { { 0, "0 bytes" }, { 1, "1 byte" }, { 999, "999 bytes" }, { 1500, "2 KB" },
        { 2048, "2 KB" }, { 999'499, "999 KB" }, { 999'500, "1 MB" }, { 2'000'000, "2 MB" },
        { 2'500'000, "2,5 MB" }, { 93'900'000, "93,9 MB" }, { 1'234'567'890, "1,23 GB" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString size = QString::fromUtf8(c.text);
        const QList<PlannedFile> plan { planned(cardFolder + "IMG_1.CR3", "IMG_1.CR3", c.bytes) };
        EXPECT_EQ(ingestSummaryText(plan, 1, false), "Se copiarán 1 imagen · 1 archivo · " + size);
        const QList<std::pair<QString, QString>> rows = ingestCardSummaryRows(ingestCardSummary(
            { sheetItem(cardFolder + "IMG_1.CR3", localDay(1, 9), c.bytes) }, {}));
        // Stops here if the size row is missing, since the next line reads it by index.
        ASSERT_GE(rows.size(), 3);
        EXPECT_EQ(rows.at(2), std::pair(QStringLiteral("Tamaño"), size));
        // With nothing needed, even zero free bytes must not warn.
        EXPECT_EQ(
            ingestFreeSpaceText(c.bytes, 0), (IngestFreeSpaceText { size + " libres", false }));
        // Needing one byte more than is free gives the shortage form for every size, zero
        // included.
        EXPECT_EQ(ingestFreeSpaceText(c.bytes, c.bytes + 1),
            (IngestFreeSpaceText { "Falta espacio: " + size + " libres", true }));
    }
}

// The preview joins the last part of the destination path with the folder the files will go to,
// and ends in a slash.
TEST(IngestSheetTexts, DestinationPreview)
{
    IngestOptions options;
    options.session = QStringLiteral("Boda");
    // The two files go to different day folders; the preview shows the first one's.
    const QList<PlannedFile> plan { planned(cardFolder + "A.CR3", "2024/05/2024-05-01 Boda/A.CR3"),
        planned(cardFolder + "B.CR3", "2024/05/2024-05-02 Boda/B.CR3") };
    // Stands in for the capture date when there is no plan, which is why the expected folders
    // below say 2024-05-07.
    const QDateTime now = localDay(7);
    struct Case
    {
        QString dest;
        QList<PlannedFile> plan;
        IngestStructure structure;
        QString session;
        QString expected;
    };
    // With a plan, the folder is taken from its first file; without one it is worked out from the
    // structure, the session and the current date. An empty destination reads "Destino", and a
    // session structure without a session falls back to the date. The slash in "a/b" becomes a
    // hyphen, as it would otherwise add a folder level.
    const QList<Case> cases {
        { "/media/ana/Trabajos", plan, IngestStructure::yearMonthDate, "Boda",
            "Trabajos/2024/05/2024-05-01 Boda/" },
        { "/media/ana/Trabajos/", { planned(cardFolder + "A.CR3", "A.CR3") }, IngestStructure::none,
            "", "Trabajos/" },
        { "", {}, IngestStructure::date, "Boda", "Destino/2024-05-07 Boda/" },
        { "", {}, IngestStructure::session, "", "Destino/2024-05-07/" },
        { "", {}, IngestStructure::session, "Boda", "Destino/Boda/" },
        { "", {}, IngestStructure::date, "a/b", "Destino/2024-05-07 a-b/" },
        { "/w", {}, IngestStructure::none, "Boda", "w/" },
    };
    for (const Case &test : cases) {
        // One options object is reused, so both fields that vary must be set again for each case.
        options.structure = test.structure;
        options.session = test.session;
        EXPECT_EQ(ingestDestinationPreview(test.dest, test.plan, options, now), test.expected);
    }
}

TEST(IngestSheetTexts, SampleValuesExampleAndPreview)
{
    const QDateTime now = localDay(9, 12);
    // No items: the stand-ins.
    NameValues sample = ingestSampleValues({}, 7, 3, QString(), now);
    EXPECT_EQ(sample.date, now);
    // Number and digits are passed through from the arguments; only the values that a file would
    // supply are invented.
    EXPECT_EQ(sample.seq, 7);
    EXPECT_EQ(sample.digits, 3);
    EXPECT_EQ(sample.camera, QStringLiteral("Z6"));
    EXPECT_EQ(sample.original, QStringLiteral("DSC_0001"));
    EXPECT_EQ(sample.session, QStringLiteral("Sesion"));
    EXPECT_TRUE(sample.folder.isEmpty());
    IngestOptions options;
    options.rename = true;
    options.pattern = originalOnly();
    EXPECT_EQ(ingestExampleName({}, {}, options, now), QStringLiteral("DSC_0001.NEF"));
    // A pattern that renders nothing falls back to the original name.
    options.pattern = NamePattern { {}, "_" };
    // A pattern without tokens would leave a bare extension, so the original name is used instead.
    EXPECT_EQ(ingestExampleName({}, {}, options, now), QStringLiteral("DSC_0001.NEF"));
    options.pattern = originalOnly();

    // The reference is the earliest group's first file; its camera is missing, so the first
    // model in list order stands in.
    const IngestItem late
        = sheetItem(cardFolder + "DSC_0009.nef", localDay(5), 10, QStringLiteral("Z8"));
    const IngestItem early = sheetItem(cardFolder + "DSC_0002.nef", localDay(2));
    const IngestItem middle
        = sheetItem(cardFolder + "DSC_0005.nef", localDay(3), 10, QStringLiteral("Z9"));
    sample = ingestSampleValues({ late, early, middle }, 1, 4, QStringLiteral("Boda"), now);
    EXPECT_EQ(sample.date, early.date);
    // Z8 is the first camera in list order, although Z9 belongs to a shot closer in date to the
    // reference.
    EXPECT_EQ(sample.camera, QStringLiteral("Z8"));
    EXPECT_EQ(sample.original, QStringLiteral("DSC_0002"));
    EXPECT_EQ(sample.session, QStringLiteral("Boda"));
    // The extension is kept as the file has it, in lower case, unlike the fixed .NEF above.
    EXPECT_EQ(ingestExampleName({}, { late, early }, options, now), QStringLiteral("DSC_0002.nef"));

    // With a plan, the example is its first new name whatever the sample says.
    const QList<PlannedFile> plan {
        planned(cardFolder + "A.CR3", "2024/boda_0001.CR3"),
        planned(cardFolder + "A.JPG", "2024/boda_0001.JPG"),
        planned(cardFolder + "B.CR3", "2024/boda_0002.CR3"),
        planned(cardFolder + "C.CR3", "2024/boda_0003.CR3"),
        planned(cardFolder + "D.CR3", "2024/boda_0004.CR3"),
        planned(cardFolder + "E.CR3", "2024/boda_0005.CR3"),
    };
    // The item passed along would give DSC_0009; the plan wins, and the folder part of its path is
    // dropped.
    EXPECT_EQ(ingestExampleName(plan, { late }, options, now), QStringLiteral("boda_0001.CR3"));
    const QList<std::pair<QString, QString>> rows = ingestPreviewRows(plan);
    // Six planned files give four rows. A.JPG is left out because it shares its shot with A.CR3,
    // and the fifth shot falls beyond the limit of four.
    const QList<std::pair<QString, QString>> expected {
        { "A.CR3", "boda_0001.CR3" },
        { "B.CR3", "boda_0002.CR3" },
        { "C.CR3", "boda_0003.CR3" },
        { "D.CR3", "boda_0004.CR3" },
    };
    EXPECT_EQ(rows, expected);
}

// Compares the example with what planIngest() really produces, so the two ways of making a name
// cannot drift apart.
TEST(IngestSheetTexts, TheExampleIsTheNameTheImportWrites)
{
    // A RAW and JPEG pair listed JPEG first, and a later shot; pattern date, session, number.
    const IngestItem jpeg = sheetItem(cardFolder + "IMG_0412.JPG", localDay(3), 500);
    // Listed after its JPEG, yet it supplies the first name: the expected extension is .CR2 in
    // every case with a card.
    const IngestItem raw = sheetItem(cardFolder + "IMG_0412.CR2", localDay(3), 1500);
    const IngestItem later = sheetItem(cardFolder + "IMG_0413.CR2", localDay(4), 1500);
    const QList<IngestItem> items { jpeg, raw, later };
    IngestOptions options;
    options.structure = IngestStructure::date;
    options.rename = true;
    options.pattern = NamePattern { { NameToken::make(NameToken::Kind::date),
                                        NameToken::make(NameToken::Kind::session),
                                        NameToken::make(NameToken::Kind::counter) },
        QStringLiteral("_") };
    options.start = 1;
    options.digits = 4;
    options.skipImported = true;
    // Holds the history key of each item. With skipping on, it empties the plan, and the example
    // must then be worked out from the items.
    QSet<QString> everything;
    for (const IngestItem &shot : items)
        everything.insert(shot.historyKey());
    const QDateTime now = localDay(9, 12);

    struct Case
    {
        const char *name;
        QString session;
        QSet<QString> history;
        QList<IngestItem> items;
        QString expected;
    };
    const QList<Case> cases {
        { "before the import", QString(), {}, items, "20240503_0001.CR2" },
        { "after the import", QString(), everything, items, "20240503_0001.CR2" },
        { "after, with a session", "Boda", everything, items, "20240503_Boda_0001.CR2" },
        { "without a card", QString(), {}, {}, "20240509_0001.NEF" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        options.session = test.session;
        // For the two cases with a full history this plan is empty, so ingestExampleName() cannot
        // copy a planned name.
        const QList<PlannedFile> plan = planIngest(test.items, options, test.history);
        const QString example = ingestExampleName(plan, test.items, options, now);
        EXPECT_EQ(example, test.expected);
        if (!test.items.isEmpty()) {
            // Exactly the first name an import of the card writes.
            IngestOptions again = options;
            // Skipping is turned off and an empty history passed, which plans the whole card as if
            // it were new.
            again.skipImported = false;
            const QList<PlannedFile> written = planIngest(test.items, again, {});
            ASSERT_FALSE(written.isEmpty());
            // The slash before the name makes the whole file name match, not just its ending.
            // There is always a folder in front because the structure is by date.
            EXPECT_TRUE(written.constFirst().relPath.endsWith(QLatin1Char('/') + example));
        }
    }
}

// The overall verdict comes first, then the headline built from it, then the pill and count rows
// of single destinations.
TEST(IngestSheetTexts, OutcomeAndPills)
{
    // Ten files copied, ten verified, no failures and the check completed. The results below are
    // copies of it with one thing changed.
    DestResult clean { 0, "/w", 10, 0, 0, 10, 0, true, {} };
    DestResult failed = clean;
    failed.id = 1;
    failed.failed = 1;
    DestResult badCheck = clean;
    badCheck.verifyBad = 2;
    struct Case
    {
        bool cancelled;
        QStringList errors;
        QList<DestResult> dests;
        std::optional<bool> verified;
        IngestOutcome expected;
    };
    // Ordered by precedence. A cancel beats errors and failed copies; a run error, one failed
    // destination among several or a bad check each make it a problem. Only then does verification
    // count, and it must be true: false and unset both read as copied.
    const QList<Case> cases {
        { true, { "x" }, { failed }, true, IngestOutcome::cancelled },
        { false, { "x" }, { clean }, true, IngestOutcome::problems },
        { false, {}, { clean, failed }, true, IngestOutcome::problems },
        { false, {}, { badCheck }, false, IngestOutcome::problems },
        { false, {}, { clean }, true, IngestOutcome::verified },
        { false, {}, { clean }, false, IngestOutcome::copied },
        { false, {}, { clean }, std::nullopt, IngestOutcome::copied },
    };
    for (const Case &test : cases)
        EXPECT_EQ(
            ingestOutcome(test.cancelled, test.errors, test.dests, test.verified), test.expected);

    // The second argument is the number of destinations, which switches the title between one copy
    // and both copies.
    EXPECT_EQ(ingestHeadline(IngestOutcome::verified, 1).title,
        QStringLiteral("Copia hecha y verificada"));
    EXPECT_EQ(ingestHeadline(IngestOutcome::verified, 2).title,
        QStringLiteral("Las dos copias están hechas y verificadas"));
    EXPECT_EQ(ingestHeadline(IngestOutcome::copied, 2).title,
        QStringLiteral("Las dos copias están hechas"));
    EXPECT_EQ(
        ingestHeadline(IngestOutcome::cancelled, 2).symbol, QStringLiteral("xmark.circle.fill"));

    DestResult unverified = clean;
    unverified.verifiedDone = false;
    // Errors come before everything, and two bad checks count as two errors even in a cancelled
    // run. A destination whose check was completed stays verified despite the cancel. The cancel
    // matters only for one that was not verified: "Incompleta" instead of "Correcta".
    const QList<std::tuple<DestResult, bool, IngestPill>> pills {
        { failed, false, { "1 error", "exclamationmark.triangle.fill" } },
        { badCheck, true, { "2 errores", "exclamationmark.triangle.fill" } },
        { clean, true, { "Correcta y verificada", "checkmark.seal.fill" } },
        { unverified, true, { "Incompleta", "checkmark.circle.fill" } },
        { unverified, false, { "Correcta", "checkmark.circle.fill" } },
    };
    for (const auto &[dest, cancelled, pill] : pills)
        EXPECT_EQ(ingestPill(dest, cancelled), pill) << pill.text.toStdString();

    // The error row is left out when there is nothing to report.
    EXPECT_EQ(ingestCountRows(clean),
        (QList<std::pair<QString, QString>> { { "Copiadas ahora", "10" },
            { "Ya estaban en el disco", "0" }, { "Verificadas", "10 de 10" } }));
    // Bad checks count as errors here too, in a row added at the end.
    EXPECT_EQ(ingestCountRows(badCheck).last(),
        std::pair(QStringLiteral("Con errores"), QStringLiteral("2")));
    // The result still carries ten verified files, but the row says "no" because the check was not
    // completed.
    EXPECT_EQ(ingestCountRows(unverified).at(2),
        std::pair(QStringLiteral("Verificadas"), QStringLiteral("no")));
}

TEST(IngestSheetTexts, CountAndSpeed)
{
    // The figure names the file being copied, so it is one more than those finished.
    EXPECT_EQ(ingestFileCountText(0, 120), QStringLiteral("1 de 120 archivos"));
    // When all are finished it stays at the total instead of reading 121.
    EXPECT_EQ(ingestFileCountText(120, 120), QStringLiteral("120 de 120 archivos"));
    EXPECT_EQ(ingestFileCountText(0, 1500), QStringLiteral("1 de 1500 archivos"));
    // The singular follows the total, not the position.
    EXPECT_EQ(ingestFileCountText(0, 1), QStringLiteral("1 de 1 archivo"));

    const QDateTime start = localDay(1);
    // 15,600,000 bytes in 2 seconds are 7.8 MB/s, rounded to 8.
    EXPECT_EQ(ingestSpeedText(15600000, start, start.addMSecs(2000)), QStringLiteral("8 MB/s"));
    // One second exactly is still too short for a figure, so the text is empty.
    EXPECT_EQ(ingestSpeedText(15600000, start, start.addMSecs(1000)), QString());
    EXPECT_EQ(ingestSpeedText(15600000, start, start.addMSecs(400)), QString());
    // A run without a start time has no duration to divide by and also gives an empty text.
    EXPECT_EQ(ingestSpeedText(15600000, QDateTime(), start), QString());
    // 2500 MB in 10 seconds; speeds stay in megabytes however large the total is.
    EXPECT_EQ(
        ingestSpeedText(2500000000, start, start.addMSecs(10000)), QStringLiteral("250 MB/s"));
}

// The speed is rounded as printf's "%.0f" rounds: an exact half goes to the even neighbour.
TEST(IngestSheetTexts, SpeedRoundsExactHalvesToEven)
{
    const QDateTime start = localDay(1);
    // Over 2 seconds, 5,000,000 bytes are exactly 2.5 MB/s and go down to 2, while 7,000,000 are
    // 3.5 and go up to 4. Rounding halves upwards would give 3 in the first case. One more byte
    // leaves the tie, so the last case gives 3.
    const struct
    {
        qint64 bytes;
        qint64 msecs;
        const char *text;
    } cases[] {
        { 5000000, 2000, "2 MB/s" }, // 2.5
        { 7000000, 2000, "4 MB/s" }, // 3.5
        { 9000000, 2000, "4 MB/s" }, // 4.5
        { 1000000, 2000, "0 MB/s" }, // 0.5
        { 5000001, 2000, "3 MB/s" }, // just above 2.5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(
            ingestSpeedText(c.bytes, start, start.addMSecs(c.msecs)), QString::fromUtf8(c.text));
    }
}

// The line is the volume's name, a separator and the last part of the root path. A trailing slash
// makes no difference, and the root "/" stands for itself as it has no last part.
TEST(IngestSheetTexts, TheLocationLineNamesTheVolumeThenTheFolder)
{
    const struct
    {
        QString volume;
        QString root;
        QString line;
    } cases[] = {
        { QStringLiteral("SSD Fotos"), QStringLiteral("/media/ana/SSD Fotos/Trabajos"),
            QStringLiteral("SSD Fotos › Trabajos") },
        { QStringLiteral("SSD Fotos"), QStringLiteral("/media/ana/SSD Fotos/Trabajos/"),
            QStringLiteral("SSD Fotos › Trabajos") },
        // A volume the run found no name for stands as the folder's name.
        { QString(), QStringLiteral("/media/ana/SSD Fotos/Trabajos"),
            QStringLiteral("Trabajos › Trabajos") },
        { QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("/ › /") },
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.root.toStdString());
        // Only the root and the volume are set, which is all this text depends on.
        DestResult dest;
        dest.root = testCase.root;
        dest.volume = testCase.volume;
        EXPECT_EQ(ingestLocationLine(dest), testCase.line);
    }
}

// Finds the folder to show for each destination, given the result folder of the working copy.
TEST(IngestSheetTexts, RevealFolder)
{
    const DestResult work { 0, "/media/a/Trabajos", 1, 0, 0, 0, 0, false, {} };
    const DestResult backup { 1, "/media/b/Copias", 1, 0, 0, 0, 0, false, {} };
    // Lies below the working root. The part after that root, "2024/2024-05-01 Boda", is what gets
    // carried over to the backup.
    const std::optional<QString> result = QStringLiteral("/media/a/Trabajos/2024/2024-05-01 Boda");
    // For the working copy the result folder is returned as it is.
    EXPECT_EQ(ingestRevealFolder(work, result, { work, backup }), *result);
    EXPECT_EQ(ingestRevealFolder(backup, result, { work, backup }),
        QStringLiteral("/media/b/Copias/2024/2024-05-01 Boda"));
    // The result is the work root itself, or lies elsewhere: the backup's root.
    EXPECT_EQ(ingestRevealFolder(backup, QStringLiteral("/media/a/Trabajos"), { work, backup }),
        QStringLiteral("/media/b/Copias"));
    // A path outside the working root has no relative part to carry over.
    EXPECT_EQ(ingestRevealFolder(backup, QStringLiteral("/elsewhere/x"), { work, backup }),
        QStringLiteral("/media/b/Copias"));
    // Without the list of destinations there is no working root to measure the result against, so
    // the backup's own root is shown.
    EXPECT_EQ(ingestRevealFolder(backup, result, {}), QStringLiteral("/media/b/Copias"));
}
