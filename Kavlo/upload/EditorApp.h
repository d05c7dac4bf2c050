#pragma once

#include <QList>
#include <QString>

#include <optional>

// An external photo editor the photos can be handed to: its application entry and its name.
// Finding the installed editors comes with the send-to-editor feature; until then none is
// installed.
struct EditorApp
{
    QString url;
    QString name;

    // The installed editors, in the order they are offered.
    static QList<EditorApp> installed();
    // Looks for installed editors again.
    static void rescan();
    // The editor used last ("sendTo.last"), when it is still installed.
    static std::optional<EditorApp> lastUsed();

    friend bool operator==(const EditorApp &, const EditorApp &) = default;
};
