/*
 * Holds the application's shared state in one private struct and gives its observable values a
 * getter and a signalling setter. The setters go through assignNotifying, except those for photos,
 * visible and progress, which assign and emit on every call. Cell size, auto-advance, sidebar and
 * info panel are also written to the preferences, before the signal. Around these values the code
 * runs the toast timer, decides whether commands may act, and keeps the feature objects and the
 * questions that features register.
 */
#include "model/CoreState.h"

#include "model/AppState_p.h"
#include "model/Notify.h"
#include "model/TextFocus.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

CoreState::CoreState(Preferences &preferences, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<AppStatePrivate>())
{
    // Kept by address and not owned, so the preferences must outlive every use made of them
    // through this state.
    d->preferences = &preferences;
    // A setting that cannot be stored is told, not only logged.
    connect(&preferences, &Preferences::writeFailed, this,
        [this](const QString &text) { showToast(text); });
}

// Defaulted in this unit because the unique_ptr needs the complete AppStatePrivate to delete it.
// The struct goes first; the toast timer, a child object, is deleted afterwards by QObject's
// destructor.
CoreState::~CoreState() = default;

// The first refusal wins. Progress and sheet are tested first because they count with or without
// windows; the tests after them need a QGuiApplication.
bool CoreState::canAct() const
{
    if (d->progress)
        return false;
    if (d->activeSheet)
        return false;
    // Without a graphical application (the probe) there are no windows to ask about.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    // A modal window blocks commands even when activeSheet is empty.
    if (QGuiApplication::modalWindow())
        return false;
    // Typing in a text field must not trigger commands.
    return !TextFocus::isActive();
}

void CoreState::showToast(const QString &message, const QStringList &reveal)
{
    // A later toast cancels the earlier timer, so it never clears this one early.
    delete d->toastTask;
    // Reset right after the delete: setToast signals before the new timer is assigned, and a slot
    // that calls showToast again would otherwise delete the same pointer twice.
    d->toastTask = nullptr;

    // The fresh identifier tells two toasts with the same text apart.
    setToast(Toast { QUuid::createUuid(), message, reveal });

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Qt's default coarse timer may be off by five percent of the interval.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(reveal.isEmpty() ? d->toastTiming.plain : d->toastTiming.withReveal);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        // A timer that is no longer the current one must leave the newer toast alone.
        if (d->toastTask != timer)
            return;
        // Forgotten before the toast is cleared, so that a showToast called from that signal does
        // not delete the timer whose slot is still running.
        d->toastTask = nullptr;
        // Deferred because the timer is still emitting; a plain delete would destroy it, and this
        // lambda with it, in the middle of the call.
        timer->deleteLater();
        setToast(std::nullopt);
    });
    d->toastTask = timer;
    timer->start();
}

CoreState::ToastTiming CoreState::toastTiming() const
{
    return d->toastTiming;
}

void CoreState::setToastTiming(ToastTiming timing)
{
    // showToast reads the timing when it builds its timer, so a toast already on screen keeps the
    // interval it started with.
    d->toastTiming = timing;
}

void CoreState::modifyProgress(const std::function<void(std::optional<OpProgress> &)> &change)
{
    // The callback gets the live value, which may be empty, and can edit the counters in place or
    // reset it. One signal follows, whether or not anything was altered.
    change(d->progress);
    Q_EMIT progressChanged();
}

// ---- Feature objects --------------------------------------------------------------------------

QObject *CoreState::featureObject(FeatureSlot slot) const
{
    // The slot must be below FeatureSlot::count, the length of the array; one not yet filled reads
    // as null.
    return d->features[int(slot)];
}

// Can be const because the writes go through d, and a unique_ptr does not pass constness on to
// what it points to.
void CoreState::adoptFeature(FeatureSlot slot, QObject *object) const
{
    d->features[int(slot)] = object;
    // Adopt each object once: this list records the order of making for the deletion, and a second
    // call would enter the object twice.
    d->featuresMade.append(object);
}

// ---- Questions the features answer ------------------------------------------------------------

bool CoreState::searchWordsTyped() const
{
    // Stops at the first question that answers true, so a question must not count on being called
    // each time.
    return std::any_of(d->searchWordsQuestions.cbegin(), d->searchWordsQuestions.cend(),
        [](const std::function<bool()> &question) { return question(); });
}

void CoreState::addSearchWordsQuestion(std::function<bool()> question)
{
    // Stays in the list, so whatever the function captures must remain valid for as long as
    // searchWordsTyped may be called.
    d->searchWordsQuestions.append(std::move(question));
}

