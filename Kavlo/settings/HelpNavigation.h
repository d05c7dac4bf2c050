#pragma once

#include <QString>
#include <QUrl>

// What the help window does with a link it is asked to follow.
enum class HelpPolicy {
    allow, // shown in the help window
    external, // handed to the desktop (browser, mail program); the help keeps its page
    cancel, // ignored; the help keeps its page
};

// Where the help pages are (compiled in as Qt resources under "Ayuda") and which links the help
// window may follow.
class HelpNavigation final
{
public:
    HelpNavigation() = delete;

    // ":/Ayuda/index.html", the file the help's index is read from.
    static QString indexFile();
    // "qrc:/Ayuda/index.html", the address the help window loads the index at.
    static QUrl indexUrl();

    // http, https and mailto go to the desktop; about is allowed; a qrc address inside the help
    // folder (after ".." is resolved) is shown; file addresses, the rest of the resources and
    // every other scheme are ignored.
    static HelpPolicy policy(const QUrl &url);
    // "allow", "external" or "cancel".
    static QString rawValue(HelpPolicy policy);
};
