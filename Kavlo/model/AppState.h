#pragma once

#include "marks/ColorClass.h"
#include "model/CoreState.h"

#include <QDateTime>
#include <QDeadlineTimer>

class CancelFlag;
class LoadToken;
class QKeyEvent;
class QWindow;
struct CropSpec;
struct KeyPress;
struct LoupeEvent;
struct ScanResult;

// The application state: the shared state of the culling core (CoreState) with the operations
// that change it (opening and loading a folder, the metadata pass, filtering and sorting,
// marking, selection, the folder column and the watch of the open folder, the menus' commands)
// and their working state. The later features (searches, faces, the disk catalogue, file
// operations, drag and drop...) keep theirs in objects the state owns (search(), people(),
// catalog()...). The application makes exactly one, on the main thread, before any window
// exists; everything in it is used on the main thread only.
//
// Plain properties (working state of the operations, observed by nobody) have a getter and a
// setter only.
//
// The culling core does not call the later features: it announces its moments (signals below)
// and asks the questions the features answer (hooks), and the features listen.
class AppState final : public CoreState
{
    Q_OBJECT

public:
    // Where face-to-face stepping stands: the photo's file and the face last focused.
    struct FaceCycle
    {
        std::optional<QString> url;
        int index = -1;
        friend bool operator==(const FaceCycle &, const FaceCycle &) = default;
    };

    // Reads the settings it mirrors from the application's preference store; opens no folder,
    // starts no task.
    explicit AppState(QObject *parent = nullptr);
    // The same, on the given preference store.
    explicit AppState(Preferences &preferences, QObject *parent = nullptr);
    ~AppState() override;

    // ---- The features ------------------------------------------------------------------------

    // What connects a new state to its features, run at the end of every state's constructor so
    // that they hear its first moment. The program installs it once, before it makes a state (the
    // features' folders lie above this one, which may not name them).
    using FeatureMaker = void (*)(AppState &state);
    static void setFeatureMaker(FeatureMaker maker);
    // Adds a wait for an analysis of the state at quit: it stops the analysis and waits for it at
    // most until the deadline, false when it has not ended by then (waitForAnalyses()).
    void addAnalysisEnd(std::function<bool(QDeadlineTimer)> end);

    // ---- Plain properties ------------------------------------------------------------------

    const FaceCycle &faceCycle() const;
    void setFaceCycle(const FaceCycle &cycle);
    const std::shared_ptr<LoadToken> &loadToken() const;
    void setLoadToken(std::shared_ptr<LoadToken> token);
    void setPendingFilter(const std::optional<PhotoFilter> &filter);
    const std::optional<QString> &pendingSelect() const;
    void setPendingSelect(const std::optional<QString> &file);
    const QDateTime &lastLiveRefresh() const;
    void setLastLiveRefresh(const QDateTime &when);
    bool started() const;
    void setStarted(bool started);
    const std::optional<int> &anchorIndex() const;
    void setAnchorIndex(const std::optional<int> &index);
    int stepDirection() const;
    void setStepDirection(int direction);
    const std::shared_ptr<CancelFlag> &cancelFlag() const;
    void setCancelFlag(std::shared_ptr<CancelFlag> flag);

    // ---- Metadata pass, facets, filter and sort (model) -----------------------------------

    // Reads the metadata of the given photos that have none, in chunks of 48 read on all cores
    // off the main thread, and applies each chunk on the main thread (with the camera clock
    // offset of its camera) before the next starts; counts them in metaTotal and metaDone.
    // `forSort` reads at a higher priority and raises isSorting meanwhile; otherwise the filter
    // follows the arriving metadata (liveRefilter). A pass stops at the first chunk that
    // returns after another folder load began. Returns at once; `finished` runs on the main
    // thread when the pass has ended or stopped (at once when nothing is missing).
    // `sidecarKeys`, from the scan that found the photos (ScanResult::xmpKeys), tells which
    // photos have a sidecar to read; without it every photo's sidecar is looked for.
    void loadMetadata(const PhotoList &photos, bool forSort,
        const std::function<void()> &finished = {}, const QSet<QString> *sidecarKeys = nullptr);
    // Re-applies the filter while metadata arrives, when the filter depends on metadata (words,
    // an advanced search, chosen facet values): at most every 0.8 s unless forced.
    void liveRefilter(bool force);
    // Re-reads the metadata of the photos off the main thread, applies it (with each photo's
    // camera clock offset) and re-applies the filter; then `done`.
    void reloadMeta(const PhotoList &photos, const std::function<void()> &done = {});

