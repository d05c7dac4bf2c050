// The IPTC library: its document, the default template, the code table, the recent keywords and
// the mend for a document that cannot be read.

#include "iptc/IPTCLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Tests the library through its document on disk. SetUp clears the folder, a test writes a
// document or leaves none, and the IPTCLibrary constructor then reads, repairs or creates it; the
// getters and the saved bytes are compared afterwards. The tests share the one path of
// IPTCLibrary::fileURL(), so the document has to be in place before the library is constructed.
// The setters save during the call, which lets a test read the file back on its next line.
class IPTCLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_path = IPTCLibrary::fileURL();
        QDir folder(QFileInfo(m_path).absolutePath());
        // The wildcard also takes the iptc-ilegible-*.json files of earlier tests, which would
        // upset the counts made from asideFiles().
        const QStringList old = folder.entryList({ QStringLiteral("iptc*") }, QDir::Files);
        for (const QString &name : old)
            folder.remove(name);
    }

    // The ASSERT leaves only this helper: after a failed open the test is marked as failed, but
    // its body goes on.
    void writeDocument(const QByteArray &bytes) const
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty bytes, and documentObject() makes an empty
    // object of those.
    QByteArray document() const
    {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QJsonObject documentObject() const { return QJsonDocument::fromJson(document()).object(); }

    QStringList asideFiles() const
    {
        return QDir(QFileInfo(m_path).absolutePath())
            .entryList({ QStringLiteral("iptc-ilegible-*.json") }, QDir::Files);
    }

    QString m_path;
};

// The text of `extra` lands just before the closing brace, so it has to bring its own leading
// comma, as in ,"ingestTemplate":7. Tests also damage this document by replacing "replace" and
// 6ba7b810, so those spellings must stay in it.
QByteArray validDocument(const QByteArray &extra = {})
{
    return "{\"templates\":[{\"id\":\"6ba7b810-9dad-11d1-80b4-00c04fd430c8\",\"name\":\"Boda\","
           "\"data\":{\"text\":{\"city\":\"Lugo\"},\"lists\":{}},\"listMode\":\"replace\"}],"
           "\"codeLists\":[],\"recentKeywords\":[\"mar\"],\"addPersons\":false"
        + extra + "}";
}

