/*
 * Decides which actions a folder row offers and turns them into a menu. items() yields plain
 * titles and callbacks, where an empty item stands for a separator, and build() makes the QMenu
 * from them. The callbacks hold a bare pointer to the state, which must therefore outlive the
 * menu.
 */
#include "navigation/ui/FolderContextMenu.h"

#include "fileops/OpProgress.h"
#include "model/AppState.h"
#include "navigation/Navigator.h"
#include "platform/workspace/Workspace.h"

#include <QMenu>

QList<FolderContextMenu::Item> FolderContextMenu::items(
    AppState &state, const FolderNode::Ptr &node)
{
    AppState *const target = &state;
    const QString url = node->url();
    const std::weak_ptr<FolderNode> weak = node;
    QList<Item> items {
        { QStringLiteral("Abrir"), [target, node] { target->selectSidebarNode(node); } },
        { QStringLiteral("Mostrar elementos de subcarpetas"),
            [target, url] {
                // While an operation shows progress, the click does nothing.
                if (!target->progress())
                    target->goToFolder(url, true, false);
            } },
        { QStringLiteral("Mostrar en el gestor de archivos"),
            [url] { Workspace::shared().revealFiles({ url }); } },
        { QStringLiteral("Actualizar"), [node] { node->refreshChildren(); } },
        {},
        { QStringLiteral("Nueva carpeta dentro…"),
            [target, url, weak] {
                // The callback may come after the row has gone, so the node is held weakly;
                // without a made folder nothing is listed or opened.
                target->createFolder(url, [weak](const std::optional<QString> &made) {
                    const FolderNode::Ptr parent = weak.lock();
                    if (!made || !parent)
                        return;
                    // The new folder shows at once below the row, which opens.
                    parent->loadChildren([weak] {
                        if (const FolderNode::Ptr listed = weak.lock())
                            listed->setExpanded(true);
                    });
                });
            } },
    };
    if (!state.isProtectedFolder(url)) {
        items.append(
            { QStringLiteral("Renombrar…"), [target, url] { target->renameFolder(url); } });
        items.append({ QStringLiteral("Mover a la Papelera…"),
            [target, url] { target->askToTrashFolder(url); } });
    }
    // The group below may stay empty, as for the home folder's row, which is a favourite but not a
    // removable one. QMenu by default collapses surplus separators, so none shows twice or at the
    // end.
    items.append(Item {});
    if (node->isCustomFavorite()) {
        items.append({ QStringLiteral("Quitar de Favoritos"),
            [target, url] { target->navigator().removeFavorite(url); } });
    } else if (!state.navigator().isFavorite(url)) {
        items.append({ QStringLiteral("Añadir a Favoritos"),
            [target, url] { target->navigator().addFavorite(url); } });
    }
    if (node->ejectable()) {
        items.append(Item {});
        items.append({ QStringLiteral("Expulsar"), [target, node] { target->ejectVolume(node); } });
    }
    return items;
}

QMenu *FolderContextMenu::build(AppState &state, const FolderNode::Ptr &node, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const Item &item : items(state, node)) {
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        // QMenu reads a single & as a shortcut mark; doubling it shows the character itself.
        QAction *action
            = menu->addAction(QString(item.title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // With the menu as context the connection ends with it, and the callback is copied, so it
        // outlives the temporary list.
        QObject::connect(action, &QAction::triggered, menu, item.action);
    }
    return menu;
}
