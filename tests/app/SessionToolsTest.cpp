// The sessions run the application under setsid; a session that outlives its deadline must not
// leave the application or its X server running behind the test.

#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// True while the process runs; a killed process whose parent is gone may stay a zombie until it
// is reaped, which counts as gone.
bool isRunning(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

} // namespace

TEST(SessionTools, ASessionPastItsDeadlineTakesWhatItStartedWithIt)
{
    if (!hasTool(QStringLiteral("setsid")))
        GTEST_SKIP() << "setsid is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));

    const ToolResult result = runTool(QStringLiteral("setsid"),
        { QStringLiteral("--wait"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("sleep 300 & echo $! > '%1'; wait").arg(pidFile) },
        {}, {}, 3000);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, -1); // it was stopped at its deadline

    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto child = pid_t(file.readAll().trimmed().toInt());
    ASSERT_GT(child, 0);
    const bool gone = QTest::qWaitFor([child] { return !isRunning(child); }, 10000);
    if (!gone)
        ::kill(child, SIGKILL);
    EXPECT_TRUE(gone) << "the session's child " << child << " outlived it";
}
