// Watching the open folder: starting and stopping the watcher, the subfolder tiles that follow
// the folder, the folders the application itself wrote to, and the "new" badge of photos that
// arrived.

#include "model/AppState.h"

#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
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

// In seconds, as scheduleFolderRescan() takes it. Each event restarts the wait, so a burst leads
// to one rescan 0.6 s after its last event.
constexpr double kWatcherRescanDelay = 0.6;
constexpr std::chrono::milliseconds kSubfolderRefreshDelay { 700 };

// Lists the folders' sidebar nodes again, one folder after another.
void refreshNodes(const QPointer<Navigator> &navigator, const QStringList &folders, int index)
{
    // Also ends the chain at once for an empty list or when the navigator is gone.
    if (!navigator || index >= folders.size())
        return;
    navigator->refresh(folders.at(index),
        [navigator, folders, index] { refreshNodes(navigator, folders, index + 1); });
}

} // namespace

// Leaves no watcher, waiting rescan, half-written files or "new" count from the previous folder. A
// waiting subfolder refresh is not cancelled; it reads the open folder when it fires.
void AppState::stopWatching()
{
    if (this->watcher()) {
        this->watcher()->cancel();
        setWatcher(nullptr);
    }
    if (this->watchTask()) {
        DelayedTask::cancel(this->watchTask().data());
        setWatchTask(nullptr);
    }
    setWatchPending({});
    if (this->newCount() != 0)
        setNewCount(0);
}

void AppState::startWatching(const QString &folder)
{
    // Must come first: it also clears the pending files and the count, which belong to the folder
    // watched before.
    stopWatching();
    const QPointer<AppState> self(this);
    setWatcher(FolderWatcher::make(
        folder,
        [self] {
            if (!self)
                return;
            // Not forced, so it does nothing when watching is turned off and no camera is
            // receiving. The subfolder refresh below has no such condition.
            self->scheduleFolderRescan(false, kWatcherRescanDelay);
            if (self)
                self->refreshSubfolders();
        },
        [self] {
            if (self)
                self->reloadFolderMarks();
        }));
    // What changed between the load's listing and now has sent no event to this watcher: one
    // rescan catches up with it.
    if (this->watcher())
        scheduleFolderRescan(false, kWatcherRescanDelay);
}

void AppState::reloadFolderMarks()
{
    if (!this->folder() || this->browseMode() != BrowseMode::folder || this->isLoading()
        || MarksStore::usesXMP())
        return;
    const QString folder = MarksFile::folderKey(*this->folder());
    const std::shared_ptr<LoadToken> token = this->loadToken();
    // Taken before the read starts: taken in the callback, it would also count edits made during
    // the read.
    const quint64 readAt = book().editCount();
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [folder] { return MarksStore::shared().readWithPending(folder); },
        [this, folder, token, readAt](const std::optional<FolderMarks> &stored) {
            // The folder may have been closed, changed or loaded again during the read; marks for
            // an earlier load are dropped.
            if (!stored || this->loadToken() != token || !this->folder()
                || MarksFile::folderKey(*this->folder()) != folder)
                return;
            const FolderMarks taken = book().takeStoredMarks(folder, *stored, readAt);
            if (taken.isEmpty())
                return;
            for (const std::shared_ptr<Photo> &photo : std::as_const(this->photos())) {
                // Photos from other folders can be in the list, and the marks read cover this
                // folder alone.
                if (MarksFile::folderOf(photo->url()) != folder)
                    continue;
                // A photo without a record keeps the marks it has.
                const auto record = taken.constFind(photo->marksKey());
                if (record != taken.cend())
                    photo->applyMarks(*record);
            }
        });
}

void AppState::refreshSubfolders()
{
    DelayedTask::cancel(this->subfolderTask().data());
    setSubfolderTask(DelayedTask::start(this, kSubfolderRefreshDelay, [this] {
        // Checked when the delay ends, not when the refresh was requested, so the folder open by
        // then is the one listed.
        if (!this->folder() || this->browseMode() != BrowseMode::folder)
            return;
        const QString folder = *this->folder();
        BackgroundTask::run(
            this, BackgroundTask::utility(), [folder] { return listSubfolders(folder); },
            [this, folder](const QStringList &subfolders) {
                // A refresh cancelled while it listed still applies its listing: the one that
                // replaced it applies its own later.
                if (this->folder() != folder || subfolders == this->subfolders())
                    return;
                // A rescan may apply the same list first; the comparison above then makes this
                // refresh do nothing.
                setSubfolders(subfolders);
                navigator().refresh(folder);
            });
    }));
}

void AppState::noteWrittenFiles(const QStringList &folders)
{
    // Repeats are dropped by standardized path and the first order is kept: A, B, A becomes A, B.
    QStringList written;
    QSet<QString> seen;
    for (const QString &folder : folders) {
        const QString path = FolderPath::standardized(folder);
        if (!seen.contains(path)) {
            seen.insert(path);
            written.append(path);
        }
    }
    const QPointer<Navigator> navigator(&this->navigator());
    // Queued, so the sidebar listing starts from the event loop and not inside the caller's
    // operation.
    QMetaObject::invokeMethod(
        this, [navigator, written] { refreshNodes(navigator, written, 0); }, Qt::QueuedConnection);
    if (this->folder() && seen.contains(FolderPath::standardized(*this->folder())))
        refreshSubfolders();
    Q_EMIT foldersWritten(written);
}

void AppState::markSeen(const std::shared_ptr<Photo> &photo)
{
    // The photo's own flag makes a second call harmless: each new photo lowers the count once.
    if (!photo || !photo->isNew())
        return;
    photo->setNew(false);
    // stopWatching() sets the count to 0 without touching the photos' flags, so a photo can still
    // be new here; the test keeps the count from going below zero.
    if (this->newCount() > 0)
        setNewCount(this->newCount() - 1);
}
