#include "app/WidgetHooks.h"

#include "app/WindowParts.h"
#include "settings/ui/HelpWindow.h"
#include "views/common/HelpButton.h"

void WidgetHooks::install()
{
    HelpButton::setOpener(&HelpWindow::open);
    WindowParts::install();
}
