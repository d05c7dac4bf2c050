// The probe's verbs of the templates and person-codes tabs, run as a shell would run them against
// the library of a data folder: a Latin-1 code file imported and a line pasted, then expanded;
// templates added, duplicated, marked for the card import and deleted.

#include "IPTCTestSupport.h"

#include "iptc/IPTCLibrary.h"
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

using IPTCTest::probeLibraryPath;

// Writes the probe's library with these lists and templates.
void writeProbeLibrary(const QList<IPTCCodeList> &lists, const QList<IPTCTemplate> &templates)
{
    // Removing the old file first keeps lists and templates of an earlier test out of this one.
    QFile::remove(IPTCLibrary::fileURL());
    {
        IPTCLibrary library;
        // Both setters run even when given empty lists, so the library holds what the test passed
        // and no starting content.
        library.setCodeLists(lists);
        library.setTemplates(templates);
    }
    const QString path = probeLibraryPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy fails if the target exists, and a test may follow another that left its copy
    // here.
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(IPTCLibrary::fileURL(), path));
}

// Gives the id in the form used both in the probe's arguments and in its answers, so the two can
// be compared as plain text.
QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces);
}

TEST(ProbeIPTCTabs, aLatin1FileNamesTheNewListAndAPasteKeepsTheEntry)
{
    const QUuid list = QUuid::createUuid();
    // The list starts empty under a placeholder name, which the import is expected to replace with
    // the file's base name.
    writeProbeLibrary({ { list, QStringLiteral("Lista nueva"), true, {} } }, {});
    TempDir dir;
    // The bytes E9, ED and E1 are é, í and á in Latin-1, and do not form valid UTF-8 here. The
    // literal is split after \xed because a hex escape takes every hex digit that follows, and the
    // "a" of "Lucía" would become part of it.
    const QString file = dir.write(QStringLiteral("Sur cadetes.csv"),
        QByteArray("7;Jos\xe9 P\xe9rez (CD Sur)\r\n8;Luc\xed"
                   "a Gil (CD Sur)\r\n9;Iv\xe1n Rey\r\n"));

    const QJsonObject imported = probeObject({ QStringLiteral("codes"), QStringLiteral("import"),
        QStringLiteral("--list"), idText(list), file });
    EXPECT_EQ(imported.value(QLatin1String("name")).toString(), QStringLiteral("Sur cadetes"));
    const QJsonArray entries = imported.value(QLatin1String("entries")).toArray();
    // A wrong count stops the test, since the checks below pick entries by position.
    ASSERT_EQ(entries.size(), 3);
    QStringList codes;
    for (const QJsonValue &entry : entries)
        codes.append(entry.toObject().value(QLatin1String("code")).toString());
    EXPECT_EQ(
        codes, QStringList({ QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9") }));
    EXPECT_EQ(entries.at(0).toObject().value(QLatin1String("text")).toString(),
        QStringLiteral("José Pérez (CD Sur)"));
    EXPECT_EQ(entries.at(1).toObject().value(QLatin1String("text")).toString(),
        QStringLiteral("Lucía Gil (CD Sur)"));
    // Kept to tell an updated entry from one that was deleted and created again.
    const QString seven = entries.at(0).toObject().value(QLatin1String("id")).toString();

    // Code 7 is already in the list, so the paste changes its text in place: still three entries,
    // with the same id at the same position.
    const QJsonObject pasted = probeObject({ QStringLiteral("codes"), QStringLiteral("paste"),
                                               QStringLiteral("--list"), idText(list) },
        {}, QByteArray("7\tOtro\n"));
    const QJsonArray after = pasted.value(QLatin1String("entries")).toArray();
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.at(0).toObject().value(QLatin1String("id")).toString(), seven);
    EXPECT_EQ(
        after.at(0).toObject().value(QLatin1String("text")).toString(), QStringLiteral("Otro"));
    // A paste brings no file name, so the name taken from the import stays.
    EXPECT_EQ(pasted.value(QLatin1String("name")).toString(), QStringLiteral("Sur cadetes"));

    // A further run finds the pasted text, which shows that the paste was saved to the library
    // file.
    const QJsonObject expanded
        = probeObject({ QStringLiteral("codes"), QStringLiteral("expand"), QStringLiteral("#7") });
    EXPECT_EQ(expanded.value(QLatin1String("text")).toString(), QStringLiteral("Otro"));
}

TEST(ProbeIPTCTabs, anUnknownListIsRefused)
{
    // With no lists in the library, a newly made id cannot match one.
    writeProbeLibrary({}, {});
    // Calls runProbe directly because the exit code is the result under test.
    const ToolResult result = runProbe({ QStringLiteral("codes"), QStringLiteral("paste"),
                                           QStringLiteral("--list"), idText(QUuid::createUuid()) },
        {}, QByteArray("7 Ana"));
    EXPECT_NE(result.exitCode, 0);
}

TEST(ProbeIPTCTabs, templateOperationsAnswerTheSelectionAndTheImportTemplate)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // The runs below build on each other through the saved library, so their order matters.
    writeProbeLibrary({},
        { { a, QStringLiteral("A"), {}, IPTCListMode::add },
            { b, QStringLiteral("B"), {}, IPTCListMode::replace } });
    // Names in the order of the answer, so that the comparisons also check where a template was
    // placed.
    const auto names = [](const QJsonObject &answer) {
        QStringList result;
        const QJsonArray templates = answer.value(QLatin1String("templates")).toArray();
        for (const QJsonValue &item : templates)
            result.append(item.toObject().value(QLatin1String("name")).toString());
        return result;
    };

    const QJsonObject marked
        = probeObject({ QStringLiteral("templates"), QStringLiteral("ingest"), idText(b) });
    EXPECT_EQ(marked.value(QLatin1String("ingestTemplate")).toString(), idText(b));

    // The copy goes to the end of the list and becomes the selection. Its id is made by the probe,
    // so it is read back from the answer.
    const QJsonObject copied
        = probeObject({ QStringLiteral("templates"), QStringLiteral("duplicate"), idText(b) });
    EXPECT_EQ(names(copied),
        QStringList({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B (copia)") }));
    EXPECT_EQ(copied.value(QLatin1String("selected")).toString(),
        copied.value(QLatin1String("templates"))
            .toArray()
            .last()
            .toObject()
            .value(QLatin1String("id"))
            .toString());
    // Duplicating the marked template leaves the mark on the original.
    EXPECT_EQ(copied.value(QLatin1String("ingestTemplate")).toString(), idText(b));

    const QJsonObject added = probeObject({ QStringLiteral("templates"), QStringLiteral("add") });
    EXPECT_EQ(names(added).last(), QStringLiteral("Plantilla nueva"));
    EXPECT_EQ(added.value(QLatin1String("selected")).toString(),
        added.value(QLatin1String("templates"))
            .toArray()
            .last()
            .toObject()
            .value(QLatin1String("id"))
            .toString());

    const QJsonObject deleted
        = probeObject({ QStringLiteral("templates"), QStringLiteral("delete"), idText(b) });
    EXPECT_EQ(names(deleted),
        QStringList({ QStringLiteral("A"), QStringLiteral("B (copia)"),
            QStringLiteral("Plantilla nueva") }));
    // With B gone the selection falls to A, the template just before it and also the first of the
    // list.
    EXPECT_EQ(deleted.value(QLatin1String("selected")).toString(), idText(a));
    // Deleting the marked template clears the mark; it does not pass to the copy. The key must be
    // present with a null value, as isNull is false for a missing one.
    EXPECT_TRUE(deleted.value(QLatin1String("ingestTemplate")).isNull());

    // The word "none" takes the place of an id. The mark is already empty after the deletion, so
    // this covers clearing when nothing is marked.
    const QJsonObject cleared = probeObject(
        { QStringLiteral("templates"), QStringLiteral("ingest"), QStringLiteral("none") });
    EXPECT_TRUE(cleared.value(QLatin1String("ingestTemplate")).isNull());
}

} // namespace
