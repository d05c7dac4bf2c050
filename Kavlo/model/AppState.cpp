#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/BackgroundTask.h"
#include "model/TextFocus.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

AppState::AppState(QObject *parent)
    : AppState(Preferences::shared(), parent)
{
}

AppState::AppState(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<AppStatePrivate>())
{
    d->preferences = &preferences;

    // The stored settings the state mirrors; a value of the wrong kind counts as absent.
    d->cellSize = preferences.doubleValue(QStringLiteral("cellSize")).value_or(170.0);
    d->gridColumns = 1;
    d->autoAdvance = preferences.boolValue(QStringLiteral("autoAdvance")).value_or(false);
    d->recentFolders = loadRecentFolders();
    d->faceCycle = FaceCycle{};
    d->showSidebar = preferences.boolValue(QStringLiteral("showSidebar")).value_or(true);
    const std::optional<QString> storedSortKey = preferences.string(QStringLiteral("sortKey"));
    d->sortKey = SortKeys::fromRaw(storedSortKey.value_or(QString())).value_or(SortKey::name);
    d->sortAscending = preferences.boolValue(QStringLiteral("sortAscending")).value_or(true);
    d->showInfo = preferences.boolValue(QStringLiteral("showInfo")).value_or(true);
    d->zoom = std::nullopt;
    d->compareSync = std::make_unique<ZoomSyncGroup>(preferences);
    d->zoomFit = 100;
    d->navigator = std::make_unique<Navigator>(preferences);
    d->lastLiveRefresh = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    d->book = std::make_unique<MarksBook>();
    d->stepDirection = 1;
}

AppState::~AppState()
{
    // The sharpness pass runs on the shared utility pool: its files not yet begun are passed
    // over and its running chunk is waited for, so that nothing of it outlives the state (nor,
    // at the end of the process, the libraries it measures with).
    // So are the face passes, which hand their results to the state: their photos not yet
    // analysed are passed over and the analyses under way give up at their next step.
    waitForAnalyses(QDeadlineTimer::Forever);
    // Then the features: they may still speak to the state as they end.
    while (!d->featuresMade.isEmpty())
        delete d->featuresMade.takeLast();
}

bool AppState::waitForAnalyses(QDeadlineTimer deadline)
{
    return endSharpness(deadline) && endFacePasses(deadline);
}

template<typename T>
void AppState::assign(T &member, const T &value, void (AppState::*changed)())
{
    if (member == value)
        return;
    member = value;
    Q_EMIT(this->*changed)();
}

bool AppState::canAct() const
{
    if (d->progress)
        return false;
    if (d->activeSheet)
        return false;
    // Without a graphical application (the probe) there are no windows to ask about.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    if (QGuiApplication::modalWindow())
        return false;
    // Typing in a text field must not trigger commands.
    return !TextFocus::isActive();
}

void AppState::showToast(const QString &message, const QStringList &reveal)
{
    // A later toast cancels the earlier timer, so it never clears this one early.
    delete d->toastTask;
    d->toastTask = nullptr;

    setToast(Toast{QUuid::createUuid(), message, reveal});

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(reveal.isEmpty() ? d->toastTiming.plain : d->toastTiming.withReveal);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (d->toastTask != timer)
            return;
        d->toastTask = nullptr;
        timer->deleteLater();
        setToast(std::nullopt);
    });
    d->toastTask = timer;
    timer->start();
}

AppState::ToastTiming AppState::toastTiming() const
{
    return d->toastTiming;
}

void AppState::setToastTiming(ToastTiming timing)
{
    d->toastTiming = timing;
}

void AppState::modifyProgress(const std::function<void(std::optional<OpProgress> &)> &change)
{
    change(d->progress);
    Q_EMIT progressChanged();
}

QStringList AppState::loadRecentFolders() const
{
    return d->preferences->stringList(QStringLiteral("recentFolders")).value_or(QStringList());
}

void AppState::swapVisiblePhoto(const std::shared_ptr<Photo> &old,
                                const std::shared_ptr<Photo> &fresh)
{
    const qsizetype shown = d->visible.indexOf(old);
    if (shown >= 0)
        d->visible[shown] = fresh;
}

// ---- Feature objects --------------------------------------------------------------------------

QObject *AppState::featureObject(FeatureSlot slot) const
{
    return d->features[int(slot)];
}

