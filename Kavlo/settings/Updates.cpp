#include "settings/Updates.h"

Updates &Updates::shared()
{
    static Updates updates;
    return updates;
}

void Updates::checkForUpdates() { }
