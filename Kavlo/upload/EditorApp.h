#pragma once

#include <QList>
#include <QString>

#include <optional>

class DesktopApplications;
class Preferences;

// An external photo editor the photos can be handed to: its desktop entry and its name.
struct EditorApp
{
    // The ".desktop" file of the application (what "sendTo.last" keeps).
    QString url;
    // The entry's name as the desktop shows it ("Adobe Lightroom Classic"), else the file's base
    // name.
    QString name;

    // The editors looked for, in the order they are offered: "Lightroom Classic" before
    // "Lightroom", so that the Classic edition is listed once, under its own name.
    static const QStringList &knownNames();

    // The installed editors, in the order they are offered: found once per run (or again by
    // rescan()), then kept. Main thread.
    static QList<EditorApp> installed();
    // Looks for installed editors again, desktop entries read anew, and keeps the result.
    static void rescan();
    // The editors among the desktop entries of `applications`: for each known name in order,
    // the entries that can open files whose name or file name holds it (without regard to
    // letter case), each entry once, under the first name it matches; never an uninstaller or a
    // helper.
    static QList<EditorApp> find(DesktopApplications &applications);
    // The editor a send without a chosen one goes to: the one used last ("sendTo.last") while it
    // is installed, else the first installed one; none when no editor is installed.
    // The settings are the application's, or the given ones.
    static std::optional<EditorApp> lastUsed();
    static std::optional<EditorApp> lastUsed(const Preferences &preferences);

    // The name shown in menus and messages: `name` without "Adobe ".
    QString displayName() const;

    friend bool operator==(const EditorApp &, const EditorApp &) = default;
};