void AppState::adoptFeature(FeatureSlot slot, QObject *object) const
{
    d->features[int(slot)] = object;
    d->featuresMade.append(object);
}

// ---- Companion objects--------------------------------------------------------------------

ZoomSyncGroup &AppState::compareSync() const
{
    return *d->compareSync;
}

Navigator &AppState::navigator() const
{
    return *d->navigator;
}

MarksBook &AppState::book() const
{
    return *d->book;
}

// ---- Observable properties ----------------------------------------------------------------

Preferences &AppState::preferences() const
{
    return *d->preferences;
}

const std::optional<QString> &AppState::folder() const
{
    return d->folder;
}

void AppState::setFolder(const std::optional<QString> &value)
{
    assign(d->folder, value, &AppState::folderChanged);
}

const AppState::PhotoList &AppState::photos() const
{
    return d->photos;
}

void AppState::setPhotos(const AppState::PhotoList &value)
{
    d->photos = value;
    Q_EMIT photosChanged();
}

const AppState::PhotoList &AppState::visible() const
{
    return d->visible;
}

void AppState::setVisible(const AppState::PhotoList &value)
{
    d->visible = value;
    d->visibleFrom.clear();
    Q_EMIT visibleChanged();
}

int AppState::currentIndex() const
{
    return d->currentIndex;
}

void AppState::setCurrentIndex(int value)
{
    assign(d->currentIndex, value, &AppState::currentIndexChanged);
}

const QSet<QUuid> &AppState::selection() const
{
    return d->selection;
}

void AppState::setSelection(const QSet<QUuid> &value)
{
    assign(d->selection, value, &AppState::selectionChanged);
}

ViewMode AppState::mode() const
{
    return d->mode;
}

void AppState::setMode(ViewMode value)
{
    assign(d->mode, value, &AppState::modeChanged);
}

const PhotoFilter &AppState::filter() const
{
    return d->filter;
}

void AppState::setFilter(const PhotoFilter &value)
{
    assign(d->filter, value, &AppState::filterChanged);
}

double AppState::cellSize() const
{
    return d->cellSize;
}

void AppState::setCellSize(double value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("cellSize"), value);
    assign(d->cellSize, value, &AppState::cellSizeChanged);
}

int AppState::gridColumns() const
{
    return d->gridColumns;
}

void AppState::setGridColumns(int value)
{
    assign(d->gridColumns, value, &AppState::gridColumnsChanged);
}

bool AppState::autoAdvance() const
{
    return d->autoAdvance;
}

void AppState::setAutoAdvance(bool value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("autoAdvance"), value);
    assign(d->autoAdvance, value, &AppState::autoAdvanceChanged);
}

bool AppState::isLoading() const
{
    return d->isLoading;
}

void AppState::setLoading(bool value)
{
    assign(d->isLoading, value, &AppState::loadingChanged);
}

const std::optional<SheetKind> &AppState::activeSheet() const
{
    return d->activeSheet;
}

void AppState::setActiveSheet(const std::optional<SheetKind> &value)
{
    assign(d->activeSheet, value, &AppState::activeSheetChanged);
}

const std::optional<Toast> &AppState::toast() const
{
    return d->toast;
}

void AppState::setToast(const std::optional<Toast> &value)
{
    assign(d->toast, value, &AppState::toastChanged);
}

const std::optional<OpProgress> &AppState::progress() const
{
    return d->progress;
}

void AppState::setProgress(const std::optional<OpProgress> &value)
{
    d->progress = value;
    Q_EMIT progressChanged();
}

const QStringList &AppState::recentFolders() const
{
    return d->recentFolders;
}

void AppState::setRecentFolders(const QStringList &value)
{
    assign(d->recentFolders, value, &AppState::recentFoldersChanged);
}

const QHash<QString, double> &AppState::cameraOffsets() const
{
    return d->cameraOffsets;
}

void AppState::setCameraOffsets(const QHash<QString, double> &value)
{
    assign(d->cameraOffsets, value, &AppState::cameraOffsetsChanged);
}

bool AppState::showLauncher() const
{
    return d->showLauncher;
}

void AppState::setShowLauncher(bool value)
{
    assign(d->showLauncher, value, &AppState::showLauncherChanged);
}

