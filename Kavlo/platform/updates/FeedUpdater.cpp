/*
 * Decides when a feed check runs and passes its result to the windows and the delegate. The hourly
 * timer, the first single shot and the two public requests all lead to run, which notes the kind,
 * stamps the time and starts the one FeedCheck; its finished signal comes back to onFinished.
 * m_kind and m_showOutcome carry the request over to that later answer.
 */
#include "platform/updates/FeedUpdater.h"

#include "platform/prefs/Preferences.h"
#include "platform/updates/UpdateWindows.h"

#include <QDateTime>
#include <QTimer>

namespace {

// How often the updater asks itself whether the day's check is due.
constexpr std::chrono::hours kScheduleTick { 1 };

} // namespace

FeedUpdater::FeedUpdater(Settings settings, UpdaterDelegate &delegate, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_delegate(delegate)
    , m_check(new FeedCheck(this))
{
    connect(m_check, &FeedCheck::finished, this, &FeedUpdater::onFinished);
}

FeedUpdater::~FeedUpdater() = default;

Preferences &FeedUpdater::preferences() const
{
    return m_settings.preferences ? *m_settings.preferences : Preferences::shared();
}

void FeedUpdater::start()
{
    if (m_started)
        return;
    m_started = true;
    m_schedule = new QTimer(this);
    m_schedule->setTimerType(Qt::VeryCoarseTimer);
    connect(m_schedule, &QTimer::timeout, this, &FeedUpdater::checkIfDue);
    m_schedule->start(kScheduleTick);
    QTimer::singleShot(m_settings.firstBackgroundCheck, this, &FeedUpdater::checkIfDue);
}

void FeedUpdater::checkIfDue()
{
    if (m_check->isRunning())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // With a last check at 10:00, a tick at 09:30 the next day sees 84,600 seconds, below the
    // interval's 86,400, and returns; the 10:30 tick runs the check.
    const std::optional<QDateTime> last = preferences().date(kLastCheckKey);
    // A last check in the future (a clock set back) does not hold checks off for ever.
    if (last && *last <= now
        && last->secsTo(now)
            < std::chrono::duration_cast<std::chrono::seconds>(kBackgroundInterval).count())
        return;
    run(UpdateCheckKind::background);
}

bool FeedUpdater::canCheckForUpdates() const
{
    return !m_check->isRunning();
}

void FeedUpdater::checkForUpdateInformation()
{
    if (m_check->isRunning())
        return;
    run(UpdateCheckKind::information);
}

void FeedUpdater::checkForUpdates()
{
    // Set before the running test, so that a check already under way also ends in the window;
    // m_kind then stays that of the running check.
    m_showOutcome = true;
    UpdateWindows::showChecking();
    if (!m_check->isRunning())
        run(UpdateCheckKind::standard);
}

void FeedUpdater::run(UpdateCheckKind kind)
{
    m_kind = kind;
    if (kind != UpdateCheckKind::standard)
        m_showOutcome = false;
    // Stamped at the start for every kind, so a failed or requested check also puts off the next
    // background one.
    preferences().setValue(kLastCheckKey, QDateTime::currentDateTimeUtc());
    m_check->start(m_settings.request);
}

void FeedUpdater::onFinished(const UpdateCheckResult &result)
{
    // Cleared before the window shows, so a request made from inside the presenter keeps its flag.
    if (std::exchange(m_showOutcome, false))
        UpdateWindows::showOutcome(result);
    std::optional<UpdateCheckError> error;
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::found:
        m_delegate.updateFound(result);
        break;
    case UpdateCheckResult::Outcome::none:
        m_delegate.noUpdateFound();
        break;
    case UpdateCheckResult::Outcome::failed:
        error = result.error;
        m_delegate.abortedWithError(result.error);
        break;
    }
    m_delegate.cycleFinished(m_kind, error);
}
