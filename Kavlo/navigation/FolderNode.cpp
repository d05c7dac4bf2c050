/*
 * Holds one row of the folder tree and fills in its subfolders from listings made off the main
 * thread. loadChildren makes the first listing and queues its callers until it is done;
 * refreshChildren lists again and reuses the nodes it can. Both receive the result through a
 * watcher owned by the node, so a destroyed node gets no result and its callbacks never run.
 */
#include "navigation/FolderNode.h"

#include "navigation/FolderPath.h"
#include "navigation/FolderTree.h"
#include "platform/workspace/Workspace.h"

#include <QFutureWatcher>
#include <QHash>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Listings wait on the disk (a sleeping drive, a slow share): a few at a time, apart from the
// pools that decode images.
QThreadPool &listingPool()
{
    struct Pool
    {
        Pool() { pool.setMaxThreadCount(4); }
        QThreadPool pool;
    };
    static Pool pool;
    return pool.pool;
}

// The task gets its own copy of the path, so it can run on after the node is destroyed.
QFuture<SubfolderListing> listLater(const QString &folder)
{
    return QtConcurrent::run(&listingPool(), &listVisibleSubfolders, folder);
}

} // namespace

FolderNode::FolderNode(const QString &url, const QString &name, const QString &icon,
    bool isCustomFavorite, bool ejectable)
    : m_url(url)
    , m_name(name)
    , m_icon(icon)
    , m_ejectable(ejectable)
    , m_isCustomFavorite(isCustomFavorite)
{ }

FolderNode::~FolderNode() = default;

FolderNode::Ptr FolderNode::subfolder(const QString &url)
{
    return std::make_shared<FolderNode>(url, Workspace::displayName(url), QStringLiteral("folder"));
}

void FolderNode::setEjectable(bool ejectable)
{
    if (m_ejectable == ejectable)
        return;
    m_ejectable = ejectable;
    Q_EMIT ejectableChanged();
}

void FolderNode::setCustomFavorite(bool favorite)
{
    if (m_isCustomFavorite == favorite)
        return;
    m_isCustomFavorite = favorite;
    Q_EMIT customFavoriteChanged();
}

void FolderNode::setChildren(const std::optional<List> &children)
{
    m_children = children;
    Q_EMIT childrenChanged();
}

void FolderNode::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    Q_EMIT expandedChanged();
}

void FolderNode::setAccessDenied(bool denied)
{
    if (m_accessDenied == denied)
        return;
    m_accessDenied = denied;
    Q_EMIT accessDeniedChanged();
}

void FolderNode::toggle()
{
    if (m_expanded) {
        setExpanded(false);
        return;
    }
    // The node expands before its listing is done; the rows follow with childrenChanged. A node
    // listed before shows its kept children at once.
    setExpanded(true);
    loadChildren();
}

void FolderNode::loadChildren(std::function<void()> done)
{
    // An empty list counts as listed too, so expanding such a node again does not read the disk;
    // only refreshChildren does.
    if (m_children) {
        if (done)
            done();
        return;
    }
    // Queued before the m_loading check, so a caller that arrives during a listing is served by
    // that listing instead of starting a second one.
    if (done)
        m_waiting.append(std::move(done));
    if (m_loading)
        return;
    m_loading = true;
    auto *watcher = new QFutureWatcher<SubfolderListing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const SubfolderListing listing = watcher->result();
        m_loading = false;
        setAccessDenied(listing.denied);
        // A refresh may have listed the node meanwhile; its result stands.
        if (!m_children) {
            List children;
            children.reserve(listing.folders.size());
            for (const QString &folder : listing.folders)
                children.append(subfolder(folder));
            setChildren(children);
        }
        // The queue is emptied before the callbacks run, so one that calls back into this node
        // cannot change the list being walked. By now m_loading is false and the children are set.
        const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
        for (const std::function<void()> &callback : waiting)
            callback();
    });
    watcher->setFuture(listLater(m_url));
}

// Unlike loadChildren, each call makes a listing of its own and runs its own `done`, even while
// another listing is under way.
void FolderNode::refreshChildren(std::function<void()> done)
{
    if (!m_children) {
        if (done)
            done();
        return;
    }
    auto *watcher = new QFutureWatcher<SubfolderListing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done] {
        watcher->deleteLater();
        const SubfolderListing listing = watcher->result();
        setAccessDenied(listing.denied);
        // Built when the listing arrives, not when it was asked for, so it matches against the
        // children the node has by then.
        QHash<QString, Ptr> existing;
        if (m_children) {
            for (const Ptr &child : std::as_const(*m_children)) {
                const QString key = FolderPath::comparable(child->url());
                if (!existing.contains(key))
                    existing.insert(key, child);
            }
        }
        List children;
        children.reserve(listing.folders.size());
        for (const QString &folder : listing.folders) {
            // Each node keeps one row: two names that differ only in their Unicode form are two
            // folders on disk.
            const Ptr kept = existing.take(FolderPath::comparable(folder));
            children.append(kept ? kept : subfolder(folder));
        }
        // The new list follows the order of the listing. Nodes left in `existing` are let go here,
        // and are destroyed unless someone else holds them.
        setChildren(children);
        if (done)
            done();
    });
    watcher->setFuture(listLater(m_url));
}
