// Writing recognised people's names into the photos' IPTC persons list.

#include "PeopleTestSupport.h"
#include "people/PeopleState.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/AppState.h"
#include "model/PhotoMeta.h"
#include "people/PeopleIPTC.h"
#include "people/PeopleLibrary.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Follows people's names into the IPTC persons list, from the list rules to the file on disk. The
// first two tests call PeopleIPTC directly for merging and ordering. The others go through
// PeopleState::writePeopleToIPTC, which needs the people in the shared PeopleLibrary and their ids
// on the photos; they cover two requests that write nothing and one real write, read back with
// exiftool.
TEST(PeopleIPTCTest, mergeTable)
{
    struct Case
    {
        const char *what;
        QStringList existing;
        QStringList names;
        QStringList result;
    };
    // An existing entry keeps its spelling, so "ANA" stays when "Ana" is added, and among new
    // names the first spelling wins. Existing entries are trimmed and empty ones dropped. Case is
    // ignored beyond ASCII too: "ángel" repeats "Ángel", but "Angel" is another name.
    const Case cases[] = {
        { "nothing there", {}, { "Ana" }, { "Ana" } },
        { "existing entries first", { "p" }, { "q", "r" }, { "p", "q", "r" } },
        { "present in capitals", { "ANA" }, { "Ana" }, { "ANA" } },
        { "repeated name", {}, { "Ana", "ana" }, { "Ana" } },
        { "trimmed and emptied", { " p ", "" }, { "q" }, { "p", "q" } },
        { "no names", { "p" }, {}, { "p" } },
        { "accents are not case", { "Ángel" }, { "ángel", "Angel" }, { "Ángel", "Angel" } },
    };
    for (const Case &c : cases) {
        IPTCData data;
        // A field the merge has no business with, to show that it comes through unchanged.
        data.setText(IPTCKey::city, QStringLiteral("Lugo"));
        // With nothing there the field is left unset, which is not the same start as an empty
        // list.
        if (!c.existing.isEmpty())
            data.setList(IPTCKey::persons, c.existing);
        const IPTCApplied applied = PeopleIPTC::mergePersonNames(data, c.names);
        EXPECT_EQ(applied.first.listValue(IPTCKey::persons), c.result) << c.what;
        EXPECT_EQ(applied.first.textValue(IPTCKey::city), QStringLiteral("Lugo")) << c.what;
        // The second half of the result names the persons field even when no name was added, as in
        // the "no names" case.
        EXPECT_EQ(applied.second, QSet<IPTCKey> { IPTCKey::persons }) << c.what;
    }
}

TEST(PeopleIPTCTest, namesSortByCodePointAfterComposition)
{
    // "A" and a combining accent, which compose to U+00C1. Composed, the name sorts after every
    // ASCII letter and so comes last; left as it is, it would sort between "Ana" and "Zoe".
    // Capitals come before small letters, hence "Zoe" before "ana".
    const QString decomposed = QStringLiteral("A\u0301lvaro");
    EXPECT_EQ(PeopleIPTC::sortedNames({ "bea", "Zoe", decomposed, "Ana", "ana" }),
        (QStringList { "Ana", "Zoe", "ana", "bea", QStringLiteral("\u00C1lvaro") }));
}

class PeopleIPTCWriteTest : public ::testing::Test
{
protected:
    // The library is one for the whole process, so people left by another test would still be
    // there.
    void SetUp() override { PeopleLibrary::shared().deleteAll(); }
    void TearDown() override { PeopleLibrary::shared().deleteAll(); }
};

TEST_F(PeopleIPTCWriteTest, noRecognisedPeopleShowsTheToastAndKeepsTheWindow)
{
    AppState state;
    state.setPhotos({ PeopleTest::photoAt(QStringLiteral("/f/a.jpg")) });
    state.setActiveSheet(SheetKind::people);
    QFuture<void> write = state.people().writePeopleToIPTC(std::nullopt);
    // The refusal is settled within the call: the future is already finished, with no event loop
    // run.
    EXPECT_TRUE(write.isFinished());
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message, QStringLiteral("No hay imágenes con personas reconocidas"));
    EXPECT_EQ(state.activeSheet(), SheetKind::people);
}

