// The start that takes over after a restore: "--after-pid PID" is taken off the command line
// and the new process waits for the old one to end.

#include "app/AfterPid.h"

#include <QProcess>

#include <gtest/gtest.h>

TEST(BackupRelaunch, AfterPidIsTakenOffTheArguments)
{
    struct Case
    {
        QStringList arguments;
        qint64 pid;
        QStringList rest;
    };
    const QList<Case> cases {
        { { QStringLiteral("--after-pid"), QStringLiteral("4242") }, 4242, {} },
        { { QStringLiteral("/fotos"), QStringLiteral("--after-pid"), QStringLiteral("7"),
              QStringLiteral("/b") },
            7, { QStringLiteral("/fotos"), QStringLiteral("/b") } },
        { { QStringLiteral("/fotos") }, 0, { QStringLiteral("/fotos") } },
        { { QStringLiteral("--after-pid") }, 0, { QStringLiteral("--after-pid") } },
        { { QStringLiteral("--after-pid"), QStringLiteral("x") }, 0, {} },
        { { QStringLiteral("--after-pid"), QStringLiteral("-5") }, 0, {} },
    };
    for (Case entry : cases) {
        QStringList arguments = entry.arguments;
        EXPECT_EQ(AfterPid::take(arguments), entry.pid)
            << entry.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(arguments, entry.rest);
    }
}

TEST(BackupRelaunch, WaitsForTheOldProcessToEnd)
{
    QProcess old;
    old.start(QStringLiteral("cat"), {});
    ASSERT_TRUE(old.waitForStarted());
    const qint64 pid = old.processId();
    // Still running: the wait gives up at its deadline.
    EXPECT_FALSE(AfterPid::waitForExit(pid, 100));
    old.closeWriteChannel();
    EXPECT_TRUE(AfterPid::waitForExit(pid, 20000));
    old.waitForFinished();
    // A process that is gone already.
    EXPECT_TRUE(AfterPid::waitForExit(pid, 100));
}
