/*
 * Checks how an export turns items and settings into file paths, in three steps: planning a folder
 * and base name for each job, finding a free name against what a folder holds, and turning
 * overwrite into keepBoth where a source could be hit. Each test feeds a list or table to one
 * static function of ExportRunner and compares the whole answer, so no export is started. The
 * planning tests use paths such as /Fotos that they never create, while the uniqueURL test needs
 * real files and puts them in a temporary folder.
 */
#include "export/ExportRunner.h"
#include "naming/FolderNames.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The default mode and value matter to one planning case: with an empty name, longSide and 2048
// are what the folder label "lado largo 2048 px" is made from.
ExportSize namedSize(const QString &name, SizeMode mode = SizeMode::longSide, qint64 value = 2048)
{
    ExportSize size;
    size.name = name;
    size.mode = mode;
    size.value = value;
    return size;
}

// The folder must come without a final slash, since one is added here. The base goes into both
// originalBase and values.original, so a name built from a pattern and one that is kept start from
// the same text.
ExportItem item(const QString &folder, const QString &base)
{
    ExportItem made;
    made.source = folder + QLatin1Char('/') + base + QStringLiteral(".CR3");
    made.originalBase = base;
    made.folder = folder;
    made.values.original = base;
    return made;
}

// "folder/base" of each job, item after item.
QStringList planned(const QList<ExportItem> &items, const ExportSettings &settings)
{
    // Flattening drops the limits between items, so a comparison checks the order and the number
    // of jobs too. A job's base has no extension, which is why the expected paths have none.
    QStringList paths;
    for (const QList<ExportRunner::Job> &jobs : ExportRunner::planJobs(items, settings)) {
        for (const ExportRunner::Job &job : jobs)
            paths.append(job.dir + QLatin1Char('/') + job.base);
    }
    return paths;
}

} // namespace

