/*
 * Builds the context menu of an other file and the dialog that asks for its new name. Each entry
 * hands the file's path to the file operations or to the file manager, while renaming first goes
 * through askNewName() and continues in its answer. Menu and dialog may outlive the call that made
 * them, so the callbacks copy the path and hold the application state through a guarded pointer.
 */
#include "views/grid/OtherFileCellMenu.h"

#include "fileops/FileOpsState.h"
#include "fileops/FileReveal.h"
#include "model/AppState.h"
#include "views/common/ModalDialog.h"
#include "views/window/MainWindow.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QMenu *OtherFileCellMenu::make(AppState &state, const QString &url, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("otherFileMenu"));
    const QPointer<AppState> self(&state);
    // Binds an entry to its action. The connection has the menu as its context and ends with it;
    // an entry chosen after the state is gone does nothing.
    const auto add = [menu, self](const QString &text, std::function<void(AppState &)> act) {
        // The entries are Kavlo's own texts: no name from outside reaches them.
        QObject::connect(menu->addAction(text), &QAction::triggered, menu, [self, act] {
            if (self)
                act(*self);
        });
    };
    add(QStringLiteral("Abrir"), [url](AppState &s) { s.fileOps().openOtherFile(url); });
    add(QStringLiteral("Mostrar en el gestor de archivos"),
        [url](AppState &s) { FileReveal::show(s, { url }); });
    menu->addSeparator();
    // The flag separates the two transfers: false copies, true moves.
    add(QStringLiteral("Copiar a…"),
        [url](AppState &s) { s.fileOps().transferOtherFile(url, false); });
    add(QStringLiteral("Mover a…"),
        [url](AppState &s) { s.fileOps().transferOtherFile(url, true); });
    add(QStringLiteral("Renombrar…"), [url](AppState &s) {
        // Guarded anew, because the answer arrives when the dialog finishes and the reference `s`
        // may be dead by then.
        const QPointer<AppState> state(&s);
        askNewName(
            url,
            [state, url](const QString &typed) {
                if (state)
                    state->fileOps().renameOtherFile(url, typed);
            },
            MainWindow::dialogParent());
    });
    menu->addSeparator();
    add(QStringLiteral("Mover a la Papelera…"),
        [url](AppState &s) { s.fileOps().trashOtherFile(url); });
    return menu;
}

// The typed text is passed on as it stands, even if empty or unchanged, so the answer has to deal
// with those cases.
QDialog *OtherFileCellMenu::askNewName(
    const QString &url, std::function<void(const QString &typed)> answer, QWidget *window)
{
    const QString name = QFileInfo(url).fileName();
    auto *dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("otherFileRename"));
    // The dialog deletes itself once closed, so a caller keeping the returned pointer needs a
    // QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *message = new QLabel(QStringLiteral("Renombrar «") + name + QStringLiteral("»"), dialog);
    // File names may contain markup: "<b>a</b>.txt" must appear literally, not in bold.
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    auto *field = new QLineEdit(name, dialog);
    field->setObjectName(QStringLiteral("newName"));
    field->setFixedSize(300, 24);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *rename
        = buttons->addButton(QStringLiteral("Renombrar"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    rename->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Escape and the window's close button also end as Rejected and give no answer. Deletion on
    // close is deferred, so the field can still be read here.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, field](int result) {
        if (result == QDialog::Accepted && answer)
            answer(field->text());
    });
    ModalDialog::show(*dialog);
    field->setFocus();
    field->selectAll();
    return dialog;
}
