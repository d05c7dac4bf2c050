#include "fileops/FileReveal.h"

#include "model/AppState.h"
#include "platform/workspace/Workspace.h"

#include <QPointer>

void FileReveal::show(AppState &state, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QPointer<AppState> target(&state);
    Workspace::shared().revealFiles(paths, [target](Workspace::Reveal route) {
        if (route == Workspace::Reveal::failed && target)
            target->showToast(Workspace::revealFailedMessage());
    });
}
