#pragma once

#include "fileops/FileOpsDialogs.h"

class QDialog;
class QWidget;

// The window-modal dialogs of the file operations: warning alerts with the question's buttons
// (the first is the default; with none, a single "Aceptar"), and the folder panel of copy and
// move. Both open over the main window and answer when closed; neither runs a nested event
// loop. The main window installs them once.
class FileOpsPrompts final
{
public:
    FileOpsPrompts() = delete;

    static void install();

    // The dialogs themselves, opened over `window`; each calls its answer once, when it closes.
    static QDialog *ask(const FileOpsDialogs::Question &question,
        const FileOpsDialogs::Answer &answer, QWidget *window);
    static QDialog *chooseFolder(const FileOpsDialogs::FolderPanel &panel,
        const FileOpsDialogs::FolderAnswer &answer, QWidget *window);
};
