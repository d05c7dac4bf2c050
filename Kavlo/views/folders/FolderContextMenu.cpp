/*
 * Collects the entries of the folder menus as titles with actions, and turns such a list into a
 * QMenu. Conditions for showing an entry are tested while the list is made; the actions run later,
 * when the user chooses, and some test the state again then. They hold a plain pointer to the
 * AppState, which therefore has to outlive the menu, and their own copies of the paths. An empty
 * title marks a separator.
 */
#include "views/folders/FolderContextMenu.h"

#include "fileops/FileReveal.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderPath.h"
#include "navigation/Navigator.h"
#include "views/common/PlainText.h"
#include "views/folders/FolderCell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace {

// Renaming a folder and moving it to the Trash, for the folders that may be touched.
void appendRenameAndTrash(
    QList<FolderContextMenu::Item> &items, AppState &state, const QString &url)
{
    // Tested once, while the list is made: a protected folder gets neither entry.
    if (FolderActions::isProtectedFolder(state, url))
        return;
    AppState *const target = &state;
    items.append({ QStringLiteral("Renombrar…"),
        [target, url] { FolderActions::renameFolder(*target, url); } });
    items.append({ QStringLiteral("Mover a la Papelera…"),
        [target, url] { FolderActions::askToTrashFolder(*target, url); } });
}

} // namespace

QList<FolderContextMenu::Item> FolderContextMenu::items(
    AppState &state, const FolderNode::Ptr &node)
{
    AppState *const target = &state;
    const QString url = node->url();
    // Creating and listing a folder finish in callbacks that may come after the menu is gone. They
    // hold the node weakly, so a pending callback does not keep a row alive; entries such as
    // "Abrir" hold it strongly for as long as their actions exist.
    const std::weak_ptr<FolderNode> weak = node;
    QList<Item> items {
        { QStringLiteral("Abrir"),
            [target, node] { FolderActions::selectSidebarNode(*target, node); } },
        { QStringLiteral("Mostrar elementos de subcarpetas"),
            [target, url] {
                // Tested on choosing, since an operation may have begun while the menu was open;
                // the entry then does nothing. The first flag, true, asks for the contents of
                // subfolders too.
                if (!target->progress())
                    target->goToFolder(url, true, false);
            } },
        { QStringLiteral("Mostrar en el gestor de archivos"),
            [target, url] { FileReveal::show(*target, { url }); } },
        { QStringLiteral("Actualizar"), [node] { node->refreshChildren(); } },
        {},
        { QStringLiteral("Nueva carpeta dentro…"),
            [target, url, weak] {
                FolderActions::createFolder(
                    *target, url, [weak](const std::optional<QString> &made) {
                        // Nothing is listed again when no folder was made or when the row has gone
                        // in the meantime.
                        const FolderNode::Ptr parent = weak.lock();
                        if (!made || !parent)
                            return;
                        // The new folder shows at once below the row, which opens.
                        parent->loadChildren([weak] {
                            // Locked afresh because the row can also vanish during the listing.
                            // Expanding waits for the listing, so the row opens with the new
                            // folder already in it.
                            if (const FolderNode::Ptr listed = weak.lock())
                                listed->setExpanded(true);
                        });
                    });
            } },
    };
    appendRenameAndTrash(items, state, url);
    items.append(Item {});
    // Three cases: a favourite the user added can be removed, a folder that is no favourite can be
    // added, and any other favourite gets neither entry.
    if (node->isCustomFavorite()) {
        items.append({ QStringLiteral("Quitar de Favoritos"),
            [target, url] { target->navigator().removeFavorite(url); } });
    } else if (!state.navigator().isFavorite(url)) {
        items.append({ QStringLiteral("Añadir a Favoritos"),
            [target, url] { target->navigator().addFavorite(url); } });
    }
    if (node->ejectable()) {
        items.append(Item {});
        items.append({ QStringLiteral("Expulsar"),
            [target, node] { FolderActions::ejectVolume(*target, node); } });
    }
    return items;
}

