/*
 * Finds the applications that open a MIME type, using the .desktop entries and association lists
 * of the given folders. Everything is read once by load(), on the first query or ahead of time
 * through preload(); reload() drops it so that the next query reads again. Queries walk the type
 * and its ancestors and turn IDs into paths with pathOfId(). The public queries on this data hold
 * m_lock, which load(), pathOfId() and firstUsableDefault() expect to be held already.
 */
#include "platform/workspace/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

namespace {

// A list above 1 MiB is skipped whole rather than cut off.
constexpr qint64 kMaxListSize = 1024 * 1024;

// Splits "a.desktop; b.desktop;;" into two IDs; blanks and empty pieces are dropped, order and
// duplicates kept.
QStringList idList(QStringView value)
{
    QStringList ids;
    for (const QStringView id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringView trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            ids.append(trimmed.toString());
    }
    return ids;
}

// The types a type derives from, nearest first, after the type itself.
QStringList typeAndAncestors(const QString &mimeType)
{
    QStringList types { mimeType };
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid()) {
        // The name asked for may be an alias; lists can use either name, so the canonical one is
        // tried next. A type unknown to the database is looked up just as given.
        if (type.name() != mimeType)
            types.append(type.name());
        for (const QString &ancestor : type.allAncestors()) {
            if (!types.contains(ancestor))
                types.append(ancestor);
        }
    }
    return types;
}

} // namespace

// Qt lists the user's own folder first, which lets user files win in load().
DesktopApplications::Folders DesktopApplications::Folders::session()
{
    Folders folders;
    folders.configFolders
        = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders.dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return folders;
}

DesktopApplications::DesktopApplications(Folders folders)
    : m_folders(std::move(folders))
{ }

DesktopApplications &DesktopApplications::shared()
{
    static DesktopApplications instance(Folders::session());
    return instance;
}

// Only empties the cache; the reading is left to the next query or preload().
void DesktopApplications::reload()
{
    const std::lock_guard locker(m_lock);
    m_loaded = false;
    m_entries.clear();
    m_order.clear();
    m_lists.clear();
}

// The task uses `this`, so the object has to outlive it. A query made meanwhile waits for the lock
// and then finds the data loaded.
void DesktopApplications::preload()
{
    // The pool's tasks end quickly: a few hundred small files of the local system.
    QThreadPool::globalInstance()->start([this] {
        const std::lock_guard locker(m_lock);
        load();
    });
}

// Goes by the file name alone; the contents are not read.
QString DesktopApplications::mimeTypeOf(const QString &file)
{
    return QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
}

void DesktopApplications::load()
{
    if (m_loaded)
        return;
    // Set even if no folder exists, so queries do not search the disk again until reload().
    m_loaded = true;

    // The entries: the first data folder that has an ID decides what it is (a hidden entry there
    // hides the application).
    for (const QString &folder : std::as_const(m_folders.dataFolders)) {
        const QDir applications(folder + QStringLiteral("/applications"));
        if (!applications.exists())
            continue;
        QStringList found;
        QDirIterator it(applications.path(), { QStringLiteral("*.desktop") }, QDir::Files,
            QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext())
            found.append(it.next());
        // Directory order is unspecified; sorting keeps m_order, and so the order of the
        // applications offered, stable.
        found.sort();
        for (const QString &path : std::as_const(found)) {
            QString id = applications.relativeFilePath(path);
            // A subfolder becomes part of the ID: "kde/viewer.desktop" is "kde-viewer.desktop",
            // the form the lists use.
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (m_entries.contains(id))
                continue;
            // A file that gives no entry does not claim its ID, so a later folder may still supply
            // it.
            if (std::optional<DesktopEntry> entry = DesktopEntry::read(path, id)) {
                m_entries.insert(id, std::move(*entry));
                m_order.append(id);
            }
        }
    }

    // The association lists, most important first: the user's and the system's configuration,
    // then the data folders (mimeapps.list, then the older defaults.list).
    QStringList lists;
    for (const QString &folder : std::as_const(m_folders.configFolders))
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    for (const QString &folder : std::as_const(m_folders.dataFolders))
        lists.append(folder + QStringLiteral("/applications/mimeapps.list"));
    for (const QString &folder : std::as_const(m_folders.dataFolders))
        lists.append(folder + QStringLiteral("/applications/defaults.list"));
    for (const QString &path : std::as_const(lists)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListSize)
            continue;
        Associations associations;
        // Points to the group being read; null before the first header and in unknown groups,
        // whose lines are ignored.
        QHash<QString, QStringList> *group = nullptr;
        const QStringList lines
            = QString::fromUtf8(file.read(kMaxListSize)).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QStringView trimmed = QStringView(line).trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
                continue;
            if (trimmed.startsWith(QLatin1Char('['))) {
                if (trimmed == QLatin1String("[Default Applications]"))
                    group = &associations.defaults;
                else if (trimmed == QLatin1String("[Added Associations]"))
                    group = &associations.added;
                else if (trimmed == QLatin1String("[Removed Associations]"))
                    group = &associations.removed;
                else
                    group = nullptr;
                continue;
            }
            const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
            if (!group || equals <= 0)
                continue;
            const QString type = trimmed.left(equals).trimmed().toString();
            (*group)[type] += idList(trimmed.mid(equals + 1));
        }
        // Each file keeps its own element, because applicationsFor() needs to know which list
        // outranks which.
        m_lists.append(std::move(associations));
    }
}

