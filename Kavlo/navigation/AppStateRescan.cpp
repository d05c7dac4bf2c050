// The rescan of the open folder: the debounced request and the pass that compares the folder
// with its photos.

#include "model/AppState.h"

#include "marks/FileKinds.h"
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

void AppState::scheduleFolderRescan(bool force, double delay)
{
    if (!force) {
        const bool watching = Prefs::watchFolder(preferences());
        if (!watching && !cameraReceiving())
            return;
    }
    DelayedTask::cancel(this->watchTask().data());
    // A child of the state: it never runs without it.
    setWatchTask(
        DelayedTask::start(this, DelayedTask::fromSeconds(delay), [this] { rescanFolder(); }));
}

void AppState::rescanFolder(const std::function<void()> &finished)
{
    const auto end = [finished] {
        if (finished)
            finished();
    };
    if (!this->folder())
        return end();
    const QString folder = *this->folder();
    if (this->isLoading() || this->browseMode() != BrowseMode::folder)
        return end();
    if (this->progress() || (this->activeSheet() && holdsRescanBack(*this->activeSheet()))) {
        scheduleFolderRescan(false, kPostponeDelay);
        return end();
    }
    QSet<QString> known;
    for (const std::shared_ptr<Photo> &photo : std::as_const(this->photos())) {
        for (const QString &file : photo->files())
            known.insert(FolderPath::standardized(file));
    }
    const QHash<QString, qint64> pending = this->watchPending();
    const std::shared_ptr<LoadToken> token = this->loadToken();
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [folder, known, pending] { return diffFolder(folder, known, pending); },
        [this, folder, token, end](const FolderDiff &diff) {
            // The same folder, and not opened again since: a reload has its own photos.
            if (this->folder() != folder || this->loadToken() != token)
                return end();
            if (diff.subfolders && *diff.subfolders != this->subfolders()) {
                setSubfolders(*diff.subfolders);
                navigator().refresh(folder);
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