TEST(ExportNamesPlanning, FoldersAndSuffixesFollowTheSettings)
{
    // One photo is enough while only the settings vary; clashes between items have their own test.
    const ExportItem photo = item(QStringLiteral("/Fotos"), QStringLiteral("IMG_0001"));
    struct Case
    {
        const char *what;
        // Applied to default settings, so a case states just what differs from them: the photo's
        // own folder, the subfolder Exportadas, a single size and no suffix.
        std::function<void(ExportSettings &)> change;
        QStringList paths;
    };
    const QList<Case> cases {
        { "defaults", [](ExportSettings &) {}, { "/Fotos/Exportadas/IMG_0001" } },
        { "a folder per size",
            [](ExportSettings &s) {
                s.sizes = { namedSize("Web"), namedSize("Alta") };
            },
            { "/Fotos/Exportadas/Web/IMG_0001", "/Fotos/Exportadas/Alta/IMG_0001" } },
        { "one folder, suffixes even without sizeSuffix",
            [](ExportSettings &s) {
                s.sizes = { namedSize("Web"), namedSize("Alta") };
                // Both copies would be /Fotos/Exportadas/IMG_0001 without a suffix, so the size
                // name is added although sizeSuffix is still off.
                s.subfolderPerSize = false;
            },
            { "/Fotos/Exportadas/IMG_0001_Web", "/Fotos/Exportadas/IMG_0001_Alta" } },
        { "sizeSuffix with one size", [](ExportSettings &s) { s.sizeSuffix = true; },
            { "/Fotos/Exportadas/IMG_0001_Web" } },
        { "a name with a blank as suffix",
            [](ExportSettings &s) {
                // The blank turns into an underscore in a suffix, but stays a blank when the same
                // name becomes a folder, as the next case shows.
                s.sizes = { namedSize("Redes sociales") };
                s.sizeSuffix = true;
            },
            { "/Fotos/Exportadas/IMG_0001_Redes_sociales" } },
        { "a name with a blank as folder",
            [](ExportSettings &s) {
                // The second size is needed here: with a single one no folder per size is made.
                s.sizes = { namedSize("Redes sociales"), namedSize("Web") };
            },
            { "/Fotos/Exportadas/Redes sociales/IMG_0001", "/Fotos/Exportadas/Web/IMG_0001" } },
        { "an empty size name: the label as folder, no suffix",
            [](ExportSettings &s) {
                // Only the folder falls back to the label. The suffix stays empty, so the first
                // copy is plain IMG_0001 while the second still gets _Web.
                s.sizes = { namedSize(""), namedSize("Web") };
                s.sizeSuffix = true;
            },
            { "/Fotos/Exportadas/lado largo 2048 px/IMG_0001",
                "/Fotos/Exportadas/Web/IMG_0001_Web" } },
        { "a destination folder",
            [](ExportSettings &s) {
                s.useSourceFolder = false;
                // With the subfolder emptied as well, the copy lands directly in the destination.
                s.destPath = "/Salida";
                s.subfolder = "";
            },
            { "/Salida/IMG_0001" } },
        { "no destination path: the image's folder",
            [](ExportSettings &s) { s.useSourceFolder = false; },
            { "/Fotos/Exportadas/IMG_0001" } },
        { "a subfolder that cleans to nothing", [](ExportSettings &s) { s.subfolder = " .. "; },
            { "/Fotos/IMG_0001" } },
        { "a pattern of dots and blanks keeps the original name",
            [](ExportSettings &s) {
                s.rename = true;
                // Neither text is empty, yet together they leave nothing that can serve as a file
                // name, so the base falls back to IMG_0001.
                s.pattern.tokens = { NameToken::make(NameToken::Kind::text, ". . ."),
                    NameToken::make(NameToken::Kind::text, "  ") };
            },
            { "/Fotos/Exportadas/IMG_0001" } },
        { "a pattern",
            [](ExportSettings &s) {
                s.rename = true;
                // The tokens are joined with an underscore: "Boda" and "IMG_0001" give
                // Boda_IMG_0001.
                s.pattern.tokens = { NameToken::make(NameToken::Kind::text, "Boda"),
                    NameToken::make(NameToken::Kind::original) };
            },
            { "/Fotos/Exportadas/Boda_IMG_0001" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New settings for each case, so that one case's change can't reach the next.
        ExportSettings settings;
        c.change(settings);
        EXPECT_EQ(planned({ photo }, settings), c.paths);
    }
}

TEST(ExportNamesPlanning, EqualNamesInOneFolderGetNumbersWhateverTheirCase)
{
    ExportSettings settings;
    settings.useSourceFolder = false;
    settings.destPath = QStringLiteral("/Salida");
    settings.subfolder.clear();
    // The order decides who keeps a name. The second IMG_0001 becomes -2; img_0001 counts as the
    // same name, so it goes on to -3; the last item's own name, IMG_0001-2, is by then in use and
    // becomes IMG_0001-2-2.
    const QList<ExportItem> items { item(QStringLiteral("/a"), QStringLiteral("IMG_0001")),
        item(QStringLiteral("/b"), QStringLiteral("IMG_0001")),
        item(QStringLiteral("/c"), QStringLiteral("img_0001")),
        item(QStringLiteral("/d"), QStringLiteral("IMG_0001-2")) };
    EXPECT_EQ(planned(items, settings),
        (QStringList { "/Salida/IMG_0001", "/Salida/IMG_0001-2", "/Salida/img_0001-3",
            "/Salida/IMG_0001-2-2" }));
    // Different folders keep the same name.
    settings.useSourceFolder = true;
    // The subfolder is still empty, so each job goes to its item's own folder and no two names
    // meet.
    EXPECT_EQ(planned(items, settings),
        (QStringList { "/a/IMG_0001", "/b/IMG_0001", "/c/img_0001", "/d/IMG_0001-2" }));
}

TEST(ExportNamesConflicts, UniqueURLReadsTheFolderLetterCaseAside)
{
    TempDir dir;
    // The letter case on disk differs from the candidates on purpose. IMG_0001.jpg is taken by
    // IMG_0001.JPG and its -2 by img_0001-2.jpg, so keepBoth has to answer -3.
    dir.write(QStringLiteral("IMG_0001.JPG"), "x");
    dir.write(QStringLiteral("img_0001-2.jpg"), "x");
    dir.write(QStringLiteral("Other.jpg"), "x");
    const QString taken = dir.filePath(QStringLiteral("IMG_0001.jpg"));
    const QString free = dir.filePath(QStringLiteral("New.jpg"));
    struct Case
    {
        QString candidate;
        ConflictMode mode;
        std::optional<QString> result;
    };
    const QList<Case> cases {
        { free, ConflictMode::keepBoth, free },
        { free, ConflictMode::overwrite, free },
        { free, ConflictMode::skip, free },
        { taken, ConflictMode::keepBoth, dir.filePath(QStringLiteral("IMG_0001-3.jpg")) },
        { taken, ConflictMode::overwrite, taken },
        { taken, ConflictMode::skip, std::nullopt },
        { dir.filePath(QStringLiteral("other.jpg")), ConflictMode::skip, std::nullopt },
    };
    for (const Case &c : cases) {
        // The mode is part of the trace because the same candidate appears under several modes.
        SCOPED_TRACE(c.candidate.toStdString() + " " + std::to_string(int(c.mode)));
        // A new FolderNames for each case, so that no case depends on names gathered by an earlier
        // one.
        FolderNames names;
        EXPECT_EQ(ExportRunner::uniqueURL(c.candidate, c.mode, names), c.result);
    }
}

TEST(ExportNamesConflicts, OverwriteBecomesKeepBothForTheItemsFolderAndTheRunsSources)
{
    // The path is in lower case, and /Fotos/IMG_0002.JPG must still be found in it: letter case is
    // set aside when a candidate is compared with the run's sources.
    const QSet<QString> sources { QStringLiteral("/fotos/img_0002.jpg") };
    struct Case
    {
        QString candidate;
        QString itemFolder;
        ConflictMode conflict;
        ConflictMode effective;
    };
    // Overwrite gives way when the candidate is in the item's folder or is one of the sources. The
    // "/./" and the final slash show that folders are compared as cleaned paths, not as raw text.
    // Skip and keepBoth pass through unchanged, even in the item's own folder.
    const QList<Case> cases {
        { "/Fotos/IMG_0001.jpg", "/Fotos", ConflictMode::overwrite, ConflictMode::keepBoth },
        { "/Fotos/./IMG_0001.jpg", "/Fotos/", ConflictMode::overwrite, ConflictMode::keepBoth },
        { "/Salida/IMG_0001.jpg", "/Fotos", ConflictMode::overwrite, ConflictMode::overwrite },
        { "/Fotos/IMG_0002.JPG", "/Otra", ConflictMode::overwrite, ConflictMode::keepBoth },
        { "/Fotos/IMG_0001.jpg", "/Fotos", ConflictMode::skip, ConflictMode::skip },
        { "/Salida/IMG_0001.jpg", "/Fotos", ConflictMode::keepBoth, ConflictMode::keepBoth },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.candidate.toStdString());
        EXPECT_EQ(ExportRunner::effectiveMode(c.conflict, c.candidate, c.itemFolder, sources),
            c.effective);
    }
}
