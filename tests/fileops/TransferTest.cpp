// Copying and moving whole photos into a folder through the state, on real files: each conflict
// policy on a RAW, JPEG and sidecar photo with marks, the destination's marks and clock offsets,
// photos of one name from two folders, and the lists after a move.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"

#include "fileops/FileOpKind.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/CameraID.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "model/ViewMode.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

// Runs the state's transferPhotos on real files in a temporary folder. Tests put photos and marks
// in src, and where they need a clash in dst, choose a conflict policy in the preferences, open
// the source and start the transfer. They wait for the operation to end, then compare the
// destination's names, bytes and marks, the toast, the Trash and the state's lists. The Trash and
// the shared image pipeline outlive a test, so the fixture cleans them up itself. Marks are partly
// written in the background, so a flush has to come before some of the reads.
const QByteArray kSourceMarks = R"({"app":"Kavlo","marks":{"img_1":{"r":3}},"version":1})";
// Both files mark the same key, but with different fields: "r" in the source, "c" in the
// destination. A result therefore shows where it came from: {"c":1} means the destination's marks
// were left alone, {"r":3} that the source's replaced them, and an object holding both would be a
// merge, which no test here expects.
const QByteArray kDestinationMarks = R"({"app":"Kavlo","marks":{"img_1":{"c":1}},"version":1})";