bool AppState::showRecents() const
{
    return d->showRecents;
}

void AppState::setShowRecents(bool value)
{
    assign(d->showRecents, value, &AppState::showRecentsChanged);
}

const std::optional<FocusTarget> &AppState::faceTarget() const
{
    return d->faceTarget;
}

void AppState::setFaceTarget(const std::optional<FocusTarget> &value)
{
    assign(d->faceTarget, value, &AppState::faceTargetChanged);
}

bool AppState::showSidebar() const
{
    return d->showSidebar;
}

void AppState::setShowSidebar(bool value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("showSidebar"), value);
    assign(d->showSidebar, value, &AppState::showSidebarChanged);
}

const QStringList &AppState::subfolders() const
{
    return d->subfolders;
}

void AppState::setSubfolders(const QStringList &value)
{
    assign(d->subfolders, value, &AppState::subfoldersChanged);
}

const std::optional<QString> &AppState::selectedFolderCell() const
{
    return d->selectedFolderCell;
}

void AppState::setSelectedFolderCell(const std::optional<QString> &value)
{
    assign(d->selectedFolderCell, value, &AppState::selectedFolderCellChanged);
}

GridTool AppState::gridTool() const
{
    return d->gridTool;
}

void AppState::setGridTool(GridTool value)
{
    assign(d->gridTool, value, &AppState::gridToolChanged);
}

const QStringList &AppState::otherFiles() const
{
    return d->otherFiles;
}

void AppState::setOtherFiles(const QStringList &value)
{
    assign(d->otherFiles, value, &AppState::otherFilesChanged);
}

bool AppState::accessDenied() const
{
    return d->accessDenied;
}

void AppState::setAccessDenied(bool value)
{
    assign(d->accessDenied, value, &AppState::accessDeniedChanged);
}

SortKey AppState::sortKey() const
{
    return d->sortKey;
}

void AppState::setSortKey(SortKey value)
{
    assign(d->sortKey, value, &AppState::sortKeyChanged);
}

bool AppState::sortAscending() const
{
    return d->sortAscending;
}

void AppState::setSortAscending(bool value)
{
    assign(d->sortAscending, value, &AppState::sortAscendingChanged);
}

bool AppState::isSorting() const
{
    return d->isSorting;
}

void AppState::setSorting(bool value)
{
    assign(d->isSorting, value, &AppState::sortingChanged);
}

bool AppState::showInfo() const
{
    return d->showInfo;
}

void AppState::setShowInfo(bool value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("showInfo"), value);
    assign(d->showInfo, value, &AppState::showInfoChanged);
}

int AppState::metaDone() const
{
    return d->metaDone;
}

void AppState::setMetaDone(int value)
{
    assign(d->metaDone, value, &AppState::metaDoneChanged);
}

int AppState::metaTotal() const
{
    return d->metaTotal;
}

void AppState::setMetaTotal(int value)
{
    assign(d->metaTotal, value, &AppState::metaTotalChanged);
}

const std::optional<double> &AppState::zoom() const
{
    return d->zoom;
}

void AppState::setZoom(const std::optional<double> &value)
{
    assign(d->zoom, value, &AppState::zoomChanged);
}

const QList<QUuid> &AppState::compareIDs() const
{
    return d->compareIDs;
}

void AppState::setCompareIDs(const QList<QUuid> &value)
{
    assign(d->compareIDs, value, &AppState::compareIDsChanged);
}

int AppState::compareActive() const
{
    return d->compareActive;
}

void AppState::setCompareActive(int value)
{
    assign(d->compareActive, value, &AppState::compareActiveChanged);
}

double AppState::zoomFit() const
{
    return d->zoomFit;
}

void AppState::setZoomFit(double value)
{
    assign(d->zoomFit, value, &AppState::zoomFitChanged);
}

BrowseMode AppState::browseMode() const
{
    return d->browseMode;
}

void AppState::setBrowseMode(BrowseMode value)
{
    assign(d->browseMode, value, &AppState::browseModeChanged);
}

const QString &AppState::resultsTitle() const
{
    return d->resultsTitle;
}

void AppState::setResultsTitle(const QString &value)
{
    assign(d->resultsTitle, value, &AppState::resultsTitleChanged);
}

int AppState::folderCount() const
{
    return d->folderCount;
}