TEST_F(IPTCLibraryTest, aFirstStartMakesTheDefaultTemplateAndTheFile)
{
    IPTCLibrary library;
    ASSERT_EQ(library.templates().size(), 1);
    const IPTCTemplate &mine = library.templates().first();
    const QString author = IPTCLibrary::authorName();
    ASSERT_FALSE(author.isEmpty());
    EXPECT_EQ(mine.name, QStringLiteral("Mis datos de autor"));
    EXPECT_EQ(mine.listMode, IPTCListMode::add);
    // Only the author's name is filled in when the template is made. The {año} token is stored as
    // it stands.
    EXPECT_EQ(mine.data.text,
        (QHash<QString, QString> { { QStringLiteral("creator"), author },
            { QStringLiteral("credit"), author },
            { QStringLiteral("copyright"), QStringLiteral("© {año} ") + author },
            { QStringLiteral("usageTerms"),
                QStringLiteral("Prohibido su uso sin autorización") } }));
    EXPECT_TRUE(mine.data.lists.isEmpty());
    EXPECT_TRUE(library.addPersons());

    const QByteArray bytes = document();
    EXPECT_FALSE(bytes.contains('\n'));
    // An absent ingest template leaves its key out of the document; it is not written as null.
    EXPECT_FALSE(bytes.contains("ingestTemplate"));
    // QJsonObject sorts its keys, which would put addPersons first, so this holds only while the
    // writer keeps an order of its own.
    EXPECT_TRUE(bytes.startsWith("{\"templates\":"));
    const QJsonObject object = documentObject();
    EXPECT_EQ(object.value(QLatin1String("addPersons")), QJsonValue(true));
    // Ids are saved without braces and in upper case.
    EXPECT_EQ(object.value(QLatin1String("templates"))
                  .toArray()
                  .first()
                  .toObject()
                  .value(QLatin1String("id"))
                  .toString(),
        mine.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(IPTCLibraryTest, readsADocumentAndWritesItBackTheSame)
{
    writeDocument(validDocument(",\"ingestTemplate\":\"6ba7b810-9dad-11d1-80b4-00c04fd430c8\""));
    IPTCLibrary library;
    ASSERT_EQ(library.templates().size(), 1);
    EXPECT_EQ(library.templates().first().name, QStringLiteral("Boda"));
    EXPECT_EQ(library.templates().first().listMode, IPTCListMode::replace);
    EXPECT_FALSE(library.addPersons());
    EXPECT_EQ(library.recentKeywords(), QStringList { QStringLiteral("mar") });
    ASSERT_TRUE(library.ingestTemplate());
    EXPECT_EQ(
        *library.ingestTemplate(), QUuid(QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8")));
    // The document was written with a lower-case id and no setter has run, so the upper-case form
    // shows that the constructor itself wrote the document back.
    EXPECT_TRUE(document().contains("\"ingestTemplate\":\"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\""));
    EXPECT_TRUE(library.templateWithID(library.ingestTemplate()));
    EXPECT_FALSE(library.templateWithID(QUuid::createUuid()));
    EXPECT_FALSE(library.templateWithID(std::nullopt));
}

TEST_F(IPTCLibraryTest, aNullOrMissingIngestTemplateIsAbsent)
{
    for (const QByteArray &extra : { QByteArray(), QByteArray(",\"ingestTemplate\":null") }) {
        SCOPED_TRACE(extra.constData());
        writeDocument(validDocument(extra));
        IPTCLibrary library;
        EXPECT_FALSE(library.ingestTemplate());
        EXPECT_EQ(library.templates().first().name, QStringLiteral("Boda"));
        // For the null case this also shows the rewrite: the key was in the file before the
        // library was built and is gone afterwards.
        EXPECT_FALSE(document().contains("ingestTemplate"));
    }
}

TEST_F(IPTCLibraryTest, anEmptyTemplateListGetsTheDefaultAgain)
{
    writeDocument("{\"templates\":[],\"codeLists\":[],\"recentKeywords\":[],\"addPersons\":true}");
    IPTCLibrary library;
    ASSERT_EQ(library.templates().size(), 1);
    EXPECT_EQ(library.templates().first().name, QStringLiteral("Mis datos de autor"));
    // An empty list is still a readable document, so the default is added without moving anything
    // aside.
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(IPTCLibraryTest, anUnreadableDocumentIsMovedAsideNotLost)
{
    // Each entry breaks one thing: addPersons missing, addPersons of the wrong type, an unknown
    // list mode, a malformed id, an ingest template that is a number, JSON cut off after 40 bytes,
    // and an array where the object belongs. One bad value is enough to reject the whole document.
    const QList<QByteArray> damaged {
        "{\"templates\":[],\"codeLists\":[],\"recentKeywords\":[]}",
        "{\"templates\":[],\"codeLists\":[],\"recentKeywords\":[],\"addPersons\":\"yes\"}",
        validDocument().replace("\"replace\"", "\"merge\""),
        validDocument().replace("6ba7b810", "zzz"),
        validDocument(",\"ingestTemplate\":7"),
        validDocument().left(40),
        "[]",
    };
    for (const QByteArray &bytes : damaged) {
        SCOPED_TRACE(bytes.constData());
        // The fixture ran SetUp once for the whole test. Without this call the file set aside by
        // the previous case would still be there and the count of one below would fail.
        SetUp();
        writeDocument(bytes);
        IPTCLibrary library;
        EXPECT_EQ(library.templates().size(), 1);
        EXPECT_EQ(library.templates().first().name, QStringLiteral("Mis datos de autor"));
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^iptc-ilegible-\\d{8}-\\d{6}\\.json$"))
                        .match(aside.first())
                        .hasMatch());
        QFile kept(QFileInfo(m_path).absolutePath() + QLatin1Char('/') + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The document is kept byte for byte, so whatever it held can still be recovered by hand.
        EXPECT_EQ(kept.readAll(), bytes);
        // The new document is the library's own.
        EXPECT_TRUE(document().contains("Mis datos de autor"));
    }
}

TEST_F(IPTCLibraryTest, anUnreadableDocumentThatCannotBeMovedIsNeverOverwritten)
{
    const QByteArray bytes = "{damaged";
    writeDocument(bytes);
    // Every name the document could be moved to in the next minute is taken.
    const QString folder = QFileInfo(m_path).absolutePath();
    // The names carry the time to the second. Taking sixty of them from now on means the
    // constructor meets a taken name in whichever second it runs, provided it starts within the
    // minute.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = 0; second < 60; ++second) {
        QFile taken(folder + QStringLiteral("/iptc-ilegible-")
            + now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"))
            + QStringLiteral(".json"));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    IPTCLibrary library;
    EXPECT_EQ(library.templates().first().name, QStringLiteral("Mis datos de autor"));
    // These setters normally save on every call. Here the library works in memory only, because a
    // save would destroy the one copy of the damaged document.
    library.setAddPersons(false);
    library.setTemplates({});
    library.setRecentKeywords({ QStringLiteral("después") });
    EXPECT_EQ(document(), bytes);
    // The files that hold the names were created empty, so a size of 0 shows that none of them was
    // overwritten either.
    for (const QString &name : asideFiles())
        EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + name).size(), 0);
}

TEST_F(IPTCLibraryTest, everyAssignmentSavesButNotifiesOnlyOnChange)
{
    IPTCLibrary library;
    QSignalSpy spy(&library, &IPTCLibrary::addPersonsChanged);
    // With the file gone, its return shows that the setter saved, even though the value given is
    // the one already held.
    QFile::remove(m_path);
    library.setAddPersons(true);
    EXPECT_TRUE(QFileInfo::exists(m_path));
    EXPECT_EQ(spy.count(), 0);
    library.setAddPersons(false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(documentObject().value(QLatin1String("addPersons")), QJsonValue(false));

    QSignalSpy templatesSpy(&library, &IPTCLibrary::templatesChanged);
    QFile::remove(m_path);
    library.setTemplates(library.templates());
    EXPECT_TRUE(QFileInfo::exists(m_path));
    EXPECT_EQ(templatesSpy.count(), 0);

    const QUuid ingest = library.templates().first().id;
    library.setIngestTemplate(ingest);
    EXPECT_EQ(documentObject().value(QLatin1String("ingestTemplate")).toString(),
        ingest.toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(IPTCLibraryTest, codeListChangesRebuildTheTableAndSave)
{
    IPTCLibrary library;
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    // The table trims codes and puts them in lower case, drops blank ones and lets the earlier
    // list win: " 7 " becomes 7 for Ana, the blank code of Nadie vanishes, the 7 of Berta loses to
    // Ana, and B5 becomes b5.
    library.setCodeLists(
        { { first, QStringLiteral("Local"), true,
              { { QUuid::createUuid(), QStringLiteral(" 7 "), QStringLiteral("Ana") },
                  { QUuid::createUuid(), QStringLiteral("   "), QStringLiteral("Nadie") } } },
            { second, QStringLiteral("Visitante"), true,
                { { QUuid::createUuid(), QStringLiteral("7"), QStringLiteral("Berta") },
                    { QUuid::createUuid(), QStringLiteral("B5"), QStringLiteral("Carla") } } } });
    EXPECT_EQ(library.codes(),
        (IPTCCodeTable { { QStringLiteral("7"), QStringLiteral("Ana") },
            { QStringLiteral("b5"), QStringLiteral("Carla") } }));

    QSignalSpy spy(&library, &IPTCLibrary::codeListsChanged);
    library.updateCodeList(first, [](IPTCCodeList &list) { list.enabled = false; });
    EXPECT_EQ(spy.count(), 1);
    // With the first list off, its 7 no longer hides the one in the second list.
    EXPECT_EQ(library.codes().value(QStringLiteral("7")), QStringLiteral("Berta"));
    // The fallback is true, so a missing key fails the check as surely as a wrong value does.
    EXPECT_FALSE(documentObject()
                     .value(QLatin1String("codeLists"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QLatin1String("enabled"))
                     .toBool(true));
    // An id no list has changes nothing.
    library.updateCodeList(QUuid::createUuid(), [](IPTCCodeList &list) { list.enabled = true; });
    EXPECT_EQ(spy.count(), 1);

    // A second library over the same file shows that ids, order and the disabled flag survive the
    // round trip and give the same table.
    IPTCLibrary reread;
    EXPECT_EQ(reread.codeLists(), library.codeLists());
    EXPECT_EQ(reread.codes(), library.codes());
}

struct RememberCase
{
    QStringList before;
    QStringList given;
    QStringList after;
};

TEST_F(IPTCLibraryTest, remembersKeywordsNewestFirstWithoutCaseRepeats)
{
    // The given words go in front in their own order, in their newest spelling, and push out older
    // ones that differ only in case. In the first case Mar wins over the mar given after it and
    // replaces MAR, which leaves Mar, sol. Spaces count as a difference, so x and " x" both stay
    // in the last case.
    const QList<RememberCase> cases {
        { { "MAR", "sol" }, { "Mar", "mar" }, { "Mar", "sol" } },
        { { "a", "b" }, { "c", "A" }, { "c", "A", "b" } },
        { { " x" }, { "x" }, { "x", " x" } },
    };
    IPTCLibrary library;
    for (const RememberCase &c : cases) {
        SCOPED_TRACE(c.given.join(QLatin1Char(',')).toStdString());
        library.setRecentKeywords(c.before);
        library.rememberKeywords(c.given);
        EXPECT_EQ(library.recentKeywords(), c.after);
        EXPECT_EQ(documentObject().value(QLatin1String("recentKeywords")).toArray(),
            QJsonArray::fromStringList(c.after));
    }

    QSignalSpy spy(&library, &IPTCLibrary::recentKeywordsChanged);
    QFile::remove(m_path);
    // An empty list is the exception to saving on every call: no file is written and no signal is
    // sent.
    library.rememberKeywords({});
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_EQ(spy.count(), 0);

    QStringList many;
    for (int i = 0; i < 250; ++i)
        many.append(QStringLiteral("k%1").arg(i));
    library.rememberKeywords(many);
    // The list is capped at 200. Of the 250 words k0 to k199 stay, and the older x and " x" fall
    // off the end.
    EXPECT_EQ(library.recentKeywords(), many.mid(0, 200));
}

} // namespace