bool CoreState::cameraReceiving() const
{
    // Asked afresh on each call, with nothing cached; with no question added the answer is false.
    return std::any_of(d->cameraReceivingQuestions.cbegin(), d->cameraReceivingQuestions.cend(),
        [](const std::function<bool()> &question) { return question(); });
}

void CoreState::addCameraReceivingQuestion(std::function<bool()> question)
{
    d->cameraReceivingQuestions.append(std::move(question));
}

// ---- Companion objects--------------------------------------------------------------------

ZoomSyncGroup &CoreState::compareSync() const
{
    // The pointer starts out null and the constructor above leaves it so; the group must have been
    // made before this is called.
    return *d->compareSync;
}

MarksBook &CoreState::book() const
{
    // The same precondition as for compareSync: the book has to be set first.
    return *d->book;
}

// ---- Observable properties ----------------------------------------------------------------

Preferences &CoreState::preferences() const
{
    return *d->preferences;
}

const std::optional<QString> &CoreState::folder() const
{
    return d->folder;
}

void CoreState::setFolder(const std::optional<QString> &value)
{
    // Sets and signals the path alone; the photo lists are not touched here.
    assignNotifying(*this, d->folder, value, &CoreState::folderChanged);
}

const CoreState::PhotoList &CoreState::photos() const
{
    return d->photos;
}

void CoreState::setPhotos(const CoreState::PhotoList &value)
{
    // Leaves `visible` as it was, so a caller that replaces the list must also bring the shown one
    // up to date, as sortPhotos does by calling applyFilter straight afterwards.
    d->photos = value;
    Q_EMIT photosChanged();
}

const CoreState::PhotoList &CoreState::visible() const
{
    return d->visible;
}

void CoreState::setVisible(const CoreState::PhotoList &value)
{
    d->visible = value;
    // A list set directly was not drawn by applyFilter, and the old source would tie it to photos
    // it did not come from. Cleared before the signal, so slots see both fields in step.
    d->visibleFrom.clear();
    Q_EMIT visibleChanged();
}

int CoreState::currentIndex() const
{
    return d->currentIndex;
}

void CoreState::setCurrentIndex(int value)
{
    // The value is not held against the size of `visible`; callers look the index up first, as
    // showGrid does, and skip the call when it is negative.
    assignNotifying(*this, d->currentIndex, value, &CoreState::currentIndexChanged);
}

const QSet<QUuid> &CoreState::selection() const
{
    return d->selection;
}

void CoreState::setSelection(const QSet<QUuid> &value)
{
    // Identifiers, not positions: a re-sort moves photos without changing which are selected,
    // whereas currentIndex may then point at another photo.
    assignNotifying(*this, d->selection, value, &CoreState::selectionChanged);
}

ViewMode CoreState::mode() const
{
    return d->mode;
}

void CoreState::setMode(ViewMode value)
{
    // The rule that modes other than the grid need a current photo is kept by switchMode; a direct
    // call goes without that test.
    assignNotifying(*this, d->mode, value, &CoreState::modeChanged);
}

const PhotoFilter &CoreState::filter() const
{
    return d->filter;
}

void CoreState::setFilter(const PhotoFilter &value)
{
    assignNotifying(*this, d->filter, value, &CoreState::filterChanged);
}

double CoreState::cellSize() const
{
    return d->cellSize;
}

void CoreState::setCellSize(double value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("cellSize"), value);
    assignNotifying(*this, d->cellSize, value, &CoreState::cellSizeChanged);
}

int CoreState::gridColumns() const
{
    return d->gridColumns;
}

void CoreState::setGridColumns(int value)
{
    assignNotifying(*this, d->gridColumns, value, &CoreState::gridColumnsChanged);
}

int CoreState::gridPageRows() const
{
    return d->gridPageRows;
}

void CoreState::setGridPageRows(int value)
{
    assignNotifying(*this, d->gridPageRows, value, &CoreState::gridPageRowsChanged);
}

bool CoreState::autoAdvance() const
{
    return d->autoAdvance;
}

void CoreState::setAutoAdvance(bool value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("autoAdvance"), value);
    assignNotifying(*this, d->autoAdvance, value, &CoreState::autoAdvanceChanged);
}

bool CoreState::isLoading() const
{
    return d->isLoading;
}

void CoreState::setLoading(bool value)
{
    assignNotifying(*this, d->isLoading, value, &CoreState::loadingChanged);
}