QList<FolderContextMenu::Item> FolderContextMenu::tileItems(AppState &state, const QString &url)
{
    AppState *const target = &state;
    // A tile has only a path and no node, so these entries work from the path: "Abrir" goes
    // through FolderCell::open with its checks, and creating a folder has no row to expand
    // afterwards.
    QList<Item> items {
        { QStringLiteral("Abrir"), [target, url] { FolderCell::open(*target, url); } },
        { QStringLiteral("Mostrar elementos de subcarpetas"),
            [target, url] { target->goToFolder(url, true, false); } },
        { QStringLiteral("Mostrar en el gestor de archivos"),
            [target, url] { FileReveal::show(*target, { url }); } },
        { QStringLiteral("Copiar la ruta"), [target, url] { copyPath(*target, url); } },
        {},
        { QStringLiteral("Nueva carpeta dentro…"),
            [target, url] { FolderActions::createFolder(*target, url); } },
    };
    appendRenameAndTrash(items, state, url);
    items.append(Item {});
    Navigator &navigator = state.navigator();
    if (!navigator.isFavorite(url)) {
        items.append({ QStringLiteral("Añadir a Favoritos"),
            [target, url] { target->navigator().addFavorite(url); } });
    } else {
        // isFavorite() does not tell whether the user added the favourite, so the list is searched
        // for a custom entry with this path. Without one, no entry is offered. Paths are compared
        // with FolderPath::same, as elsewhere a plain string comparison could be stricter.
        const FolderNode::List &favorites = navigator.favorites();
        const bool custom = std::any_of(
            favorites.cbegin(), favorites.cend(), [&url](const FolderNode::Ptr &node) {
                return node->isCustomFavorite() && FolderPath::same(node->url(), url);
            });
        if (custom) {
            items.append({ QStringLiteral("Quitar de Favoritos"),
                [target, url] { target->navigator().removeFavorite(url); } });
        }
    }
    return items;
}

QList<FolderContextMenu::Item> FolderContextMenu::backgroundItems(AppState &state)
{
    const std::optional<QString> folder = state.folder();
    // Without an open folder the list is empty, and build() turns that into a null menu, which the
    // caller has to expect.
    if (!folder)
        return {};
    AppState *const target = &state;
    // The entries that use this copy stay with the folder that was open when the list was made,
    // even if another is opened before one is chosen.
    const QString url = *folder;
    QList<Item> items;
    if (state.browseMode() == BrowseMode::folder) {
        items.append({ QStringLiteral("Nueva carpeta…"),
            [target, url] { FolderActions::createFolder(*target, url); } });
        items.append(Item {});
        if (!state.visible().isEmpty()) {
            items.append({ QStringLiteral("Seleccionar todas"), [target] {
                              // The photos are gathered on choosing, not when the list is made, so
                              // the selection matches what is visible by then. canAct() is asked
                              // at that moment too, and a refusal leaves the selection alone.
                              if (!target->canAct())
                                  return;
                              QSet<QUuid> all;
                              for (const std::shared_ptr<Photo> &photo : target->visible())
                                  all.insert(photo->id());
                              target->setSelection(all);
                          } });
        }
        items.append({ QStringLiteral("Actualizar"), [target] { target->refresh(); } });
        items.append(Item {});
    }
    items.append({ QStringLiteral("Mostrar en el gestor de archivos"),
        [target, url] { FileReveal::show(*target, { url }); } });
    items.append({ QStringLiteral("Copiar la ruta"), [target, url] { copyPath(*target, url); } });
    if (!state.navigator().isFavorite(url)) {
        items.append({ QStringLiteral("Añadir a Favoritos"),
            [target, url] { target->navigator().addFavorite(url); } });
    }
    return items;
}

void FolderContextMenu::copyPath(AppState &state, const QString &url)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Only the ordinary clipboard is written; on X11 the separate mouse selection keeps its
    // contents.
    clipboard->setText(url, QClipboard::Clipboard);
    state.showToast(QStringLiteral("Ruta copiada"));
}

QMenu *FolderContextMenu::build(AppState &state, const FolderNode::Ptr &node, QWidget *parent)
{
    return build(items(state, node), parent);
}

QMenu *FolderContextMenu::build(const QList<Item> &items, QWidget *parent)
{
    // Null rather than an empty menu, so callers must test the result before showing it.
    if (items.isEmpty())
        return nullptr;
    // The parent, if there is one, deletes the menu with itself; nothing here deletes it on
    // closing, so until then its lifetime is up to the caller.
    auto *menu = new QMenu(parent);
    for (const Item &item : items) {
        if (item.isSeparator()) {
            // QMenu by default merges neighbouring separators and hides those at either end, so a
            // group whose entries were left out shows no stray line.
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(PlainText::menuText(item.title));
        // The connection stores a copy of the action, so the list may be a temporary, as in the
        // overload above. With the menu as context the connection ends when the menu is deleted.
        QObject::connect(action, &QAction::triggered, menu, item.action);
    }
    return menu;
}
