#pragma once

#include <QString>

#include <functional>
#include <optional>

// The questions the folder operations put to the user: a name for a folder, and whether to move
// a folder to the Trash. The window installs the dialogs that ask them (window-modal, answered
// later through the callback); where none is installed (the probe) every question is declined.
// Main thread.
class FolderDialogs final
{
public:
    struct NameQuestion
    {
        QString title;
        QString informativeText;
        QString initialText;
        // The title of the confirming button; the other one is "Cancelar".
        QString confirmTitle;
        // The width of the name field, in points (24 high).
        int fieldWidth = 320;
    };

    struct TrashQuestion
    {
        QString message;
        QString informativeText;
    };

    // The text in the field when the user confirmed; nothing when the user cancelled.
    using NameAnswer = std::function<void(const std::optional<QString> &typed)>;
    using TrashAnswer = std::function<void(bool confirmed)>;
    using NameAsker = std::function<void(const NameQuestion &, const NameAnswer &)>;
    using TrashAsker = std::function<void(const TrashQuestion &, const TrashAnswer &)>;

    FolderDialogs() = delete;

    static void install(NameAsker askName, TrashAsker askTrash);
    static void askName(const NameQuestion &question, const NameAnswer &answer);
    static void askTrash(const TrashQuestion &question, const TrashAnswer &answer);
};

// Asks for a folder name and cleans what the user typed (cleanFileName). `reply` gets the
// cleaned name; nothing when the user cancelled or nothing is left of the name.
void askForFolderName(const QString &title, const QString &informativeText,
    const QString &initialText, const QString &confirmTitle,
    const std::function<void(const std::optional<QString> &name)> &reply, int fieldWidth = 320);