void AppState::setFolderCount(int value)
{
    assign(d->folderCount, value, &AppState::folderCountChanged);
}

int AppState::scanCount() const
{
    return d->scanCount;
}

void AppState::setScanCount(int value)
{
    assign(d->scanCount, value, &AppState::scanCountChanged);
}

bool AppState::truncatedScan() const
{
    return d->truncatedScan;
}

void AppState::setTruncatedScan(bool value)
{
    assign(d->truncatedScan, value, &AppState::truncatedScanChanged);
}

bool AppState::secondScreenOn() const
{
    return d->secondScreenOn;
}

void AppState::setSecondScreenOn(bool value)
{
    assign(d->secondScreenOn, value, &AppState::secondScreenOnChanged);
}

const std::optional<QString> &AppState::resultsPlace() const
{
    return d->resultsPlace;
}

void AppState::setResultsPlace(const std::optional<QString> &value)
{
    assign(d->resultsPlace, value, &AppState::resultsPlaceChanged);
}

int AppState::newCount() const
{
    return d->newCount;
}

void AppState::setNewCount(int value)
{
    assign(d->newCount, value, &AppState::newCountChanged);
}

// ---- Plain properties ---------------------------------------------------------------------

const AppState::FaceCycle &AppState::faceCycle() const
{
    return d->faceCycle;
}

void AppState::setFaceCycle(const AppState::FaceCycle &value)
{
    d->faceCycle = value;
}

AppState::TaskHandle AppState::mountObserver() const
{
    return d->mountObserver;
}

void AppState::setMountObserver(AppState::TaskHandle value)
{
    d->mountObserver = value;
}

const std::shared_ptr<LoadToken> &AppState::loadToken() const
{
    return d->loadToken;
}

void AppState::setLoadToken(std::shared_ptr<LoadToken> value)
{
    d->loadToken = std::move(value);
}

const std::optional<PhotoFilter> &AppState::pendingFilter() const
{
    return d->pendingFilter;
}

void AppState::setPendingFilter(const std::optional<PhotoFilter> &value)
{
    d->pendingFilter = value;
}

const std::optional<QString> &AppState::pendingSelect() const
{
    return d->pendingSelect;
}

void AppState::setPendingSelect(const std::optional<QString> &value)
{
    d->pendingSelect = value;
}

const QDateTime &AppState::lastLiveRefresh() const
{
    return d->lastLiveRefresh;
}

void AppState::setLastLiveRefresh(const QDateTime &value)
{
    d->lastLiveRefresh = value;
}

AppState::TaskHandle AppState::keyMonitor() const
{
    return d->keyMonitor;
}

void AppState::setKeyMonitor(AppState::TaskHandle value)
{
    d->keyMonitor = value;
}

bool AppState::started() const
{
    return d->started;
}

void AppState::setStarted(bool value)
{
    d->started = value;
}

const std::optional<int> &AppState::anchorIndex() const
{
    return d->anchorIndex;
}

void AppState::setAnchorIndex(const std::optional<int> &value)
{
    d->anchorIndex = value;
}

int AppState::stepDirection() const
{
    return d->stepDirection;
}

void AppState::setStepDirection(int value)
{
    d->stepDirection = value;
}

const std::shared_ptr<CancelFlag> &AppState::cancelFlag() const
{
    return d->cancelFlag;
}

void AppState::setCancelFlag(std::shared_ptr<CancelFlag> value)
{
    d->cancelFlag = std::move(value);
}

const std::shared_ptr<FolderWatcher> &AppState::watcher() const
{
    return d->watcher;
}

void AppState::setWatcher(std::shared_ptr<FolderWatcher> value)
{
    d->watcher = std::move(value);
}

AppState::TaskHandle AppState::watchTask() const
{
    return d->watchTask;
}

void AppState::setWatchTask(AppState::TaskHandle value)
{
    d->watchTask = value;
}

AppState::TaskHandle AppState::subfolderTask() const
{
    return d->subfolderTask;
}

void AppState::setSubfolderTask(AppState::TaskHandle value)
{
    d->subfolderTask = value;
}

const QHash<QString, qint64> &AppState::watchPending() const
{
    return d->watchPending;
}

void AppState::setWatchPending(const QHash<QString, qint64> &value)
{
    d->watchPending = value;
}

