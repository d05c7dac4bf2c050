// The probe's typing verbs, run as a shell would run them against the library of a data folder:
// a keystroke in a field, a list entry committed, the suggestions shown.

#include "iptc/IPTCLibrary.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Checks what the probe answers to typing in IPTC fields, one process per call. writeClubLibrary
// must run first, because the codes and the person switch reach the probe only through the library
// file it copies into the data folder. typed then passes a field with its text before and after a
// keystroke, while the commit and suggest verbs are called directly through probeDocument. A
// failed exit code is recorded without stopping the test, and the answer is left as a document
// because suggest returns an array and the others an object.
QJsonDocument probeDocument(const QStringList &arguments)
{
    const ToolResult result = runProbe(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QJsonDocument::fromJson(result.out);
}

// Writes the probe's library: a list "Club" with code 7 for Ana, and the switch that adds
// persons. The probe reads it from the process's XDG data folder (no test mode there).
void writeClubLibrary(bool addPersons)
{
    QFile::remove(IPTCLibrary::fileURL());
    {
        IPTCLibrary library;
        library.setCodeLists({ { QUuid::createUuid(), QStringLiteral("Club"), true,
            { { QUuid::createUuid(), QStringLiteral("7"),
                QStringLiteral("Ana Pérez (CD Lugo)") } } } });
        library.setAddPersons(addPersons);
    }
    // XDG_DATA_HOME has to be set: with an empty value the path would start at the root of the
    // file system.
    const QString path
        = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/kavlo/iptc.json");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(IPTCLibrary::fileURL(), path));
}

QJsonObject typed(const QString &key, const QString &oldText, const QString &newText)
{
    return probeDocument({ QStringLiteral("iptc"), QStringLiteral("typed"), key, oldText, newText })
        .object();
}

TEST(ProbeIPTCTyping, aKeystrokeReplacesTheCodeOnlyWhereItShould)
{
    writeClubLibrary(true);
    // The trailing space is the keystroke itself, kept after the expanded code.
    const QString ana = QStringLiteral("Ana Pérez (CD Lugo) ");
    struct Case
    {
        const char *key;
        const char *oldText;
        const char *newText;
        QString text;
        QJsonArray names;
        bool persons;
    };
    // Just the first case expands: a single space typed after "#7" in a field that takes codes.
    // The email field leaves the code alone, going from "" to "#7 " adds three characters at once,
    // and going from "#7 a" to "#7 " removes one.
    const QList<Case> cases {
        { "headline", "#7", "#7 ", ana, { QStringLiteral("Ana Pérez") }, true },
        { "email", "#7", "#7 ", QStringLiteral("#7 "), {}, false },
        // A paste and a deletion.
        { "headline", "", "#7 ", QStringLiteral("#7 "), {}, false },
        { "headline", "#7 a", "#7 ", QStringLiteral("#7 "), {}, false },
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, as the loop shares the same expectations.
        SCOPED_TRACE(std::string(c.key) + " '" + c.oldText + "' -> '" + c.newText + "'");
        const QJsonObject result = typed(
            QString::fromUtf8(c.key), QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText));
        EXPECT_EQ(result.value(QLatin1String("text")).toString(), c.text);
        EXPECT_EQ(result.value(QLatin1String("names")).toArray(), c.names);
        EXPECT_EQ(result.value(QLatin1String("persons")).toBool(), c.persons);
    }

    // With the switch off the code still expands, and only the persons flag changes.
    writeClubLibrary(false);
    const QJsonObject off
        = typed(QStringLiteral("headline"), QStringLiteral("#7"), QStringLiteral("#7 "));
    EXPECT_EQ(off.value(QLatin1String("text")).toString(), ana);
    EXPECT_FALSE(off.value(QLatin1String("persons")).toBool());
}

TEST(ProbeIPTCTyping, commitsEntriesAndShowsSuggestions)
{
    writeClubLibrary(true);
    // The text is split at the semicolon and the comma, and the pieces are trimmed. "#7" expands
    // to its full text, and "madrid" is dropped because "Madrid" is already an item, whatever the
    // case.
    const QJsonObject committed = probeDocument(
        { QStringLiteral("iptc"), QStringLiteral("commit"), QStringLiteral("uno; #7 ,madrid"),
            QStringLiteral("--item"), QStringLiteral("Madrid") })
                                      .object();
    EXPECT_EQ(committed.value(QLatin1String("items")).toArray(),
        (QJsonArray { QStringLiteral("Madrid"), QStringLiteral("uno"),
            QStringLiteral("Ana Pérez (CD Lugo)") }));

    // Of the three suggestions, "Bote" does not match "ba", and "barco" is already present as the
    // item "BARCO". "Barca" remains, matched without regard to case.
    const QJsonArray shown = probeDocument(
        { QStringLiteral("iptc"), QStringLiteral("suggest"), QStringLiteral("ba"),
            QStringLiteral("--item"), QStringLiteral("BARCO"), QStringLiteral("--suggestion"),
            QStringLiteral("Barca"), QStringLiteral("--suggestion"), QStringLiteral("Bote"),
            QStringLiteral("--suggestion"), QStringLiteral("barco") })
                                 .array();
    EXPECT_EQ(shown, QJsonArray { QStringLiteral("Barca") });
}

} // namespace
