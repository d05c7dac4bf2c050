// The probe's IPTC library, person-code and write-run commands, run as a shell would run them.

#include "IPTCTestSupport.h"

#include "iptc/IPTCLibrary.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Runs the probe as a separate process and checks the JSON it prints. A test fills an IPTCLibrary
// inside a block, shareLibrary copies the saved file to where the probe looks, and probeJson then
// runs one command and parses its answer. Nothing stays in memory between commands: codes and
// templates travel through the library file, and image edits through the JPEGs in the test's
// folder, so the steps of the second test must keep their order. A failed exit code is recorded
// without stopping the test, and output that does not parse comes back as an empty object.
QJsonValue probeJson(const QStringList &arguments, const QByteArray &input = {})
{
    const ToolResult result = runProbe(arguments, {}, input);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QJsonDocument::fromJson(result.out).isArray()
        ? QJsonValue(QJsonDocument::fromJson(result.out).array())
        : QJsonValue(QJsonDocument::fromJson(result.out).object());
}

using IPTCTest::probeLibraryPath;

// Hands the probe the library the test has just saved.
void shareLibrary()
{
    // QFile::copy neither creates missing folders nor overwrites an existing file, so the folder
    // is made and the earlier copy removed first.
    QDir().mkpath(QFileInfo(probeLibraryPath()).absolutePath());
    QFile::remove(probeLibraryPath());
    ASSERT_TRUE(QFile::copy(IPTCLibrary::fileURL(), probeLibraryPath()));
}

TEST(ProbeIPTCRun, createsTheLibraryParsesAndExpandsCodes)
{
    // Without the saved file the library starts afresh, with nothing left by an earlier test.
    QFile::remove(IPTCLibrary::fileURL());
    {
        // The inner block ends the library's life before its file is copied.
        IPTCLibrary library;
        library.setCodeLists({ { QUuid::createUuid(), QStringLiteral("Club"), true,
            { { QUuid::createUuid(), QStringLiteral("7"),
                QStringLiteral("Ana Pérez (CD Lugo)") } } } });
    }
    shareLibrary();
    const QJsonObject created = probeJson({ QStringLiteral("iptclib") }).toObject();
    EXPECT_EQ(created.value(QLatin1String("file")).toString(), probeLibraryPath());
    // One template is expected although the block above sets only code lists.
    EXPECT_EQ(created.value(QLatin1String("templates")).toInt(), 1);
    EXPECT_EQ(created.value(QLatin1String("codes")).toObject(),
        (QJsonObject { { QStringLiteral("7"), QStringLiteral("Ana Pérez (CD Lugo)") } }));

    // Four lines give three entries: a semicolon with a CRLF ending, a comment that is dropped, a
    // leading # with a tab, and a code between backslashes.
    const QJsonArray parsed = probeJson({ QStringLiteral("codes"), QStringLiteral("parse") },
        "7;Ana\r\n// nada\n#b5\tBerta Gil\n\\c1\\ Carla\n")
                                  .toArray();
    EXPECT_EQ(parsed,
        (QJsonArray { QJsonObject { { "code", "7" }, { "text", "Ana" } },
            QJsonObject { { "code", "b5" }, { "text", "Berta Gil" } },
            QJsonObject { { "code", "c1" }, { "text", "Carla" } } }));

    const QJsonObject expanded = probeJson(
        { QStringLiteral("codes"), QStringLiteral("expand"), QStringLiteral("Gol de #7") })
                                     .toObject();
    EXPECT_EQ(expanded.value(QLatin1String("text")).toString(),
        QStringLiteral("Gol de Ana Pérez (CD Lugo)"));
    // The names leave out the club in parentheses, which the expanded text keeps.
    EXPECT_EQ(expanded.value(QLatin1String("names")).toArray(),
        QJsonArray { QStringLiteral("Ana Pérez") });
}

