#include "views/window/SheetRouter.h"

#include "catalog/ui/CatalogPanel.h"
#include "contactsheet/ui/ContactSheetView.h"
#include "export/ui/ExportSheet.h"
#include "fileops/ui/RenameSheet.h"
#include "geo/ui/GeoSheetView.h"
#include "ingest/ui/IngestSheet.h"
#include "iptc/ui/IPTCSheet.h"
#include "model/CoreState.h"
#include "people/ui/PeopleSheet.h"
#include "preselect/TasteCenter.h"
#include "preselect/ui/PreselectSheet.h"
#include "preselect/ui/TasteSheet.h"
#include "search/ui/AdvancedSearchSheet.h"
#include "search/ui/ClientSelectionSheet.h"
#include "tether/ui/CameraSheet.h"
#include "tether/ui/CameraSyncSheet.h"
#include "upload/ui/UploadSheet.h"
#include "views/common/DialogButtons.h"
#include "zoom/ui/CropSheet.h"

#include <QDialog>
#include <QVBoxLayout>

QString SheetRouter::title(SheetKind kind)
{
    switch (kind) {
    case SheetKind::rename: return QStringLiteral("Renombrar");
    case SheetKind::ingest: return QStringLiteral("Importar desde tarjeta");
    case SheetKind::cameraSync: return QStringLiteral("Sincronizar hora de cámaras");
    case SheetKind::export_: return QStringLiteral("Exportar");
    case SheetKind::clientSelection: return QStringLiteral("Selección del cliente");
    case SheetKind::iptc: return QStringLiteral("Datos IPTC");
    case SheetKind::upload: return QStringLiteral("Subir");
    case SheetKind::advancedSearch: return QStringLiteral("Búsqueda avanzada");
    case SheetKind::preselect: return QStringLiteral("Preselección");
    case SheetKind::people: return QStringLiteral("Personas");
    case SheetKind::catalog: return QStringLiteral("Catálogo de discos");
    case SheetKind::crop: return QStringLiteral("Recortar");
    case SheetKind::contactSheet: return QStringLiteral("Hoja de contactos");
    case SheetKind::map: return QStringLiteral("Mapa");
    case SheetKind::camera: return QStringLiteral("Cámara");
    case SheetKind::taste: return QStringLiteral("Mi gusto");
    }
    return {};
}

QWidget *SheetRouter::makeSheet(SheetKind kind, CoreState &state, QDialog &dialog)
{
    switch (kind) {
    case SheetKind::iptc:
        return new IPTCSheet(state, dialog);
    case SheetKind::rename:
        return new RenameSheet(state, dialog);
    case SheetKind::ingest:
        return new IngestSheet(state.app(), dialog);
    case SheetKind::cameraSync:
        return new CameraSyncSheet(state.app(), dialog);
    case SheetKind::export_:
        return new ExportSheet(state.app(), dialog);
    case SheetKind::clientSelection:
        return new ClientSelectionSheet(state, dialog);
    case SheetKind::advancedSearch:
        return new AdvancedSearchSheet(state.app(), dialog);
    case SheetKind::camera:
        return new CameraSheet(state.app(), dialog);
    case SheetKind::upload:
        return new UploadSheet(state, dialog);
    case SheetKind::catalog:
        return new CatalogPanel(state, false, &dialog);
    case SheetKind::crop:
        return new CropSheet(state.app(), dialog);
    case SheetKind::contactSheet:
        return new ContactSheetView(state, dialog);
    case SheetKind::people:
        return new PeopleSheet(state.app(), dialog);
    case SheetKind::preselect:
        return new PreselectSheet(state, dialog);
    case SheetKind::taste:
        return new TasteSheet(state.app(), dialog, TasteCenter::shared());
    case SheetKind::map:
        return new GeoSheetView(state, dialog);
    }
    Q_UNREACHABLE();
    return nullptr;
}

QDialog *SheetRouter::makeDialog(SheetKind kind, CoreState &state, QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("sheet"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title(kind));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeSheet(kind, state, *dialog));
    DialogButtons::keepReturnRule(*dialog);
    return dialog;
}
