// The real application on an X server, as a user renames: the photos selected, Ctrl+Shift+R, a
// name typed, Return, Return. Every file of each photo carries the new name and the marks
// follow; a sheet whose only row conflicts renames nothing.

#include "FileOpsTestSupport.h"

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include "platform/prefs/Preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each test lays out a folder of photos in the home of its own AppSession, then has app.run drive
// the application through a shell script. The script's output comes back as key and value pairs
// through sessionValues, and the tests check those first, then the files left on disk. Photos,
// marks and preferences must all be written before app.run.
QString closeWindowScript()
{
    return QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py");
}

} // namespace

TEST(RenameSession, EveryFileOfEachPhotoTakesTheNewNameAndTheMarksFollow)
{
    // GTEST_SKIP returns from the test, so this check comes before any session is made.
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    // The reference points into app, so app must outlive every use of home.
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/IMG_1.jpg"), {}));
    // Three files share the base name IMG_1 and count as one photo, so they must all get the same
    // number; IMG_2 is a photo of a single file.
    home.write(QStringLiteral("boda/IMG_1.NEF"),
        FileOpsTest::fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
    home.write(QStringLiteral("boda/IMG_1.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/IMG_2.jpg"), {}));
    // Marks are keyed by the lower-case base name without extension, one entry for all files of a
    // photo. The two entries differ in key and value, so swapped marks would show.
    home.write(QStringLiteral("boda/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"img_1":{"r":4},"img_2":{"c":2}},"version":1})");

    const ToolResult session = app.run(QStringLiteral("app/rename-session.sh"),
        { dir, app.preferencesFile(), closeWindowScript(), QStringLiteral("Fiesta"),
            QStringLiteral("all") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("closed"));
    // Tests for the key itself, since value() would give an empty string for a missing key.
    EXPECT_FALSE(seen.contains(QStringLiteral("after_return")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The comparison depends on order: "NEF" comes before "jpg" because capitals sort first.
    // Extensions keep their case.
    EXPECT_EQ(FileOpsTest::visibleNames(dir),
        (QStringList { QStringLiteral("Fiesta_001.NEF"), QStringLiteral("Fiesta_001.jpg"),
            QStringLiteral("Fiesta_001.xmp"), QStringLiteral("Fiesta_002.jpg") }));
    const QJsonObject marks = QJsonDocument::fromJson(home.read(QStringLiteral("boda/.kavlo.json")))
                                  .object()
                                  .value(QStringLiteral("marks"))
                                  .toObject();
    // A missing file or key yields empty objects and finally 0, so reading 4 also proves that the
    // entry exists.
    EXPECT_EQ(
        marks.value(QStringLiteral("fiesta_001")).toObject().value(QStringLiteral("r")).toInt(), 4)
        << QJsonDocument(marks).toJson().toStdString();
    EXPECT_EQ(
        marks.value(QStringLiteral("fiesta_002")).toObject().value(QStringLiteral("c")).toInt(), 2);
    // The old keys must be gone: marks are moved, not copied.
    EXPECT_FALSE(marks.contains(QStringLiteral("img_1")));
    EXPECT_FALSE(marks.contains(QStringLiteral("img_2")));
}

TEST(RenameSession, ASheetWhoseOnlyRowConflictsRenamesNothing)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/IMG_1.jpg"), {}));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/IMG_2.jpg"), {}));
    {
        // The current photo would become IMG_2, the name of a photo that is not renamed.
        Preferences store(app.preferencesFile());
        // With the name IMG, start 2 and one digit give IMG_2; three digits would give IMG_002,
        // which is free.
        store.setValue(QStringLiteral("rename.start"), 2);
        store.setValue(QStringLiteral("rename.digits"), 1);
        store.flush();
    }
    // Without the "all" argument of the other test, only the current photo is renamed.
    const ToolResult session = app.run(QStringLiteral("app/rename-session.sh"),
        { dir, app.preferencesFile(), closeWindowScript(), QStringLiteral("IMG") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("after_return")), QStringLiteral("open"))
        << "Return does nothing while the only row conflicts";
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("closed")) << "Escape cancels";
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    EXPECT_EQ(FileOpsTest::visibleNames(dir),
        (QStringList { QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_2.jpg") }));
}
