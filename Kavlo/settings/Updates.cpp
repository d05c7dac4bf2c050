#include "settings/Updates.h"

#include "platform/updates/FeedUpdater.h"
#include "platform/updates/UpdateBuildSettings.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

UpdatesUI &UpdatesUI::shared()
{
    // Never released: it outlives every window that shows the sheet.
    static UpdatesUI *const ui = new UpdatesUI;
    return *ui;
}

UpdatesUI::UpdatesUI(QObject *parent)
    : QObject(parent)
{ }

void UpdatesUI::setShowUpToDate(bool show)
{
    if (m_showUpToDate == show)
        return;
    m_showUpToDate = show;
    Q_EMIT showUpToDateChanged(show);
}

Updates &Updates::shared()
{
    // Never released: the updater lives as long as the process.
    static Updates *const updates = [] {
        const QUrl feed = UpdateBuildSettings::feedUrl();
        Environment environment;
        // With no feed there is nothing to check: the key counts as absent.
        environment.appPublicKey = feed.isEmpty() ? QString() : UpdateBuildSettings::publicKey();
        environment.makeController = [feed](bool startNow, UpdaterDelegate &delegate) {
            FeedUpdater::Settings settings;
            settings.request.feed = feed;
            settings.request.publicKey = UpdateBuildSettings::publicKey();
            settings.request.currentVersion = QCoreApplication::applicationVersion();
            auto updater = std::make_unique<FeedUpdater>(std::move(settings), delegate);
            if (startNow)
                updater->start();
            return std::unique_ptr<Updater>(std::move(updater));
        };
        return new Updates(std::move(environment));
    }();
    return *updates;
}

Updates::Updates(Environment environment, QObject *parent)
    : QObject(parent)
    , m_appPublicKey(std::move(environment.appPublicKey))
    , m_delay(std::move(environment.delay))
    , m_ui(environment.ui ? *environment.ui : UpdatesUI::shared())
{
    // The delegate's work is queued to this object: it belongs to the main thread whoever
    // first asked for it.
    if (QCoreApplication *application = QCoreApplication::instance();
        application && thread() != application->thread())
        moveToThread(application->thread());
    if (!m_delay) {
        m_delay = [this](std::chrono::milliseconds delay, std::function<void()> action) {
            QTimer::singleShot(delay, Qt::PreciseTimer, this, std::move(action));
        };
    }
    m_controller = environment.makeController(!m_appPublicKey.isEmpty(), *this);
}

Updates::~Updates() = default;

QString Updates::offReason()
{
    return QStringLiteral("Esta versión de Kavlo se compiló sin la clave que firma las "
                          "actualizaciones, así que no puede buscarlas. Actualízala como la "
                          "instalaste (con el gestor de paquetes del sistema, por ejemplo).");
}

QString Updates::currentVersion()
{
    return QCoreApplication::applicationVersion();
}

void Updates::checkForUpdates()
{
    if (m_appPublicKey.isEmpty())
        return;
    // A click while a probe runs or is being settled does nothing.
    if (m_probe != Probe::idle)
        return;
    if (!m_controller->canCheckForUpdates()) {
        // The updater is busy with a check of its own: its standard check shows that one.
        m_controller->checkForUpdates();
        return;
    }
    m_probe = Probe::running;
    const qint64 id = ++m_probeID;
    m_controller->checkForUpdateInformation();
    m_delay(kProbeTimeout, [this, id] {
        if (m_probeID != id || m_probe != Probe::running)
            return;
        m_probe = Probe::failed;
        finishProbe();
    });
}

void Updates::onMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void Updates::updateFound(const UpdateCheckResult &)
{
    onMainThread([this] { settleResult(Probe::found); });
}

void Updates::noUpdateFound()
{
    onMainThread([this] { settleResult(Probe::none); });
}

void Updates::abortedWithError(UpdateCheckError)
{
    onMainThread([this] { settleResult(Probe::failed); });
}

void Updates::cycleFinished(UpdateCheckKind, std::optional<UpdateCheckError>)
{
    onMainThread([this] {
        m_delay(kCycleSettle, [this] {
            if (m_probe == Probe::running)
                m_probe = Probe::failed;
            finishProbe();
        });
    });
}

void Updates::settleResult(Probe outcome)
{
    // Whatever answer comes while the probe runs decides it; any other finds nothing to do.
    if (m_probe != Probe::running)
        return;
    m_probe = outcome;
    m_delay(kResultSettle, [this] { finishProbe(); });
}

void Updates::finishProbe()
{
    const Probe old = m_probe;
    if (old == Probe::idle || old == Probe::running)
        return;
    m_probe = Probe::idle;
    if (old == Probe::none) {
        m_ui.setShowUpToDate(true);
        return;
    }
    handOver(0);
}

void Updates::handOver(int polls)
{
    // Waits, 50 ms at a time and 60 times at most, for the updater to be free, then asks for
    // its standard check either way.
    if (polls < kHandOverPolls && !m_controller->canCheckForUpdates()) {
        m_delay(kHandOverPoll, [this, polls] { handOver(polls + 1); });
        return;
    }
    m_controller->checkForUpdates();
}
