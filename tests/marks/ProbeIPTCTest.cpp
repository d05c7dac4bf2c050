/*
 * Drives the probe's command line end to end on files in a temporary folder. One test saves IPTC
 * fields to a raw and JPEG pair, loads them back, removes one and tries a refused file and a bad
 * key. The other tags a JPEG with exiftool and checks the text that templates expand to.
 */
#include "IPTCTestSupport.h"
#include "MarksTestSupport.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace IPTCTest;

TEST(ProbeIPTC, SaveThenLoadAPair)
{
    TempDir dir;
    const QString raw = dir.write("P.CR2", "raw");
    const QString jpg = dir.write("P.JPG", jpeg({ jfifSegment() }));
    const QString files = raw + QLatin1Char(',') + jpg;

    // Keywords are split at the comma into "uno" and "dos", while creator comes back as the single
    // text "Ana; Luis".
    QJsonObject out = probe({ "iptc", "save", "--primary", raw, "--files", files, "--set",
        "city=Lugo", "--set", "keywords=uno, dos", "--set", "creator=Ana; Luis" });
    EXPECT_EQ(out.value("lines").toArray(), QJsonArray());
    EXPECT_TRUE(out.value("ok").toBool());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("P.xmp")));

    out = probe({ "iptc", "load", "--primary", raw, "--files", files });
    // Compares the whole object, so an unexpected extra field fails too.
    EXPECT_EQ(out,
        QJsonDocument::fromJson(R"({"text":{"city":"Lugo","creator":"Ana; Luis"},
                                              "lists":{"keywords":["uno","dos"]}})")
            .object());

    // A key named without a value is removed; a refused file has its line.
    const QString ext = dir.copy(fixturePath("exiftool/ExtendedXMP.jpg"), "X.jpg");
    out = probe({ "iptc", "save", "--primary", raw, "--files", files + QLatin1Char(',') + ext,
        "--keys", "city" });
    EXPECT_EQ(out.value("lines").toArray(),
        QJsonArray { "X.jpg: usa XMP extendido (no se modifica por seguridad)" });
    EXPECT_FALSE(out.value("ok").toBool());
    // The refusal of X.jpg makes ok false, yet the pair has still lost its city.
    out = probe({ "iptc", "load", "--primary", raw, "--files", files });
    EXPECT_FALSE(out.value("text").toObject().contains("city"));

    // Calls runProbe directly because probe() expects exit code 0, and an unknown key must give 2.
    EXPECT_EQ(runProbe({ "iptc", "save", "--primary", raw, "--files", files, "--set", "ciudad=x" })
                  .exitCode,
        2);
}

TEST(ProbeIPTC, ExpandUsesTheFilesMetadata)
{
    if (!hasTool("exiftool"))
        GTEST_SKIP() << "exiftool is not installed";
    TempDir dir;
    const QString jpg = dir.write("IMG_7.JPG", jpeg({ jfifSegment() }));
    const ToolResult tagged = runTool("exiftool",
        { "-overwrite_original", "-DateTimeOriginal=2025:03:05 17:40:00", "-Make=Canon",
            "-Model=Canon EOS R6", "-LensModel=RF 24-70mm F2.8 L", "-FocalLength=35",
            "-XMP-photoshop:City=Vigo/Pontevedra", jpg });
    ASSERT_EQ(tagged.exitCode, 0) << tagged.err.toStdString();
    // The model already starts with the make, so "Canon" appears once; the seconds and the file
    // extension are dropped.
    EXPECT_EQ(
        probe({ "expand", "{fecha_larga}, {hora} · {camara} {focal} · {ciudad} · {nombre}", jpg })
            .value("text")
            .toString(),
        QStringLiteral("5 de marzo de 2025, 17:40 · Canon EOS R6 35 mm · Vigo/Pontevedra · "
                       "IMG_7"));
    // With --filename the slash in "Vigo/Pontevedra" turns into a hyphen, whereas plain expansion
    // above keeps it.
    EXPECT_EQ(probe({ "expand", "{ciudad}_{fecha}", jpg, "--filename" }).value("text").toString(),
        QStringLiteral("Vigo-Pontevedra_05-03-2025"));
}
