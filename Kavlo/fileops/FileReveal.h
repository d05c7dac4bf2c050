#pragma once

#include <QStringList>

class AppState;

// Showing files in the file manager for the user (Workspace::revealFiles): when neither a file
// manager nor an application for folders could show them, a toast says so. Main thread.
class FileReveal final
{
public:
    FileReveal() = delete;

    static void show(AppState &state, const QStringList &paths);
};
