#pragma once

#include "navigation/FolderNode.h"

#include <QList>
#include <QString>

#include <functional>

class AppState;
class QMenu;
class QWidget;

// The context menus of folders: of a sidebar row (open, show the images of all subfolders, show
// in the file manager, list the subfolders again, a new subfolder, rename, move to the Trash, the
// favourite and the eject items), of a folder tile in the grids (the same operations for the
// tile's folder) and of the grids' empty space (the open folder itself). Items whose condition
// fails are left out, never disabled; what is shown follows the state at the moment the menu
// opens. The operations guard themselves (canAct and the like), not the items.
class FolderContextMenu final
{
public:
    struct Item
    {
        // Empty for a separator.
        QString title;
        std::function<void()> action;

        bool isSeparator() const { return title.isEmpty(); }
    };

    FolderContextMenu() = delete;

    static QList<Item> items(AppState &state, const FolderNode::Ptr &node);
    // The menu of the items (titles shown as plain text).
    static QMenu *build(AppState &state, const FolderNode::Ptr &node, QWidget *parent);

    // A folder tile's menu: "Abrir", "Mostrar elementos de subcarpetas", "Mostrar en el gestor
    // de archivos", "Copiar la ruta", "Nueva carpeta dentro…", "Renombrar…" and "Mover a la
    // Papelera…" (not for protected folders), "Añadir a Favoritos" or, for a favourite the user
    // added, "Quitar de Favoritos" (nothing for a built-in one).
    static QList<Item> tileItems(AppState &state, const QString &url);
    // The menu of the grids' empty space, for the open folder; nothing without one. In the
    // folder view: "Nueva carpeta…", "Seleccionar todas" (while photos are shown), "Actualizar";
    // always "Mostrar en el gestor de archivos", "Copiar la ruta" and, unless it is one,
    // "Añadir a Favoritos".
    static QList<Item> backgroundItems(AppState &state);
    // Puts a folder's path on the clipboard as plain text and says so ("Ruta copiada").
    static void copyPath(AppState &state, const QString &url);
    // A menu of items; null for no item.
    static QMenu *build(const QList<Item> &items, QWidget *parent);
};
