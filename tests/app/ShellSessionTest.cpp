// The real application on an X server: a folder handed over by a second start, a mark set just
// before SIGTERM that is on disk when the process has ended, and a second start that opens its
// own window when the running one does not answer.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Both tests lay out two folders of photos, let a shell script start the application twice, and
// compare the values parsed from the script's output with the folders they passed in. In the first
// the running application takes over the second folder, and the marks it wrote are then read back
// from disk; in the second each start ends up with a window of its own.
TEST(ShellSession, ASecondStartHandsOverItsFolderAndSIGTERMKeepsTheLastMark)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession session;
    const TempDir &home = session.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    const QString dir2 = home.mkdir(QStringLiteral("preboda"));
    for (const QString &name : { QStringLiteral("A.jpg"), QStringLiteral("B.jpg") })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QLatin1Char('/') + name, {}));
    // The second folder holds this one photo, so a mark found on it must have been set after the
    // hand-over.
    const QString photo = dir2 + QStringLiteral("/C.jpg");
    ASSERT_TRUE(FixtureMaker::writeJpeg(photo, {}));

    const ToolResult run = session.run(
        QStringLiteral("app/shell-session.sh"), { dir, dir2, session.preferencesFile() });
    ASSERT_TRUE(run.started);
    const QHash<QString, QString> seen = sessionValues(run.out);
    // Attached to each failure below; the error output is cut to its last 4000 characters.
    SCOPED_TRACE(run.out.toStdString() + run.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_EQ(seen.value(QStringLiteral("second")), QStringLiteral("0"));
    EXPECT_EQ(seen.value(QStringLiteral("handedOver")), dir2);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // Alt+3 rated the current photo; quitting wrote the attribute and the folder's marks file.
    const std::optional<Marks> marks = attributeMarks(photo);
    // Marks are read after the session has returned, so they show what the application left on
    // disk.
    ASSERT_TRUE(marks) << "no marks attribute on " << photo.toStdString();
    EXPECT_EQ(marks->r, 3);
    // A missing or malformed file gives an empty object here, and the lookup below then gets an
    // undefined value.
    const QJsonObject file
        = QJsonDocument::fromJson(home.read(QStringLiteral("preboda/.kavlo.json"))).object();
    // The entry for C.jpg is stored under "c", in lower case and without the extension.
    const std::optional<Marks> stored = Marks::fromJson(
        file.value(QStringLiteral("marks")).toObject().value(QStringLiteral("c")));
    ASSERT_TRUE(stored) << QJsonDocument(file).toJson().toStdString();
    EXPECT_EQ(stored->r, 3);
}

// The second start has to report its own window with the second folder open, and both processes
// must end with status 0.
TEST(ShellSession, ASecondStartOpensItsOwnWindowWhenTheRunningOneDoesNotAnswer)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession session;
    const TempDir &home = session.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    const QString dir2 = home.mkdir(QStringLiteral("preboda"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QStringLiteral("/A.jpg"), {}));
    ASSERT_TRUE(FixtureMaker::writeJpeg(dir2 + QStringLiteral("/C.jpg"), {}));

    const ToolResult run = session.run(
        QStringLiteral("app/handoff-session.sh"), { dir, dir2, session.preferencesFile() });
    ASSERT_TRUE(run.started);
    const QHash<QString, QString> seen = sessionValues(run.out);
    SCOPED_TRACE(run.out.toStdString() + run.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("second")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("secondOpened")), dir2);
    EXPECT_EQ(seen.value(QStringLiteral("secondExit")), QStringLiteral("0"));
    EXPECT_EQ(seen.value(QStringLiteral("firstExit")), QStringLiteral("0"));
}