const std::optional<SheetKind> &CoreState::activeSheet() const
{
    return d->activeSheet;
}

void CoreState::setActiveSheet(const std::optional<SheetKind> &value)
{
    // While this holds a value canAct refuses commands; passing nullopt, as openURLs does, lifts
    // that.
    assignNotifying(*this, d->activeSheet, value, &CoreState::activeSheetChanged);
}

const std::optional<Toast> &CoreState::toast() const
{
    return d->toast;
}

void CoreState::setToast(const std::optional<Toast> &value)
{
    // Sets no expiry of its own. The timer belongs to showToast, and one already running would
    // clear a toast set directly here.
    assignNotifying(*this, d->toast, value, &CoreState::toastChanged);
}

const std::optional<OpProgress> &CoreState::progress() const
{
    return d->progress;
}

void CoreState::setProgress(const std::optional<OpProgress> &value)
{
    // canAct and openURLs only ask whether a value is present, so an operation must end by setting
    // nullopt, or commands stay blocked even with its counters full.
    d->progress = value;
    Q_EMIT progressChanged();
}

const QStringList &CoreState::recentFolders() const
{
    return d->recentFolders;
}

void CoreState::setRecentFolders(const QStringList &value)
{
    assignNotifying(*this, d->recentFolders, value, &CoreState::recentFoldersChanged);
}

const QHash<QString, double> &CoreState::cameraOffsets() const
{
    return d->cameraOffsets;
}

void CoreState::setCameraOffsets(const QHash<QString, double> &value)
{
    assignNotifying(*this, d->cameraOffsets, value, &CoreState::cameraOffsetsChanged);
}

bool CoreState::showLauncher() const
{
    return d->showLauncher;
}

void CoreState::setShowLauncher(bool value)
{
    assignNotifying(*this, d->showLauncher, value, &CoreState::showLauncherChanged);
}

bool CoreState::showRecents() const
{
    return d->showRecents;
}

void CoreState::setShowRecents(bool value)
{
    assignNotifying(*this, d->showRecents, value, &CoreState::showRecentsChanged);
}

const std::optional<FocusTarget> &CoreState::faceTarget() const
{
    return d->faceTarget;
}

void CoreState::setFaceTarget(const std::optional<FocusTarget> &value)
{
    assignNotifying(*this, d->faceTarget, value, &CoreState::faceTargetChanged);
}

bool CoreState::showSidebar() const
{
    return d->showSidebar;
}

void CoreState::setShowSidebar(bool value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("showSidebar"), value);
    assignNotifying(*this, d->showSidebar, value, &CoreState::showSidebarChanged);
}

const QStringList &CoreState::subfolders() const
{
    return d->subfolders;
}

void CoreState::setSubfolders(const QStringList &value)
{
    assignNotifying(*this, d->subfolders, value, &CoreState::subfoldersChanged);
}

const std::optional<QString> &CoreState::selectedFolderCell() const
{
    return d->selectedFolderCell;
}

void CoreState::setSelectedFolderCell(const std::optional<QString> &value)
{
    assignNotifying(*this, d->selectedFolderCell, value, &CoreState::selectedFolderCellChanged);
}

GridTool CoreState::gridTool() const
{
    return d->gridTool;
}

void CoreState::setGridTool(GridTool value)
{
    assignNotifying(*this, d->gridTool, value, &CoreState::gridToolChanged);
}

const QStringList &CoreState::otherFiles() const
{
    return d->otherFiles;
}

void CoreState::setOtherFiles(const QStringList &value)
{
    assignNotifying(*this, d->otherFiles, value, &CoreState::otherFilesChanged);
}

bool CoreState::accessDenied() const
{
    return d->accessDenied;
}

void CoreState::setAccessDenied(bool value)
{
    assignNotifying(*this, d->accessDenied, value, &CoreState::accessDeniedChanged);
}

SortKey CoreState::sortKey() const
{
    return d->sortKey;
}

void CoreState::setSortKey(SortKey value)
{
    // Neither stores the preference nor sorts; setSort does both after setting the key and the
    // direction.
    assignNotifying(*this, d->sortKey, value, &CoreState::sortKeyChanged);
}

bool CoreState::sortAscending() const
{
    return d->sortAscending;
}

void CoreState::setSortAscending(bool value)
{
    assignNotifying(*this, d->sortAscending, value, &CoreState::sortAscendingChanged);
}

bool CoreState::isSorting() const
{
    return d->isSorting;
}

