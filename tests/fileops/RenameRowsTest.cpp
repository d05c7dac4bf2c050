// The rename preview's rows: new names from the pattern and the numbering, the case change, and
// the three problems (no name, repeated, taken in the folder) against a real folder's listing.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "fileops/RenameRows.h"
#include "platform/files/FileNames.h"

#include <gtest/gtest.h>

namespace {

using Kind = NameToken::Kind;

// A target made of files already written in the folder; the camera gives each its own name
// under a camera block.
RenameTarget target(const TempDir &dir, const QString &folder, const QStringList &names,
    const QString &camera = QString(), const QString &sidecar = QString())
{
    RenameTarget made;
    made.id = QUuid::createUuid();
    // The files are really written, since the listing that the rows are checked against is taken
    // from the folder. At least one name is needed: the first one becomes the main file.
    for (const QString &name : names)
        made.files.append(dir.write(folder + QLatin1Char('/') + name, "x"));
    made.url = made.files.constFirst();
    const QString base = QFileInfo(made.url).completeBaseName();
    // The path is set whether or not such a file exists, and with ".xmp" in lower case. A sidecar
    // written below may differ from it in case, as DSC_1.XMP does in one test.
    made.sidecar = dir.filePath(folder + QLatin1Char('/') + base + QStringLiteral(".xmp"));
    if (!sidecar.isEmpty())
        dir.write(folder + QLatin1Char('/') + sidecar, "x");
    // Without a name the camera stays unset, which is not the same as an empty one.
    if (!camera.isEmpty())
        made.camera = camera;
    // A fixed moment, so that names made from the date and the time can be written out in full.
    made.date = QDateTime(QDate(2026, 10, 6), QTime(14, 30, 5));
    made.folderName = folder;
    return made;
}

NamePattern pattern(const QList<NameToken> &tokens, const QString &separator = QStringLiteral("_"))
{
    return NamePattern { tokens, separator };
}

// The handle by which these tests choose new names: the pattern gives back the camera of the
// target, so a target with the camera "Boda" is to be renamed to Boda.
NamePattern cameraPattern()
{
    return pattern({ NameToken::make(Kind::camera) });
}

// Lists the folders of the targets again at each call, so files written beforehand are seen. With
// listed false the rows get no listing, as before the folder has been read. The fixed moment at
// the end stands for the present and is used by targets without a date.
QList<RenameRow> build(
    const QList<RenameTarget> &targets, const RenameRowOptions &options, bool listed = true)
{
    RenameListing listing = RenameListing::of(targets);
    return RenameRows::build(targets, options, listed ? &listing : nullptr,
        QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
}

// One entry per row, in row order, with "-" for a row without a problem, so the outcome for a
// whole batch is compared at once.
QStringList problems(const QList<RenameRow> &rows)
{
    QStringList list;
    for (const RenameRow &row : rows)
        list.append(row.problem.value_or(QStringLiteral("-")));
    return list;
}

} // namespace

// A text token without text renders to nothing. The row then falls back on the old name instead of
// reporting a missing one, and the case change works on that name: Dsc_1, then DSC_1.
TEST(RenameRows, EmptyRenderKeepsTheOldNameAndTheNameCaseStillApplies)
{
    TempDir dir;
    const QList<RenameTarget> targets { target(
        dir, QStringLiteral("a"), { QStringLiteral("Dsc_1.jpg") }) };
    RenameRowOptions options;
    options.pattern = pattern({ NameToken::make(Kind::text) });
    QList<RenameRow> rows = build(targets, options);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].newName, QStringLiteral("Dsc_1"));
    EXPECT_FALSE(rows[0].changed);
    EXPECT_FALSE(rows[0].problem);

    // DSC_1.jpg now matches Dsc_1.jpg on the disc but for case. That file is the source itself, so
    // it does not stand in its own way.
    options.nameCase = NameCase::upper;
    rows = build(targets, options);
    EXPECT_EQ(rows[0].newName, QStringLiteral("DSC_1"));
    EXPECT_TRUE(rows[0].changed);
    EXPECT_FALSE(rows[0].problem) << "the file being renamed is no conflict";
}

