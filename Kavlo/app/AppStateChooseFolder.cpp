// The open dialog of "Abrir carpeta…": a widget, so it lives with the application's windows.

#include "model/AppState.h"

#include "fileops/OpProgress.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

void AppState::chooseFolder()
{
    if (progress() || activeSheet())
        return;
    QWidget *parent = QApplication::activeWindow();
    const QString start = folder().value_or(QDir::homePath());
    auto *dialog
        = new QFileDialog(parent, QStringLiteral("Elige la carpeta con las imágenes"), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const QPointer<AppState> state(this);
    connect(dialog, &QFileDialog::fileSelected, this, [state](const QString &chosen) {
        if (state && !chosen.isEmpty())
            state->goToFolder(QDir::cleanPath(chosen), false, false);
    });
    dialog->open();
}
