#pragma once

#include "navigation/FolderNode.h"

#include <QList>
#include <QString>

#include <functional>

class AppState;
class QMenu;
class QWidget;

// The context menu of a sidebar row: open, show the images of all subfolders, show in the file
// manager, list the subfolders again, a new subfolder, rename, move to the Trash, the favourite
// and the eject items. Items whose condition fails are left out, never disabled; what is shown
// follows the node at the moment the menu opens.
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
};
