#pragma once

#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/Marks.h"

#include <QHash>
#include <QStringList>

#include <optional>

// Runs the real application under xvfb-run in a private home: its own XDG folders, a runtime
// folder only the user can enter (so it never hands over to another Kavlo), and, in sanitizer
// builds, the test binaries' list of system-library leaks.
class AppSession final
{
public:
    AppSession();

    // xvfb-run, xdotool and jq are all installed.
    static bool toolsPresent();

    const TempDir &home() const { return m_home; }
    QString preferencesFile() const;
    // Runs `script` (a path under tests/) with the kavlo binary as its first argument, then
    // `arguments`.
    ToolResult run(const QString &script, const QStringList &arguments) const;

private:
    TempDir m_home;
    QStringList m_environment;
};

// The key=value lines a session script prints.
QHash<QString, QString> sessionValues(const QByteArray &output);
// The marks in a file's marks attribute, if it has one.
std::optional<Marks> attributeMarks(const QString &path);
