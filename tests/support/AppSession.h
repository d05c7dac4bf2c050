#pragma once

#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/Marks.h"

#include <QHash>
#include <QSize>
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
    // Also what a session that looks at the screen needs: ImageMagick's import and convert, and
    // the system's python3 for the window and clipboard helpers.
    static bool screenToolsPresent();

    const TempDir &home() const { return m_home; }
    QString preferencesFile() const;
    // Runs `script` (a path under tests/) with the kavlo binary as its first argument, then
    // `arguments`; it is stopped after `timeoutMs`.
    ToolResult run(
        const QString &script, const QStringList &arguments, int timeoutMs = 180000) const;

private:
    TempDir m_home;
    QStringList m_environment;
};

// Three photos of plain colours in `dir`, so that a session finds them on the screen by colour:
// IMG_1.jpg green, IMG_2.jpg magenta, IMG_3.jpg blue, each `size` large. False when one could
// not be written.
bool writeColourPhotos(const QString &dir, QSize size);
// The key=value lines a session script prints.
QHash<QString, QString> sessionValues(const QByteArray &output);
// The marks in a file's marks attribute, if it has one.
std::optional<Marks> attributeMarks(const QString &path);
