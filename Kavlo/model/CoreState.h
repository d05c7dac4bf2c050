#pragma once

#include "model/BrowseMode.h"
#include "model/Facet.h"
#include "model/GridTool.h"
#include "model/PhotoList.h"
#include "model/SheetKind.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class CatalogState;
class ContactSheetState;
class DragState;
class FileOpsState;
class FocusState;
class GeoState;
class IngestState;
class IPTCState;
class LiveFolder;
class MarksBook;
class Navigator;
class PeopleState;
class Photo;
class Preferences;
class PreselectState;
class SearchState;
class TetherState;
class UploadState;
class ZoomSyncGroup;
struct AppStatePrivate;
struct FacetCount;
struct FocusTarget;
struct OpProgress;
struct PhotoFilter;
struct Toast;

// What the culling core shares and every view watches: the open folder and its photos, the
// filtered visible list, the current photo and the selection, the view mode, the filter and the
// sort, the open sheet, the toast and the progress of a long operation; the objects of the later
// features and the companions (marks book, folder column, compare zoom link); and the queries
// over them. The operations that change it are AppState's, its only subclass: a view that only
// shows the state and calls into feature objects takes a CoreState and does not depend on the
// operations' header.
//
// Observable properties have a getter, a setter and a ...Changed signal. A setter stores the
// value and notifies only when it differs from the stored one, except photos, visible and
// progress, which notify on every write. The setters of cellSize, autoAdvance, showSidebar and
// showInfo also write the stored setting of the same name on every assignment.
class CoreState : public QObject
{
    Q_OBJECT

public:
    // A running task or an installed observer is represented by the object that carries it (a
    // QTimer, a QFutureWatcher, an event filter); deleting that object cancels the task or
    // removes the observer.
    using TaskHandle = QPointer<QObject>;
    using PhotoList = ::PhotoList;

    // How long a toast stays: 3 s, or 6 s when it offers files to reveal.
    struct ToastTiming
    {
        std::chrono::milliseconds plain { 3000 };
        std::chrono::milliseconds withReveal { 6000 };
    };

    // A new application state on the preference store, for a holder that only watches the
    // shared state and calls into the feature objects (a tool, a benchmark, a test): it does
    // not depend on the operations' header.
    static std::unique_ptr<CoreState> make(Preferences &preferences);
    ~CoreState() override;

    // Whether a command may act now: no long operation runs, no sheet and no modal window is up,
    // and the keyboard focus is not in a text field. A false answer is a silent refusal. It
    // changes with progressChanged and activeSheetChanged, and with the keyboard focus.
    bool canAct() const;
    // The preference store the state reads and writes its settings in.
    Preferences &preferences() const;

    // Shows a short message at the bottom of the window for 3 s (6 s when `reveal` lists files
    // to show in the file manager). A later toast replaces it at once and restarts the time.
    void showToast(const QString &message, const QStringList &reveal = {});
    ToastTiming toastTiming() const;
    void setToastTiming(ToastTiming timing);

    // ---- Observable properties ------------------------------------------------------------

