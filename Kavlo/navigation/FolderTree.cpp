/*
 * Reads a folder's visible subfolders from disk in name order and walks the sidebar's node tree,
 * recursively and parent first. Listing hands its paths to the same sort that other callers can
 * use, so both give one order. Of the two walks, flattening stops at collapsed nodes, while the
 * search by path enters children whether or not they are expanded.
 */
#include "navigation/FolderTree.h"

#include "model/FolderListing.h"
#include "model/NameOrder.h"
#include "navigation/FolderPath.h"
#include "platform/files/AccessDenied.h"
#include "platform/files/FileNames.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

SubfolderListing listVisibleSubfolders(const QString &folder)
{
    const QString root = FolderPath::standardized(folder);
    const FolderListing listing
        = FolderListing::read(FileNames::encode(root), FolderListing::Follow::rootLink);
    SubfolderListing result;
    // A failed listing returns no folders, and denied is set just for a permission refusal, so a
    // folder that is missing looks like an empty one.
    if (!listing.ok()) {
        result.denied = isAccessDenied(listing.error);
        return result;
    }
    // The root already ends in the separator: "/" gives "/usr", "/home" gives "/home/ana".
    const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
    for (const FolderListing::Entry &entry : listing.entries) {
        // Hidden entries are not listed; links are not followed, so a link to a folder is not
        // one of its subfolders.
        if (entry.type == FolderListing::Type::directory)
            result.folders.append(prefix + FileNames::decode(entry.name));
    }
    sortFoldersByName(result.folders);
    return result;
}

bool isVisibleFolder(const QString &path)
{
    const QString clean = FolderPath::standardized(path);
    // Just the last component is tested, so "/a/.b/c" passes and "/a/.b" does not.
    if (clean.isEmpty() || FolderPath::lastComponent(clean).startsWith(QLatin1Char('.')))
        return false;
    struct stat info
    {
    };
    // lstat describes a link itself rather than its target, so a link to a folder fails the
    // directory test.
    if (::lstat(FileNames::encode(clean).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode);
}

void sortFoldersByName(QStringList &paths)
{
    const QCollator collator = nameCollator();
    std::stable_sort(paths.begin(), paths.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(FolderPath::lastComponent(a), FolderPath::lastComponent(b)) < 0;
    });
}

void flattenVisibleRows(const FolderNode::List &nodes, int depth, QList<FlatRow> &rows)
{
    for (const FolderNode::Ptr &node : nodes) {
        rows.append(FlatRow { node, depth });
        if (node->isExpanded() && node->children())
            flattenVisibleRows(*node->children(), depth + 1, rows);
    }
}

namespace {

void collect(const FolderNode::List &nodes, const QString &path, FolderNode::List &found)
{
    for (const FolderNode::Ptr &node : nodes) {
        // The caller passes path in comparable form already; the walk goes on below a match.
        if (FolderPath::comparable(node->url()) == path)
            found.append(node);
        if (node->children())
            collect(*node->children(), path, found);
    }
}

} // namespace

FolderNode::List nodesWithPath(const FolderNode::List &nodes, const QString &path)
{
    FolderNode::List found;
    collect(nodes, FolderPath::comparable(path), found);
    return found;
}
