/*
 * Finds out how many photos and subfolders each folder tile should show and keeps the numbers by
 * path. A view hands its tiles to setInView, which starts a task for each folder without a cached
 * count; the task runs the counter in a small thread pool, and its finished handler stores the
 * result and emits countsReady. Dropping a task means cancelling its token and taking it out of
 * m_running, so a late result is ignored. The recount functions drop running counts in the same
 * way, then count again or forget the cached numbers.
 */
#include "navigation/FolderCoverCache.h"

#include "model/CoreState.h"
#include "model/FolderListing.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/OpProgress.h"
#include "navigation/FolderPath.h"
#include "platform/files/FileNames.h"

#include <QFutureWatcher>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Counting lists folders that may sit on slow disks: a small pool of its own, so that a card
// that does not answer never holds up the thumbnails.
QThreadPool &countPool()
{
    // The pool is never deleted: its destructor would wait at exit for a listing still held up by
    // a disk. Idle threads end after 5 seconds.
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setExpiryTimeout(5000);
        return made;
    }();
    return *pool;
}

} // namespace

FolderCoverCache &FolderCoverCache::shared()
{
    static FolderCoverCache cache;
    return cache;
}

std::optional<FolderCounts> FolderCoverCache::counts(const QString &path) const
{
    const auto found = m_counts.constFind(path);
    if (found == m_counts.cend())
        return std::nullopt;
    return *found;
}

void FolderCoverCache::store(const QString &path, const FolderCounts &counts)
{
    m_counts.insert(path, counts);
}

void FolderCoverCache::forget(const QString &path)
{
    m_counts.remove(path);
}

FolderCounts FolderCoverCache::countContents(const QString &path)
{
    FolderCounts counts;
    const FolderListing listing
        = FolderListing::read(FileNames::encode(path), FolderListing::Follow::rootLink);
    if (!listing.ok())
        return counts;
    for (const FolderListing::Entry &entry : listing.entries) {
        if (entry.type == FolderListing::Type::directory)
            ++counts.folders;
    }
    counts.photos = countItems(scanInputsOf(path, listing));
    return counts;
}

FolderCountTasks::FolderCountTasks(QObject *parent)
    : FolderCountTasks(FolderCoverCache::shared(), &FolderCoverCache::countContents, parent)
{ }

// `cache` is held by reference and must outlive the loader. `counter` runs on pool threads,
// possibly two calls at once, so it must not touch unguarded shared state.
FolderCountTasks::FolderCountTasks(FolderCoverCache &cache, Counter counter, QObject *parent)
    : QObject(parent)
    , m_cache(cache)
    , m_counter(std::move(counter))
{ }

FolderCountTasks::~FolderCountTasks()
{
    // Counts still running are not waited for; the counter gets only the path, so a cancelled
    // token does not stop it.
    for (const std::shared_ptr<LoadToken> &token : std::as_const(m_running))
        token->cancel();
}

void FolderCountTasks::setInView(const QStringList &paths)
{
    m_inView = paths;
    const QSet<QString> shown(paths.cbegin(), paths.cend());
    for (auto task = m_running.begin(); task != m_running.end();) {
        if (shown.contains(task.key())) {
            ++task;
            continue;
        }
        task.value()->cancel();
        task = m_running.erase(task);
    }
    // start() enters the path in m_running at once, so a path listed twice still gets one task.
    for (const QString &path : paths) {
        if (!m_running.contains(path) && !m_cache.counts(path))
            start(path);
    }
}

void FolderCountTasks::recount(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (const auto running = m_running.constFind(path); running != m_running.cend()) {
            // A count started before the change may have read the folder as it was.
            running.value()->cancel();
            m_running.erase(running);
        }
        if (m_inView.contains(path))
            start(path);
        else
            m_cache.forget(path);
    }
}

void FolderCountTasks::recountWritten(const QStringList &folders)
{
    // Folders in view are added because one whose first count is still running has no cache entry
    // yet, and that count may have begun before the write.
    QStringList known = m_cache.paths();
    for (const QString &path : std::as_const(m_inView)) {
        if (!known.contains(path))
            known.append(path);
    }
    QStringList stale;
    for (const QString &path : std::as_const(known)) {
        // A write into /fotos/viaje makes /fotos/viaje and /fotos stale, but not /fotos/viaje/raw,
        // which lies below it.
        const bool written
            = std::any_of(folders.cbegin(), folders.cend(), [&path](const QString &folder) {
                  return FolderPath::same(folder, path) || FolderPath::isInside(folder, path);
              });
        if (written)
            stale.append(path);
    }
    recount(stale);
}

void FolderCountTasks::recountAfterFileRuns(CoreState &state, std::function<QStringList()> tiles)
{
    // Starts from the present state, so a run already under way is noticed when it ends. The
    // handler may be called many times during a run; only the change from running to not running
    // recounts, and `tiles` is asked at that moment.
    auto running = std::make_shared<bool>(state.progress().has_value());
    connect(&state, &CoreState::progressChanged, this, [this, &state, running, tiles] {
        const bool now = state.progress().has_value();
        if (*running && !now)
            recount(tiles());
        *running = now;
    });
}

std::optional<FolderCounts> FolderCountTasks::counts(const QString &path) const
{
    return m_cache.counts(path);
}

void FolderCountTasks::start(const QString &path)
{
    const std::shared_ptr<LoadToken> token = LoadToken::make();
    m_running.insert(path, token);
    // The watcher is this loader's: a loader that is gone gets no result.
    auto *watcher = new QFutureWatcher<FolderCounts>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token, path] {
        watcher->deleteLater();
        // Must come before m_running is touched: after a recount the entry under this path belongs
        // to a newer task, and removing it here would lose track of that one.
        if (token->cancelled())
            return;
        m_running.remove(path);
        const FolderCounts counts = watcher->result();
        m_cache.store(path, counts);
        Q_EMIT countsReady(path);
    });
    // Set after the connection is made, so that a count that finishes quickly is not missed.
    watcher->setFuture(QtConcurrent::run(&countPool(), m_counter, path));
}
