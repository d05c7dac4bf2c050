// Planning a batch rename on real folders: the stops and their messages, swaps and changes of
// letter case, the extensions' case, and an unrelated file named like a target but for case.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "fileops/BatchRename.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace FileOpsTest;

namespace {

// A photo of the folder: its files by name (the sidecar last, when given) and its new base.
struct Item
{
    // Image files only, the main one first, since its name becomes the name of the source. The
    // sidecar is given apart and added to the list by sourcesIn.
    QStringList files;
    QString newBase;
    QString sidecar;
};

// One row of the table: the files to create, the batch to plan over them and the outcome. A
// non-empty stop message decides that the plan must be refused, and the pairs are then not looked
// at.
struct Case
{
    const char *title;
    QStringList onDisk;
    QList<Item> items;
    NameCase extCase;
    // The stop message, or the planned pairs by file name ("src>dst"), one list per photo.
    QString stopped;
    // A photo with nothing to move still has its place as an empty list, so { {} } means one photo
    // without changes and {} means no photos.
    QList<QStringList> pairs;
};

// Turns the short names of a case into sources with full paths inside the temporary folder. The
// sidecar goes in twice, as the last of the files and in its own field: it has to be renamed like
// the others, yet be told apart from them, since its extension keeps its case.
QList<RenameSource> sourcesIn(const TempDir &dir, const QList<Item> &items)
{
    QList<RenameSource> sources;
    for (const Item &item : items) {
        RenameSource source;
        // value(0) gives an empty name for an item without files, where an index would be out of
        // range.
        source.name = item.files.value(0);
        for (const QString &file : item.files)
            source.files.append(dir.filePath(file));
        if (!item.sidecar.isEmpty()) {
            source.sidecar = dir.filePath(item.sidecar);
            source.files.append(source.sidecar);
        }
        source.newBase = item.newBase;
        sources.append(source);
    }
    return sources;
}

// Keeps only what follows the last slash of each path, so the expected pairs can be written as
// "A.jpg>B.jpg" although the temporary folder has another path in each case. The order of photos
// and files is kept and compared too.
QList<QStringList> pairNames(const QList<RenamePlan> &plans)
{
    QList<QStringList> names;
    for (const RenamePlan &plan : plans) {
        QStringList pairs;
        for (const RenamePair &pair : plan.pairs) {
            pairs.append(pair.src.section(QLatin1Char('/'), -1) + QLatin1Char('>')
                + pair.dst.section(QLatin1Char('/'), -1));
        }
        names.append(pairs);
    }
    return names;
}

TEST(RenamePlan, TheListOfCases)
{
    // Three things are easy to miss here. A name held by a file of the batch itself is free, which
    // is why the swap is planned. One conflict refuses the whole batch, even if it is in the last
    // item and the others are fine. Cleaning drops the spaces at the ends and the leading dot and
    // turns "/" and ":" into "-", so " .Boda/2024:1 " becomes "Boda-2024-1".
    const QList<Case> cases {
        { "no items", {}, {}, NameCase::keep, QStringLiteral("No hay nada que renombrar."), {} },
        { "a base of dots and spaces", { "IMG_1.JPG" },
            { { { "IMG_1.JPG" }, QStringLiteral(" .. . "), {} } }, NameCase::keep,
            QStringLiteral("«IMG_1.JPG» se quedaría sin nombre."), {} },
        { "a swap", { "A.jpg", "B.jpg" },
            { { { "A.jpg" }, QStringLiteral("B"), {} }, { { "B.jpg" }, QStringLiteral("A"), {} } },
            NameCase::keep, {}, { { "A.jpg>B.jpg" }, { "B.jpg>A.jpg" } } },
        { "a change of case only", { "IMG_1.JPG" },
            { { { "IMG_1.JPG" }, QStringLiteral("img_1"), {} } }, NameCase::keep, {},
            { { "IMG_1.JPG>img_1.JPG" } } },
        { "names already right", { "Boda_001.jpg" },
            { { { "Boda_001.jpg" }, QStringLiteral("Boda_001"), {} } }, NameCase::keep, {},
            { {} } },
        { "lower-case extensions but the sidecar's", { "DSC_1.NEF", "DSC_1.JPG", "DSC_1.XMP" },
            { { { "DSC_1.NEF", "DSC_1.JPG" }, QStringLiteral("Boda_001"),
                QStringLiteral("DSC_1.XMP") } },
            NameCase::lower, {},
            { { "DSC_1.NEF>Boda_001.nef", "DSC_1.JPG>Boda_001.jpg", "DSC_1.XMP>Boda_001.XMP" } } },
        { "upper-case extensions", { "a.jpg" }, { { { "a.jpg" }, QStringLiteral("b"), {} } },
            NameCase::upper, {}, { { "a.jpg>b.JPG" } } },
        { "a file without extension", { "notas" }, { { { "notas" }, QStringLiteral("Boda"), {} } },
            NameCase::upper, {}, { { "notas>Boda" } } },
        { "two targets alike but for case", { "A.jpg", "B.jpg" },
            { { { "A.jpg" }, QStringLiteral("Boda"), {} },
                { { "B.jpg" }, QStringLiteral("BODA"), {} } },
            NameCase::keep, QStringLiteral("Dos imágenes acabarían con el mismo nombre: BODA.jpg."),
            {} },
        { "two targets alike but for a final sigma", { "A.jpg", "B.jpg" },
            { { { "A.jpg" }, QStringLiteral("ΟΔΟΣ"), {} },
                { { "B.jpg" }, QStringLiteral("οδος"), {} } },
            NameCase::keep, QStringLiteral("Dos imágenes acabarían con el mismo nombre: οδος.jpg."),
            {} },
        { "a target held by another file", { "A.jpg", "Boda.jpg" },
            { { { "A.jpg" }, QStringLiteral("Boda"), {} } }, NameCase::keep,
            QStringLiteral("Ya existe «Boda.jpg» en la carpeta."), {} },
        { "a target held in another case by another file", { "A.jpg", "boda.JPG" },
            { { { "A.jpg" }, QStringLiteral("Boda"), {} } }, NameCase::keep,
            QStringLiteral("Ya existe «Boda.jpg» en la carpeta."), {} },
        { "an unrelated Boda.jpg beside a source boda.jpg", { "boda.jpg", "Boda.jpg" },
            { { { "boda.jpg" }, QStringLiteral("boda"), {} } }, NameCase::keep,
            QStringLiteral("Ya existe «boda.jpg» en la carpeta."), {} },
        { "a problem in the last item", { "A.jpg", "B.jpg", "C.jpg", "X.jpg" },
            { { { "A.jpg" }, QStringLiteral("1"), {} }, { { "B.jpg" }, QStringLiteral("2"), {} },
                { { "C.jpg" }, QStringLiteral("X"), {} } },
            NameCase::keep, QStringLiteral("Ya existe «X.jpg» en la carpeta."), {} },
        { "unsafe characters are cleaned", { "A.jpg" },
            { { { "A.jpg" }, QStringLiteral(" .Boda/2024:1 "), {} } }, NameCase::keep, {},
            { { "A.jpg>Boda-2024-1.jpg" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // A new folder for each case: a file left by another one could be taken for a conflict.
        TempDir dir;
        for (const QString &name : c.onDisk)
            dir.write(name, name.toUtf8());
        const auto planned = BatchRename::plan(sourcesIn(dir, c.items), c.extCase);
        if (!c.stopped.isEmpty()) {
            // The variant holds either a message or the plans, and std::get throws on the wrong
            // one, so the kind is asserted before it is read.
            ASSERT_TRUE(std::holds_alternative<QString>(planned));
            EXPECT_EQ(std::get<QString>(planned), c.stopped);
        } else {
            // The text after << is evaluated only when the assertion fails, and then the variant
            // does hold the message that explains why.
            ASSERT_TRUE(std::holds_alternative<QList<RenamePlan>>(planned))
                << std::get<QString>(planned).toStdString();
            EXPECT_EQ(pairNames(std::get<QList<RenamePlan>>(planned)), c.pairs);
        }
        // Planning touches nothing.
        QStringList expected = c.onDisk;
        // namesIn gives the names sorted, while the cases list them in the order that reads best.
        expected.sort();
        EXPECT_EQ(namesIn(dir.path()), expected);
    }
}

// B.jpg is a second name of the very file being renamed, so the target exists on the disc but
// belongs to no other file. A check by name alone would stop here with "Ya existe"; the plan must
// go through. Which pairs it holds is not checked.
TEST(RenamePlan, AHardLinkOfASourceIsOneOfTheRunsFiles)
{
    TempDir dir;
    const QString a = dir.write(QStringLiteral("A.jpg"), "a");
    const QString link = dir.filePath(QStringLiteral("B.jpg"));
    // link() returns 0 on success. Without the link there would be no file at the target and the
    // test would pass without proving anything.
    ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(link).constData()), 0);
    // In order: the name, the files, no sidecar and the new base.
    RenameSource source { QStringLiteral("A.jpg"), { a }, QString(), QStringLiteral("B") };
    const auto planned = BatchRename::plan({ source }, NameCase::keep);
    ASSERT_TRUE(std::holds_alternative<QList<RenamePlan>>(planned));
}

} // namespace
