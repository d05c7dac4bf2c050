/*
 * Watches the application's events and, when a QFileDialog for choosing directories is shown,
 * makes its path field complete inline. The dialogs need no code of their own for this.
 */
#include "views/folders/FolderDialogCompletion.h"

#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>

void FolderDialogCompletion::install(QApplication &application)
{
    // Becomes null when the application deletes its child, so repeated calls install one filter,
    // and a later application gets a new one.
    static QPointer<FolderDialogCompletion> watcher;
    if (!watcher) {
        watcher = new FolderDialogCompletion(&application);
        application.installEventFilter(watcher);
    }
}

namespace {

// Completes the path field of `dialog` in place (a dialog drawn by the desktop has none).
void completeInPlace(QFileDialog &dialog)
{
    for (QLineEdit *field : dialog.findChildren<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        if (QCompleter *completer = field->completer())
            completer->setCompletionMode(QCompleter::InlineCompletion);
    }
}

} // namespace

bool FolderDialogCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && dialog->fileMode() == QFileDialog::Directory)
            completeInPlace(*dialog);
    }
    // The event still reaches the dialog.
    return false;
}
