/*
 * Exercises AppState::rotateSelection and storeMarks from the call down to the files on disk. The
 * command changes the rotation of the given photos, or of the action targets when there is no
 * list, shows a toast for more than one photo and queues the writes, so flushMarkWrites() has to
 * run before a test looks at the folder file, an attribute or a sidecar. The marks store, the
 * preferences and the rename hook are shared by the whole process, and tests that change them put
 * them back.
 */
#include "MarksTestSupport.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "platform/files/AtomicFile.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"
#include "support/Tools.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A folder of raw and JPEG pairs with a state that shows them all. dir is declared first and so
// destroyed last, after the state and the photos that refer to its files. The files hold a few
// plain letters, which is enough because a turn is stored beside the image data and not in it.
struct Folder
{
    TempDir dir;
    AppState state { Preferences::shared() };
    AppState::PhotoList photos;

    explicit Folder(int count)
    {
        for (int i = 1; i <= count; ++i) {
            photos.append(photoOf({ dir.write(QStringLiteral("IMG_%1.CR3").arg(i), "raw"),
                dir.write(QStringLiteral("IMG_%1.JPG").arg(i), "jpeg") }));
        }
        state.setPhotos(photos);
        state.setVisible(photos);
        // Gives the book an empty set of marks for the folder, so each test starts from unmarked
        // photos.
        state.book().setFolderMarks(dir.path(), {});
    }
};

// Any status but ok gives (none), so a file without the attribute and a file system without
// support look the same.
QString attributeOf(const QString &file)
{
    const ExtendedAttributes::Value value
        = ExtendedAttributes::get(file, MarksStore::attributeName());
    return value.isOk() ? QString::fromUtf8(value.data) : QStringLiteral("(none)");
}

} // namespace

TEST(RotateCommand, TurnsWrapAroundInQuarterTurns)
{
    Folder folder(1);
    const std::shared_ptr<Photo> photo = folder.photos.first();
    struct Step
    {
        int from;
        int turn;
        int to;
    };
    const Step steps[] = { { 0, -1, 3 }, { 3, 1, 0 }, { 1, 2, 3 }, { 2, 2, 0 }, { 0, 1, 1 } };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.from * 10 + step.turn);
        photo->setRotation(step.from);
        folder.state.rotateSelection(step.turn, AppState::PhotoList { photo });
        EXPECT_EQ(photo->rotation(), step.to);
    }
    // A single photo turns without a toast; the message is for two or more.
    EXPECT_FALSE(folder.state.toast());
}

TEST(RotateCommand, StoresTheTurnWithTheOtherMarksInEveryFileAndTheFolderFile)
{
    Folder folder(2);
    const std::shared_ptr<Photo> photo = folder.photos.first();
    // Set before the turn, so that storing the turn has to write the rating along with it.
    photo->setRating(4);
    folder.state.rotateSelection(1, AppState::PhotoList { photo });
    flushMarkWrites();
    EXPECT_EQ(folder.dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"o":1,"r":4}},"version":1})");
    // Whether attributes work depends on the file system under the temporary folder, so one look
    // decides if they are checked.
    const bool attributes
        = ExtendedAttributes::get(photo->files().first(), MarksStore::attributeName()).status
        != ExtendedAttributes::Status::NotSupported;
    if (attributes) {
        for (const QString &file : photo->files())
            EXPECT_EQ(attributeOf(file), QStringLiteral(R"({"r":4,"o":1})"));
    }

    // Left, then right: back to no turn, written each time.
    folder.state.rotateSelection(-1, AppState::PhotoList { photo });
    flushMarkWrites();
    // A rotation of 0 is stored by leaving o out, not as a zero.
    EXPECT_EQ(folder.dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4}},"version":1})");
    folder.state.rotateSelection(1, AppState::PhotoList { photo });
    flushMarkWrites();
    EXPECT_EQ(folder.dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_1":{"o":1,"r":4}},"version":1})");
    EXPECT_FALSE(QFile::exists(folder.dir.filePath(QStringLiteral("IMG_1.xmp"))));
}

