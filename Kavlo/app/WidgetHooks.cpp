/*
 * Plugs functions from higher layers into static setters of the help button and the state, then
 * runs both part installers.
 */
#include "app/WidgetHooks.h"

#include "app/BarParts.h"
#include "app/FolderChooser.h"
#include "app/WindowParts.h"
#include "model/AppState.h"
#include "settings/ui/HelpWindow.h"
#include "views/common/HelpButton.h"

void WidgetHooks::install()
{
    HelpButton::setOpener(&HelpWindow::open);
    AppState::setFolderChooser(&FolderChooser::choose);
    WindowParts::install();
    BarParts::install();
}
