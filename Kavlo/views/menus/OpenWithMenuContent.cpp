/*
 * Turns the applications that the file operations report for the photos into entries, each a
 * queued call with its own copy of the photo list, so an entry acts on the photos the menu was
 * filled for even if the selection changes later.
 */
#include "views/menus/OpenWithMenuContent.h"

#include "fileops/FileOpsState.h"
#include "model/CoreState.h"
#include "platform/workspace/DesktopApplications.h"
#include "views/common/PlainText.h"

#include <QAction>
#include <QMenu>

void OpenWithMenuContent::fill(
    QMenu &menu, CoreState &state, const QList<std::shared_ptr<Photo>> &photos)
{
    const QStringList applications = state.fileOps().openWithApplications(photos);
    if (applications.isEmpty()) {
        menu.addAction(QStringLiteral("No hay apps disponibles"))->setEnabled(false);
        return;
    }
    CoreState *target = &state;
    for (const QString &application : applications) {
        // The name is only for display; the call below passes the application's own identifier.
        const QString name = DesktopApplications::shared().displayName(application);
        QAction *item = menu.addAction(PlainText::menuText(name));
        QObject::connect(
            item, &QAction::triggered, target,
            [target, photos, application] { target->fileOps().openSelection(photos, application); },
            Qt::QueuedConnection);
    }
}