// Both files of the photo get names that match their old ones but for case. They must count as
// changed, since the file names do differ, and yet find no conflict in their own files in the
// listing.
TEST(RenameRows, CaseOnlyChangeIsAChangeWithoutConflict)
{
    TempDir dir;
    const QList<RenameTarget> targets {
        target(dir, QStringLiteral("a"),
            { QStringLiteral("img_0001.jpg"), QStringLiteral("img_0001.cr3") }),
    };
    RenameRowOptions options;
    options.pattern = pattern({ NameToken::make(Kind::original) });
    options.nameCase = NameCase::upper;
    options.extCase = NameCase::upper;
    const QList<RenameRow> rows = build(targets, options);
    EXPECT_EQ(rows[0].oldName, QStringLiteral("img_0001"));
    EXPECT_EQ(rows[0].newName, QStringLiteral("IMG_0001"));
    // The extensions keep the order of the files, and the new list runs parallel to the old one.
    EXPECT_EQ(rows[0].oldExts, (QStringList { QStringLiteral("jpg"), QStringLiteral("cr3") }));
    EXPECT_EQ(rows[0].newExts, (QStringList { QStringLiteral("JPG"), QStringLiteral("CR3") }));
    EXPECT_TRUE(rows[0].changed);
    EXPECT_FALSE(rows[0].problem);
}

// The base stays "Same" in both halves; only jpg to JPG makes the row changed, so the flag has to
// look at the extensions as well as the name.
TEST(RenameRows, ExtensionCaseAloneIsAChange)
{
    TempDir dir;
    const QList<RenameTarget> targets { target(
        dir, QStringLiteral("a"), { QStringLiteral("Same.jpg") }) };
    RenameRowOptions options;
    options.pattern = pattern({ NameToken::make(Kind::original) });
    EXPECT_FALSE(build(targets, options)[0].changed);
    options.extCase = NameCase::upper;
    EXPECT_TRUE(build(targets, options)[0].changed);
}

// The full Unicode mapping can change the length of a name: "ß" has two capitals, so "straße"
// grows from 6 to 7 letters. Lower case leaves "ß" as it is.
TEST(RenameRows, FullUnicodeCaseWithoutLocale)
{
    TempDir dir;
    const QList<RenameTarget> targets { target(
        dir, QStringLiteral("a"), { QStringLiteral("x.jpg") }, QStringLiteral("straße")) };
    RenameRowOptions options;
    options.pattern = cameraPattern();
    options.nameCase = NameCase::upper;
    EXPECT_EQ(build(targets, options)[0].newName, QStringLiteral("STRASSE"));
    options.nameCase = NameCase::lower;
    EXPECT_EQ(build(targets, options)[0].newName, QStringLiteral("straße"));
}

