// The probe's summary of an advanced search over a real folder: the words, and a count that
// agrees with what exiftool reads of the same files.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// "Boda": two Canon photos at ISO 3200, a Canon at 100 and a Nikon at 3200; its subfolder
// "Ceremonia" one more Canon at 3200. Made once for every case.
struct Wedding
{
    // The directory comes first because both folder paths are made from it while the members are
    // initialised.
    TempDir dir;
    QString boda = dir.mkdir("Boda");
    QString other = dir.mkdir("Viajes");
    bool made = false;

    Wedding()
    {
        // The five copies below go four into the folder and one into its subfolder, so a count
        // tells whether subfolders were included.
        dir.mkdir("Boda/Ceremonia");
        const QList<std::pair<QString, QString>> files = { { "Boda/A.jpg", "Canon.jpg" },
            { "Boda/B.jpg", "Canon.jpg" }, { "Boda/C.jpg", "Canon.jpg" },
            { "Boda/D.jpg", "Nikon.jpg" }, { "Boda/Ceremonia/E.jpg", "Canon.jpg" } };
        for (const auto &[name, source] : files) {
            // Leaving early keeps made false, and the tests assert it before they count anything.
            if (!QFile::copy(fixturePath("exiftool/" + source), dir.filePath(name)))
                return;
            // A copy takes over the permissions of its source, which may be read-only, and
            // exiftool has to write to it.
            QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        // C.jpg is left out on purpose and keeps its own ISO. With -overwrite_original no backup
        // copies are left beside the photos.
        const ToolResult result = runTool("exiftool",
            { "-q", "-overwrite_original", "-EXIF:ISO=3200", dir.filePath("Boda/A.jpg"),
                dir.filePath("Boda/B.jpg"), dir.filePath("Boda/D.jpg"),
                dir.filePath("Boda/Ceremonia/E.jpg") });
        made = result.exitCode == 0;
    }

    // What exiftool reads: how many photos of the folder (and its subfolders when asked) are
    // Canon photos, are at ISO 3200 or more, and are either.
    struct Truth
    {
        int canonAnd3200 = 0;
        int canonOr3200 = 0;
        int total = 0;
    };
    Truth truth(bool subfolders) const
    {
        // With -n the values come as plain numbers, so the ISO can be compared below.
        QStringList arguments { "-n", "-j", "-q", "-EXIF:Make", "-EXIF:Model", "-EXIF:ISO" };
        if (subfolders)
            arguments.append("-r");
        arguments.append(boda);
        // Output that can't be parsed gives an empty array and counts of zero, which the test's
        // expected totals then catch.
        const QJsonArray records
            = QJsonDocument::fromJson(runTool("exiftool", arguments).out).array();
        Truth truth;
        for (const QJsonValue &value : records) {
            const QJsonObject record = value.toObject();
            const QString camera
                = record.value("Make").toString() + ' ' + record.value("Model").toString();
            const bool canon = camera.contains("canon", Qt::CaseInsensitive);
            // A missing ISO reads as 0 and so never counts as high.
            const bool high = record.value("ISO").toDouble() >= 3200;
            // A bool adds 0 or 1. A.jpg meets both conditions and raises both counters; D.jpg has
            // only the ISO and raises just the second.
            truth.canonAnd3200 += canon && high;
            truth.canonOr3200 += canon || high;
            ++truth.total;
        }
        return truth;
    }
};

Wedding &weddingFolder()
{
    // The folder is made at the first call and kept until the program ends, so a test must not
    // change its files.
    static Wedding made;
    return made;
}

QJsonObject summary(const QStringList &arguments)
{
    const ToolResult result = runProbe(QStringList { "searchsummary" } + arguments);
    // This is an expectation and not an assertion because the function returns a value. After a
    // failure the caller goes on with whatever could be parsed.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

// Each rule is written as field, operation and value, separated by colons.
const QStringList canonAt3200 = { "camera:contains:Canon", "iso:gte:3200" };
const QJsonArray canonLines
    = { QStringLiteral("• Cámara contiene «Canon»"), QStringLiteral("• ISO es como mínimo 3200") };

TEST(ProbeSearchSummaryTest, TheFolderShownReadsItsConditionsAndCountsItsLoadedPhotos)
{
    Wedding &boda = weddingFolder();
    ASSERT_TRUE(boda.made);
    const Wedding::Truth folder = boda.truth(false);
    const Wedding::Truth tree = boda.truth(true);
    ASSERT_EQ(folder.total, 4);
    // A and B meet both conditions, while C has only the camera and D only the ISO: 2 for all, 4
    // for any.
    ASSERT_EQ(folder.canonAnd3200, 2);
    ASSERT_EQ(folder.canonOr3200, 4);

    struct Case
    {
        const char *name;
        QStringList options;
        QString headline;
        QJsonValue count;
        QJsonValue total;
    };
    // A count is expected only where the scope of the search matches the view that is loaded. In
    // the other cases it is null, and the key has to be present, since a missing one is undefined
    // and not equal to null.
    const QList<Case> cases = {
        { "all in the folder", {}, QStringLiteral("Imágenes en «Boda» que cumplan todo esto:"),
            folder.canonAnd3200, folder.total },
        { "any in the folder", { "--any" },
            QStringLiteral("Imágenes en «Boda» que cumplan alguna de estas:"), folder.canonOr3200,
            folder.total },
        { "the tree scope over the folder view", { "--scope", "tree" },
            QStringLiteral("Imágenes en «Boda» y sus subcarpetas que cumplan todo esto:"),
            QJsonValue(), QJsonValue() },
        { "the tree scope over the tree view", { "--tree", "--scope", "tree" },
            QStringLiteral("Imágenes en «Boda» y sus subcarpetas que cumplan todo esto:"),
            tree.canonAnd3200, tree.total },
        { "the folder scope over the tree view", { "--tree" },
            QStringLiteral("Imágenes en «Boda» que cumplan todo esto:"), QJsonValue(),
            QJsonValue() },
        { "another folder", { "--scope", "other", "--other", boda.other },
            QStringLiteral("Imágenes en «Viajes» y sus subcarpetas que cumplan todo esto:"),
            QJsonValue(), QJsonValue() },
        { "the catalogue", { "--scope", "catalog" },
            QStringLiteral("Imágenes en todos los discos del catálogo que cumplan todo esto:"),
            QJsonValue(), QJsonValue() },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const QJsonObject result = summary(QStringList { boda.boda } + item.options + canonAt3200);
        EXPECT_EQ(result.value("headline").toString(), item.headline);
        EXPECT_EQ(result.value("details").toArray(), canonLines);
        EXPECT_EQ(result.value("count"), item.count);
        EXPECT_EQ(result.value("total"), item.total);
    }
    // The subfolder adds E.jpg to A and B, so the tree's count differs from the folder's 2 and the
    // two can't be confused.
    EXPECT_EQ(tree.canonAnd3200, 3);
}

TEST(ProbeSearchSummaryTest, WithoutACompleteConditionItAsksForOne)
{
    Wedding &boda = weddingFolder();
    ASSERT_TRUE(boda.made);
    // The first rule has a blank value and the second a word where a number belongs. Both are
    // readable but incomplete, so the probe still ends with 0 and only its summary changes.
    const QJsonObject result = summary({ boda.boda, "camera:contains: ", "iso:gte:mucho" });
    EXPECT_EQ(result.value("headline").toString(),
        QStringLiteral("Añade al menos una condición con su valor."));
    EXPECT_TRUE(result.value("details").toArray().isEmpty());
    EXPECT_TRUE(result.value("count").isNull());
    EXPECT_TRUE(result.value("total").isNull());

    // A rule the probe cannot read is refused.
    EXPECT_EQ(runProbe({ "searchsummary", boda.boda, "iso:contains:3200" }).exitCode, 2);
}

} // namespace
