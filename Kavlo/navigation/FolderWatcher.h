#pragma once

// Watches the open folder for changes; AppState::watcher holds the current one. Stopping the
// watch is destroying the watcher.
class FolderWatcher
{
public:
    virtual ~FolderWatcher() = default;
};
