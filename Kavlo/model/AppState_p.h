#pragma once

#include <atomic>

// The data of AppState, for the units that define its operations (in this folder and in the
// folders of the features that add operations to it).

#include "model/AppState.h"

#include <QFuture>

#include "marks/MarksBook.h"
#include "model/CancelFlag.h"
#include "model/FocusTarget.h"
#include "model/LoadToken.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "model/ZoomSyncGroup.h"

class QTimer;

struct AppStatePrivate
{
    Preferences *preferences = nullptr;

    // The feature objects by slot, and in the order they were made (the state deletes them).
    QObject *features[int(AppState::FeatureSlot::count)] = {};
    QList<QObject *> featuresMade;
    // The questions and the quit waits the features added.
    QList<std::function<bool()>> searchWordsQuestions;
    QList<std::function<bool()>> cameraReceivingQuestions;
    QList<std::function<bool(QDeadlineTimer)>> analysisEnds;
    QList<std::function<void(int, const std::function<bool()> &)>> cachePrunes;

    std::optional<QString> folder;
    AppState::PhotoList photos;
    AppState::PhotoList visible;
    // The photos `visible` was drawn from by applyFilter(), shared with `photos` while they are
    // the same list; empty when `visible` was set otherwise.
    AppState::PhotoList visibleFrom;
    int currentIndex = 0;
    QSet<QUuid> selection;
    ViewMode mode = ViewMode::grid;
    PhotoFilter filter;
    double cellSize = 170;
    int gridColumns = 1;
    int gridPageRows = 1;
    bool autoAdvance = false;
    bool isLoading = false;
    std::optional<SheetKind> activeSheet;
    std::optional<Toast> toast;
    std::optional<OpProgress> progress;
    QStringList recentFolders;
    QHash<QString, double> cameraOffsets;
    bool showLauncher = false;
    bool showRecents = false;
    std::optional<FocusTarget> faceTarget;
    AppState::FaceCycle faceCycle;
    // Raised at quit: the pruning of the image caches started with the state ends early.
    std::shared_ptr<std::atomic_bool> pruneStop = std::make_shared<std::atomic_bool>(false);
    bool showSidebar = true;
    QStringList subfolders;
    std::optional<QString> selectedFolderCell;
    GridTool gridTool = GridTool::arrow;
    QStringList otherFiles;
    bool accessDenied = false;
    SortKey sortKey = SortKey::name;
    bool sortAscending = true;
    bool isSorting = false;
    bool showInfo = true;
    int metaDone = 0;
    int metaTotal = 0;
    std::optional<double> zoom;
    QList<QUuid> compareIDs;
    AppState::TaskHandle mountObserver;
    int compareActive = 0;
    std::unique_ptr<ZoomSyncGroup> compareSync;
    double zoomFit = 100;
    BrowseMode browseMode = BrowseMode::folder;
    QString resultsTitle;
    int folderCount = 0;
    int scanCount = 0;
    bool truncatedScan = false;
    std::shared_ptr<LoadToken> loadToken;
    std::optional<PhotoFilter> pendingFilter;
    std::optional<QString> pendingSelect;
    QDateTime lastLiveRefresh;
    std::unique_ptr<MarksBook> book;
    bool secondScreenOn = false;
    std::optional<QString> resultsPlace;
    AppState::TaskHandle keyMonitor;
    bool started = false;
    std::optional<int> anchorIndex;
    int stepDirection = 1;
    // The running toast timer (a child of the state, so it dies with it).
    QTimer *toastTask = nullptr;
    AppState::ToastTiming toastTiming;
    std::shared_ptr<CancelFlag> cancelFlag;
    int newCount = 0;

    // ---- Culling state ----
    // Photos whose marks the user set since the current load began: the marks read by the load
    // do not overwrite them.
    QSet<QUuid> markedSinceLoad;
    // Files and folders handed to the application before start().
    QStringList pendingURLs;
    bool handOverReady = false;
};
