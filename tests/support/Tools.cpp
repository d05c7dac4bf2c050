#include "support/Tools.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

bool hasTool(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

ToolResult runTool(const QString &program, const QStringList &arguments, const QByteArray &input,
    const QStringList &environment, int timeoutMs)
{
    ToolResult result;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : environment) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals > 0)
            env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // A program that leads a process group of its own (setsid, which runs the application's
        // sessions) leaves what it started running when only it is killed: the group goes with it.
        const auto pid = pid_t(process.processId());
        if (pid > 0 && ::getpgid(pid) == pid)
            ::kill(-pid, SIGKILL);
        process.kill();
        process.waitForFinished();
        // What it printed before it was stopped tells how far it came.
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError() + "\n[stopped after "
            + QByteArray::number(timeoutMs) + " ms]";
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

ToolResult runProbe(
    const QStringList &arguments, const QStringList &environment, const QByteArray &input)
{
    // The deadline only guards against a hung probe: a sanitized probe decoding and encoding
    // camera-sized pictures on a loaded machine can take minutes.
    return runTool(QStringLiteral(KAVLO_PROBE_PATH), arguments, input, environment, 300000);
}

QJsonObject probeObject(
    const QStringList &arguments, const QStringList &environment, const QByteArray &input)
{
    const ToolResult result = runProbe(arguments, environment, input);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}
