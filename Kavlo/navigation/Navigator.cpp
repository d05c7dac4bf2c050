/*
 * Keeps the two lists of root nodes behind the folder column and walks the trees below them. Both
 * lists are rebuilt whole, but a root that still stands for the same folder gets its old node
 * back, so its subtree survives. Edits to the favourites change the stored list first;
 * rebuildRoots() then reads it again and signals the change. Reveals and refreshes run as chains
 * of listing callbacks that hold nodes weakly, because a rebuild may drop a node between two
 * steps.
 */
#include "navigation/Navigator.h"

#include "navigation/FolderPath.h"
#include "navigation/FolderTree.h"
#include "navigation/StandardFolders.h"
#include "model/CoreState.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/VolumeMonitor.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

const QString kFavoritesKey = QStringLiteral("favoriteFolders");

using Done = std::function<void()>;

void finish(const Done &done)
{
    if (done)
        done();
}

// One step of a reveal: list `node`, expand it and go on into the child named components[index].
void revealStep(const std::weak_ptr<FolderNode> &weak, const QStringList &components, int index,
    const Done &done)
{
    // A node dropped since the last step ends the walk here, and `done` still runs.
    const FolderNode::Ptr node = weak.lock();
    if (!node) {
        finish(done);
        return;
    }
    node->loadChildren([weak, components, index, done] {
        const FolderNode::Ptr listed = weak.lock();
        if (!listed) {
            finish(done);
            return;
        }
        listed->setExpanded(true);
        if (!listed->children()) {
            finish(done);
            return;
        }
        FolderNode::Ptr next;
        for (const FolderNode::Ptr &child : std::as_const(*listed->children())) {
            // A name on disk may hold an accented letter as one code point or as two; composing it
            // lets it match the component, which comes from FolderPath::comparable().
            if (FolderPath::lastComponent(child->url()).normalized(QString::NormalizationForm_C)
                == components.at(index)) {
                next = child;
                break;
            }
        }
        // `index` must be below components.size(), so revealFolder() never starts with an empty
        // list. For docs/x, index 0 goes on into docs; index 1 opens docs, looks for x and ends,
        // leaving x unexpanded.
        if (!next || index + 1 == components.size()) {
            finish(done);
            return;
        }
        revealStep(next, components, index + 1, done);
    });
}

// Refreshes the nodes one after another.
void refreshEach(const QList<std::weak_ptr<FolderNode>> &nodes, int index, const Done &done)
{
    if (index >= nodes.size()) {
        finish(done);
        return;
    }
    const FolderNode::Ptr node = nodes.at(index).lock();
    // A node that is gone is skipped rather than ending the chain, so the later ones are still
    // refreshed.
    if (!node) {
        refreshEach(nodes, index + 1, done);
        return;
    }
    node->refreshChildren([nodes, index, done] { refreshEach(nodes, index + 1, done); });
}

} // namespace

