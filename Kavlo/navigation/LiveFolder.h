#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppState;
class CoreState;
class FolderWatcher;
class Photo;

// The watch of the open folder: the open folder follows the disk while it is shown alone. Each
// change the watcher sees asks for a rescan 0.6 s later and a refresh of the subfolder tiles
// 0.7 s later, every new request replacing the waiting one of its kind. A rescan takes a new
// file only once two rescans in a row saw it with the same non-zero size, and takes a photo only
// once every new file of it is complete. The state owns it (CoreState::liveFolder()). Main
// thread.
class LiveFolder final : public QObject
{
    Q_OBJECT

public:
    using TaskHandle = QPointer<QObject>;

    explicit LiveFolder(CoreState &state);
    ~LiveFolder() override;

    // ---- Plain properties (working state of the watch, observed by nobody) --------------------

    const std::shared_ptr<FolderWatcher> &watcher() const;
    void setWatcher(std::shared_ptr<FolderWatcher> watcher);
    TaskHandle watchTask() const;
    void setWatchTask(TaskHandle task);
    TaskHandle subfolderTask() const;
    void setSubfolderTask(TaskHandle task);
    // The growing files a rescan keeps for the next one, with the size it saw.
    const QHash<QString, qint64> &watchPending() const;
    void setWatchPending(const QHash<QString, qint64> &pending);

    // ---- Operations -------------------------------------------------------------------------

    // Watches the open folder shown alone (after its load), replacing the watch of the folder
    // before; stops watching, dropping the waiting rescan and the "new" count.
    void startWatching(const QString &folder);
    void stopWatching();
    // Asks for a rescan of the open folder `delay` seconds from now (whole milliseconds),
    // replacing the request that waits. Unless `force`, the request is dropped when the setting
    // "watchFolder" is off and no camera reception is on.
    void scheduleFolderRescan(bool force, double delay);
    // One rescan of the open folder, shown alone and not loading: postponed by 1.5 s while an
    // operation runs or a sheet other than the camera and map sheets is open; otherwise the
    // folder is listed off the main thread and compared with the photos' files (diffFolder()),
    // the subfolder tiles follow the listing, growing files are kept for the next rescan (asked
    // 1.0 s later), gone photos are removed and complete files become photos. `finished` runs on
    // the main thread when the pass has ended, whichever way (not when another folder was
    // opened while its new photos were being made).
    void rescanFolder(const std::function<void()> &finished = {});
    // Drops the photos none of whose files exists any more, among those with a file in `gone`
    // (the existence test runs off the main thread); the selection forgets them and the current
    // photo stays current when it stays. `finished` runs on the main thread at the end.
    void removeGonePhotos(const QSet<QString> &gone, const std::function<void()> &finished = {});
    // Makes photos of the `ready` files of `folder` by scanning it again as a load does (pairs
    // joined): a photo that completes one already shown (the other file of a RAW and JPEG pair)
    // replaces it with its marks, selection and place as the current photo; any other is added,
    // marked new, with its stored marks. A photo with a new file that is not complete is left for
    // a later rescan. Then the list is sorted and filtered again, newCount recounted, and, per
    // "followNew" and "notifyNew", the newest arrival shown and the arrivals announced.
    // `finished` runs on the main thread when the run has ended (not when another folder was
    // opened while its marks were being read).
    void addArrivals(const QSet<QString> &ready, const QString &folder,
        const std::function<void()> &finished = {});
    // Lists the open folder's subfolders again 0.7 s from now, replacing a waiting refresh.
    void refreshSubfolders();
    // The application wrote files into the folders given, or made them there (an export's,
    // an import's or a copy's output, a camera's reception): their sidebar nodes list their
    // children again, the subfolders are listed again when the open folder is among them, and
    // foldersWritten tells the views, whose folder tiles count again.
    void noteWrittenFiles(const QStringList &folders);

private:
    AppState &m_state;
    std::shared_ptr<FolderWatcher> m_watcher;
    TaskHandle m_watchTask;
    TaskHandle m_subfolderTask;
    QHash<QString, qint64> m_watchPending;
};
