// The people library: its order, its samples, its file and the names it publishes.

#include "PeopleTestSupport.h"
#include "support/TempDir.h"

#include "model/PeopleNames.h"
#include "people/FaceCache.h"
#include "people/PeopleLibrary.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Keeps the order of persons(), so comparing the result with a literal list checks the sorting as
// well as the names.
QStringList namesOf(const PeopleLibrary &library)
{
    QStringList names;
    for (const Person &person : library.persons())
        names.append(person.name);
    return names;
}

// Preferences, PeopleNames and FaceCache are shared by the whole process, while gtest builds a new
// fixture, and so a new TempDir, for each test. What a test leaves in the shared objects has to be
// undone here or by the test itself.
class PeopleLibraryTest : public ::testing::Test
{
protected:
    // The library reads its threshold from this preference, so a value left by an earlier test,
    // such as the 0.6 stored further down, would hide the 0.45 default.
    void SetUp() override { Preferences::shared().remove(QStringLiteral("faceThreshold")); }
    void TearDown() override { PeopleNames::shared().setList({}); }

    // Only builds the name. The file does not exist until a test writes it or the library saves.
    QString path() const { return dir.filePath(QStringLiteral("personas.json")); }

    TempDir dir;
};

TEST_F(PeopleLibraryTest, freshInstallation)
{
    // An entry left in the shared list shows that building a library publishes its own people,
    // here none, over whatever was there before.
    PeopleNames::shared().setList({ { QUuid::createUuid(), QStringLiteral("stale") } });
    PeopleLibrary library(path());
    EXPECT_TRUE(library.persons().isEmpty());
    EXPECT_EQ(library.threshold(), 0.45);
    EXPECT_TRUE(PeopleNames::shared().list().isEmpty());
    EXPECT_FALSE(PeopleNames::shared().name(QUuid::createUuid()));
}

