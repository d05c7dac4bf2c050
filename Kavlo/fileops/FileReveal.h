#pragma once

#include <QStringList>

class CoreState;

// Showing files in the file manager for the user (Workspace::revealFiles): when neither a file
// manager nor an application for folders could show them, a toast says so. Main thread.
class FileReveal final
{
public:
    FileReveal() = delete;

    static void show(CoreState &state, const QStringList &paths);
};
