/*
 * Registers factory lambdas with the sheet router and the content view, and a list of set-up steps
 * with the main window. No widget is built during registration: a lambda runs when its holder
 * calls it, with the state and the dialog or parent of that moment. A maker can only serve
 * requests made after it is registered, so this belongs before the first window. Constructors
 * differ in what they take: some get the CoreState as it comes, others the object that state.app()
 * returns.
 */
#include "app/WindowParts.h"

#include "app/KavloCommands.h"
#include "app/LauncherOverlay.h"
#include "app/RecentsDrawer.h"
#include "catalog/ui/CatalogPanel.h"
#include "contactsheet/ui/ContactSheetView.h"
#include "export/ui/ExportSheet.h"
#include "fileops/ui/FileOpsPrompts.h"
#include "fileops/ui/RenameSheet.h"
#include "focus/ui/FacePanel.h"
#include "geo/ui/GeoSheetView.h"
#include "ingest/ui/IngestSheet.h"
#include "iptc/ui/IPTCSheet.h"
#include "model/CoreState.h"
#include "navigation/ui/SidebarView.h"
#include "people/ui/PeopleSheet.h"
#include "platform/updates/ui/UpdateCheckDialog.h"
#include "preselect/TasteCenter.h"
#include "preselect/ui/PreselectSheet.h"
#include "preselect/ui/TasteSheet.h"
#include "search/ui/AdvancedSearchSheet.h"
#include "search/ui/BrowseBanner.h"
#include "search/ui/ClientSelectionSheet.h"
#include "search/ui/InfoPanel.h"
#include "settings/ui/UpToDateSheet.h"
#include "settings/Updates.h"
#include "tether/ui/CameraSheet.h"
#include "tether/ui/CameraSyncSheet.h"
#include "upload/ui/UploadSheet.h"
#include "views/window/ContentView.h"
#include "views/window/MainWindow.h"
#include "views/window/SheetRouter.h"
#include "zoom/ui/CropSheet.h"

#include <QDialog>

namespace {

// The router's sheets.
void installSheets()
{
    // The lambdas capture nothing, so no state or dialog is held between two openings; both arrive
    // as arguments. The new sheet goes back as a raw pointer and nothing here keeps or deletes it.
    SheetRouter::setMaker(SheetKind::iptc,
        [](CoreState &state, QDialog &dialog) { return new IPTCSheet(state, dialog); });
    SheetRouter::setMaker(SheetKind::rename,
        [](CoreState &state, QDialog &dialog) { return new RenameSheet(state, dialog); });
    SheetRouter::setMaker(SheetKind::ingest,
        [](CoreState &state, QDialog &dialog) { return new IngestSheet(state.app(), dialog); });
    SheetRouter::setMaker(SheetKind::cameraSync,
        [](CoreState &state, QDialog &dialog) { return new CameraSyncSheet(state.app(), dialog); });
    SheetRouter::setMaker(SheetKind::export_,
        [](CoreState &state, QDialog &dialog) { return new ExportSheet(state.app(), dialog); });
    SheetRouter::setMaker(SheetKind::clientSelection,
        [](CoreState &state, QDialog &dialog) { return new ClientSelectionSheet(state, dialog); });
    SheetRouter::setMaker(SheetKind::advancedSearch, [](CoreState &state, QDialog &dialog) {
        return new AdvancedSearchSheet(state.app(), dialog);
    });
    SheetRouter::setMaker(SheetKind::camera,
        [](CoreState &state, QDialog &dialog) { return new CameraSheet(state.app(), dialog); });
    SheetRouter::setMaker(SheetKind::upload,
        [](CoreState &state, QDialog &dialog) { return new UploadSheet(state, dialog); });
    // This constructor takes the dialog as a pointer after a flag, hence the address; the other
    // sheets take a reference.
    SheetRouter::setMaker(SheetKind::catalog,
        [](CoreState &state, QDialog &dialog) { return new CatalogPanel(state, false, &dialog); });
    SheetRouter::setMaker(SheetKind::crop,
        [](CoreState &state, QDialog &dialog) { return new CropSheet(state.app(), dialog); });
    SheetRouter::setMaker(SheetKind::contactSheet,
        [](CoreState &state, QDialog &dialog) { return new ContactSheetView(state, dialog); });
    SheetRouter::setMaker(SheetKind::people,
        [](CoreState &state, QDialog &dialog) { return new PeopleSheet(state.app(), dialog); });
    SheetRouter::setMaker(SheetKind::preselect,
        [](CoreState &state, QDialog &dialog) { return new PreselectSheet(state, dialog); });
    // TasteCenter::shared() is called inside the lambda, so it is fetched when the sheet is made
    // and not while the makers are being registered.
    SheetRouter::setMaker(SheetKind::taste, [](CoreState &state, QDialog &dialog) {
        return new TasteSheet(state.app(), dialog, TasteCenter::shared());
    });
    SheetRouter::setMaker(SheetKind::map,
        [](CoreState &state, QDialog &dialog) { return new GeoSheetView(state, dialog); });
}

} // namespace

void WindowParts::install()
{
    installSheets();

    using Panel = ContentView::Panel;
    // Panel makers receive a plain widget as parent instead of a dialog, and pass it on to the
    // constructor. As with the sheets, a new panel is a raw pointer that nothing here keeps. A new
    // panel kind needs its own entry, with the same two parameters.
    ContentView::setPanelMaker(Panel::recentsDrawer,
        [](CoreState &state, QWidget *parent) { return new RecentsDrawer(state.app(), parent); });
    ContentView::setPanelMaker(Panel::launcher,
        [](CoreState &state, QWidget *parent) { return new LauncherOverlay(state, parent); });
    ContentView::setPanelMaker(Panel::sidebar,
        [](CoreState &state, QWidget *parent) { return new SidebarView(state.app(), parent); });
    ContentView::setPanelMaker(Panel::info,
        [](CoreState &state, QWidget *parent) { return new InfoPanel(state, parent); });
    ContentView::setPanelMaker(Panel::browseBanner,
        [](CoreState &state, QWidget *parent) { return new BrowseBanner(state.app(), parent); });
    ContentView::setPanelMaker(Panel::facePanel,
        [](CoreState &state, QWidget *parent) { return new FacePanel(state.app(), parent); });

    // The four steps share one signature so that they fit in one list, and a step leaves unnamed
    // what it does not use. Two of them install something without naming a window, so if the list
    // runs for a second window they are called again and must bear that. UpdatesUI::shared() is
    // fetched when its step runs, not at registration.
    MainWindow::setInstallers({
        [](MainWindow &window, CoreState &state) { KavloCommands::install(window, state); },
        // The copy, move, Trash and rename questions open over the main window.
        [](MainWindow &, CoreState &) { FileOpsPrompts::install(); },
        // So do the update check's windows and the up-to-date sheet.
        [](MainWindow &, CoreState &) { UpdateCheckDialog::install(); },
        [](MainWindow &window, CoreState &) { UpToDateSheet::host(UpdatesUI::shared(), window); },
    });
}