TEST(RotateCommand, SaysHowManyPhotosTurned)
{
    Folder folder(3);
    folder.state.rotateSelection(1, folder.photos);
    ASSERT_TRUE(folder.state.toast());
    EXPECT_EQ(folder.state.toast()->message, QStringLiteral("3 imágenes giradas a la derecha"));
    folder.state.rotateSelection(-1, folder.photos.mid(0, 2));
    EXPECT_EQ(folder.state.toast()->message, QStringLiteral("2 imágenes giradas a la izquierda"));
    // A half turn has no side of its own; the message treats a positive number as a turn to the
    // right.
    folder.state.rotateSelection(2, folder.photos.mid(1, 2));
    EXPECT_EQ(folder.state.toast()->message, QStringLiteral("2 imágenes giradas a la derecha"));
    flushMarkWrites();
}

TEST(RotateCommand, WithoutAListItTurnsTheActionTargets)
{
    Folder folder(3);
    folder.state.setSelection({ folder.photos.at(0)->id(), folder.photos.at(2)->id() });
    folder.state.rotateSelection(1);
    EXPECT_EQ(folder.photos.at(0)->rotation(), 1);
    EXPECT_EQ(folder.photos.at(1)->rotation(), 0);
    EXPECT_EQ(folder.photos.at(2)->rotation(), 1);

    // The selection is still the first and third photo, but preview acts on the current one, index
    // 1.
    folder.state.setMode(ViewMode::preview);
    folder.state.setCurrentIndex(1);
    folder.state.rotateSelection(1);
    EXPECT_EQ(folder.photos.at(1)->rotation(), 1);
    EXPECT_EQ(folder.photos.at(0)->rotation(), 1);

    folder.state.setMode(ViewMode::compare);
    folder.state.setCompareIDs({ folder.photos.at(0)->id(), folder.photos.at(2)->id() });
    // The active index counts within the compared photos, not the visible ones: 1 is the third
    // photo, whose rotation goes from 1 to 0.
    folder.state.setCompareActive(1);
    folder.state.rotateSelection(-1);
    EXPECT_EQ(folder.photos.at(2)->rotation(), 0);
    EXPECT_EQ(folder.photos.at(0)->rotation(), 1);

    // Nothing to act on: nothing happens.
    folder.state.setVisible({});
    // An explicit list works even with no visible photos. It has two photos because one would give
    // no toast, and the id of this toast then shows that the next call puts up no new one.
    folder.state.rotateSelection(
        1, AppState::PhotoList { folder.photos.at(0), folder.photos.at(1) });
    const QUuid toast = folder.state.toast()->id;
    folder.state.rotateSelection(1);
    EXPECT_EQ(folder.state.toast()->id, toast);
    flushMarkWrites();
}

TEST(RotateCommand, NothingHappensWhileALongOperationRuns)
{
    Folder folder(2);
    // Progress alone blocks the command, even with an explicit list.
    folder.state.setProgress(OpProgress { QStringLiteral("Exportando"), 0, 10 });
    folder.state.rotateSelection(1, folder.photos);
    EXPECT_EQ(folder.photos.at(0)->rotation(), 0);
    EXPECT_FALSE(folder.state.toast());
}

TEST(RotateCommand, APhotoOfADiskThatIsNotConnectedTurnsOnScreenOnly)
{
    Folder folder(2);
    // Being offline changes only the storing: the photo turns and is counted in the toast, but
    // neither the folder file nor its attribute gets the turn.
    folder.photos.at(0)->setOffline(true);
    folder.state.rotateSelection(1, folder.photos);
    flushMarkWrites();
    EXPECT_EQ(folder.photos.at(0)->rotation(), 1);
    EXPECT_EQ(folder.state.toast()->message, QStringLiteral("2 imágenes giradas a la derecha"));
    EXPECT_EQ(folder.dir.read(QStringLiteral(".kavlo.json")),
        R"({"app":"Kavlo","marks":{"img_2":{"o":1}},"version":1})");
    EXPECT_EQ(attributeOf(folder.photos.at(0)->files().first()), QStringLiteral("(none)"));
}

