// The open dialog of "Abrir carpeta…": a widget, so it lives with the application's windows.

#include "app/FolderChooser.h"

#include "model/AppState.h"
#include "model/OpProgress.h"
#include "views/common/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>

namespace {

// The dialog's list as it is, but with the dates of its "modified" column in Spanish (the file
// list writes them as the system's locale does, which need not be the application's language).
// Its folders' kind, "Carpeta", comes from Qt's translations (QtTranslations).
class SpanishDates final : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kModifiedColumn) {
            return QLocale(QLocale::Spanish, QLocale::Spain)
                .toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kModifiedColumn = 3;
};

} // namespace

void FolderChooser::choose(AppState &state)
{
    if (state.progress() || state.activeSheet())
        return;
    QWidget *parent = QApplication::activeWindow();
    const QString start = state.folder().value_or(QDir::homePath());
    auto *dialog
        = new QFileDialog(parent, QStringLiteral("Elige la carpeta con las imágenes"), start);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
    dialog->setProxyModel(new SpanishDates(dialog));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<AppState> self(&state);
    QObject::connect(dialog, &QFileDialog::fileSelected, &state, [self](const QString &chosen) {
        if (self && !chosen.isEmpty())
            self->goToFolder(QDir::cleanPath(chosen), false, false);
    });
    ModalDialog::show(*dialog);
}
