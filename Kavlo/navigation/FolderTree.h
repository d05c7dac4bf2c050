#pragma once

#include "navigation/FlatRow.h"
#include "navigation/FolderNode.h"

#include <QList>
#include <QString>
#include <QStringList>

// The listing and ordering of the folders the application shows, and the walks over the
// sidebar's tree.

// The visible subfolders of a folder, in folder-name order, and whether listing it was refused
// for lack of permission. Any thread.
struct SubfolderListing
{
    QStringList folders;
    bool denied = false;
};
SubfolderListing listVisibleSubfolders(const QString &folder);

// A folder the application shows: a directory (not a link to one), not hidden.
bool isVisibleFolder(const QString &path);

// Sorts paths by their last component as a file manager does: letter case does not count and
// numbers compare by value (IMG 2, img 3, IMG 10); equal names keep their order. Any thread.
void sortFoldersByName(QStringList &paths);

// Appends the rows of the nodes and, below each expanded node with listed children, of those
// children one level deeper.
void flattenVisibleRows(const FolderNode::List &nodes, int depth, QList<FlatRow> &rows);

// Every node below `nodes` (listed children included, expanded or not) whose folder is `path`,
// each node before its descendants.
FolderNode::List nodesWithPath(const FolderNode::List &nodes, const QString &path);
