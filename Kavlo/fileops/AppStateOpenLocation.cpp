/*
 * Goes to the first path if it is a folder, else to its parent folder.
 */
#include "model/AppState.h"

#include <QFileInfo>

bool AppState::openLocation(const QStringList &urls)
{
    if (urls.isEmpty())
        return false;
    const QFileInfo item(urls.first());
    goToFolder(item.isDir() ? item.absoluteFilePath() : item.absolutePath(), false, false);
    return true;
}
