// What the import sheet shows for a card of real camera files, from the command line: the bar,
// the button, the folder line, the name preview and the card summary, checked against exiftool.

#include "IngestTestSupport.h"

#include "model/DateFormatter.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

// Builds a card of three files, asks exiftool for their models and dates, and compares these with
// the JSON that the probe's sheet command prints. The sheet is asked for four times with different
// options: without a destination, with two disks, with one disk and no verification, and with the
// history filled. All the calls share one data folder, so the keys added near the end affect only
// the last sheet. That step has to stay last, because the earlier checks expect an empty history.
TEST(ProbeIngestSheet, WhatTheSheetShowsForACard)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir card;
    TempDir data;
    TempDir work;
    TempDir backup;
    const QStringList environment { QStringLiteral("XDG_DATA_HOME=") + data.path() };
    // One RAW+JPEG pair and a second camera's JPEG.
    card.copy(fixturePath(QStringLiteral("exiftool/Canon.jpg")),
        QStringLiteral("DCIM/100CANON/IMG_0001.JPG"));
    card.copy(fixturePath(QStringLiteral("exiftool/CanonRaw.cr2")),
        QStringLiteral("DCIM/100CANON/IMG_0001.CR2"));
    card.copy(fixturePath(QStringLiteral("exiftool/Nikon.jpg")),
        QStringLiteral("DCIM/101NIKON/DSC_0001.JPG"));

    const ToolResult exiftool = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-r"), QStringLiteral("-DateTimeOriginal"),
            QStringLiteral("-Model"), card.path() });
    ASSERT_EQ(exiftool.exitCode, 0);
    QStringList models;
    QList<QDateTime> dates;
    for (const QJsonValue &value : QJsonDocument::fromJson(exiftool.out).array()) {
        const QJsonObject object = value.toObject();
        // Each model is kept once, because the card summary lists cameras and not files.
        if (!models.contains(object.value("Model").toString()))
            models.append(object.value("Model").toString());
        // Exif writes dates with colons, as in 2024:06:20 10:00:01, so the format has to be
        // spelled out.
        dates.append(QDateTime::fromString(
            object.value("DateTimeOriginal").toString(), QStringLiteral("yyyy:MM:dd HH:mm:ss")));
    }
    // Arrays are compared in order, so the models are sorted to match the summary's order.
    std::sort(models.begin(), models.end());
    const auto [earliest, latest] = std::minmax_element(dates.cbegin(), dates.cend());
    const QString first = dayFormatter().string(*earliest);
    const QString last = dayFormatter().string(*latest);

    // No work folder: the warning, a disabled button, and the folder line under "Destino".
    QJsonObject sheet = probeObject(
        { "ingest", "sheet", card.path(), "--structure", "date", "--session", "Boda" },
        environment);
    EXPECT_EQ(sheet.value("bar").toString(), QStringLiteral("Elige el disco de trabajo"));
    // Three files but two images: the RAW and JPEG of IMG_0001 count as one shot.
    EXPECT_EQ(sheet.value("button").toString(), QStringLiteral("Importar 2 imágenes"));
    EXPECT_FALSE(sheet.value("enabled").toBool());
    EXPECT_TRUE(sheet.value("folderLine").toString().startsWith(QStringLiteral("Destino/")));
    EXPECT_TRUE(sheet.value("folderLine").toString().endsWith(QStringLiteral(" Boda/")));
    const QJsonObject summary = sheet.value("card").toObject();
    EXPECT_EQ(summary.value("images").toInt(), 2);
    EXPECT_EQ(summary.value("files").toInt(), 3);
    EXPECT_EQ(summary.value("cameras").toArray(), QJsonArray::fromStringList(models));
    // A card shot within a single day shows that day once instead of a range.
    EXPECT_EQ(summary.value("dates").toString(),
        first == last ? first : first + QStringLiteral(" – ") + last);
    EXPECT_EQ(summary.value("alreadyImported").toInt(), 0);
    // One preview row per shot; the example is the first new name.
    const QJsonArray preview = sheet.value("preview").toArray();
    ASSERT_EQ(preview.size(), 2);
    // Each preview row is an array with the new name at index 1.
    EXPECT_EQ(sheet.value("example").toString(), preview.at(0).toArray().at(1).toString());
    EXPECT_TRUE(preview.at(0).toArray().at(1).toString().contains(QStringLiteral("_Boda_0001.")));

    // Two disks and verification, then without verification.
    sheet = probeObject(
        { "ingest", "sheet", card.path(), "--dest", work.path(), "--backup", backup.path() },
        environment);
    EXPECT_TRUE(sheet.value("bar").toString().startsWith(
        QStringLiteral("Se copiarán 2 imágenes · 3 archivos · ")));
    EXPECT_TRUE(
        sheet.value("bar").toString().endsWith(QStringLiteral(" · a 2 discos · con verificación")));
    EXPECT_TRUE(sheet.value("enabled").toBool());
    // With no structure or session given, the line is just the work folder's name and a slash.
    EXPECT_EQ(sheet.value("folderLine").toString(), QFileInfo(work.path()).fileName() + "/");
    // This call drops both the backup and the verification, so both parts must vanish from the
    // bar.
    sheet = probeObject(
        { "ingest", "sheet", card.path(), "--dest", work.path(), "--no-verify" }, environment);
    EXPECT_FALSE(sheet.value("bar").toString().contains(
        QStringLiteral(" · ") + QStringLiteral("con verificación")));
    EXPECT_FALSE(sheet.value("bar").toString().contains(QStringLiteral("a 2 discos")));

    // Everything in the history: nothing left to copy.
    const ToolResult scan = runProbe({ "ingest", "scan", card.path() }, environment);
    // The prepend below completes the command as "ingest history add", followed by one key for
    // each scanned file.
    QStringList keys { "history", "add" };
    keys.prepend(QStringLiteral("ingest"));
    for (const QJsonValue &value : QJsonDocument::fromJson(scan.out).array())
        keys.append(value.toObject().value("historyKey").toString());
    // An assertion that stops the test, since the checks below mean nothing unless the keys were
    // stored.
    ASSERT_EQ(runProbe(keys, environment).exitCode, 0);
    sheet = probeObject(
        { "ingest", "sheet", card.path(), "--dest", work.path(), "--skip-imported" }, environment);
    EXPECT_EQ(
        sheet.value("bar").toString(), QStringLiteral("Todo lo de la tarjeta ya está importado"));
    // With nothing left to copy, the button loses its number as well as being disabled.
    EXPECT_EQ(sheet.value("button").toString(), QStringLiteral("Importar"));
    EXPECT_FALSE(sheet.value("enabled").toBool());
    EXPECT_TRUE(sheet.value("preview").toArray().isEmpty());
    // This figure counts files, not shots: 3 here, although the card holds 2 images.
    EXPECT_EQ(sheet.value("card").toObject().value("alreadyImported").toInt(), 3);
}