    // Ticks a value of a facet in the filter, or unticks it, and applies the filter.
    void toggleFacetValue(Facet facet, const QString &label);
    // Selects the visible photos that have the value, instead of the selection or added to it,
    // and says how many are selected. Refused silently while canAct() is false.
    void selectByFacetValue(Facet facet, const QString &label, bool add);
    // Installs the filter and rebuilds the visible list from photos; the selection keeps only
    // visible photos, the current photo keeps its place when still visible (else the first
    // photo is current), and an empty list returns the large or compare view to the grid.
    void applyFilter(const PhotoFilter &filter);
    // The same with the photos that pass worked out by the caller: `shown` are the photos of
    // photos() that pass `filter`, in order, and `selection` the selected ones among them.
    void installFilter(const PhotoFilter &filter, PhotoList shown, const QSet<QUuid> &selection);
    // Clears the filter; outside search results it also ends a quick search.
    void showAll();

    // Re-sorts photos by the current key and direction (after reading missing metadata for the
    // capture date and dimension keys) and re-applies the filter. Does nothing when another
    // folder was opened while it waited. Returns at once; `finished` runs on the main thread
    // when it has sorted or given up.
    void sortPhotos(const std::function<void()> &finished = {});
    // Sets and stores the sort key and direction and starts a re-sort, even when neither
    // changed.
    void setSort(SortKey key, bool ascending);

    // ---- Marks (marks) -----------------------------------------------------------------------

    // Stores a photo's current marks: the attribute of each of its files at once, then, per the
    // "marksStorage" setting, its XMP sidecar or its folder's marks file (0.4 s after the last
    // change). Returns at once; the writes run on the stores' queues.
    void storeMarks(const std::shared_ptr<Photo> &photo);
    // Routes the marks stores' write failures to the toast. Done once, at start.
    void installMarksErrorRoute();
    // Turns photos by quarter turns (-1 left, +1 right, +2 half a turn) and stores each turn
    // with the photo's other marks; without a list it turns the action targets. Nothing happens
    // while a long operation runs. Photos of disks that are not connected turn on screen only.
    // Two or more photos are reported by a toast.
    void rotateSelection(int turn, const std::optional<PhotoList> &photos = std::nullopt);

    // ---- Opening and loading a folder (model) -------------------------------------------------

    // Produces a folder's scan result off the main thread, given the load's token and a progress
    // callback (a count of files found so far, from any thread).
    using FolderScanner = std::function<ScanResult(
        const LoadToken &token, const std::function<void(int)> &progress)>;