// Gives nothing for an ID that is not installed or cannot open files, so stale list entries are
// passed over.
std::optional<QString> DesktopApplications::pathOfId(const QString &id) const
{
    const auto found = m_entries.constFind(id);
    if (found == m_entries.cend() || !found->canOpenFiles())
        return std::nullopt;
    return found->path;
}

QString DesktopApplications::firstUsableDefault(const QString &mimeType) const
{
    for (const Associations &list : m_lists) {
        for (const QString &id : list.defaults.value(mimeType)) {
            if (const std::optional<QString> path = pathOfId(id))
                return *path;
        }
    }
    return {};
}

// Tries all lists for one type before moving to its parent: a system default for the exact type
// beats the user's default for an ancestor.
std::optional<QString> DesktopApplications::defaultApplicationFor(const QString &mimeType)
{
    const std::lock_guard locker(m_lock);
    load();
    for (const QString &type : typeAndAncestors(mimeType)) {
        const QString path = firstUsableDefault(type);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

// Lists the default first, then for each type the added applications, followed by the entries that
// declare the type. It calls defaultApplicationFor() with m_lock held, so the lock has to be
// recursive.
QStringList DesktopApplications::applicationsFor(const QString &mimeType)
{
    const std::lock_guard locker(m_lock);
    load();
    QStringList paths;
    const auto add = [&paths](const QString &path) {
        if (!paths.contains(path))
            paths.append(path);
    };
    if (const std::optional<QString> chosen = defaultApplicationFor(mimeType))
        add(*chosen);
    for (const QString &type : typeAndAncestors(mimeType)) {
        // Starts afresh for each type: removing an application from one type does not remove it
        // from an ancestor.
        QSet<QString> removed;
        for (const Associations &list : std::as_const(m_lists)) {
            for (const QString &id : list.added.value(type)) {
                if (removed.contains(id))
                    continue;
                if (const std::optional<QString> path = pathOfId(id))
                    add(*path);
            }
            // Noted after the list's own additions, so a removal affects only less important lists
            // and the declared types below. It does not take back a path already added, such as
            // the default.
            for (const QString &id : list.removed.value(type))
                removed.insert(id);
        }
        for (const QString &id : std::as_const(m_order)) {
            const DesktopEntry &entry = m_entries[id];
            // `noDisplay` is tested only here; an entry a list names explicitly can still be
            // offered.
            if (removed.contains(id) || entry.noDisplay || !entry.mimeTypes.contains(type))
                continue;
            if (const std::optional<QString> path = pathOfId(id))
                add(*path);
        }
    }
    return paths;
}

QList<DesktopEntry> DesktopApplications::entries()
{
    const std::lock_guard locker(m_lock);
    load();
    QList<DesktopEntry> found;
    found.reserve(m_order.size());
    for (const QString &id : std::as_const(m_order))
        found.append(m_entries.value(id));
    return found;
}

std::optional<DesktopEntry> DesktopApplications::entry(const QString &path)
{
    const std::lock_guard locker(m_lock);
    load();
    // The entries are keyed by ID, so finding one by path means going through them.
    for (const DesktopEntry &entry : std::as_const(m_entries)) {
        if (entry.path == path)
            return entry;
    }
    // An entry named by an earlier lookup (or installed since) is read from its file.
    if (!path.endsWith(QLatin1String(".desktop")))
        return std::nullopt;
    // The ID here is the bare file name, without any subfolder, and the entry is not added to the
    // cache.
    return DesktopEntry::read(path, QFileInfo(path).fileName());
}

QString DesktopApplications::displayName(const QString &path)
{
    const std::optional<DesktopEntry> found = entry(path);
    if (found && !found->name.isEmpty())
        return found->name;
    // Without a usable name, "org.example.Viewer.desktop" is shown as "org.example.Viewer".
    return QFileInfo(path).completeBaseName();
}
