#pragma once

#include "fileops/ConflictMode.h"
#include "fileops/FileOpKind.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The alerts of the file operations: warning-style questions with their buttons, and the summary
// of a run's failures. The window installs what shows them (window-modal, answered later through
// the callback); where nothing is installed (the probe, tests that install their own answers)
// every question is declined. Main thread.
class FileOpsDialogs final
{
public:
    struct Question
    {
        QString message;
        QString informativeText;
        // In order; the first is the default. None: the alert has its single default button.
        QStringList buttons;

        friend bool operator==(const Question &, const Question &) = default;
    };

    // The index of the button chosen; -1 when the alert was closed otherwise.
    using Answer = std::function<void(int button)>;
    using Asker = std::function<void(const Question &, const Answer &)>;

    FileOpsDialogs() = delete;

    // The folder panel of the copy and move commands: one folder, new folders allowed.
    struct FolderPanel
    {
        // The default button ("Copiar aquí").
        QString prompt;
        QString message;
        // Where the panel starts; empty: where the platform puts it.
        QString startFolder;
    };
    using FolderAnswer = std::function<void(const std::optional<QString> &folder)>;
    using FolderChooser = std::function<void(const FolderPanel &, const FolderAnswer &)>;

    static void install(Asker asker, FolderChooser chooser = {});
    static void ask(const Question &question, const Answer &answer);
    // Nothing chosen where no chooser is installed.
    static void chooseFolder(const FolderPanel &panel, const FolderAnswer &answer);

    // "1 imagen ya existe en el destino" and its plural; the answer is none for "Cancelar".
    static Question conflictQuestion(int count);
    static void askConflictPolicy(
        int count, const std::function<void(std::optional<ConflictMode>)> &answer);

    // "Hubo 1 error" / "Hubo N errores" over the first 12 lines ("\n…" after them when there
    // are more).
    static Question errorSummary(const QStringList &lines);
    static void showErrorSummary(const QStringList &lines);
};

// "1 imagen" or "N imágenes" (also for 0).
QString imagesCountText(qsizetype count);
// The toast after a copy or a move: "1 imagen copiada a «X»", "N imágenes movidas a «X»".
QString transferDoneText(qsizetype count, FileOpKind kind, const QString &destinationName);
// The note under the question before whole photos go to the Trash; "Puedes recuperarla" for one.
QString wholeImagesTrashNote(qsizetype count);
// The note under the question before some files of the photos go to the Trash; "Puedes
// recuperarlo" for one file.
QString filesOfKindTrashNote(qsizetype fileCount);