    // Shows a folder: records the step in the history, ends a search unless `keepSearch`, and
    // opens the folder (with its subfolders' photos when `includeSubfolders`). Ignored while a
    // long operation runs.
    void goToFolder(const QString &url, bool includeSubfolders, bool keepSearch);
    // Resets every per-folder field, records the folder as the last and a recent one (outside
    // search results) and starts the load with a fresh token; the previous load's token is
    // cancelled and the previous load stops at its next step. Ignored while a long operation
    // runs.
    void openFolder(
        const QString &url, BrowseMode browse, const QString &title, const FolderScanner &scanner);
    // The button of the placeholder of an unreadable folder. Linux desktops have no setting
    // that grants a program access to every folder, so there is nothing to open.
    void openFullDiskAccessSettings();
    // Puts the folder, by its clean path, at the front of the stored "recentFolders" (at most 12,
    // no duplicates) and of recentFolders.
    void addRecentFolder(const QString &url);
    // The load that openFolder() starts: scan, photos, offsets, sort, publication, pending
    // filter and selection, marks, metadata and the after-load analyses, each step after a wait
    // only while `token` is still the state's load token.
    void loadFolder(const QString &url, BrowseMode browse, const FolderScanner &scanner,
        const std::shared_ptr<LoadToken> &token);
    // The progress callback of a scan: shows the count while the load is current. Any thread.
    void reportScanCount(int count, const std::shared_ptr<LoadToken> &token);
    // Selects and shows the photo pendingSelect names (either file of a pair), then forgets it.
    void restorePendingSelection();
    // Reads the stored marks of the photos of a load (folder files, attributes, sidecars, in the
    // order "marksStorage" sets), applies them, mirrors the folder files' records onto the
    // files' attributes and folds marks found elsewhere back into the folder files (`mirror`).
    // Photos marked by the user since the load published them keep the user's marks. Returns
    // at once; `finished` runs on the main thread when the read is done (not when it stopped
    // because another load began).
    void loadMarks(const PhotoList &photos, const std::shared_ptr<LoadToken> &token,
        const QSet<QString> &xmpKeys, bool mirror, const std::function<void()> &finished = {});
    // The part of loadMarks() after the folder files are in the book, for photos whose folders
    // the book holds: each photo takes the first record in the order of the storage mode
    // (`usesXMP` false: folder file, attribute, sidecar; true: sidecar, attribute, folder file;
    // the sidecar only when its item key is in `xmpKeys`), with the repairs of `mirror`; marks
    // stored in the other mode since (the files' stamps, MarksStore::Stamp) reached only the
    // attributes, which then win, and `mirror` folds them into the folder file. Each
    // step after a wait runs only while `current()` holds; `finished` runs on the main thread
    // when the marks are applied (not when `current()` stopped holding).
    void applyStoredMarks(const PhotoList &photos, const QSet<QString> &xmpKeys, bool usesXMP,
        bool mirror, const std::function<bool()> &current,
        const std::function<void()> &finished = {});

    // ---- Marking photos (model) -------------------------------------------------------------

    // Sets the colour label: of the given photos, or of the action targets with the toggle rule
    // ("toggleSameKey": a colour every target has already clears it) and auto-advance. Every
    // target is stored. Ignored while a long operation runs.
    void setColor(ColorClass color, const std::optional<PhotoList> &photos = std::nullopt);
    // The same for the rating (0 clears it; stored unclamped).
    void setRating(int stars, const std::optional<PhotoList> &photos = std::nullopt);
    // Drops the marks of photos whose files left their folders from those folders' marks files.
    void updateMarksAfterMove(const PhotoList &photos);
    // Queues the writing of the marks of the photos (default: the selected photos) into their XMP
    // sidecars; when the writes are done, a toast says how many were written and which failed.
    void exportMarksToXMP(const std::optional<PhotoList> &photos = std::nullopt);
    // Opens the crop sheet on the current photo (not on a video) when the state can act.
    void startCrop();
    // Stores the crop on the photos (none or the identity removes it) and says so in a toast;
    // offline photos are left alone but counted.
    void setCrop(const std::optional<CropSpec> &crop, const PhotoList &photos);

    // ---- Selection and navigation (model) -------------------------------------------------

    void selectRange(int a, int b);
    // A click on a photo's grid cell with the modifiers held and the click count.
    void clickThumbnail(
        const std::shared_ptr<Photo> &photo, Qt::KeyboardModifiers modifiers, int clickCount = 1);
    // Moves the current photo by `step` (clamped to the list); `extend` grows a range in the grid.
    void moveCurrent(int step, bool extend);
    void selectWithColor(ColorClass color);
    void selectWithoutColor();
    void selectWithRating(int stars);
    void invertSelection();

    // ---- View modes, compare and zoom (model) ---------------------------------------------

    void switchMode(ViewMode mode);
    void showGrid();
    // Opens the compare view on 2 to 4 photos (default: the selected photos).
    void compare(const std::optional<PhotoList> &photos = std::nullopt);
    void syncCurrentToCompare();
    void activateCompare(int pane);
    // Shows the previous (-1) or next (+1) visible photo not already compared in the active pane.
    void stepComparePane(int direction);
    void reportZoom(double shown, double fit);
    void zoomTo(const std::optional<double> &percent);
    // Arrow or loupe in the grid: switches the tool, closes an open loupe when going back to
    // the arrow, and says which tool is on in a toast.
    void toggleGridTool();