    const std::optional<QString> &folder() const;
    void setFolder(const std::optional<QString> &folder);
    // Every photo of the open folder or of the search results, in sort order. Always notifies.
    const PhotoList &photos() const;
    void setPhotos(const PhotoList &photos);
    // The photos that pass the filter, in the same order. Always notifies.
    const PhotoList &visible() const;
    void setVisible(const PhotoList &visible);
    int currentIndex() const;
    void setCurrentIndex(int index);
    const QSet<QUuid> &selection() const;
    void setSelection(const QSet<QUuid> &selection);
    ViewMode mode() const;
    void setMode(ViewMode mode);
    const PhotoFilter &filter() const;
    void setFilter(const PhotoFilter &filter);
    // Stored under "cellSize" on every assignment.
    double cellSize() const;
    void setCellSize(double cellSize);
    int gridColumns() const;
    void setGridColumns(int columns);
    // The rows of cells the grid shows at once: how far Page Up and Page Down move.
    int gridPageRows() const;
    void setGridPageRows(int rows);
    // Stored under "autoAdvance" on every assignment.
    bool autoAdvance() const;
    void setAutoAdvance(bool autoAdvance);
    bool isLoading() const;
    void setLoading(bool loading);
    const std::optional<SheetKind> &activeSheet() const;
    void setActiveSheet(const std::optional<SheetKind> &sheet);
    const std::optional<Toast> &toast() const;
    void setToast(const std::optional<Toast> &toast);
    // Always notifies; modifyProgress() changes it in place (its counters) and notifies.
    const std::optional<OpProgress> &progress() const;
    void setProgress(const std::optional<OpProgress> &progress);
    void modifyProgress(const std::function<void(std::optional<OpProgress> &)> &change);
    const QStringList &recentFolders() const;
    void setRecentFolders(const QStringList &folders);
    const QHash<QString, double> &cameraOffsets() const;
    void setCameraOffsets(const QHash<QString, double> &offsets);
    bool showLauncher() const;
    void setShowLauncher(bool show);
    bool showRecents() const;
    void setShowRecents(bool show);
    const std::optional<FocusTarget> &faceTarget() const;
    void setFaceTarget(const std::optional<FocusTarget> &target);
    // Stored under "showSidebar" on every assignment.
    bool showSidebar() const;
    void setShowSidebar(bool show);
    const QStringList &subfolders() const;
    void setSubfolders(const QStringList &subfolders);
    const std::optional<QString> &selectedFolderCell() const;
    void setSelectedFolderCell(const std::optional<QString> &cell);
    GridTool gridTool() const;
    void setGridTool(GridTool tool);
    const QStringList &otherFiles() const;
    void setOtherFiles(const QStringList &files);
    bool accessDenied() const;
    void setAccessDenied(bool denied);
    SortKey sortKey() const;
    void setSortKey(SortKey key);
    bool sortAscending() const;
    void setSortAscending(bool ascending);
    bool isSorting() const;
    void setSorting(bool sorting);
    // Stored under "showInfo" on every assignment.
    bool showInfo() const;
    void setShowInfo(bool show);
    int metaDone() const;
    void setMetaDone(int done);
    int metaTotal() const;
    void setMetaTotal(int total);
    // Zoom of the large view in percent; none fits the image to the view.
    const std::optional<double> &zoom() const;
    void setZoom(const std::optional<double> &zoom);
    const QList<QUuid> &compareIDs() const;
    void setCompareIDs(const QList<QUuid> &ids);
    int compareActive() const;
    void setCompareActive(int index);
    double zoomFit() const;
    void setZoomFit(double percent);
    BrowseMode browseMode() const;
    void setBrowseMode(BrowseMode mode);
    const QString &resultsTitle() const;
    void setResultsTitle(const QString &title);
    int folderCount() const;
    void setFolderCount(int count);
    int scanCount() const;
    void setScanCount(int count);
    bool truncatedScan() const;
    void setTruncatedScan(bool truncated);
    bool secondScreenOn() const;
    void setSecondScreenOn(bool on);
    const std::optional<QString> &resultsPlace() const;
    void setResultsPlace(const std::optional<QString> &place);
    int newCount() const;
    void setNewCount(int count);

    // ---- Feature objects ---------------------------------------------------------------------
    // A later feature keeps its state and operations in an object of its own folder. The state
    // owns it: the accessor, defined in the feature's folder, makes it on first use, and the
    // state destroys them, last made first, once its analyses have ended.

    // In the order of their subsystems.
    DragState &drag() const; // fileops/DragState.cpp
    FileOpsState &fileOps() const; // fileops/FileOpsState.cpp
    FocusState &focus() const; // focus/FocusState.cpp
    IngestState &ingest() const; // ingest/IngestState.cpp
    TetherState &tether() const; // tether/TetherState.cpp
    UploadState &upload() const; // upload/UploadState.cpp
    PeopleState &people() const; // people/PeopleState.cpp
    PreselectState &preselect() const; // preselect/PreselectState.cpp
    SearchState &search() const; // search/SearchState.cpp
    IPTCState &iptc() const; // iptc/IPTCState.cpp
    GeoState &geo() const; // geo/GeoState.cpp
    CatalogState &catalog() const; // catalog/CatalogState.cpp
    ContactSheetState &contactSheet() const; // contactsheet/ContactSheetState.cpp

    // Where the state keeps them.
    enum class FeatureSlot {
        navigator,
        liveFolder,
        drag,
        fileOps,
        focus,
        ingest,
        tether,
        upload,
        people,
        preselect,
        search,
        iptc,
        geo,
        catalog,
        contactSheet,
        count
    };
    // The feature object in the slot once it has been made; none before (asking makes nothing,
    // for the calls at quit that must not start a feature).
    QObject *featureObject(FeatureSlot slot) const;