TEST_F(PeopleLibraryTest, namesSortLikeTheFileManagerAndStably)
{
    PeopleLibrary library(path());
    // Created out of order on purpose. Case is ignored and digits compare as numbers, so "a 9"
    // comes before "a 10" although the character 1 sorts before 9.
    for (const char *name : { "b", "A", "a 10", "a 9" })
        library.create(QString::fromUtf8(name));
    EXPECT_EQ(namesOf(library), (QStringList { "A", "a 9", "a 10", "b" }));
    // Equal names keep their order; renaming sorts again.
    const QUuid first = library.persons().at(0).id;
    // "a" and "A" count as equal when sorting, so the newcomer goes behind the one already there,
    // at index 1.
    const QUuid second = library.create(QStringLiteral("a"));
    EXPECT_EQ(library.persons().at(0).id, first);
    EXPECT_EQ(library.persons().at(1).id, second);
    // The new name takes this person from index 0 to the end, past "b".
    library.rename(first, QStringLiteral("c"));
    EXPECT_EQ(namesOf(library), (QStringList { "a", "a 9", "a 10", "b", "c" }));
    // Saved in that order, and published to any thread.
    PeopleLibrary again(path());
    // The second library knows only the file, so create and rename must have saved without being
    // asked to.
    EXPECT_EQ(namesOf(again), namesOf(library));
    EXPECT_EQ(PeopleNames::shared().name(first), QStringLiteral("c"));
    const QJsonArray written
        = QJsonDocument::fromJson(dir.read(QStringLiteral("personas.json"))).array();
    // Reads the raw JSON, since another PeopleLibrary could not tell how an id is spelled: upper
    // case, no braces. A person without a thumbnail has no "thumb" key at all.
    EXPECT_EQ(written.first().toObject().value(QLatin1String("id")).toString(),
        library.persons().first().id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_FALSE(written.first().toObject().contains(QLatin1String("thumb")));
}

// Creating, renaming and deleting notify once, with the list already in order and the names
// published to PeopleNames already the new ones.
TEST_F(PeopleLibraryTest, observersOnlySeeTheListInOrder)
{
    PeopleLibrary library(path());
    QList<QStringList> seen;
    QList<QStringList> published;
    // Both lists are copied inside the handler, because the state at the moment of the signal is
    // what counts. A list sorted or published just after the signal would look right if read
    // later.
    QObject::connect(&library, &PeopleLibrary::personsChanged, [&] {
        seen.append(namesOf(library));
        QStringList names;
        for (const PeopleNames::Entry &entry : PeopleNames::shared().list())
            names.append(entry.name);
        published.append(names);
    });
    library.create(QStringLiteral("b"));
    const QUuid id = library.create(QStringLiteral("A"));
    library.rename(id, QStringLiteral("c"));
    library.deletePerson(id);
    // One entry per call: "b" is created, "A" sorts ahead of it, its new name "c" puts it behind,
    // and deleting it leaves "b". A second notification from one call would add an entry and fail
    // the comparison.
    const QList<QStringList> expected { { "b" }, { "A", "b" }, { "b", "c" }, { "b" } };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(published, expected);
}

TEST_F(PeopleLibraryTest, samplesAreUniqueAndTheLastFortyKept)
{
    PeopleLibrary library(path());
    const QUuid id = library.create(QStringLiteral("Ana"));
    const FaceRecord face = PeopleTest::recordWith(PeopleTest::facePrint(0));
    // The same print comes twice in one call and once more in the next, so duplicates must be
    // caught both within a batch and against the samples already stored.
    library.addSamples(id, { face, face });
    library.addSamples(id, { face });
    EXPECT_EQ(library.person(id)->samples.size(), 1);
    EXPECT_EQ(library.person(id)->thumb, QByteArray("jpeg"));

    const QUuid other = library.create(QStringLiteral("Bea"));
    QList<FaceRecord> records;
    // Each index gives a print on its own axis, so none of the 45 is a duplicate. With 40 kept,
    // records 0 to 4 drop out and records[5] becomes the first. The numbered thumbnails tell which
    // face supplied the one kept: "0", from the first record, although its sample is gone.
    for (int i = 0; i < 45; ++i) {
        FaceRecord record = PeopleTest::recordWith(PeopleTest::facePrint(i));
        record.thumb = QByteArray::number(i);
        records.append(record);
    }
    library.addSamples(other, records);
    const Person *bea = library.person(other);
    ASSERT_EQ(bea->samples.size(), 40);
    EXPECT_EQ(bea->samples.first(), records[5].print);
    EXPECT_EQ(bea->samples.last(), records[44].print);
    EXPECT_EQ(bea->thumb, QByteArray("0"));
    // Removing the face the thumbnail came from keeps the thumbnail.
    library.removeSample(other, records[44].print);
    EXPECT_EQ(library.person(other)->samples.size(), 39);
    EXPECT_EQ(library.person(other)->thumb, QByteArray("0"));
}

TEST_F(PeopleLibraryTest, decodedPrintsSkipBadSamplesAndFollowChanges)
{
    PeopleLibrary library(path());
    const QUuid id = library.create(QStringLiteral("Ana"));
    FaceRecord broken = PeopleTest::recordWith(PeopleTest::facePrint(0));
    // These bytes do not decode as a print. prints() leaves the sample out, but the person keeps
    // it.
    broken.print = "not a print";
    library.addSamples(id, { broken, PeopleTest::recordWith(PeopleTest::facePrint(4)) });
    ASSERT_EQ(library.prints(id).size(), 1);
    EXPECT_EQ(library.prints(id).first(), PeopleTest::facePrint(4));
    // prints() has already been called for this person, so a decoded list remembered from then
    // would still have one entry instead of two.
    library.addSamples(id, { PeopleTest::recordWith(PeopleTest::facePrint(8)) });
    EXPECT_EQ(library.prints(id).size(), 2);
    EXPECT_TRUE(library.prints(QUuid::createUuid()).isEmpty());
    // The bad sample stays in the file.
    EXPECT_EQ(PeopleLibrary(path()).person(id)->samples.size(), 3);
}

TEST_F(PeopleLibraryTest, filesWithAMissingRequiredMemberLoadEmpty)
{
    const QUuid id = QUuid::createUuid();
    // Written by hand to control which members are present. The sample is only the letter s in
    // Base64, which is no face print, yet the person loads: reading the file does not decode the
    // prints.
    QJsonObject person { { "id", id.toString(QUuid::WithoutBraces).toUpper() }, { "name", "Ana" },
        { "samples", QJsonArray { QString::fromLatin1(QByteArray("s").toBase64()) } } };
    dir.write(QStringLiteral("personas.json"), QJsonDocument(QJsonArray { person }).toJson());
    PeopleLibrary withoutThumb(path());
    ASSERT_EQ(withoutThumb.persons().size(), 1);
    EXPECT_FALSE(withoutThumb.persons().first().thumb);
    EXPECT_EQ(PeopleNames::shared().name(id), QStringLiteral("Ana"));

    // Unlike "thumb", "samples" is required, even if a person has none to list.
    person.remove(QStringLiteral("samples"));
    dir.write(QStringLiteral("personas.json"), QJsonDocument(QJsonArray { person }).toJson());
    PeopleLibrary damaged(path());
    EXPECT_TRUE(damaged.persons().isEmpty());
}

// A file that does not decode is kept aside before the first save replaces it, so the people
// it held can still be recovered.
TEST_F(PeopleLibraryTest, aDamagedFileIsKeptAsideBeforeTheFirstSave)
{
    // The JSON stops after the name, with neither the object nor the array closed, so parsing
    // fails.
    const QByteArray damaged = "[{\"id\":\"8C1F6A55-0000-4000-8000-000000000001\",\"name\":\"Ana\"";
    dir.write(QStringLiteral("personas.json"), damaged);
    PeopleLibrary library(path());
    EXPECT_TRUE(library.persons().isEmpty());
    // Loading alone must not touch the damaged file, or just opening the library could lose it.
    EXPECT_EQ(dir.read(QStringLiteral("personas.json")), damaged);
    library.create(QStringLiteral("Bea"));
    const QStringList aside
        = QDir(dir.path()).entryList({ QStringLiteral("personas-ilegible-*.json") });
    ASSERT_EQ(aside.size(), 1);
    // The wildcard above accepts anything after the prefix. This pins the suffix to eight digits,
    // a dash and six digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^personas-ilegible-\\d{8}-\\d{6}\\.json$"))
                    .match(aside.first())
                    .hasMatch());
    EXPECT_EQ(dir.read(aside.first()), damaged);
    EXPECT_EQ(namesOf(PeopleLibrary(path())), QStringList { "Bea" });
    // Only once: the next save has nothing to keep.
    library.create(QStringLiteral("Carla"));
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("personas-ilegible-*.json") }).size(), 1);
}