TEST(RotateCommand, InXmpModeTheSidecarGetsTheTurnedOrientation)
{
    // Declared before the folder so that the xmp setting outlives it.
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    Folder folder(1);
    const std::shared_ptr<Photo> photo = folder.photos.first();
    PhotoMeta meta;
    // Orientation 6 with one clockwise turn must reach the sidecar as 3.
    meta.orientation = 6;
    photo->setMeta(meta);
    photo->setColorClass(ColorClass::c3);
    photo->setRating(2);
    photo->setTagged(true);
    folder.state.rotateSelection(1, AppState::PhotoList { photo });
    flushMarkWrites();

    EXPECT_FALSE(QFile::exists(folder.dir.filePath(QStringLiteral(".kavlo.json"))));
    for (const QString &file : photo->files()) {
        const ExtendedAttributes::Value value
            = ExtendedAttributes::get(file, MarksStore::attributeName());
        if (value.status != ExtendedAttributes::Status::NotSupported) {
            EXPECT_EQ(value.data, R"({"c":3,"r":2,"t":true,"o":1})");
        }
    }
    const QString sidecar = folder.dir.filePath(QStringLiteral("IMG_1.xmp"));
    ASSERT_TRUE(QFile::exists(sidecar));
    XMPMarkValues expected;
    expected.colorClass = 3;
    expected.rating = 2;
    expected.tagged = true;
    expected.rotation = 1;
    EXPECT_EQ(XMPStore::shared().readMarks(sidecar), expected);
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-XMP:all"), sidecar });
    const QJsonObject tags = QJsonDocument::fromJson(read.out).array().first().toObject();
    EXPECT_EQ(tags.value(QStringLiteral("Orientation")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("Rating")).toInt(), 2);
    EXPECT_EQ(tags.value(QStringLiteral("Label")).toString(), QStringLiteral("Verde"));
    EXPECT_EQ(tags.value(QStringLiteral("ColorClass")).toInt(), 3);
    EXPECT_EQ(tags.value(QStringLiteral("Tagged")).toBool(), true);
    EXPECT_EQ(tags.value(QStringLiteral("Rotation")).toInt(), 1);
}

TEST(MarkStorage, InXmpModeASidecarThatCannotBeWrittenReachesTheToast)
{
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    Folder folder(1);
    folder.state.installMarksErrorRoute();
    const std::shared_ptr<Photo> photo = folder.photos.first();
    // The sidecar write is cut short before its file takes its place.
    AtomicFile::setBeforeRenameHookForTesting([](const QString &) { return false; });
    photo->setRating(5);
    folder.state.storeMarks(photo);
    flushMarkWrites();
    // The hook is static and would spoil the writes of later tests, so it is taken out before the
    // ASSERT below can leave the test.
    AtomicFile::setBeforeRenameHookForTesting({});
    EXPECT_FALSE(QFile::exists(folder.dir.filePath(QStringLiteral("IMG_1.xmp"))));
    // The error takes its own path to the toast, so finished writes do not mean that it is already
    // there.
    ASSERT_TRUE(waitUntil([&] { return folder.state.toast().has_value(); }));
    EXPECT_TRUE(
        folder.state.toast()->message.startsWith(QStringLiteral("error guardando un .xmp: ")));
    // The shared store outlives this test's state, so its error handler is cleared before the
    // state is destroyed.
    MarksStore::shared().setOnError({});
}

TEST(MarkStorage, AVideoSharingTheStillsSidecarLeavesTheTurnToTheStill)
{
    const PreferenceScope storage(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    TempDir dir;
    AppState state(Preferences::shared());
    // Two files with one base name but of different kinds become two photos, and both use
    // IMG_1.xmp.
    const ScanResult scan = scanFolder({ dir.write(QStringLiteral("IMG_1.HEIC"), "heic"),
        dir.write(QStringLiteral("IMG_1.MOV"), "mov") });
    ASSERT_EQ(scan.items.size(), 2);
    const std::shared_ptr<Photo> still = Photo::make(scan.items.at(0));
    const std::shared_ptr<Photo> video = Photo::make(scan.items.at(1));
    ASSERT_TRUE(still->sidecarShared());
    ASSERT_TRUE(video->url().endsWith(QLatin1String(".MOV")));
    PhotoMeta meta;
    meta.orientation = 1;
    still->setMeta(meta);
    video->setMeta(meta);
    state.rotateSelection(1, AppState::PhotoList { still });
    // Had the video's turn won, the sidecar would say rotation 2 and orientation 3. It keeps the
    // still's turn instead: orientation 1 turned once is 6.
    state.rotateSelection(2, AppState::PhotoList { video });
    flushMarkWrites();
    const QByteArray bytes = dir.read(QStringLiteral("IMG_1.xmp"));
    EXPECT_TRUE(bytes.contains("kavlo:Rotation=\"1\""));
    EXPECT_TRUE(bytes.contains("tiff:Orientation=\"6\""));
}
