#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CoreState;
class LoadToken;
class QThreadPool;

// What a folder tile tells of its folder: the photos its scan makes (a RAW and its JPEG count
// once, videos count) and the visible subfolders directly inside it.
struct FolderCounts
{
    int photos = 0;
    int folders = 0;

    friend bool operator==(const FolderCounts &, const FolderCounts &) = default;
};

// The counts of the folders whose tiles have been shown, kept for the rest of the run: a folder
// counted once keeps its numbers until the application starts again, even when other programs
// change its contents meanwhile; only the application's own file runs and writes (exports,
// imports, camera receptions) have them counted again (FolderCountTasks::recount and
// recountWritten). Keys are the folders' paths as the tiles have them (not standardized). One
// shared instance, used on the main thread only.
class FolderCoverCache final
{
public:
    static FolderCoverCache &shared();
    FolderCoverCache() = default;

    std::optional<FolderCounts> counts(const QString &path) const;
    void store(const QString &path, const FolderCounts &counts);
    void forget(const QString &path);
    int size() const { return int(m_counts.size()); }
    // The folders counted.
    QStringList paths() const { return m_counts.keys(); }

    // Counts one folder's direct entries, hidden ones left out: every folder is a folder, and the
    // photos are the items the folder scan makes of the other entries (scanInputsOf, countItems):
    // the tile counts what the folder shows when it opens. A folder that cannot be listed counts
    // (0, 0). Reads the disk and shares nothing: any thread, never the main one.
    static FolderCounts countContents(const QString &path);

private:
    QHash<QString, FolderCounts> m_counts;
};

// The count loading of the folder tiles of one view. The view says which folders have tiles in
// view; a folder not counted yet gets a task keyed on its path, run off the main thread. A task
// whose tile leaves the view before the count comes back is dropped: the count runs to its end
// but its result is neither stored nor shown, and the folder is counted again when its tile
// comes back. Main thread only; a loader that goes away drops every running task.
class FolderCountTasks final : public QObject
{
    Q_OBJECT

public:
    using Counter = std::function<FolderCounts(const QString &path)>;

    // Counts with FolderCoverCache::countContents into the shared cache unless told otherwise.
    explicit FolderCountTasks(QObject *parent = nullptr);
    FolderCountTasks(FolderCoverCache &cache, Counter counter, QObject *parent = nullptr);
    ~FolderCountTasks() override;

    // The folders whose tiles are in view now, replacing the earlier list.
    void setInView(const QStringList &paths);
    // The counts of `paths` may be out of date (files were copied, moved or deleted there): the
    // ones in view are counted again, showing their old numbers until the new ones come; the
    // others are forgotten, to be counted when their tiles come into view.
    void recount(const QStringList &paths);
    // The application wrote into `folders` (CoreState::foldersWritten): each folder counted
    // or in view that is one of them, or holds one of them at any depth, is counted again as
    // recount does (a folder made inside another changes that one's count of folders).
    void recountWritten(const QStringList &folders);
    // From now on, each time a file run of `state` ends (a copy or a move, a drop on a tile, a
    // move to the Trash: the runs that show their progress), the folders `tiles` gives are
    // counted again as recount does, since what they hold may have changed.
    void recountAfterFileRuns(CoreState &state, std::function<QStringList()> tiles);
    const QStringList &inView() const { return m_inView; }
    // The known counts of a folder; none while it is being counted or not yet asked for.
    std::optional<FolderCounts> counts(const QString &path) const;
    bool isCounting(const QString &path) const { return m_running.contains(path); }
    int runningCount() const { return int(m_running.size()); }

Q_SIGNALS:
    // A folder's counts arrived for a tile in view (they are in the cache).
    void countsReady(const QString &path);

private:
    void start(const QString &path);

    FolderCoverCache &m_cache;
    Counter m_counter;
    QStringList m_inView;
    QHash<QString, std::shared_ptr<LoadToken>> m_running;
};
