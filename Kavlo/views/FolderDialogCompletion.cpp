/*
 * Watches the application's events and makes the name field of a directory-picking QFileDialog
 * complete inline as the dialog is shown.
 */
#include "views/FolderDialogCompletion.h"

#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>

void FolderDialogCompletion::install(QApplication &application)
{
    // The application owns the watcher, and the QPointer turns null when it dies, so repeated
    // calls install one filter per application.
    static QPointer<FolderDialogCompletion> watcher;
    if (!watcher) {
        watcher = new FolderDialogCompletion(&application);
        application.installEventFilter(watcher);
    }
}

void FolderDialogCompletion::apply(QFileDialog &dialog)
{
    for (QLineEdit *field : dialog.findChildren<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
        if (QCompleter *completer = field->completer())
            completer->setCompletionMode(QCompleter::InlineCompletion);
    }
}

bool FolderDialogCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && dialog->fileMode() == QFileDialog::Directory)
            apply(*dialog);
    }
    // False lets the Show event go on to the dialog.
    return false;
}
