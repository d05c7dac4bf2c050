// The folder's other files, which the grid does not list yet.

#include "model/AppState.h"


void AppState::loadOtherFiles()
{
    // The non-image files of the folder are listed by the file operations feature; until then
    // the grid shows none.
    setOtherFiles({});
}

void AppState::openOtherFile(const QString &)
{
}