// Both lists are filled before the constructor returns, so a view can read them at once; the
// signals of these first builds reach no one, as nothing can be connected yet.
Navigator::Navigator(Preferences &preferences, VolumeMonitor *volumes, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_monitor(volumes ? volumes : new VolumeMonitor(this))
{
    reloadVolumes();
    rebuildRoots();
    // Mounts, unmounts and changes (a new label) all come as one notice.
    connect(m_monitor, &VolumeMonitor::volumesChanged, this, &Navigator::reloadVolumes);
}

Navigator::~Navigator() = default;

// Makes the navigator on the first call and finds it in its feature slot afterwards. The
// static_cast is unchecked, so that slot must hold nothing but a Navigator.
Navigator &CoreState::navigator() const
{
    if (QObject *made = featureObject(FeatureSlot::navigator))
        return *static_cast<Navigator *>(made);
    // With the state's preferences and a monitor of the process's own mount table.
    auto *navigator = new Navigator(preferences());
    adoptFeature(FeatureSlot::navigator, navigator);
    return *navigator;
}

// Indexes the old nodes by path so that makeVolumeNode() can find them again. Rows follow the
// monitor's order, and the signal goes out even when nothing changed.
void Navigator::reloadVolumes()
{
    QHash<QString, FolderNode::Ptr> existing;
    for (const FolderNode::Ptr &node : std::as_const(m_volumes)) {
        const QString key = FolderPath::comparable(node->url());
        if (!existing.contains(key))
            existing.insert(key, node);
    }
    FolderNode::List volumes;
    for (const Volume &volume : m_monitor->mountedVolumes())
        volumes.append(makeVolumeNode(volume, existing));
    m_volumes = volumes;
    Q_EMIT volumesChanged();
}

FolderNode::Ptr Navigator::makeVolumeNode(
    const Volume &volume, const QHash<QString, FolderNode::Ptr> &existing)
{
    const QString icon = volumeIcon(volume);
    const QString name
        = volume.name.isEmpty() ? Workspace::displayName(volume.mountPoint) : volume.name;
    const bool ejectable = volumeEjectable(volume);
    // A volume keeps its row while it stays the same volume; on Linux a new label keeps the
    // mount point, so a changed name or kind makes a new row as a renamed volume does.
    if (const FolderNode::Ptr old = existing.value(FolderPath::comparable(volume.mountPoint));
        old && old->name() == name && old->icon() == icon) {
        // Ejectability can change without making it another volume, so it is updated in place.
        old->setEjectable(ejectable);
        return old;
    }
    return std::make_shared<FolderNode>(volume.mountPoint, name, icon, false, ejectable);
}

// The order of the tests decides: a volume both internal and removable gets the internal symbol,
// and one with nothing known falls through to the external one.
QString Navigator::volumeIcon(const Volume &volume)
{
    // An unknown "local" counts as local, every other unknown as false.
    if (!volume.local.value_or(true))
        return QStringLiteral("network");
    if (volume.rootFileSystem.value_or(false))
        return QStringLiteral("internaldrive");
    if (volume.internal.value_or(false))
        return QStringLiteral("internaldrive");
    if (volume.removable.value_or(false))
        return QStringLiteral("sdcard");
    return QStringLiteral("externaldrive");
}

// Unknown `internal` and `local` count as true here, so a volume with nothing known is not
// ejectable although volumeIcon() shows it as external. The root file system is ruled out first,
// whatever its other flags say.
bool Navigator::volumeEjectable(const Volume &volume)
{
    if (volume.rootFileSystem.value_or(false))
        return false;
    return volume.ejectable.value_or(false) || volume.removable.value_or(false)
        || !volume.internal.value_or(true) || !volume.local.value_or(true);
}

// Builds new nodes for all rows in display order, then swaps in the old node where path and flag
// match. A reused node keeps the name and symbol it was made with.
void Navigator::rebuildRoots()
{
    const StandardFolders standard = StandardFolders::current();
    FolderNode::List fresh { std::make_shared<FolderNode>(
        standard.home, StandardFolders::userName(), QStringLiteral("house")) };
    struct UserFolder
    {
        QString path;
        QString name;
        QString icon;
    };
    const UserFolder userFolders[] {
        { standard.desktop, QStringLiteral("Escritorio"),
            QStringLiteral("menubar.dock.rectangle") },
        { standard.downloads, QStringLiteral("Descargas"), QStringLiteral("arrow.down.circle") },
        { standard.pictures, QStringLiteral("Imágenes"), QStringLiteral("photo") },
    };
    for (const UserFolder &folder : userFolders) {
        // A user folder that is not there is not offered, nor one that the desktop turned off by
        // pointing it at the home folder.
        if (folder.path.isEmpty() || FolderPath::same(folder.path, standard.home)
            || !QFileInfo(folder.path).isDir())
            continue;
        fresh.append(std::make_shared<FolderNode>(folder.path, folder.name, folder.icon));
    }
    // A path stored twice gives one row: two rows must never share one node.
    QSet<QString> seen;
    // Unlike the user folders above, favourites are not checked for existence, so one on an
    // unmounted disk keeps its row.
    for (const QString &stored : storedFavorites()) {
        const QString path = FolderPath::standardized(stored);
        if (path.isEmpty() || seen.contains(FolderPath::comparable(path)))
            continue;
        seen.insert(FolderPath::comparable(path));
        fresh.append(std::make_shared<FolderNode>(
            path, Workspace::displayName(path), QStringLiteral("star"), true));
    }

    // Old nodes by path and favourite flag: a favourite equal to the home folder is a row of
    // its own and keeps its own subtree.
    QHash<std::pair<QString, bool>, FolderNode::Ptr> existing;
    for (const FolderNode::Ptr &node : std::as_const(m_favorites)) {
        const std::pair key { FolderPath::comparable(node->url()), node->isCustomFavorite() };
        if (!existing.contains(key))
            existing.insert(key, node);
    }
    FolderNode::List favorites;
    for (const FolderNode::Ptr &node : std::as_const(fresh)) {
        // take() hands out each old node once: if Desktop and Downloads name the same folder, the
        // first row gets the old node and the second keeps its new one.
        const FolderNode::Ptr old
            = existing.take({ FolderPath::comparable(node->url()), node->isCustomFavorite() });
        favorites.append(old ? old : node);
    }
    m_favorites = favorites;
    Q_EMIT favoritesChanged();
}

void Navigator::updateFavoritesAfterMove(const QString &from, const std::optional<QString> &to)
{
    const QString old = FolderPath::comparable(from);
    const QStringList stored = storedFavorites();
    const auto moved = [&old](const QString &path) { return FolderPath::isInside(path, old); };
    if (std::none_of(stored.cbegin(), stored.cend(), moved))
        return;
    const QString target = to ? FolderPath::standardized(*to) : QString();
    QStringList updated;
    for (const QString &path : stored) {
        if (!moved(path)) {
            updated.append(path);
            continue;
        }
        // With `from` /a/b, `to` /a/c and a favourite /a/b/x, mid(4) leaves /x and gives /a/c/x;
        // the favourite /a/b itself leaves an empty rest and gives /a/c.
        if (to)
            updated.append(target + FolderPath::comparable(path).mid(old.size()));
    }
    storeFavorites(updated);
    rebuildRoots();
}

void Navigator::revealFolder(const QString &folder, std::function<void()> done)
{
    const QString target = FolderPath::comparable(folder);
    FolderNode::Ptr root;
    qsizetype rootLength = -1;
    // Favourites come before volumes, so on a tie the favourite's row is the one opened.
    for (const FolderNode::List *list : { &m_favorites, &m_volumes }) {
        for (const FolderNode::Ptr &node : *list) {
            const QString path = FolderPath::comparable(node->url());
            // The longest root wins; on equal lengths the earlier one.
            if (FolderPath::isInside(target, path) && path.size() > rootLength) {
                root = node;
                rootLength = path.size();
            }
        }
    }
    if (!root) {
        finish(done);
        return;
    }
    const QString rootPath = FolderPath::comparable(root->url());
    // For the root /home/u and the target /home/u/docs/x the rest is /docs/x, split into docs and
    // x. A folder that is itself a root leaves no components, and nothing is expanded.
    const QString rest = target.mid(rootPath == QLatin1String("/") ? 1 : rootPath.size());
    const QStringList components = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty()) {
        finish(done);
        return;
    }
    revealStep(root, components, 0, done);
}

