// The real application on an X server, quit by SIGTERM while its thumbnail queue decodes
// pictures that take seconds each: the process ends without waiting for them, and the mark set
// just before is on disk.

#include "imaging/HostileImages.h"

#include "support/AppSession.h"

#include <gtest/gtest.h>

TEST(DecodeQuitSession, SIGTERMDuringSlowDecodesEndsWithoutWaitingForThemAndKeepsTheLastMark)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession session;
    const TempDir &home = session.home();
    const QString dir = home.mkdir(QStringLiteral("lento"));
    // 250 scans over 8000 x 8000 pixels: seconds of work for each thumbnail, within the limits.
    const QByteArray slow = HostileImages::repeatedScanJpeg(8000, 8000, 250);
    ASSERT_FALSE(slow.isEmpty());
    for (int i = 0; i < 12; ++i)
        home.write(QStringLiteral("lento/IMG_%1.jpg").arg(i + 10), slow);

    const ToolResult run = session.run(
        QStringLiteral("imaging/decode-quit-session.sh"), { dir, session.preferencesFile() });
    ASSERT_TRUE(run.started);
    const QHash<QString, QString> seen = sessionValues(run.out);
    SCOPED_TRACE(run.out.toStdString() + run.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("busy")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("stillBusy")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    // Each of these decodes runs for seconds of processor time, tens on a busy machine, and the
    // queues wait for the running ones at exit unless they are stopped. Stopped, the process ends
    // in about a second; the margin is wide for a loaded machine and the sanitizers' teardown.
    bool ok = false;
    const int exitMs = seen.value(QStringLiteral("exitMs")).toInt(&ok);
    ASSERT_TRUE(ok);
    EXPECT_LT(exitMs, 15000);

    // Alt+3 rated the current photo, whichever it was.
    int rated = 0;
    for (int i = 0; i < 12; ++i) {
        const std::optional<Marks> marks
            = attributeMarks(dir + QStringLiteral("/IMG_%1.jpg").arg(i + 10));
        rated += marks && marks->r == 3 ? 1 : 0;
    }
    EXPECT_EQ(rated, 1);
}
