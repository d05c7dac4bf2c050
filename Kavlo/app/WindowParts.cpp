#include "app/WindowParts.h"

#include "app/KavloCommands.h"
#include "app/LauncherOverlay.h"
#include "app/RecentsDrawer.h"
#include "fileops/ui/FileOpsPrompts.h"
#include "focus/ui/FacePanel.h"
#include "model/CoreState.h"
#include "navigation/ui/SidebarView.h"
#include "platform/updates/ui/UpdateCheckDialog.h"
#include "search/ui/BrowseBanner.h"
#include "search/ui/InfoPanel.h"
#include "settings/Updates.h"
#include "settings/ui/UpToDateSheet.h"
#include "views/window/ContentView.h"
#include "views/window/MainWindow.h"

void WindowParts::install()
{
    installSheets();

    using Panel = ContentView::Panel;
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

    MainWindow::setInstallers({
        [](MainWindow &window, CoreState &state) { KavloCommands::install(window, state); },
        // The copy, move, Trash and rename questions open over the main window.
        [](MainWindow &, CoreState &) { FileOpsPrompts::install(); },
        // So do the update check's windows and the up-to-date sheet.
        [](MainWindow &, CoreState &) { UpdateCheckDialog::install(); },
        [](MainWindow &window, CoreState &) { UpToDateSheet::host(UpdatesUI::shared(), window); },
    });
}
