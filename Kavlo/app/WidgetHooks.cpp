#include "app/WidgetHooks.h"

#include "app/BarParts.h"
#include "settings/ui/HelpWindow.h"
#include "views/common/HelpButton.h"

void WidgetHooks::install()
{
    HelpButton::setOpener(&HelpWindow::open);
    BarParts::install();
}
