#pragma once

#include "navigation/FolderDialogs.h"

class QDialog;
class QWidget;

// The window-modal dialogs through which the folder operations ask: the name of a folder (a
// text field with the confirming button and "Cancelar") and the move to the Trash (a warning
// with "Mover a la Papelera" and "Cancelar"). Both open over the main window and answer when
// closed; neither runs a nested event loop.
class FolderPrompts final
{
public:
    FolderPrompts() = delete;

    // Installs both as the folder operations' dialogs (again: nothing changes).
    static void install();

    // The dialogs themselves, opened over `window`; each calls its answer once, when it closes.
    static QDialog *askName(const FolderDialogs::NameQuestion &question,
        const FolderDialogs::NameAnswer &answer, QWidget *window);
    static QDialog *askTrash(const FolderDialogs::TrashQuestion &question,
        const FolderDialogs::TrashAnswer &answer, QWidget *window);
};
