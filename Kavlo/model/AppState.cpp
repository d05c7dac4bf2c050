#include "model/AppState.h"

#include "model/AppState_p.h"
#include "platform/prefs/Preferences.h"

#include <algorithm>

namespace {

AppState::FeatureMaker featureMaker = nullptr;
AppState::FolderChooser folderChooser = nullptr;

} // namespace

AppState::AppState(QObject *parent)
    : AppState(Preferences::shared(), parent)
{ }

AppState::AppState(Preferences &preferences, QObject *parent)
    : CoreState(preferences, parent)
{
    // The stored settings the state mirrors; a value of the wrong kind counts as absent.
    d->cellSize = preferences.doubleValue(QStringLiteral("cellSize")).value_or(170.0);
    d->gridColumns = 1;
    d->autoAdvance = preferences.boolValue(QStringLiteral("autoAdvance")).value_or(false);
    d->recentFolders = loadRecentFolders();
    d->faceCycle = FaceCycle {};
    d->showSidebar = preferences.boolValue(QStringLiteral("showSidebar")).value_or(true);
    const std::optional<QString> storedSortKey = preferences.string(QStringLiteral("sortKey"));
    d->sortKey = SortKeys::fromRaw(storedSortKey.value_or(QString())).value_or(SortKey::name);
    d->sortAscending = preferences.boolValue(QStringLiteral("sortAscending")).value_or(true);
    d->showInfo = preferences.boolValue(QStringLiteral("showInfo")).value_or(true);
    d->zoom = std::nullopt;
    d->compareSync = std::make_unique<ZoomSyncGroup>(preferences);
    d->zoomFit = 100;
    d->lastLiveRefresh = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    d->book = std::make_unique<MarksBook>();
    d->stepDirection = 1;
    if (featureMaker)
        featureMaker(*this);
}

void AppState::setFeatureMaker(FeatureMaker maker)
{
    featureMaker = maker;
}

void AppState::setFolderChooser(FolderChooser chooser)
{
    folderChooser = chooser;
}

void AppState::chooseFolder()
{
    if (folderChooser)
        folderChooser(*this);
}

void AppState::addAnalysisEnd(std::function<bool(QDeadlineTimer)> end)
{
    d->analysisEnds.append(std::move(end));
}

void AppState::addCachePrune(CachePrune prune)
{
    d->cachePrunes.append(std::move(prune));
}

std::unique_ptr<CoreState> CoreState::make(Preferences &preferences)
{
    return std::make_unique<AppState>(preferences);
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

AppState &CoreState::app() const
{
    return static_cast<AppState &>(const_cast<CoreState &>(*this));
}

bool AppState::waitForAnalyses(QDeadlineTimer deadline)
{
    return std::all_of(d->analysisEnds.cbegin(), d->analysisEnds.cend(),
        [deadline](const auto &end) { return end(deadline); });
}

QStringList AppState::loadRecentFolders() const
{
    return d->preferences->stringList(QStringLiteral("recentFolders")).value_or(QStringList());
}

void AppState::swapVisiblePhoto(
    const std::shared_ptr<Photo> &old, const std::shared_ptr<Photo> &fresh)
{
    const qsizetype shown = d->visible.indexOf(old);
    if (shown >= 0)
        d->visible[shown] = fresh;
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

const std::shared_ptr<LoadToken> &AppState::loadToken() const
{
    return d->loadToken;
}

void AppState::setLoadToken(std::shared_ptr<LoadToken> value)
{
    d->loadToken = std::move(value);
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