// Another operation's progress would make the write refuse: the window stays open and nothing
// is written, rather than closing on a request that vanishes.
TEST_F(PeopleIPTCWriteTest, underAnotherOperationTheWindowStaysOpen)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("a.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(file, {}));
    const QByteArray before = dir.read(QStringLiteral("a.jpg"));
    const QUuid ana = PeopleLibrary::shared().create(QStringLiteral("Ana"));
    AppState state;
    const std::shared_ptr<Photo> photo = PeopleTest::photoAt(file);
    // The photo has a recognised person, so the running operation is the only thing that can stop
    // this write.
    photo->setPersonIDs({ ana });
    state.setPhotos({ photo });
    state.setActiveSheet(SheetKind::people);
    state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 3 });
    state.people().writePeopleToIPTC(ana).waitForFinished();
    EXPECT_EQ(state.activeSheet(), SheetKind::people);
    EXPECT_EQ(dir.read(QStringLiteral("a.jpg")), before);
}

TEST_F(PeopleIPTCWriteTest, exiftoolReadsTheMergedNames)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool missing";
    TempDir dir;
    const QString both = dir.filePath(QStringLiteral("both.jpg"));
    const QString other = dir.filePath(QStringLiteral("other.jpg"));
    const QString nobody = dir.filePath(QStringLiteral("nobody.jpg"));
    for (const QString &file : { both, other, nobody })
        ASSERT_TRUE(FixtureMaker::writeJpeg(file, {}));
    // Puts "p" into one file beforehand, so that the merge meets an existing entry.
    runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-iptcExt:PersonInImage=p"),
            both });
    PeopleLibrary &library = PeopleLibrary::shared();
    // Created, and later assigned, as r before q: the final order q, r can then come only from
    // sorting.
    const QUuid r = library.create(QStringLiteral("r"));
    const QUuid q = library.create(QStringLiteral("q"));
    AppState state;
    AppState::PhotoList photos;
    for (const QString &file : { both, other, nobody }) {
        photos.append(PeopleTest::photoAt(file));
        // Read after exiftool has run, so that the photo knows about "p".
        photos.last()->applyMeta(PhotoMeta::read(file), 0);
    }
    photos[0]->setPersonIDs({ r, q });
    photos[1]->setPersonIDs({ r, q });
    state.setPhotos(photos);
    state.setActiveSheet(SheetKind::people);

    // One person: only that name, only in their photos.
    state.people().writePeopleToIPTC(q).waitForFinished();
    // The finished future is not taken as the end of the operation: the progress must clear too,
    // and qWaitFor keeps the event loop running meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.progress(); }, 30000));
    EXPECT_FALSE(state.activeSheet());
    auto persons = [](const QString &file) {
        const ToolResult read = runTool(QStringLiteral("exiftool"),
            { QStringLiteral("-j"), QStringLiteral("-XMP-iptcExt:PersonInImage"), file });
        const QJsonValue value = QJsonDocument::fromJson(read.out).array().first().toObject().value(
            QLatin1String("PersonInImage"));
        // exiftool's JSON gives several values as an array, a single one as a bare string, and
        // leaves out a tag that is absent; all three become a list here.
        return value.isArray()
            ? value.toVariant().toStringList()
            : (value.isString() ? QStringList { value.toString() } : QStringList {});
    };
    EXPECT_EQ(persons(both), (QStringList { "p", "q" }));
    EXPECT_EQ(persons(other), QStringList { "q" });

    // Everybody: the names join after the existing ones, in order, without repeats.
    state.people().writePeopleToIPTC(std::nullopt).waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.progress(); }, 30000));
    // "q" is in the file since the first write and is not repeated; only "r" is new.
    EXPECT_EQ(persons(both), (QStringList { "p", "q", "r" }));
    EXPECT_EQ(persons(other), (QStringList { "q", "r" }));
    // This photo was given no person ids, so even the write for everybody leaves it without names.
    EXPECT_TRUE(persons(nobody).isEmpty());
}

} // namespace
