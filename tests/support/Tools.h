#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Running outside programs from tests (exiftool, exiv2, ffmpeg, the probe).
// What a program did. One stopped at its deadline keeps what it printed until then, with a
// last line of its standard error saying it was stopped; its exit code stays -1.
struct ToolResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

bool hasTool(const QString &program);
ToolResult runTool(const QString &program, const QStringList &arguments,
    const QByteArray &input = {}, const QStringList &environment = {}, int timeoutMs = 60000);
// kavlo-probe with the given arguments, in the test's own environment plus `environment`.
ToolResult runProbe(const QStringList &arguments, const QStringList &environment = {},
    const QByteArray &input = {});
// The JSON document kavlo-probe prints for these arguments, as an object; a probe that fails is a
// test failure (its error output shown).
QJsonObject probeObject(const QStringList &arguments, const QStringList &environment = {},
    const QByteArray &input = {});
