/*
 * Keeps a process-wide table from sheet kind to the function that builds its view, and wraps that
 * view in a window-modal dialog. The table is read at the moment a dialog is made, so a maker must
 * be set before its kind is first asked for, and a later change affects just the dialogs made
 * after it.
 */
#include "views/window/SheetRouter.h"

#include "views/common/DialogButtons.h"

#include <QDialog>
#include <QVBoxLayout>

#include <map>

namespace {

std::map<SheetKind, SheetRouter::Maker> &makers()
{
    // Built on first use, so makers can be set at start-up whatever the order in which other
    // statics are initialised.
    static std::map<SheetKind, SheetRouter::Maker> table;
    return table;
}

} // namespace

void SheetRouter::setMaker(SheetKind kind, Maker maker)
{
    // A second maker for the same kind replaces the first.
    makers()[kind] = std::move(maker);
}

QString SheetRouter::title(SheetKind kind)
{
    switch (kind) {
    case SheetKind::rename:
        return QStringLiteral("Renombrar");
    case SheetKind::ingest:
        return QStringLiteral("Importar desde tarjeta");
    case SheetKind::cameraSync:
        return QStringLiteral("Sincronizar hora de cámaras");
    case SheetKind::export_:
        return QStringLiteral("Exportar");
    case SheetKind::clientSelection:
        return QStringLiteral("Selección del cliente");
    case SheetKind::iptc:
        return QStringLiteral("Datos IPTC");
    case SheetKind::upload:
        return QStringLiteral("Subir");
    case SheetKind::advancedSearch:
        return QStringLiteral("Búsqueda avanzada");
    case SheetKind::preselect:
        return QStringLiteral("Preselección");
    case SheetKind::people:
        return QStringLiteral("Personas");
    case SheetKind::catalog:
        return QStringLiteral("Catálogo de discos");
    case SheetKind::crop:
        return QStringLiteral("Recortar");
    case SheetKind::contactSheet:
        return QStringLiteral("Hoja de contactos");
    case SheetKind::map:
        return QStringLiteral("Mapa");
    case SheetKind::camera:
        return QStringLiteral("Cámara");
    case SheetKind::taste:
        return QStringLiteral("Mi gusto");
    }
    return {};
}

QWidget *SheetRouter::makeSheet(SheetKind kind, CoreState &state, QDialog &dialog)
{
    const auto found = makers().find(kind);
    // The second test covers a kind registered with an empty function, which would throw
    // std::bad_function_call if called.
    if (found == makers().end() || !found->second)
        return new QWidget(&dialog);
    return found->second(state, dialog);
}

QDialog *SheetRouter::makeDialog(SheetKind kind, CoreState &state, QWidget *parent)
{
    // Closing hides the dialog; with no delete-on-close attribute set here, it otherwise lives
    // until its parent or the caller deletes it.
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("sheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title(kind));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeSheet(kind, state, *dialog));
    // Comes after the sheet is in the dialog, so that the sheet's widgets already exist for it.
    DialogButtons::keepReturnRule(*dialog);
    return dialog;
}
