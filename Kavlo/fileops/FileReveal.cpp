/*
 * Hands the paths to the shared workspace and, if showing them fails while the state still exists,
 * shows a toast; an empty list does nothing.
 */
#include "fileops/FileReveal.h"

#include "model/CoreState.h"
#include "platform/workspace/Workspace.h"

#include <QPointer>

void FileReveal::show(CoreState &state, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    const QPointer<CoreState> target(&state);
    Workspace::shared().revealFiles(paths, [target](Workspace::Reveal route) {
        if (route == Workspace::Reveal::failed && target)
            target->showToast(Workspace::revealFailedMessage());
    });
}