TEST(ProbeIPTCRun, appliesEditsCopiesAndPastesThroughTheState)
{
    QFile::remove(IPTCLibrary::fileURL());
    {
        IPTCLibrary library;
        IPTCTemplate lugo { QUuid::createUuid(), QStringLiteral("Lugo"), {}, IPTCListMode::add };
        lugo.data.setText(IPTCKey::city, QStringLiteral("Lugo"));
        lugo.data.setList(IPTCKey::keywords, { QStringLiteral("fútbol") });
        library.setTemplates({ lugo });
    }
    shareLibrary();
    TempDir dir;
    for (const QString &name :
        { QStringLiteral("A.jpg"), QStringLiteral("B.jpg"), QStringLiteral("C.jpg") })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath(name), {}));

    // C.jpg is left out of the selection so that it still has no data when the edit below mixes it
    // with A.jpg.
    const QJsonObject applied = probeJson(
        { QStringLiteral("iptc"), QStringLiteral("apply"), dir.path(), QStringLiteral("--template"),
            QStringLiteral("Lugo"), QStringLiteral("--select"), QStringLiteral("A.jpg,B.jpg") })
                                    .toObject();
    EXPECT_EQ(applied.value(QLatin1String("toast")).toString(),
        QStringLiteral("Datos IPTC guardados en 2 imágenes"));
    // Progress counts finished images, one step per image: 1, then 2.
    EXPECT_EQ(applied.value(QLatin1String("progress")).toArray(), (QJsonArray { 1, 2 }));
    const QJsonObject a = applied.value(QLatin1String("summaries"))
                              .toObject()
                              .value(QLatin1String("A.jpg"))
                              .toObject();
    EXPECT_EQ(a.value(QLatin1String("city")).toString(), QStringLiteral("Lugo"));
    EXPECT_EQ(
        a.value(QLatin1String("keywords")).toArray(), QJsonArray { QStringLiteral("fútbol") });

    const QJsonObject edited = probeJson(
        { QStringLiteral("iptc"), QStringLiteral("edit"), dir.path(), QStringLiteral("--select"),
            QStringLiteral("A.jpg,C.jpg"), QStringLiteral("--mode"), QStringLiteral("add"),
            QStringLiteral("--set"), QStringLiteral("keywords=gol") })
                                   .toObject();
    // A.jpg has a city and more keywords than C.jpg, so both fields differ. The comparison also
    // fixes their order.
    EXPECT_EQ(edited.value(QLatin1String("mixed")).toArray(),
        (QJsonArray { QStringLiteral("keywords"), QStringLiteral("city") }));
    const QJsonObject summaries = edited.value(QLatin1String("summaries")).toObject();
    // Add mode appends: A.jpg goes from "fútbol" to "fútbol", "gol", while C.jpg, which had none,
    // gets just "gol".
    EXPECT_EQ(summaries.value(QLatin1String("A.jpg")).toObject().value(QLatin1String("keywords")),
        (QJsonArray { QStringLiteral("fútbol"), QStringLiteral("gol") }));
    EXPECT_EQ(summaries.value(QLatin1String("C.jpg")).toObject().value(QLatin1String("keywords")),
        QJsonArray { QStringLiteral("gol") });
    // isNull is false for a missing key, so the summary has to carry the city as an explicit null.
    EXPECT_TRUE(
        summaries.value(QLatin1String("C.jpg")).toObject().value(QLatin1String("city")).isNull());

    const QJsonObject copied = probeJson(
        { QStringLiteral("iptc"), QStringLiteral("copy"), dir.path(), QStringLiteral("A.jpg") })
                                   .toObject();
    EXPECT_EQ(copied.value(QLatin1String("toast")).toString(),
        QStringLiteral("Datos IPTC copiados (2 campos)"));
    // The two copied fields are the city and the keywords. Keywords are a list, so they do not
    // appear under "text".
    EXPECT_EQ(
        copied.value(QLatin1String("clipboard")).toObject().value(QLatin1String("text")).toObject(),
        (QJsonObject { { QStringLiteral("city"), QStringLiteral("Lugo") } }));

    // The source is named with --from, so this run does not lean on the copy made by the previous
    // one.
    const QJsonObject pasted = probeJson(
        { QStringLiteral("iptc"), QStringLiteral("paste"), dir.path(), QStringLiteral("--from"),
            QStringLiteral("A.jpg"), QStringLiteral("--to"), QStringLiteral("C.jpg") })
                                   .toObject();
    EXPECT_EQ(
        pasted.value(QLatin1String("toast")).toString(), QStringLiteral("Datos IPTC guardados"));
    const QJsonObject c = pasted.value(QLatin1String("summaries"))
                              .toObject()
                              .value(QLatin1String("C.jpg"))
                              .toObject();
    EXPECT_EQ(c.value(QLatin1String("city")).toString(), QStringLiteral("Lugo"));
    // Pasting replaces the list: appending to the "gol" already in C.jpg would have put "gol"
    // first.
    EXPECT_EQ(c.value(QLatin1String("keywords")),
        (QJsonArray { QStringLiteral("fútbol"), QStringLiteral("gol") }));
}

} // namespace
