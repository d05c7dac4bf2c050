/*
 * Builds the destination entries of a copy or move submenu and keeps them current. attach fills
 * the menu once, then reruns fill through one shared refill; fill ties each entry to a queued call
 * on the state's file operations, carrying its own copy of the kind and the photos. The state must
 * outlive an attached menu, since refill keeps a reference to it.
 */
#include "views/menus/DestinationMenuContent.h"

#include "fileops/DestinationCheck.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "model/CoreState.h"
#include "platform/workspace/Workspace.h"
#include "views/common/PlainText.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

using PhotoList = QList<std::shared_ptr<Photo>>;

} // namespace

QString DestinationMenuContent::displayName(const QString &folder)
{
    return Workspace::displayName(QDir::cleanPath(folder));
}

QString DestinationMenuContent::label(const QString &folder)
{
    // Cleaning first matters for a trailing slash: "/home/x/Fotos/" would give itself as its
    // parent, while "/home/x/Fotos" gives "/home/x".
    const QString parent = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    return displayName(folder) + QStringLiteral("   \u2014   ") + displayName(parent);
}

void DestinationMenuContent::fill(
    QMenu &menu, CoreState &state, FileOpKind kind, const std::optional<PhotoList> &photos)
{
    CoreState *target = &state;
    QAction *choose = menu.addAction(QStringLiteral("Elegir carpeta…"));
    QObject::connect(
        choose, &QAction::triggered, target,
        [target, kind, photos] { target->fileOps().chooseTransferDestination(kind, photos); },
        Qt::QueuedConnection);
    QAction *subfolder = menu.addAction(QStringLiteral("Nueva subcarpeta aquí…"));
    QObject::connect(
        subfolder, &QAction::triggered, target,
        [target, kind, photos] { target->fileOps().transferToNewSubfolder(kind, photos); },
        Qt::QueuedConnection);

    const QStringList recents = state.fileOps().existingRecentDestinations();
    if (recents.isEmpty())
        return;
    menu.addSeparator();
    menu.addSection(QStringLiteral("Recientes"));
    for (const QString &folder : recents) {
        QAction *item = menu.addAction(PlainText::menuText(label(folder)));
        QObject::connect(
            item, &QAction::triggered, target,
            [target, kind, photos, folder] {
                // The selection is read when the call runs, not when the menu is filled. A given
                // list is used even when empty; it does not fall back to the selection.
                target->fileOps().transferPhotos(
                    kind, photos ? *photos : target->selectedPhotos(), folder);
            },
            Qt::QueuedConnection);
    }
}

void DestinationMenuContent::attach(
    QMenu &menu, CoreState &state, FileOpKind kind, const std::optional<PhotoList> &photos)
{
    QMenu *shown = &menu;
    const auto refill = [shown, &state, kind, photos] {
        shown->clear();
        fill(*shown, state, kind, photos);
    };
    refill();
    QObject::connect(shown, &QMenu::aboutToShow, shown, refill);
    QObject::connect(
        &DestinationCheck::of(state), &DestinationCheck::changed, shown, [shown, refill] {
            // A hidden menu can skip the change, because aboutToShow refills it before it is seen
            // again.
            if (shown->isVisible())
                refill();
        });
}
