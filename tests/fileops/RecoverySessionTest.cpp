// The real application replays a rename journal left by a run cut short, when it starts.

#include "FileOpsTestSupport.h"

#include "support/AppSession.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Seeds one journal entry for each outcome: an old name that is free, an old name that is taken,
// and an entry whose temporary name lacks the .kavlo- prefix. The session script then starts the
// application, and the folder is read once the run is over.
TEST(RecoverySession, AHandSeededJournalIsReplayedAtLaunch)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession session;
    const TempDir &home = session.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    home.write(QStringLiteral("boda/.kavlo-1.jpg"), "one");
    home.write(QStringLiteral("boda/.kavlo-2.jpg"), "two");
    home.write(QStringLiteral("boda/IMG_2.jpg"), "taken");
    home.write(QStringLiteral("boda/secreto.txt"), "foreign");
    // Both members are written as absolute paths inside the boda folder.
    const auto entry = [&dir](const QString &tmp, const QString &src) {
        return QJsonObject { { QStringLiteral("tmp"), QString(dir + QLatin1Char('/') + tmp) },
            { QStringLiteral("src"), QString(dir + QLatin1Char('/') + src) } };
    };
    const QJsonArray journal { entry(QStringLiteral(".kavlo-1.jpg"), QStringLiteral("IMG_1.jpg")),
        entry(QStringLiteral(".kavlo-2.jpg"), QStringLiteral("IMG_2.jpg")),
        entry(QStringLiteral("secreto.txt"), QStringLiteral("x.txt")) };
    const QString journalPath = home.write(
        QStringLiteral("data/kavlo/.renombrando.json"), QJsonDocument(journal).toJson());

    const ToolResult run = session.run(
        QStringLiteral("fileops/recovery-session.sh"), { dir, session.preferencesFile() });
    ASSERT_TRUE(run.started);
    const QHash<QString, QString> seen = sessionValues(run.out);
    // Any failure below prints the script's output, but just the last 4000 characters of its error
    // stream.
    SCOPED_TRACE(run.out.toStdString() + run.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));

    // The .kavlo.json file is dropped from the listing, so the comparison holds whether or not the
    // session left one in the folder.
    QStringList names = FileOpsTest::namesIn(dir);
    names.removeAll(QStringLiteral(".kavlo.json"));
    EXPECT_EQ(
        names, (QStringList { "IMG_1.jpg", "IMG_2-recuperado.jpg", "IMG_2.jpg", "secreto.txt" }));
    EXPECT_EQ(home.read(QStringLiteral("boda/IMG_1.jpg")), "one");
    // The bytes show which file moved: "two" came from the hidden file, while the photo that held
    // the name still reads "taken".
    EXPECT_EQ(home.read(QStringLiteral("boda/IMG_2-recuperado.jpg")), "two");
    EXPECT_EQ(home.read(QStringLiteral("boda/IMG_2.jpg")), "taken");
    EXPECT_FALSE(QFileInfo::exists(journalPath));
}
