// Watching the open folder for changes. The watcher comes with the navigation feature; until
// then a folder is not watched, and stopping clears what a watch leaves.

#include "model/AppState.h"

#include "navigation/FolderWatcher.h"

void AppState::stopWatching()
{
    setWatcher(nullptr);
    if (QObject *task = watchTask().data())
        task->deleteLater();
    setWatchTask(nullptr);
    setWatchPending({});
    setNewCount(0);
}

void AppState::startWatching(const QString &)
{
}