    // ---- Keyboard commands (model) ----------------------------------------------------------

    // The culling keys: true when the key was consumed. `window` is the window the key was sent
    // to (none for a key without a window).
    bool handleKey(const QKeyEvent &event, const QWindow *window = nullptr);
    // The same, for a key already in the form the key table speaks.
    bool handleKey(const KeyPress &key);
    void closeLauncher();
    void zoomKey();
    void targetFocusPoint(double percent);

    // ---- Start-up and opened files (model) ----------------------------------------------------

    // Connects the state to the system once: cache pruning, the volume observer, the marks
    // errors, the key monitor, the long-lived services, then the handed-over items or the last
    // folder. Later calls do nothing.
    void start();
    // Opens the first of the given files or folders (a file opens its folder with it selected).
    void openURLs(const QStringList &urls);
    // Files and folders handed to the application: kept until start(), opened at once after.
    void handOver(const QStringList &urls);
    // At quit: tells every task of the state to stop (the folder load and its metadata pass,
    // the sharpness and face passes, the catalogue run, searches, the long operation) and
    // returns at once; nothing is waited for and nothing is published any more.
    void stopTasks();
    // After stopTasks(): waits until the analyses (the sharpness and face passes) have ended, at
    // most until `deadline`, one after the other in the order their waits were added, stopping at
    // the first that has not ended. False when one of them is still inside the measurement or
    // analysis it had begun; the state then must not be destroyed before the process ends.
    bool waitForAnalyses(QDeadlineTimer deadline);

    // ---- Main window controls: the loupe (views) ----------------------------------------------

    // The loupe's share of the mouse watch, offered every left-button press, drag and release
    // before anything else sees it. A press opens the loupe on the thumbnail found under it
    // while the loupe tool is on in the grid of the main window and the state can act; a drag
    // moves it and the release closes it while it is open. True when the event was used, in
    // which case nothing else may see it (no selection change, no drag of files).
    bool handleLoupeEvent(const LoupeEvent &event);

    // ---- The open folder's marks and new photos (model) ------------------------------------

    // Reads the open folder's marks file again, off the main thread, when it was replaced (by
    // another process sharing the folder, or by this one): in folder-file mode, the entries that
    // another process changed reach the book and the photos, without undoing a change of this
    // process that is not on disk yet (MarksBook::takeStoredMarks()).
    void reloadFolderMarks();
    // Puts `fresh` in the place of `old` in the visible list without notifying: the caller
    // publishes the lists right after.
    void swapVisiblePhoto(const std::shared_ptr<Photo> &old, const std::shared_ptr<Photo> &fresh);
    // Clears the "new" badge of one photo (the large view shows it) and lowers newCount.
    void markSeen(const std::shared_ptr<Photo> &photo);
    // Clears the "new" badge of every photo and newCount; a filter of new photos only is
    // switched off and re-applied.
    void clearNewMarks();

    // ---- Application shell (app) ---------------------------------------------------------

    // The stored list "recentFolders" as folder paths, in stored order; empty when absent.
    QStringList loadRecentFolders() const;

    // ---- Menus (app) -----------------------------------------------------------------------

    // Shows again what is shown: the open folder (with its subfolders' photos in tree mode),
    // keeping the search; in search results, the search again (over the disk catalogue when
    // the results came from it). Nothing without an open folder.
    void refresh();
    // Opens the parent of the open folder, without subfolders; nothing at the root of the file
    // system or while canAct() is false.
    void goUp();
    // One step of the zoom: in the large and compare views the zoom times 1.25 (`step` 1 or
    // more) or divided by 1.25, within 5 % to 800 %; in the grid the thumbnail size plus 20
    // points times `step`, within 110 to 320.
    void stepZoom(int step);
    // "Seleccionar todo": in a focused text field its text; otherwise, when canAct(), every
    // visible photo.
    void selectAll();
    // Asks for one folder in a file dialog over the main window and shows it (without
    // subfolders, ending any search); nothing while an operation runs or a sheet is open.
    void chooseFolder();
    // A dialog is a widget, which this folder may not make: the application installs the
    // chooser chooseFolder() runs, once at start (none: chooseFolder() does nothing).
    using FolderChooser = void (*)(AppState &state);
    static void setFolderChooser(FolderChooser chooser);

Q_SIGNALS:
    // ---- Moments the features hear ------------------------------------------------------------
    // Each is emitted on the main thread; the receivers run in the order they were connected.