void CoreState::setSorting(bool value)
{
    assignNotifying(*this, d->isSorting, value, &CoreState::sortingChanged);
}

bool CoreState::showInfo() const
{
    return d->showInfo;
}

void CoreState::setShowInfo(bool value)
{
    // The setting is written on every assignment, changed or not.
    d->preferences->setValue(QStringLiteral("showInfo"), value);
    assignNotifying(*this, d->showInfo, value, &CoreState::showInfoChanged);
}

int CoreState::metaDone() const
{
    return d->metaDone;
}

void CoreState::setMetaDone(int value)
{
    assignNotifying(*this, d->metaDone, value, &CoreState::metaDoneChanged);
}

int CoreState::metaTotal() const
{
    return d->metaTotal;
}

void CoreState::setMetaTotal(int value)
{
    assignNotifying(*this, d->metaTotal, value, &CoreState::metaTotalChanged);
}

const std::optional<double> &CoreState::zoom() const
{
    return d->zoom;
}

void CoreState::setZoom(const std::optional<double> &value)
{
    // No value stands for the fitted size. With a zoomFit of 42, reportZoom turns a shown 42.3
    // into nullopt, as the two are less than 0.5 apart, but passes 43 on as it is.
    assignNotifying(*this, d->zoom, value, &CoreState::zoomChanged);
}

const QList<QUuid> &CoreState::compareIDs() const
{
    return d->compareIDs;
}

void CoreState::setCompareIDs(const QList<QUuid> &value)
{
    // The list may name photos that have left the folder; comparePhotos skips those, so it can
    // return fewer entries than there are identifiers.
    assignNotifying(*this, d->compareIDs, value, &CoreState::compareIDsChanged);
}

int CoreState::compareActive() const
{
    return d->compareActive;
}

void CoreState::setCompareActive(int value)
{
    // Counts over comparePhotos, not over compareIDs: with identifiers A, B and C and A's photo
    // gone, pane 0 shows B, which is entry 1 of the list. Out of range, activeComparePhoto returns
    // null.
    assignNotifying(*this, d->compareActive, value, &CoreState::compareActiveChanged);
}

double CoreState::zoomFit() const
{
    return d->zoomFit;
}

void CoreState::setZoomFit(double value)
{
    // reportZoom sets this before the zoom, so a slot on zoomChanged reads the fit that belongs to
    // it; differences of up to 0.01 are not passed on.
    assignNotifying(*this, d->zoomFit, value, &CoreState::zoomFitChanged);
}

BrowseMode CoreState::browseMode() const
{
    return d->browseMode;
}

void CoreState::setBrowseMode(BrowseMode value)
{
    // Changes the mode alone; resultsTitle and resultsPlace have their own setters and are not
    // reset with it.
    assignNotifying(*this, d->browseMode, value, &CoreState::browseModeChanged);
}

const QString &CoreState::resultsTitle() const
{
    return d->resultsTitle;
}

void CoreState::setResultsTitle(const QString &value)
{
    assignNotifying(*this, d->resultsTitle, value, &CoreState::resultsTitleChanged);
}

int CoreState::folderCount() const
{
    return d->folderCount;
}

void CoreState::setFolderCount(int value)
{
    assignNotifying(*this, d->folderCount, value, &CoreState::folderCountChanged);
}

int CoreState::scanCount() const
{
    return d->scanCount;
}

void CoreState::setScanCount(int value)
{
    assignNotifying(*this, d->scanCount, value, &CoreState::scanCountChanged);
}

bool CoreState::truncatedScan() const
{
    return d->truncatedScan;
}

void CoreState::setTruncatedScan(bool value)
{
    assignNotifying(*this, d->truncatedScan, value, &CoreState::truncatedScanChanged);
}

bool CoreState::secondScreenOn() const
{
    return d->secondScreenOn;
}

void CoreState::setSecondScreenOn(bool value)
{
    assignNotifying(*this, d->secondScreenOn, value, &CoreState::secondScreenOnChanged);
}

const std::optional<QString> &CoreState::resultsPlace() const
{
    return d->resultsPlace;
}

void CoreState::setResultsPlace(const std::optional<QString> &value)
{
    // An optional holding an empty text does not equal an empty optional, so pass nullopt to say
    // that there is no place.
    assignNotifying(*this, d->resultsPlace, value, &CoreState::resultsPlaceChanged);
}

int CoreState::newCount() const
{
    return d->newCount;
}

void CoreState::setNewCount(int value)
{
    assignNotifying(*this, d->newCount, value, &CoreState::newCountChanged);
}