TEST_F(PeopleLibraryTest, deleteAllRemovesTheFileTheFaceCacheAndTheNames)
{
    // Stored and saved first so that the cache has both an entry in memory and a file on disk.
    // Without them the checks after deleteAll would pass with nothing removed.
    FaceCache::shared().store(QStringLiteral("k"), {});
    FaceCache::shared().save();
    ASSERT_TRUE(QFileInfo::exists(FaceCache::shared().filePath()));
    PeopleLibrary library(path());
    const QUuid id = library.create(QStringLiteral("Ana"));
    library.create(QStringLiteral("Bea"));
    library.deletePerson(id);
    EXPECT_EQ(namesOf(library), QStringList { "Bea" });
    EXPECT_FALSE(PeopleNames::shared().name(id));
    library.deleteAll();
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(QFileInfo::exists(FaceCache::shared().filePath()));
    EXPECT_FALSE(FaceCache::shared().lookup(QStringLiteral("k")));
    EXPECT_TRUE(PeopleNames::shared().list().isEmpty());
}

TEST_F(PeopleLibraryTest, thresholdIsStoredOnEverySetAndNotifiesOnChange)
{
    PeopleLibrary library(path());
    QSignalSpy changed(&library, &PeopleLibrary::thresholdChanged);
    // 0.45 is already the value in use, so no signal is due. SetUp removed the preference, so
    // finding it afterwards proves that the call wrote it all the same.
    library.setThreshold(0.45);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(Preferences::shared().doubleValue(QStringLiteral("faceThreshold")), 0.45);
    library.setThreshold(0.6);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(PeopleLibrary(path()).threshold(), 0.6);
}

TEST_F(PeopleLibraryTest, theStandardFileStaysInTheSupportFolderWhenItCannotBeMade)
{
    // A file where the support folder's parent should be: the folder cannot be made.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    // A failed ASSERT returns from the test early, and the guard puts HOME back on that path too.
    // Otherwise later tests would run with a home folder that is gone.
    const auto restore = qScopeGuard([&home] { qputenv("HOME", home); });
    const QString support = AppPaths::appSupportDir();
    // The blocker's name is cut out of this path by length, which only works if the support folder
    // lies under the temporary home.
    ASSERT_TRUE(support.startsWith(dir.path() + QLatin1Char('/')));
    // Takes the first path component below the temporary folder: for a support folder <dir>/a/b,
    // the blocker is a plain file <dir>/a.
    const QString blocker = dir.write(
        support.mid(dir.path().size() + 1).section(QLatin1Char('/'), 0, 0), "not a folder");

    const QString file = PeopleLibrary::standardFilePath();
    EXPECT_EQ(file, QDir(support).filePath(QStringLiteral("personas.json")));
    EXPECT_TRUE(QFileInfo(blocker).isFile());

    // Saving there fails quietly; the library keeps its people in memory and writes nothing
    // elsewhere.
    PeopleLibrary library(file);
    library.create(QStringLiteral("Ana"));
    EXPECT_EQ(namesOf(library), QStringList { "Ana" });
    // Hidden files are listed too, so a file written under a dotted name would also show up. Only
    // the blocker may be there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QFileInfo(blocker).fileName() });
}

} // namespace