// Two rows are repeated when folder and base match but for case, and all the rows involved are
// marked, not just the later ones. Here only the rows are compared with one another; none of the
// new names exists on the disc.
TEST(RenameRows, RepeatedNamesIgnoreCaseAndExtensionsWithinOneFolder)
{
    struct Case
    {
        const char *what;
        // One pair per target: the folder it is in and the camera, which becomes its new name.
        QList<std::pair<QString, QString>> folderAndCamera;
        QStringList expected;
    };
    const QList<Case> cases {
        { "Playa and playa in one folder",
            { { QStringLiteral("a"), QStringLiteral("Playa") },
                { QStringLiteral("a"), QStringLiteral("playa") } },
            { QStringLiteral("repetido"), QStringLiteral("repetido") } },
        { "the same names in two folders",
            { { QStringLiteral("a"), QStringLiteral("Playa") },
                { QStringLiteral("b"), QStringLiteral("playa") } },
            { QStringLiteral("-"), QStringLiteral("-") } },
        { "three in one folder, one elsewhere",
            { { QStringLiteral("a"), QStringLiteral("X") },
                { QStringLiteral("b"), QStringLiteral("X") },
                { QStringLiteral("a"), QStringLiteral("x") },
                { QStringLiteral("a"), QStringLiteral("Y") } },
            { QStringLiteral("repetido"), QStringLiteral("-"), QStringLiteral("repetido"),
                QStringLiteral("-") } },
        // Capital sigma lower-cases to the medial sigma, which the final one folds to as well:
        // the run takes these for the same name.
        { "ΟΔΟΣ and οδος in one folder",
            { { QStringLiteral("a"), QStringLiteral("ΟΔΟΣ") },
                { QStringLiteral("a"), QStringLiteral("οδος") } },
            { QStringLiteral("repetido"), QStringLiteral("repetido") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        QList<RenameTarget> targets;
        int n = 0;
        for (const auto &[folder, camera] : c.folderAndCamera) {
            // A JPEG and a RAW file: extensions do not tell names apart.
            const QString name = QStringLiteral("f%1.%2").arg(n).arg(
                n % 2 ? QStringLiteral("nef") : QStringLiteral("jpg"));
            targets.append(target(dir, folder, { name }, camera));
            ++n;
        }
        RenameRowOptions options;
        options.pattern = cameraPattern();
        EXPECT_EQ(problems(build(targets, options)), c.expected);
    }
}

TEST(RenameRows, NamesThatAreNotUtf8KeepTheirBytesThroughCaseAndChecks)
{
    struct Case
    {
        const char *what;
        QList<QByteArray> newNames; // the new names of the targets f0.jpg, f1.jpg...
        NameCase nameCase;
        QByteArray unrelated; // a file of the folder that no target owns
        QList<QByteArray> expectedNames;
        QStringList expectedProblems;
    };
    const QString repeated = QStringLiteral("repetido");
    const QString exists = QStringLiteral("ya existe en la carpeta");
    const QList<Case> cases {
        { "lower case", { "CAF\xe9" }, NameCase::lower, {}, { "caf\xe9" }, { "-" } },
        { "upper case", { "caf\xe9" }, NameCase::upper, {}, { "CAF\xe9" }, { "-" } },
        { "names apart only by a byte", { "CAF\xe9", "CAF\xe8" }, NameCase::keep, {},
            { "CAF\xe9", "CAF\xe8" }, { "-", "-" } },
        { "one name in two cases", { "CAF\xe9", "caf\xe9" }, NameCase::keep, {},
            { "CAF\xe9", "caf\xe9" }, { repeated, repeated } },
        { "a file of the folder in another case", { "caf\xe9" }, NameCase::keep, "CAF\xe9.JPG",
            { "caf\xe9" }, { exists } },
        { "a file of the folder apart only by a byte", { "CAF\xe9" }, NameCase::keep, "CAF\xe8.jpg",
            { "CAF\xe9" }, { "-" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const QString folder = dir.mkdir(QStringLiteral("a"));
        if (!c.unrelated.isEmpty()) {
            // The path is put together as bytes, because this name cannot be written as ordinary
            // text. If the file could not be made, the listing would have nothing to conflict
            // with.
            ASSERT_TRUE(
                FileOpsTest::writeAtBytes(FileNames::encode(folder) + '/' + c.unrelated, "x"));
        }
        QList<RenameTarget> targets;
        // The targets have plain names on the disc; the odd bytes enter only through the camera,
        // decoded into a QString as a name read from a folder would be.
        for (qsizetype i = 0; i < c.newNames.size(); ++i) {
            targets.append(target(dir, QStringLiteral("a"), { QStringLiteral("f%1.jpg").arg(i) },
                FileNames::decode(c.newNames.at(i))));
        }
        RenameRowOptions options;
        options.pattern = cameraPattern();
        options.nameCase = c.nameCase;
        const QList<RenameRow> rows = build(targets, options);
        QList<QByteArray> names;
        // Compared as bytes after encoding again, which shows that nothing was lost on the way
        // through the QString.
        for (const RenameRow &row : rows)
            names.append(FileNames::encode(row.newName));
        EXPECT_EQ(names, c.expectedNames);
        EXPECT_EQ(problems(rows), c.expectedProblems);
    }
}

// A row that changes nothing still holds its name: the first photo stays Playa, so the second
// cannot become playa. Leaving unchanged rows out of the comparison would miss this clash.
TEST(RenameRows, APhotoThatKeepsItsNameIsRepeatedWithAnotherTakingIt)
{
    TempDir dir;
    const QList<RenameTarget> targets {
        target(dir, QStringLiteral("a"), { QStringLiteral("Playa.jpg") }, QStringLiteral("Playa")),
        target(dir, QStringLiteral("a"), { QStringLiteral("other.jpg") }, QStringLiteral("playa")),
    };
    RenameRowOptions options;
    options.pattern = cameraPattern();
    const QList<RenameRow> rows = build(targets, options);
    EXPECT_FALSE(rows[0].changed);
    EXPECT_EQ(
        problems(rows), (QStringList { QStringLiteral("repetido"), QStringLiteral("repetido") }));
}

// Both new names exist in the folder, but the files that hold them are being renamed too. The
// check against the folder therefore has to leave out the sources of the whole batch, not only
// those of the row itself.
TEST(RenameRows, SwappingTwoNamesIsNoConflict)
{
    TempDir dir;
    const QList<RenameTarget> targets {
        target(dir, QStringLiteral("a"), { QStringLiteral("A.jpg") }, QStringLiteral("B")),
        target(dir, QStringLiteral("a"), { QStringLiteral("B.jpg") }, QStringLiteral("A")),
    };
    RenameRowOptions options;
    options.pattern = cameraPattern();
    const QList<RenameRow> rows = build(targets, options);
    EXPECT_TRUE(rows[0].changed);
    EXPECT_TRUE(rows[1].changed);
    EXPECT_EQ(problems(rows), (QStringList { QStringLiteral("-"), QStringLiteral("-") }));
}

// Unlike the comparison between rows, this check takes the extension into account: x.jpg can
// become Boda.jpg beside Boda.png, but not beside BODA.JPG.
TEST(RenameRows, ExistingFilesInAnyCaseThatAreNotBeingRenamed)
{
    struct Case
    {
        const char *what;
        QString unrelated; // a file of the folder that no target owns
        QString camera; // the new name of the target x.jpg
        QString expected;
    };
    const QList<Case> cases {
        { "the same name", QStringLiteral("Boda.jpg"), QStringLiteral("Boda"),
            QStringLiteral("ya existe en la carpeta") },
        { "the name in another case", QStringLiteral("BODA.JPG"), QStringLiteral("boda"),
            QStringLiteral("ya existe en la carpeta") },
        { "another extension only", QStringLiteral("Boda.png"), QStringLiteral("Boda"),
            QStringLiteral("-") },
        { "no such file", QString(), QStringLiteral("Boda"), QStringLiteral("-") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (!c.unrelated.isEmpty())
            dir.write(QStringLiteral("a/") + c.unrelated, "x");
        const QList<RenameTarget> targets { target(
            dir, QStringLiteral("a"), { QStringLiteral("x.jpg") }, c.camera) };
        RenameRowOptions options;
        options.pattern = cameraPattern();
        // The target is made before build() lists the folder, so the listing holds both x.jpg, a
        // source, and the unrelated file, which is not.
        EXPECT_EQ(problems(build(targets, options)), QStringList { c.expected });
        // Before the folder is listed, no row is checked against it.
        EXPECT_EQ(problems(build(targets, options, false)), QStringList { QStringLiteral("-") });
    }
}

// The order of the checks decides which problem is shown. Boda.jpg is in the folder, so the first
// two rows would also fail there, but each row carries one problem and the repeat comes first.
// Keep.jpg does exist, as the row's own file, and an unchanged row raises nothing.
TEST(RenameRows, OnlyChangedRowsWithoutAnotherProblemAreCheckedAgainstTheFolder)
{
    TempDir dir;
    dir.write(QStringLiteral("a/Boda.jpg"), "x");
    // Two targets that would both be Boda: repeated, not "ya existe"; a third keeps its name.
    const QList<RenameTarget> targets {
        target(dir, QStringLiteral("a"), { QStringLiteral("x.jpg") }, QStringLiteral("Boda")),
        target(dir, QStringLiteral("a"), { QStringLiteral("y.jpg") }, QStringLiteral("boda")),
        target(dir, QStringLiteral("a"), { QStringLiteral("Keep.jpg") }, QStringLiteral("Keep")),
    };
    RenameRowOptions options;
    options.pattern = cameraPattern();
    EXPECT_EQ(problems(build(targets, options)),
        (QStringList {
            QStringLiteral("repetido"), QStringLiteral("repetido"), QStringLiteral("-") }));
}

// Covers what the listing takes for a source. A sidecar counts under the spelling it has on the
// disc, although the target names it with a lower-case ".xmp".
TEST(RenameRows, SidecarsAreNotAmongTheExtensionsButCountAsSources)
{
    TempDir dir;
    // One photo of a RAW, a JPEG and a sidecar in another letter case; a second photo takes the
    // first's name in upper case: the sidecar is one of the files being renamed.
    const RenameTarget pair = target(dir, QStringLiteral("a"),
        { QStringLiteral("DSC_1.NEF"), QStringLiteral("DSC_1.JPG") }, QStringLiteral("Boda"),
        QStringLiteral("DSC_1.XMP"));
    RenameTarget shared = target(dir, QStringLiteral("a"), { QStringLiteral("V.mov") },
        QStringLiteral("Dsc_1"), QStringLiteral("V.xmp"));
    // A shared sidecar is not moved with the photo, so V.xmp must be missing from the sources
    // checked below.
    shared.sidecarShared = true;
    const QList<RenameTarget> targets { pair, shared };
    const RenameListing listing = RenameListing::of(targets);
    // Four paths: the NEF, the JPG and the sidecar of the first photo, and only the V.mov of the
    // second.
    EXPECT_EQ(listing.sourcePaths,
        (QSet<QString> { pair.files[0], pair.files[1], dir.filePath(QStringLiteral("a/DSC_1.XMP")),
            shared.files[0] }));
    // The keys are the full paths in lower case, so a name can be looked up whatever its letter
    // case.
    EXPECT_TRUE(listing.sourceKeys.contains(dir.filePath(QStringLiteral("a/dsc_1.xmp")).toLower()));

    RenameRowOptions options;
    options.pattern = cameraPattern();
    options.extCase = NameCase::lower;
    const QList<RenameRow> rows = build(targets, options);
    EXPECT_EQ(rows[0].oldExts, (QStringList { QStringLiteral("NEF"), QStringLiteral("JPG") }));
    EXPECT_EQ(rows[0].newExts, (QStringList { QStringLiteral("nef"), QStringLiteral("jpg") }));
    // The first extension is joined to the name and a further one follows after a plus sign, so a
    // pair reads as one name with its two files. Without extensions only the name is left, as the
    // next check shows.
    EXPECT_EQ(RenameRows::displayName(rows[0].newName, rows[0].newExts),
        QStringLiteral("Boda.nef + .jpg"));
    EXPECT_EQ(RenameRows::displayName(QStringLiteral("sin"), {}), QStringLiteral("sin"));
    EXPECT_EQ(problems(rows), (QStringList { QStringLiteral("-"), QStringLiteral("-") }));
}

// The targets come as c, a, b and are numbered in just that order, not by name. Starting at 98
// with three digits shows the padding and the step to a third digit: 098, 099, 100.
TEST(RenameRows, NumbersRunFromTheStartInTargetOrder)
{
    TempDir dir;
    QList<RenameTarget> targets;
    for (const QString &name :
        { QStringLiteral("c.jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg") })
        targets.append(target(dir, QStringLiteral("a"), { name }));
    RenameRowOptions options;
    options.pattern = pattern(
        { NameToken::make(Kind::text, QStringLiteral("Boda")), NameToken::make(Kind::counter) });
    options.start = 98;
    options.digits = 3;
    QStringList names;
    for (const RenameRow &row : build(targets, options))
        names.append(row.newName);
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral("Boda_098"), QStringLiteral("Boda_099"), QStringLiteral("Boda_100") }));
}

// Each target is rendered with its own moment, 6 October 2026 at 14:30:05, or without one with the
// moment that build() passes in, 2 January 2030 at 03:04:05. The second makes 20300102_030405,
// with zeros keeping the width fixed.
TEST(RenameRows, DateFallsBackToTheTimeOfTheRows)
{
    TempDir dir;
    RenameTarget dated = target(dir, QStringLiteral("a"), { QStringLiteral("d.jpg") });
    RenameTarget undated = target(dir, QStringLiteral("a"), { QStringLiteral("u.jpg") });
    // Clears the date that target() sets on all it makes.
    undated.date.reset();
    RenameRowOptions options;
    options.pattern = pattern({ NameToken::make(Kind::date), NameToken::make(Kind::time) });
    const QList<RenameRow> rows = build({ dated, undated }, options);
    EXPECT_EQ(rows[0].newName, QStringLiteral("20261006_143005"));
    EXPECT_EQ(rows[1].newName, QStringLiteral("20300102_030405"));
}

// A name from the pattern is shown whole, not cut to some shorter name; one longer than a file
// name can be (255 bytes with its extension) is marked as too long.
TEST(RenameRows, ALongNameIsShownWholeAndOneTooLongForAFileIsMarked)
{
    TempDir dir;
    // With ".jpg" this name comes to 244 bytes and fits, while the one of 252 comes to 256, one
    // more than allowed.
    const QString fits(240, QLatin1Char('c'));
    const QString tooLong(252, QLatin1Char('d'));
    const QList<RenameTarget> targets {
        target(dir, QStringLiteral("a"), { QStringLiteral("A.jpg") }, fits),
        target(dir, QStringLiteral("a"), { QStringLiteral("B.jpg") }, tooLong),
    };
    RenameRowOptions options;
    options.pattern = cameraPattern();
    const QList<RenameRow> rows = build(targets, options);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].newName, fits);
    // The name that does not fit is still shown in full; only the problem of the row tells that it
    // cannot be used.
    EXPECT_EQ(rows[1].newName, tooLong);
    EXPECT_EQ(problems(rows), (QStringList { QStringLiteral("-"), RenameRows::kTooLong }));
}