    // start(), once: the long-lived services start. After the key monitor is installed, before
    // the handed-over items or the last folder are opened.
    void startingUp();
    // stopTasks() at quit, after the state's own tasks were told to stop: every task of the
    // features is told to stop; nothing may be waited for.
    void stoppingTasks();
    // The volume observer saw a volume mounted (its mount point).
    void volumeMounted(const QString &volume);
    // The search shown ends: a folder is gone to without keeping the search, the open folder is
    // closed, the filter is cleared outside search results while words are typed in the quick
    // search, or a search of the disk catalogue takes the results' place. Emitted before the
    // folder is opened, emptied or the filter cleared.
    void leavingSearch();
    // openFolder(): the folder shown is about to be left; its photos and marks are still there.
    void leavingFolder();
    // openFolder(): the per-folder fields were reset for the folder being opened, before its load
    // starts; the watching of the folder left stops.
    void folderReset();
    // A folder load has published its photos and restored the selection; its marks are read next.
    void folderPublished();
    // A folder load has read its photos' metadata, before the filter follows it: what is worked
    // out from the metadata (the bursts) must be there for the filter, which may read it.
    void loadMetadataRead();
    // A folder load's filter has followed the metadata; the watching of the folder and
    // folderLoaded() follow.
    void loadMetadataFiltered();
    // New photos of the open folder were published by a rescan (`arrived`: the photos added and
    // those that completed one already shown); the list is sorted and filtered.
    void photosArrived(const PhotoList &arrived);
    // Photos whose files are gone from the disk left the lists.
    void photosGone();
    // A colour label other than none was set on photos by setColor(), after they were stored.
    void colorSet(const PhotoList &photos, ColorClass color);
    // refresh() in search results: the search runs again.
    void resultsRefreshRequested();
    // The culling keys the features act on (handleKey()), each sent once per key press: Return on
    // an other file's cell (the file), Delete on the photos (the action targets, to the Trash
    // after asking), "b" (compare the current photo's burst), "f" (the zoom steps to the next
    // face), "s" in the compare view (link or free the panes' zoom).
    void otherFileActivated(const QString &file);
    void trashRequested();
    void burstCompareRequested();
    void faceStepRequested();
    void compareLinkToggleRequested();

    // ---- Moments the folder column and the watching hear -------------------------------------

    // goToFolder(): a visit from `from` (none when no folder was open) to `to` starts, before the
    // search is left and the folder opened.
    void goingToFolder(const std::optional<QString> &from, const QString &to);
    // openFolder() of a folder (not the results of a place): the folder column shows the folder.
    // Emitted once the event loop has turned after the open, before the load starts.
    void revealingFolder(const QString &folder);
    // A load of a folder alone (not a tree nor results) has filtered its metadata: the folder is
    // watched from now on. Before folderLoaded().
    void loadWatchDue(const QString &folder);
    // Delete in the grid on a folder's cell (its path): the folder goes to the Trash after asking.
    void folderTrashRequested(const QString &folder);

    // ---- Moments the image loading hears ------------------------------------------------------

    // The visible list, the current photo or the view mode changed (a load published, a click,
    // a step, a filter, a mode switch): the previews around the current photo are made ahead.
    void currentPhotoSettled();
    // openFolder(): the folder being opened is set, before the photos of the one left are
    // cleared: the image work of the folder left is dropped and the loader readied for `url`.
    void openingFolder(const QString &url);
    // moveCurrent() in the large view, before the index moves to `photo`: the time to its
    // preview is taken from here.
    void previewStepping(const std::shared_ptr<Photo> &photo);

public:
    // Cleans a disk cache of what is `days` old, stopping when `stopped` says so. start() runs
    // the prunes added, in order, on a worker of its own.
    using CachePrune = std::function<void(int days, const std::function<bool()> &stopped)>;
    void addCachePrune(CachePrune prune);

private:
    // Drops the list of photos shown before a filter was installed.
    void releaseShown(PhotoList former);
};
