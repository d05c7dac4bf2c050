// Watching the open folder: starting and stopping the watcher, the subfolder tiles that follow
// the folder, and the folders the application itself wrote to.

#include "navigation/LiveFolder.h"

#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "navigation/DelayedTask.h"
#include "navigation/FolderDiff.h"
#include "navigation/FolderPath.h"
#include "navigation/FolderWatcher.h"
#include "navigation/Navigator.h"

#include <QPointer>

namespace {

constexpr double kWatcherRescanDelay = 0.6;
constexpr std::chrono::milliseconds kSubfolderRefreshDelay { 700 };

// Lists the folders' sidebar nodes again, one folder after another.
void refreshNodes(const QPointer<Navigator> &navigator, const QStringList &folders, int index)
{
    // Each listing starts when the one before reports its end: two folders run as index 0, then 1,
    // and index 2 ends the chain. It also ends when the navigator is gone.
    if (!navigator || index >= folders.size())
        return;
    navigator->refresh(folders.at(index),
        [navigator, folders, index] { refreshNodes(navigator, folders, index + 1); });
}

} // namespace

LiveFolder::LiveFolder(CoreState &state)
    : m_state(state.app())
{ }

LiveFolder::~LiveFolder() = default;

LiveFolder &CoreState::liveFolder() const
{
    return feature<LiveFolder>(FeatureSlot::liveFolder);
}

const std::shared_ptr<FolderWatcher> &LiveFolder::watcher() const
{
    return m_watcher;
}

void LiveFolder::setWatcher(std::shared_ptr<FolderWatcher> watcher)
{
    m_watcher = std::move(watcher);
}

LiveFolder::TaskHandle LiveFolder::watchTask() const
{
    return m_watchTask;
}

void LiveFolder::setWatchTask(TaskHandle task)
{
    m_watchTask = task;
}

LiveFolder::TaskHandle LiveFolder::subfolderTask() const
{
    return m_subfolderTask;
}

void LiveFolder::setSubfolderTask(TaskHandle task)
{
    m_subfolderTask = task;
}

const QHash<QString, qint64> &LiveFolder::watchPending() const
{
    return m_watchPending;
}

void LiveFolder::setWatchPending(const QHash<QString, qint64> &pending)
{
    m_watchPending = pending;
}

void LiveFolder::stopWatching()
{
    // Cancelled before it is released, because watcher() hands out shared ownership and another
    // holder could keep the object, and so its handlers, alive.
    if (this->watcher()) {
        this->watcher()->cancel();
        setWatcher(nullptr);
    }
    if (this->watchTask()) {
        DelayedTask::cancel(this->watchTask().data());
        setWatchTask(nullptr);
    }
    // The sizes kept for growing files belong to the watch that ends; the next watch starts its
    // two-rescan comparison afresh.
    setWatchPending({});
    if (m_state.newCount() != 0)
        m_state.setNewCount(0);
}

void LiveFolder::startWatching(const QString &folder)
{
    // Clears the old watcher, waiting rescan, pending sizes and new count first, so none of them
    // carries over to the new folder.
    stopWatching();
    const QPointer<LiveFolder> self(this);
    setWatcher(FolderWatcher::make(
        folder,
        [self] {
            if (!self)
                return;
            // Changes at 0, 0.2 and 0.4 s lead to one rescan at 1.0 s, since each request restarts
            // the wait. When watching is switched off and no camera is receiving, this request is
            // dropped, but the subfolder refresh below is still made.
            self->scheduleFolderRescan(false, kWatcherRescanDelay);
            if (self)
                self->refreshSubfolders();
        },
        [self] {
            if (self)
                self->m_state.reloadFolderMarks();
        }));
    // What changed between the load's listing and now has sent no event to this watcher: one
    // rescan catches up with it.
    if (this->watcher())
        scheduleFolderRescan(false, kWatcherRescanDelay);
}

void LiveFolder::refreshSubfolders()
{
    DelayedTask::cancel(this->subfolderTask().data());
    setSubfolderTask(DelayedTask::start(this, kSubfolderRefreshDelay, [this] {
        // Tested when the delay ends, not when the refresh was asked for, as the folder may have
        // been closed or the browse mode changed in between.
        if (!m_state.folder() || m_state.browseMode() != BrowseMode::folder)
            return;
        // A copy, so that the listing works on one fixed path and its result can be checked
        // against the folder open by then.
        const QString folder = *m_state.folder();
        BackgroundTask::run(
            this, BackgroundTask::utility(), [folder] { return listSubfolders(folder); },
            [this, folder](const QStringList &subfolders) {
                // A refresh cancelled while it listed still applies its listing: the one that
                // replaced it applies its own later.
                if (m_state.folder() != folder || subfolders == m_state.subfolders())
                    return;
                // Reached just when the listing differs from the tiles shown, so an unchanged
                // folder causes no sidebar refresh.
                m_state.setSubfolders(subfolders);
                m_state.navigator().refresh(folder);
            });
    }));
}

void LiveFolder::noteWrittenFiles(const QStringList &folders)
{
    QStringList written;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        // Duplicates are recognised in standardized form and the first occurrence sets the order:
        // "/a/", "/b", "/a" become "/a", "/b".
        const QString path = FolderPath::standardized(folder);
        if (!seen.contains(path)) {
            seen.insert(path);
            written.append(path);
        }
    }
    const QPointer<Navigator> navigator(&m_state.navigator());
    // Queued, so the sidebar listings begin after this call has returned; the guarded pointer
    // covers a navigator destroyed before then.
    QMetaObject::invokeMethod(
        &m_state, [navigator, written] { refreshNodes(navigator, written, 0); },
        Qt::QueuedConnection);
    // Matches the open folder itself: with "/a" open, files written into "/a/b" alone do not ask
    // for new tiles.
    if (m_state.folder() && seen.contains(FolderPath::standardized(*m_state.folder())))
        refreshSubfolders();
    Q_EMIT m_state.foldersWritten(written);
}