    // ---- Companion objects, made once --------------------------------------------------------

    ZoomSyncGroup &compareSync() const;
    // The model of the folder column, kept in a slot like the feature objects and made on first
    // use (navigation/Navigator.cpp); the feature maker makes it with the state.
    Navigator &navigator() const;
    // The watch of the open folder: its watcher, rescans and arrivals, kept in a slot the same
    // way (navigation/LiveFolder.cpp); the feature maker makes it with the state.
    LiveFolder &liveFolder() const;
    MarksBook &book() const;

    // The application state this is the shared part of, for handing on to the views and objects
    // that change it (its operations are declared in model/AppState.h).
    AppState &app() const;

    // ---- Queries ---------------------------------------------------------------------------

    // The values of a facet among the photos that pass every other part of the filter, with
    // their counts, in display order; chosen values that no photo has stay listed with 0.
    QList<FacetCount> facetCounts(Facet facet) const;
    // The photos the info panel describes: the selected photos in the grid, else the current
    // photo.
    PhotoList infoTargets() const;

    // The photo at currentIndex in visible; none when the index lies outside.
    std::shared_ptr<Photo> current() const;
    // The selected visible photos in visible order; the current photo alone when nothing is
    // selected.
    PhotoList selectedPhotos() const;

    // The photos a marking command acts on: in the grid the selected visible photos in visible
    // order (the current photo alone when nothing is selected), in the large view the current
    // photo, in the compare view the photo of the active pane; possibly none.
    PhotoList actionTargets() const;
    // The photos of the compare view, in pane order, and the photo of the active pane.
    PhotoList comparePhotos() const;
    std::shared_ptr<Photo> activeComparePhoto() const;

    // ---- Questions the features answer -------------------------------------------------------

    // Whether words are typed in the quick search: true when one of the questions added says so.
    bool searchWordsTyped() const;
    void addSearchWordsQuestion(std::function<bool()> question);
    // Whether a camera's images are being received (by cable or over the network): true when
    // one of the questions added says so.
    bool cameraReceiving() const;
    void addCameraReceivingQuestion(std::function<bool()> question);

Q_SIGNALS:
    void folderChanged();
    void photosChanged();
    void visibleChanged();
    void currentIndexChanged();
    void selectionChanged();
    void modeChanged();
    void filterChanged();
    void cellSizeChanged();
    void gridColumnsChanged();
    void gridPageRowsChanged();
    void autoAdvanceChanged();
    void loadingChanged();
    void activeSheetChanged();
    void toastChanged();
    void progressChanged();
    void recentFoldersChanged();
    void cameraOffsetsChanged();
    void showLauncherChanged();
    void showRecentsChanged();
    void faceTargetChanged();
    void showSidebarChanged();
    void subfoldersChanged();
    void selectedFolderCellChanged();
    void gridToolChanged();
    void otherFilesChanged();
    void accessDeniedChanged();
    void sortKeyChanged();
    void sortAscendingChanged();
    void sortingChanged();
    void showInfoChanged();
    void metaDoneChanged();
    void metaTotalChanged();
    void zoomChanged();
    void compareIDsChanged();
    void compareActiveChanged();
    void zoomFitChanged();
    void browseModeChanged();
    void resultsTitleChanged();
    void folderCountChanged();
    void scanCountChanged();
    void truncatedScanChanged();
    void secondScreenOnChanged();
    void resultsPlaceChanged();
    void newCountChanged();
    // A folder load has run all its steps (not emitted for a load overtaken by another).
    void folderLoaded();
    // The application has written files into these folders (standardized paths), or made them:
    // an export, an import, a camera's reception (LiveFolder::noteWrittenFiles). Views that tell
    // what a folder holds count it again.
    void foldersWritten(const QStringList &folders);

protected:
    // Only AppState makes one; it fills in the settings the state mirrors.
    CoreState(Preferences &preferences, QObject *parent);

    template<typename T> T &feature(FeatureSlot slot) const
    {
        if (QObject *object = featureObject(slot))
            return *static_cast<T *>(object);
        auto *made = new T(const_cast<CoreState &>(*this));
        adoptFeature(slot, made);
        return *made;
    }
    void adoptFeature(FeatureSlot slot, QObject *object) const;

    std::unique_ptr<AppStatePrivate> d;
};
