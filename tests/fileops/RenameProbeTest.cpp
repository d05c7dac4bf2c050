// kavlo-probe renamerows: the sheet's rows, footer and button from the stored "rename.*"
// settings, as a shell sees them.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include "naming/NamePattern.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

// Stores a setting where the probe reads it.
void setPref(const QString &key, const QJsonValue &value)
{
    // A JSON document takes only an array or an object at its top, so the value is wrapped in an
    // array and the two brackets are cut off again: [9] gives 9, and ["-"] gives "-" with its
    // quotes, as the command expects.
    const QString json
        = QString::fromUtf8(QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact));
    // The probe runs as a process of its own, so the setting has to be stored for the next run to
    // find it.
    const ToolResult result = runProbe(
        { QStringLiteral("prefs"), QStringLiteral("set"), key, json.mid(1, json.size() - 2) });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
}

} // namespace

// The steps build on one another: settings stored for one call of the probe stay in force for the
// calls after it, so neither the calls nor the setPref lines can be reordered freely.
TEST(RenameProbe, RowsFromTheStoredSettingsAndTheTypedName)
{
    TempDir dir;
    // The name of the folder is part of the test, since the default pattern builds the new names
    // from it: Boda_001, Boda_002.
    const QString folder = dir.mkdir(QStringLiteral("Boda"));
    dir.write(QStringLiteral("Boda/DSC_1.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
    dir.write(QStringLiteral("Boda/DSC_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    // The NEF, the JPG and this sidecar make one photo, so the four files in the folder give two
    // rows.
    dir.write(QStringLiteral("Boda/DSC_1.XMP"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    dir.write(QStringLiteral("Boda/DSC_2.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));

    // The defaults: the folder's name, "_", three digits from 1.
    QJsonObject shown = probeObject({ QStringLiteral("renamerows"), folder });
    EXPECT_EQ(
        shown.value(QStringLiteral("title")).toString(), QStringLiteral("Renombrar 2 imágenes"));
    QJsonArray rows = shown.value(QStringLiteral("rows")).toArray();
    // Asserted because the rows are read by index just below.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(
        rows[0].toObject().value(QStringLiteral("newName")).toString(), QStringLiteral("Boda_001"));
    EXPECT_EQ(
        rows[1].toObject().value(QStringLiteral("newName")).toString(), QStringLiteral("Boda_002"));
    EXPECT_TRUE(shown.value(QStringLiteral("footer")).isNull());
    EXPECT_EQ(
        shown.value(QStringLiteral("button")).toString(), QStringLiteral("Renombrar 2 imágenes"));
    EXPECT_TRUE(shown.value(QStringLiteral("enabled")).toBool());

    // Stored options: numbering from 9 in two digits, "-", extensions in lower case.
    setPref(QStringLiteral("rename.start"), 9);
    setPref(QStringLiteral("rename.digits"), 2);
    setPref(QStringLiteral("rename.separator"), QStringLiteral("-"));
    setPref(QStringLiteral("rename.caseOn"), true);
    setPref(QStringLiteral("rename.extCase"), QStringLiteral("lower"));
    // The spaces and the tab around the typed name are dropped: " Playa\t" gives "Playa", then "-"
    // and 9 in two digits, so "Playa-09".
    shown = probeObject({ QStringLiteral("renamerows"), folder, QStringLiteral("--photos"),
        QStringLiteral("DSC_1.NEF"), QStringLiteral("--name"), QStringLiteral(" Playa\t") });
    EXPECT_EQ(
        shown.value(QStringLiteral("title")).toString(), QStringLiteral("Renombrar 1 imagen"));
    rows = shown.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 1);
    const QJsonObject row = rows[0].toObject();
    EXPECT_EQ(row.value(QStringLiteral("oldName")).toString(), QStringLiteral("DSC_1"));
    EXPECT_EQ(row.value(QStringLiteral("newName")).toString(), QStringLiteral("Playa-09"));
    QStringList oldExts;
    QStringList newExts;
    for (const QJsonValue &extension : row.value(QStringLiteral("oldExts")).toArray())
        oldExts.append(extension.toString());
    for (const QJsonValue &extension : row.value(QStringLiteral("newExts")).toArray())
        newExts.append(extension.toString());
    // Sorted on both sides, so the test does not depend on the order in which the probe lists the
    // files of a photo.
    oldExts.sort();
    newExts.sort();
    EXPECT_EQ(oldExts, (QStringList { QStringLiteral("JPG"), QStringLiteral("NEF") }))
        << "no sidecar";
    EXPECT_EQ(newExts, (QStringList { QStringLiteral("jpg"), QStringLiteral("nef") }));
    EXPECT_TRUE(row.value(QStringLiteral("changed")).toBool());
    EXPECT_TRUE(row.value(QStringLiteral("problem")).isNull());
    EXPECT_EQ(
        shown.value(QStringLiteral("button")).toString(), QStringLiteral("Renombrar 1 imagen"));

    // An unrelated file holding the new name in another letter case: a conflict, and no button.
    dir.write(QStringLiteral("Boda/PLAYA-09.JPG"), "x");
    // The JPG of the pair is enough to pick the photo. The numbering, the separator and the
    // lower-case extensions stored above still apply, so the new name is Playa-09.jpg, which
    // PLAYA-09.JPG already holds but for case.
    shown = probeObject({ QStringLiteral("renamerows"), folder, QStringLiteral("--photos"),
        QStringLiteral("DSC_1.JPG"), QStringLiteral("--name"), QStringLiteral("Playa") });
    EXPECT_EQ(shown.value(QStringLiteral("rows"))
                  .toArray()[0]
                  .toObject()
                  .value(QStringLiteral("problem")),
        QStringLiteral("ya existe en la carpeta"));
    // The footer, null while all was well, now gives the reason why the button is disabled.
    EXPECT_EQ(shown.value(QStringLiteral("footer")).toString(),
        QStringLiteral("Corrige el nombre en conflicto para poder renombrar."));
    EXPECT_FALSE(shown.value(QStringLiteral("enabled")).toBool());

    // A pattern under which no name changes.
    setPref(QStringLiteral("rename.caseOn"), false);
    setPref(QStringLiteral("rename.mode"), QStringLiteral("custom"));
    // The pattern is stored as JSON text. Its only token is the original name, so DSC_1 stays
    // DSC_1.
    setPref(QStringLiteral("rename.pattern"),
        NamePattern { { NameToken::make(NameToken::Kind::original) }, QStringLiteral("_") }
            .jsonString());
    shown = probeObject({ QStringLiteral("renamerows"), folder });
    EXPECT_EQ(shown.value(QStringLiteral("footer")).toString(),
        QStringLiteral("Con estas opciones no cambia ningún nombre."));
    // The button counts the names that would change, not the photos listed, so it shows 0 with two
    // photos in the folder.
    EXPECT_EQ(
        shown.value(QStringLiteral("button")).toString(), QStringLiteral("Renombrar 0 imágenes"));
    EXPECT_FALSE(shown.value(QStringLiteral("enabled")).toBool());
}
