/*
 * Goes to the first path if it is a folder, otherwise to the folder holding it; further paths are
 * ignored.
 */
#include "fileops/FileOpsState.h"
#include "model/AppState.h"
#include "platform/files/FileNames.h"

#include <QFileInfo>

bool FileOpsState::openLocation(const QStringList &urls)
{
    if (urls.isEmpty())
        return false;
    const QFileInfo item(urls.first());
    m_state.app().goToFolder(
        FileNames::isFolder(urls.first()) ? item.absoluteFilePath() : item.absolutePath(), false,
        false);
    return true;
}
