// The rescan of the open folder: the debounced request and the pass that compares the folder
// with its photos.

#include "navigation/LiveFolder.h"

#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/FolderListing.h"
#include "model/FolderScan.h"
#include "model/LoadToken.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/Prefs.h"
#include "navigation/DelayedTask.h"
#include "navigation/FolderDiff.h"
#include "navigation/FolderPath.h"
#include "navigation/Navigator.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QFile>
#include <QFileInfo>

namespace {

// While an operation runs or a sheet is open.
constexpr double kPostponeDelay = 1.5;
// While new files are still being written.
constexpr double kGrowingDelay = 1.0;

bool holdsRescanBack(SheetKind sheet)
{
    // Images keep arriving while the camera window or the map is open.
    return sheet != SheetKind::camera && sheet != SheetKind::map;
}

} // namespace

void LiveFolder::scheduleFolderRescan(bool force, double delay)
{
    if (!force) {
        const bool watching = Prefs::watchFolder(m_state.preferences());
        if (!watching && !m_state.cameraReceiving())
            return;
    }
    DelayedTask::cancel(this->watchTask().data());
    // A child of the watch: it never runs without it.
    setWatchTask(
        DelayedTask::start(this, DelayedTask::fromSeconds(delay), [this] { rescanFolder(); }));
}

void LiveFolder::rescanFolder(const std::function<void()> &finished)
{
    const auto end = [finished] {
        if (finished)
            finished();
    };
    if (!m_state.folder())
        return end();
    const QString folder = *m_state.folder();
    if (m_state.isLoading() || m_state.browseMode() != BrowseMode::folder)
        return end();
    if (m_state.progress() || (m_state.activeSheet() && holdsRescanBack(*m_state.activeSheet()))) {
        scheduleFolderRescan(false, kPostponeDelay);
        return end();
    }
    QSet<QString> known;
    for (const std::shared_ptr<Photo> &photo : std::as_const(m_state.photos())) {
        for (const QString &file : photo->files())
            known.insert(FolderPath::standardized(file));
    }
    const QHash<QString, qint64> pending = this->watchPending();
    const std::shared_ptr<LoadToken> token = m_state.loadToken();
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [folder, known, pending] { return diffFolder(folder, known, pending); },
        [this, folder, token, end](const FolderDiff &diff) {
            // The same folder, and not opened again since: a reload has its own photos.
            if (m_state.folder() != folder || m_state.loadToken() != token)
                return end();
            if (diff.subfolders && *diff.subfolders != m_state.subfolders()) {
                m_state.setSubfolders(*diff.subfolders);
                m_state.navigator().refresh(folder);
            }
            setWatchPending(diff.growing);
            if (!diff.growing.isEmpty())
                scheduleFolderRescan(false, kGrowingDelay);
            // A folder removed while it was listed may have been listed half emptied: its
            // photos stay, as when the folder is found gone.
            if (!QFileInfo(folder).isDir())
                return end();
            const QSet<QString> ready = diff.ready;
            const auto arrivals = [this, ready, folder, end] {
                if (ready.isEmpty())
                    return end();
                addArrivals(ready, folder, end);
            };
            if (diff.gone.isEmpty())
                arrivals();
            else
                removeGonePhotos(diff.gone, arrivals);
        });
}
