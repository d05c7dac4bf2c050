#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>

// The subcommands of kavlo-probe. Each source file registers its own commands:
//
//   static const bool registered = registerProbeCommand("scan", "scan DIR", &scanCommand);
//
// A command gets the arguments after its name and returns the process exit status.
using ProbeCommand = std::function<int(const QStringList &arguments)>;

bool registerProbeCommand(const QString &name, const QString &usage, ProbeCommand command);

// Prints one JSON value on standard output, compact, followed by a newline.
void printJson(const QJsonValue &value);
// Prints a message on standard error; returns `status` so that commands can `return fail(...)`.
int fail(const QString &message, int status = 1);

// Small argument helpers: the value after `--name`, and whether `--name` is present.
QString optionValue(
    const QStringList &arguments, const QString &name, const QString &fallback = {});
bool hasFlag(const QStringList &arguments, const QString &name);
// The arguments that are neither options nor option values (options named in `valued` take one).
QStringList positionalArguments(const QStringList &arguments, const QStringList &valued);