// Looks at the rows, not at the stored list, which is how the standard folders count; the answer
// is current only if each store is followed by rebuildRoots().
bool Navigator::isFavorite(const QString &folder) const
{
    const QString path = FolderPath::comparable(folder);
    return std::any_of(m_favorites.cbegin(), m_favorites.cend(),
        [&path](const auto &node) { return FolderPath::comparable(node->url()) == path; });
}

void Navigator::addFavorite(const std::optional<QString> &folder)
{
    if (!folder || folder->isEmpty() || isFavorite(*folder))
        return;
    QStringList stored = storedFavorites();
    stored.append(FolderPath::standardized(*folder));
    storeFavorites(stored);
    rebuildRoots();
}

void Navigator::removeFavorite(const QString &folder)
{
    // Comparable forms are matched, so entries of one folder written differently all go; the
    // others stay exactly as stored.
    const QString path = FolderPath::comparable(folder);
    QStringList kept;
    for (const QString &stored : storedFavorites()) {
        if (FolderPath::comparable(stored) != path)
            kept.append(stored);
    }
    storeFavorites(kept);
    rebuildRoots();
}

void Navigator::refresh(const QString &folder, std::function<void()> done)
{
    QList<std::weak_ptr<FolderNode>> nodes;
    for (const FolderNode::Ptr &node : nodesWithPath(m_favorites + m_volumes, folder))
        nodes.append(node);
    refreshEach(nodes, 0, done);
}

QStringList Navigator::storedFavorites() const
{
    return m_preferences.stringList(kFavoritesKey).value_or(QStringList());
}

void Navigator::storeFavorites(const QStringList &paths)
{
    m_preferences.setValue(kFavoritesKey, paths);
}