// The members are declared so that they are destroyed in reverse: the state, then the preferences
// it was built on, then the folder. Tests change m_prefs after the state exists and expect the
// next transfer to follow the new value.
class Transfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests compare what is in the Trash, so a file left there by an earlier run would fail
        // them.
        emptyTrash();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_src = m_dir.mkdir(QStringLiteral("src"));
        m_dst = m_dir.mkdir(QStringLiteral("dst"));
    }
    void TearDown() override
    {
        // The state goes first, so that it can start no more work, and the flush then writes what
        // is still waiting while the folders exist. m_dir is destroyed only after TearDown has
        // returned.
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        emptyTrash();
    }
    // Starts a case of a table afresh: a new state, empty folders, an empty Trash.
    void reset()
    {
        // The preferences are kept, so a policy set by one case lasts into the next unless that
        // case sets its own. The flush has to come before the folders are removed, because a late
        // write could put a marks file back into an emptied folder.
        m_state.reset();
        flushMarkWrites();
        emptyTrash();
        QDir(m_src).removeRecursively();
        QDir(m_dst).removeRecursively();
        // The same names are made again, so m_src and m_dst stay valid without being assigned.
        m_dir.mkdir(QStringLiteral("src"));
        m_dir.mkdir(QStringLiteral("dst"));
        m_state = std::make_unique<AppState>(*m_prefs);
    }

    // IMG_1.NEF, IMG_1.JPG and IMG_1.xmp with marks in the folder's file and the attribute.
    void makePair()
    {
        // Three files with one base name load as a single photo, which is why the tests expect
        // visible() to hold one entry after this.
        m_dir.write(
            QStringLiteral("src/IMG_1.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
        m_dir.write(
            QStringLiteral("src/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        m_dir.write(QStringLiteral("src/IMG_1.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        // The marks key is the base name in lower case, without extension: "img_1" stands for
        // IMG_1.NEF and IMG_1.JPG together.
        m_dir.write(QStringLiteral("src/.kavlo.json"), kSourceMarks);
    }
    // Reads the file on disk and does not flush. Several tests call it straight after transfer, so
    // the destination's marks must be written by the time the operation ends. Content that is not
    // JSON, or has no "marks", gives an empty object and so a failed comparison, not a crash.
    QJsonObject destinationMarks() const
    {
        return QJsonDocument::fromJson(m_dir.read(QStringLiteral("dst/.kavlo.json")))
            .object()
            .value(QStringLiteral("marks"))
            .toObject();
    }
    // Starts the operation and waits for its end, so callers can check results on the next line. A
    // failed ASSERT in here returns from this helper alone; the calling test goes on.
    void transfer(FileOpKind kind, const AppState::PhotoList &photos)
    {
        m_state->fileOps().transferPhotos(kind, photos, m_dst);
        ASSERT_TRUE(waitForOperation(*m_state));
    }
    // No toast and a toast with an empty message both give an empty string. Tests that read other
    // fields of the toast first assert that there is one.
    QString toast() const { return m_state->toast() ? m_state->toast()->message : QString(); }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_src;
    QString m_dst;
};

// Only the JPEG collides at the destination, yet the policy must apply to the photo as a whole:
// its RAW and sidecar have to follow the JPEG's fate, or the set would be split over two names.
TEST_F(Transfer, EachPolicyOnAPhotoWhoseJPEGIsAtTheDestination)
{
    struct Case
    {
        const char *policy;
        // The button given to the conflict question. The rows whose policy does not ask carry -1,
        // and the test checks that no question came up for them.
        int answer;
        QStringList names;
        QJsonObject marks;
        QString toast;
        // Whether the destination's earlier IMG_1.JPG must be found in the Trash afterwards.
        bool trashed;
    };
    const QString copied = QStringLiteral("1 imagen copiada a «dst»");
    // With "keepBoth" the three files take one number, although IMG_1.NEF and IMG_1.xmp were free,
    // and the marks follow to "img_1-1" while "img_1" keeps the destination's. Under "ask", answer
    // 0 gives the same result as "keepBoth", and answer 3 copies nothing and shows no toast. The
    // names are in byte order, where '-' sorts before '.', so IMG_1-1.JPG stands ahead of
    // IMG_1.JPG.
    const QList<Case> cases {
        { "keepBoth", -1,
            { ".kavlo.json", "IMG_1-1.JPG", "IMG_1-1.NEF", "IMG_1-1.xmp", "IMG_1.JPG" },
            QJsonObject { { "img_1", QJsonObject { { "c", 1 } } },
                { "img_1-1", QJsonObject { { "r", 3 } } } },
            copied, false },
        { "skip", -1, { ".kavlo.json", "IMG_1.JPG" },
            QJsonObject { { "img_1", QJsonObject { { "c", 1 } } } },
            QStringLiteral("No se ha copiado nada: ya existían en el destino"), false },
        { "replace", -1, { ".kavlo.json", "IMG_1.JPG", "IMG_1.NEF", "IMG_1.xmp" },
            QJsonObject { { "img_1", QJsonObject { { "r", 3 } } } }, copied, true },
        { "ask", 0, { ".kavlo.json", "IMG_1-1.JPG", "IMG_1-1.NEF", "IMG_1-1.xmp", "IMG_1.JPG" },
            QJsonObject { { "img_1", QJsonObject { { "c", 1 } } },
                { "img_1-1", QJsonObject { { "r", 3 } } } },
            copied, false },
        { "ask", 3, { ".kavlo.json", "IMG_1.JPG" },
            QJsonObject { { "img_1", QJsonObject { { "c", 1 } } } }, QString(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.policy) + " " + std::to_string(c.answer));
        reset();
        makePair();
        m_dir.write(QStringLiteral("dst/IMG_1.JPG"), "theirs");
        m_dir.write(QStringLiteral("dst/.kavlo.json"), kDestinationMarks);
        m_prefs->setValue(QStringLiteral("conflictPolicy"), QString::fromLatin1(c.policy));
        // Made anew for each case, so the questions counted below belong to this case alone.
        ScriptedAnswers answers;
        answers.conflictButton = c.answer;
        ASSERT_TRUE(openFolder(*m_state, m_src));
        ASSERT_EQ(m_state->visible().size(), 1);
        // The marks the load writes to the source's attribute land first, so that the copies
        // are compared with what the source holds.
        flushMarkWrites();
        const QByteArray attribute
            = marksAttribute(m_dir.filePath(QStringLiteral("src/IMG_1.JPG")));
        transfer(FileOpKind::copy, m_state->visible());
        // Marks still waiting to be written must be on disk before the destination's file and
        // attributes are compared.
        flushMarkWrites();
        EXPECT_EQ(namesIn(m_dst), c.names);
        EXPECT_EQ(destinationMarks(), c.marks);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(answers.asked.size(), QLatin1String(c.policy) == QLatin1String("ask") ? 1 : 0);
        if (!answers.asked.isEmpty()) {
            EXPECT_EQ(
                answers.asked.first().message, QStringLiteral("1 imagen ya existe en el destino"));
        }
        // Checked in the rows that copy nothing too. value(0) gives an empty string for an empty
        // list, so a missing entry fails the comparison instead of reading past the end.
        EXPECT_EQ(m_state->fileOps().recentDestinations().value(0), m_dst);
        EXPECT_EQ(QFileInfo::exists(trashFolder() + QStringLiteral("/files/IMG_1.JPG")), c.trashed);
        for (const QString &name : c.names) {
            // Picks out the numbered JPEG, here IMG_1-1.JPG, which can only be the copy. Its
            // attribute must equal the one read from the source before the transfer.
            if (name.endsWith(QLatin1String(".JPG")) && name != QLatin1String("IMG_1.JPG")) {
                EXPECT_EQ(marksAttribute(m_dir.filePath(QStringLiteral("dst/") + name)), attribute);
            }
        }
        // A copy leaves the open folder's list as it was, whatever the policy.
        EXPECT_EQ(m_state->visible().size(), 1);
    }
}

// The destination's marks file must receive the clock offsets of the cameras that took the copied
// photos, and no others.
TEST_F(Transfer, CameraOffsetsTravelWithThePhotos)
{
    makePair();
    ASSERT_TRUE(openFolder(*m_state, m_src));
    ASSERT_EQ(m_state->visible().size(), 1);
    // The key comes from the fixture's own metadata, so the test does not repeat the camera's
    // name. The assertion guards the dereferences below.
    const std::optional<QString> camera = cameraID(m_state->visible().first()->rawMeta());
    ASSERT_TRUE(camera);
    // No photo here was taken with "Other|Camera", so its 5.0 must stay out of the destination
    // while the 30.0 arrives.
    m_state->setCameraOffsets({ { *camera, 30.0 }, { QStringLiteral("Other|Camera"), 5.0 } });
    transfer(FileOpKind::copy, m_state->visible());
    const QJsonObject file
        = QJsonDocument::fromJson(m_dir.read(QStringLiteral("dst/.kavlo.json"))).object();
    EXPECT_EQ(file.value(QStringLiteral("cameraOffsets")).toObject(),
        (QJsonObject { { *camera, 30.0 } }));
    // Offsets and marks share one file, so writing the first must not lose the second.
    EXPECT_EQ(file.value(QStringLiteral("marks")).toObject(),
        (QJsonObject { { "img_1", QJsonObject { { "r", 3 } } } }));
}

// Marks may follow a photo only once its files have arrived. Here the replacement fails, so the
// destination must keep its file together with the marks that describe it, and the source must
// keep the photo although a move was asked for.
TEST_F(Transfer, MarksStayUntouchedForAPhotoWhoseFileNeverArrived)
{
    m_dir.write(
        QStringLiteral("src/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    m_dir.write(QStringLiteral("src/.kavlo.json"), kSourceMarks);
    m_dir.write(QStringLiteral("dst/IMG_1.JPG"), "theirs");
    m_dir.write(QStringLiteral("dst/.kavlo.json"), kDestinationMarks);
    m_prefs->setValue(QStringLiteral("conflictPolicy"), QStringLiteral("replace"));
    ScriptedAnswers answers;
    ASSERT_TRUE(openFolder(*m_state, m_src));
    // While this object lives the Trash refuses files. "replace" has to put the old IMG_1.JPG
    // there first, so the photo cannot take its place. It is destroyed when the test body ends,
    // before TearDown empties the Trash.
    const BrokenTrash broken;
    transfer(FileOpKind::move, m_state->visible());
    EXPECT_EQ(m_dir.read(QStringLiteral("dst/IMG_1.JPG")), "theirs");
    EXPECT_EQ(destinationMarks(), (QJsonObject { { "img_1", QJsonObject { { "c", 1 } } } }));
    ASSERT_EQ(answers.summaries.size(), 1);
    EXPECT_EQ(answers.summaries.first().message, QStringLiteral("Hubo 1 error"));
    // Only the start of the text is compared: the file's name is fixed, the reason after it is not
    // checked.
    EXPECT_TRUE(
        answers.summaries.first().informativeText.startsWith(QStringLiteral("IMG_1.JPG: ")));
    // The photo did not leave its folder, so the move must not drop it from the grid.
    EXPECT_EQ(m_state->visible().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("src/IMG_1.JPG"))));
}

// Uses "replace" on purpose: a cancelled operation must not have sent the destination's file to
// the Trash ahead of a copy that then does not come.
TEST_F(Transfer, ACancelledCopyCarriesNoMarksAndSaysSo)
{
    makePair();
    m_dir.write(QStringLiteral("dst/IMG_1.JPG"), "theirs");
    m_dir.write(QStringLiteral("dst/.kavlo.json"), kDestinationMarks);
    m_prefs->setValue(QStringLiteral("conflictPolicy"), QStringLiteral("replace"));
    ASSERT_TRUE(openFolder(*m_state, m_src));
    // The user cancels as soon as the progress shows, before the first job.
    QObject::connect(m_state.get(), &AppState::progressChanged, m_state.get(), [this] {
        // The signal can arrive when there is no progress or no flag, so both are checked before
        // use. Setting the flag again on a later signal changes nothing.
        if (m_state->progress() && m_state->cancelFlag())
            m_state->cancelFlag()->setCancelled(true);
    });
    transfer(FileOpKind::copy, m_state->visible());
    EXPECT_EQ(toast(), QStringLiteral("Operación cancelada"));
    // toast() hides a missing toast behind an empty string; the next line dereferences the pointer
    // and needs this check.
    ASSERT_TRUE(m_state->toast());
    // Nothing arrived, so the toast has no file to offer.
    EXPECT_TRUE(m_state->toast()->reveal.isEmpty());
    EXPECT_EQ(namesIn(m_dst), (QStringList { ".kavlo.json", "IMG_1.JPG" }));
    EXPECT_EQ(m_dir.read(QStringLiteral("dst/IMG_1.JPG")), "theirs");
    EXPECT_EQ(destinationMarks(), (QJsonObject { { "img_1", QJsonObject { { "c", 1 } } } }));
    EXPECT_TRUE(namesIn(trashFolder() + QStringLiteral("/files")).isEmpty());
}

// A photo delivered by an operation must not be treated as an existing destination file by the
// next photo of that same operation. Otherwise "replace" would send the first copy to the Trash
// and "skip" would drop the second photo without a word.
TEST_F(Transfer, TwoPhotosOfOneNameFromTwoFoldersNeverMeet)
{
    struct Case
    {
        const char *policy;
        bool destinationHasOne;
        QStringList names;
        // How many error summaries are shown. One is expected where the second photo cannot arrive
        // because the first has taken its name.
        int summaries;
        int trashed;
        // The destination's file is named IMG_1.JPG rather than img_1.jpg.
        bool sameCase = false;
    };
    // With "replace" over a file of the same case, "theirs" goes to the Trash, one photo takes
    // IMG_1.JPG and the other is reported: one summary, one trashed file. With "skip" over
    // img_1.jpg both photos are passed over, so letter case does not matter there, no summary
    // appears and no marks file is written. "keepBoth" numbers onwards, so an occupied name leads
    // to IMG_1-1.JPG and IMG_1-2.JPG.
    const QList<Case> cases {
        { "replace", false, { ".kavlo.json", "IMG_1.JPG" }, 1, 0 },
        { "replace", true, { ".kavlo.json", "IMG_1.JPG" }, 1, 1, true },
        // A file named in other letters is not replaced: both photos arrive beside it.
        { "replace", true, { ".kavlo.json", "IMG_1-1.JPG", "IMG_1-2.JPG", "IMG_1.JPG" }, 0, 0 },
        { "skip", false, { ".kavlo.json", "IMG_1.JPG" }, 1, 0 },
        { "skip", true, { "IMG_1.JPG" }, 0, 0 },
        { "keepBoth", false, { ".kavlo.json", "IMG_1-1.JPG", "IMG_1.JPG" }, 0, 0 },
        { "keepBoth", true, { ".kavlo.json", "IMG_1-1.JPG", "IMG_1-2.JPG", "IMG_1.JPG" }, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.policy) + (c.destinationHasOne ? " over one" : "")
            + (c.sameCase ? " of the same case" : ""));
        reset();
        // Two different images, so that the bytes at the destination can tell a whole photo from a
        // mixed or damaged one.
        const QByteArray first = fixtureBytes(QStringLiteral("exiftool/Nikon.jpg"));
        const QByteArray second = fixtureBytes(QStringLiteral("exiftool/Canon.jpg"));
        m_dir.write(QStringLiteral("src/a/IMG_1.JPG"), first);
        m_dir.write(QStringLiteral("src/b/IMG_1.JPG"), second);
        const QString theirs
            = c.sameCase ? QStringLiteral("IMG_1.JPG") : QStringLiteral("img_1.jpg");
        if (c.destinationHasOne)
            m_dir.write(QStringLiteral("dst/") + theirs, "theirs");
        m_prefs->setValue(QStringLiteral("conflictPolicy"), QString::fromLatin1(c.policy));
        ScriptedAnswers answers;
        // The last argument makes the photos of src/a and src/b show together in one list.
        ASSERT_TRUE(openFolder(*m_state, m_src, true));
        ASSERT_EQ(m_state->visible().size(), 2);
        transfer(FileOpKind::copy, m_state->visible());
        QStringList names = namesIn(m_dst);
        // Lets one table serve both spellings of the destination's file. The list is sorted again
        // because img_1.jpg stood after the upper-case names. Had a photo arrived as IMG_1.JPG
        // beside img_1.jpg, the name would now appear twice and fail the comparison.
        names.replaceInStrings(QStringLiteral("img_1.jpg"), QStringLiteral("IMG_1.JPG"));
        names.sort();
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(answers.summaries.size(), c.summaries);
        EXPECT_EQ(namesIn(trashFolder() + QStringLiteral("/files")).size(), c.trashed);
        // The count alone would not show which file was trashed: it must be the one that was there
        // before, not a copy this operation had just made.
        if (c.destinationHasOne && c.trashed) {
            QFile trashed(trashFolder() + QStringLiteral("/files/") + theirs);
            ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
            EXPECT_EQ(trashed.readAll(), "theirs");
        }
        if (c.destinationHasOne && !c.trashed) {
            EXPECT_EQ(m_dir.read(QStringLiteral("dst/") + theirs), QByteArray("theirs"));
        }
        // Every copy that arrived is one of the two photos, whole.
        for (const QString &name : namesIn(m_dst)) {
            const QByteArray bytes = m_dir.read(QStringLiteral("dst/") + name);
            // The comparison keeps letter case, so it passes over img_1.jpg, and the marks file
            // too. Either photo is accepted, as the test does not fix which of them comes first.
            if (name.startsWith(QLatin1String("IMG_1"))) {
                EXPECT_TRUE(bytes == first || bytes == second) << name.toStdString();
            }
        }
    }
}

// Names that are not valid UTF-8 must be compared by their bytes. If the odd byte were turned into
// a replacement character, CAF\xe9.JPG, CAF\xe8.JPG and CAF\xe7.JPG would all look like one name
// and "skip" would pass over photos that have no namesake.
TEST_F(Transfer, NamesThatAreNotUtf8MeetOnlyTheirOwnNameAtTheDestination)
{
    struct Case
    {
        const char *what;
        QList<QByteArray> sources;
        QByteArray theirs;
        QList<QByteArray> names;
        QString toast;
    };
    // In the first row caf\xe9.jpg meets CAF\xe9.JPG, since the plain letters differ in case alone
    // and the byte is equal, so it is skipped and one photo is copied. In the second row the bytes
    // e9, e8 and e7 all differ, so both photos arrive. The expected names are in byte order, upper
    // case first.
    const QList<Case> cases {
        { "the name in another case", { "caf\xe9.jpg", "caf\xe8.jpg" }, "CAF\xe9.JPG",
            { "CAF\xe9.JPG", "caf\xe8.jpg" }, QStringLiteral("1 imagen copiada a «dst»") },
        { "names apart only by a byte", { "CAF\xe9.JPG", "CAF\xe8.JPG" }, "CAF\xe7.JPG",
            { "CAF\xe7.JPG", "CAF\xe8.JPG", "CAF\xe9.JPG" },
            QStringLiteral("2 imágenes copiadas a «dst»") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // QDir cannot remove these names: the folders go before each case and at its end.
            const RemovedAtEnd source { m_src };
            const RemovedAtEnd destination { m_dst };
        }
        reset();
        // These live to the end of the loop body, so the folders go even when an assertion leaves
        // the test early.
        const RemovedAtEnd source { m_src };
        const RemovedAtEnd destination { m_dst };
        // The paths are joined as bytes, because a name with a lone \xe9 has no plain QString
        // form.
        for (const QByteArray &name : c.sources)
            ASSERT_TRUE(writeAtBytes(FileNames::encode(m_src) + '/' + name, "ours"));
        ASSERT_TRUE(writeAtBytes(FileNames::encode(m_dst) + '/' + c.theirs, "theirs"));
        m_prefs->setValue(QStringLiteral("conflictPolicy"), QStringLiteral("skip"));
        ScriptedAnswers answers;
        ASSERT_TRUE(openFolder(*m_state, m_src));
        // The files hold just "ours", no image, and still count as photos: the lists depend on the
        // names here.
        ASSERT_EQ(m_state->visible().size(), c.sources.size());
        transfer(FileOpKind::copy, m_state->visible());
        EXPECT_EQ(byteNamesIn(m_dst), c.names);
        EXPECT_TRUE(answers.summaries.isEmpty());
        EXPECT_EQ(toast(), c.toast);
    }
}

// After a move the current photo must stay the same photo, although its index changes, and the
// selection must lose the photos that left.
TEST_F(Transfer, AMoveDropsThePhotosThatLeftAndKeepsTheCurrentPhoto)
{
    for (const char *name : { "A.JPG", "B.JPG", "C.JPG" })
        m_dir.write(QStringLiteral("src/") + QLatin1String(name),
            fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
    m_dir.write(QStringLiteral("src/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"a":{"r":1},"b":{"r":2},"c":{"r":3}},"version":1})");
    ASSERT_TRUE(openFolder(*m_state, m_src));
    ASSERT_EQ(m_state->visible().size(), 3);
    // A copy of the list, since the move shortens the state's own.
    const AppState::PhotoList all = m_state->visible();
    // The current photo, C.JPG, is not among those moved. With A and B gone its index falls from 2
    // to 0, and the anchor must follow it.
    m_state->setCurrentIndex(2);
    m_state->setSelection({ all.at(0)->id(), all.at(1)->id() });
    transfer(FileOpKind::move, all.mid(0, 2));
    EXPECT_EQ(toast(), QStringLiteral("2 imágenes movidas a «dst»"));
    ASSERT_EQ(m_state->visible().size(), 1);
    EXPECT_EQ(m_state->visible().first()->name(), QStringLiteral("C.JPG"));
    EXPECT_EQ(m_state->photos().size(), 1);
    EXPECT_TRUE(m_state->selection().isEmpty());
    EXPECT_EQ(m_state->currentIndex(), 0);
    EXPECT_EQ(m_state->anchorIndex(), std::optional<int>(0));
    EXPECT_EQ(destinationMarks(),
        (QJsonObject { { "a", QJsonObject { { "r", 1 } } }, { "b", QJsonObject { { "r", 2 } } } }));
    // The destination's marks could be read at once, but the source's file may still be waiting to
    // be written. It must end with "c" alone.
    flushMarkWrites();
    EXPECT_EQ(QJsonDocument::fromJson(m_dir.read(QStringLiteral("src/.kavlo.json")))
                  .object()
                  .value(QStringLiteral("marks"))
                  .toObject(),
        (QJsonObject { { "c", QJsonObject { { "r", 3 } } } }));

    // Moving the last photo from the large view returns to the grid.
    m_state->switchMode(ViewMode::preview);
    ASSERT_EQ(m_state->mode(), ViewMode::preview);
    transfer(FileOpKind::move, m_state->visible());
    EXPECT_TRUE(m_state->visible().isEmpty());
    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    EXPECT_EQ(namesIn(m_dst), (QStringList { ".kavlo.json", "A.JPG", "B.JPG", "C.JPG" }));
}

// A photo whose name is not UTF-8 is on disk like any other: a move of another photo leaves it
// in the grid, and its own move offers the file that arrived.
TEST_F(Transfer, PhotosNamedInOtherBytesStayUntilTheyAreMoved)
{
    const QByteArray jpeg = fixtureBytes(QStringLiteral("exiftool/Canon.jpg"));
    m_dir.write(QStringLiteral("src/A.JPG"), jpeg);
    ASSERT_TRUE(writeAtBytes(FileNames::encode(m_src) + "/B\xe9.JPG", jpeg));
    ASSERT_TRUE(openFolder(*m_state, m_src));
    ASSERT_EQ(m_state->visible().size(), 2);
    const AppState::PhotoList all = m_state->visible();
    // The order of the two photos is not assumed: the one with the plain name is looked up and the
    // other is what remains.
    const std::shared_ptr<Photo> plain
        = all.at(0)->name() == QStringLiteral("A.JPG") ? all.at(0) : all.at(1);
    const std::shared_ptr<Photo> bytes = plain == all.at(0) ? all.at(1) : all.at(0);

    transfer(FileOpKind::move, { plain });
    EXPECT_EQ(toast(), QStringLiteral("1 imagen movida a «dst»"));
    // The photos are compared as pointers, so the remaining one must be the same object, not one
    // loaded afresh.
    EXPECT_TRUE(m_state->photos() == AppState::PhotoList { bytes });
    EXPECT_TRUE(m_state->visible() == AppState::PhotoList { bytes });

    transfer(FileOpKind::move, { bytes });
    EXPECT_EQ(toast(), QStringLiteral("1 imagen movida a «dst»"));
    EXPECT_TRUE(m_state->photos().isEmpty());
    // Decoding the path from its real bytes gives the string the app must offer for this file.
    const QString arrived = FileNames::decode(QByteArray(FileNames::encode(m_dst) + "/B\xe9.JPG"));
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->reveal, QStringList { arrived });
    EXPECT_EQ(byteNamesIn(m_dst), (QList<QByteArray> { "A.JPG", "B\xe9.JPG" }));
}

TEST_F(Transfer, PhotosAlreadyThereAndACopyOfOneOfTwo)
{
    m_dir.write(QStringLiteral("src/A.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
    ASSERT_TRUE(openFolder(*m_state, m_src));
    // The "/./" spells the source folder in another way and must still be recognised as the same
    // place. The call settles at once, so there is no operation to wait for, and the folder is not
    // recorded as a recent destination.
    m_state->fileOps().transferPhotos(
        FileOpKind::copy, m_state->visible(), m_src + QStringLiteral("/./"));
    EXPECT_FALSE(m_state->progress());
    EXPECT_EQ(toast(), QStringLiteral("La imagen ya está en esa carpeta"));
    EXPECT_TRUE(m_state->fileOps().recentDestinations().isEmpty());

    const QString other = m_dir.write(
        QStringLiteral("dst/B.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    ASSERT_TRUE(openFolder(*m_state, m_dst));
    // The list keeps its photo alive while the state goes on to open another folder, so a transfer
    // can be given photos from two folders.
    const AppState::PhotoList there = m_state->visible();
    ASSERT_TRUE(openFolder(*m_state, m_src));
    QString title;
    // Keeps the last title seen, since the progress is gone once the operation has ended.
    QObject::connect(m_state.get(), &AppState::progressChanged, m_state.get(), [&] {
        if (m_state->progress())
            title = m_state->progress()->title;
    });
    AppState::PhotoList both = there + m_state->visible();
    m_state->fileOps().transferPhotos(FileOpKind::copy, both, m_dst);
    ASSERT_TRUE(waitForOperation(*m_state));
    // Two photos were passed, but B.JPG is already in dst and is left out before the count. It
    // also gets no numbered twin, and the toast offers A.JPG alone.
    EXPECT_EQ(title, QStringLiteral("Copiando 1 imagen…"));
    EXPECT_EQ(namesIn(m_dst), (QStringList { ".kavlo.json", "A.JPG", "B.JPG" }));
    ASSERT_TRUE(m_state->toast());
    EXPECT_EQ(m_state->toast()->reveal, QStringList { m_dst + QStringLiteral("/A.JPG") });
    EXPECT_TRUE(QFileInfo::exists(other));
}

} // namespace

// Linux keeps letter case: "replace" sends to the Trash only a file of the very name. A namesake
// in other letters is another file; it stays, and the photo arrives beside it under a numbered
// name, never one that differs from it in case alone.
TEST_F(Transfer, ReplaceLeavesAFileWhoseNameDiffersInLetterCaseAlone)
{
    // A fresh start for both kinds, since a move would otherwise leave the second round without
    // its source files.
    for (const FileOpKind kind : { FileOpKind::copy, FileOpKind::move }) {
        SCOPED_TRACE(int(kind));
        reset();
        m_dir.write(
            QStringLiteral("src/IMG.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        m_dir.write(QStringLiteral("dst/img.jpg"), "theirs");
        // The counterpart to img.jpg: this name matches exactly, so the same transfer must replace
        // it while it spares the other.
        m_dir.write(QStringLiteral("dst/OTRA.JPG"), "the same name");
        m_dir.write(
            QStringLiteral("src/OTRA.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        m_prefs->setValue(QStringLiteral("conflictPolicy"), QStringLiteral("replace"));
        ScriptedAnswers answers;
        ASSERT_TRUE(openFolder(*m_state, m_src));
        ASSERT_EQ(m_state->visible().size(), 2);
        transfer(kind, m_state->visible());
        flushMarkWrites();

        EXPECT_EQ(m_dir.read(QStringLiteral("dst/img.jpg")), QByteArray("theirs"));
        EXPECT_FALSE(QFileInfo::exists(trashFolder() + QStringLiteral("/files/img.jpg")));
        const QStringList names = namesIn(m_dst);
        // IMG.JPG beside img.jpg would be two names that differ in case alone, so the photo has to
        // take IMG-1.JPG even though its own name was free on disk.
        EXPECT_FALSE(names.contains(QStringLiteral("IMG.JPG")));
        EXPECT_TRUE(names.contains(QStringLiteral("IMG-1.JPG")));
        EXPECT_EQ(m_dir.read(QStringLiteral("dst/IMG-1.JPG")),
            fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        // The file of the same name is replaced, and goes to the Trash.
        EXPECT_EQ(m_dir.read(QStringLiteral("dst/OTRA.JPG")),
            fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        EXPECT_TRUE(QFileInfo::exists(trashFolder() + QStringLiteral("/files/OTRA.JPG")));
    }
}
