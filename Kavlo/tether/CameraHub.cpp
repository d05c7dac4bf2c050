/*
 * Runs the two ways a camera delivers files, a USB tether and an FTP receiver, and publishes their
 * state through properties with change signals. setUsbOn() and setWifiOn() start and stop them,
 * and both need a destination first. Files from either one end in handleArrival(), which counts
 * each once and tells the live folder of the remembered AppState. Stopping differs: a USB
 * controller with a worker is kept aside until it finishes, whereas the FTP receiver is dropped at
 * once and its late events are ignored by run number.
 */
#include "tether/CameraHub.h"

#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/BrowseMode.h"
#include "model/Prefs.h"
#include "navigation/FolderPath.h"
#include "navigation/LiveFolder.h"
#include "platform/prefs/Preferences.h"
#include "tether/FTPPassword.h"
#include "tether/TetherController.h"
#include "upload/UploadServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

// The names under which the settings are stored; under a changed name, values saved earlier would
// no longer be found.
const QString portKey = QStringLiteral("cam.ftpPort");
const QString passwordKey = QStringLiteral("cam.ftpPassword");
const QString serverKey = QStringLiteral("cam.autoServer");

QString standardized(const QString &path)
{
    return QDir::cleanPath(path);
}

// The application's hub once made; a child of the application object.
CameraHub *&sharedHub()
{
    // Handed out by reference so that shared() can fill it, while endSharedReceptions() can look
    // at it without creating a hub.
    static CameraHub *hub = nullptr;
    return hub;
}

} // namespace

// The first call makes the hub with the application object as its parent, so that object must
// already exist.
CameraHub &CameraHub::shared()
{
    CameraHub *&hub = sharedHub();
    if (!hub)
        hub = new CameraHub(Preferences::shared(), nullptr, nullptr, qApp);
    return *hub;
}

// Does nothing when no hub was made, so ending the receptions never creates one.
void CameraHub::endSharedReceptions()
{
    if (CameraHub *hub = sharedHub())
        hub->endReceptions();
}

CameraHub::CameraHub(
    Preferences &preferences, UploadStore *store, UploadQueue *queue, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_store(store)
    , m_queue(queue)
{
    m_port = Prefs::ftpPort(m_preferences);
    if (const std::optional<QString> text = m_preferences.string(serverKey))
        m_autoServer = UploadIds::fromText(*text);
    const std::optional<QString> stored = m_preferences.string(passwordKey);
    // A stored password that is too short is replaced and the new one saved at once, so the next
    // start reads it back. It counts as renewed only if it replaces a non-empty text: on a first
    // run, with nothing stored, the flag stays false.
    if (stored && FTPPassword::isLongEnough(*stored)) {
        m_password = *stored;
    } else {
        m_passwordRenewed = stored && !stored->isEmpty();
        m_password = FTPPassword::make();
        m_preferences.setValue(passwordKey, m_password);
    }

    m_sendTimer = new QTimer(this);
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setInterval(sendDelayMs);
    connect(m_sendTimer, &QTimer::timeout, this, &CameraHub::sendPending);
}

// Stops the transfers directly instead of through the setters, so no change signals go out during
// destruction.
CameraHub::~CameraHub()
{
    if (m_tether)
        m_tether->stop();
    stopReceiver();
}

// Switching USB off can move the current controller to the stopping list, so that list has to be
// cleared last.
void CameraHub::endReceptions()
{
    setUsbOn(false);
    setWifiOn(false);
    // Their workers are waited for: the camera sessions close now.
    m_stoppingTethers.clear();
}

void CameraHub::setTetherFactory(TetherFactory factory)
{
    m_makeTether = std::move(factory);
}

// A null state leaves the earlier one in place, so callers may omit it.
void CameraHub::rememberState(AppState *state)
{
    if (state)
        m_state = state;
}

void CameraHub::setUsbOn(bool on, AppState *state)
{
    rememberState(state);
    // Switching on twice keeps the running session, though the state passed in has already been
    // remembered.
    if (on && m_usbOn)
        return;
    if (!on) {
        if (m_tether) {
            // Kept until its worker ends: a download it was finishing still reaches
            // handleArrival (and is counted, the file being in the folder). Its status texts end
            // here, and no download starts after stop().
            disconnect(m_tether.get(), &TetherController::status, this, nullptr);
            // Both branches below leave m_tether null, so USB can be switched on again while the
            // old controller is still ending.
            m_tether->stop();
            // One still waiting for an earlier one to end never ran: nothing to wait for.
            if (m_tether->hasWorker())
                m_stoppingTethers.push_back(std::move(m_tether));
            else
                m_tether.reset();
        }
        setUsbOnValue(false);
        setUsbStatus(QString());
        return;
    }
    // Without a destination USB stays off, and only the status text says why.
    if (!m_destination) {
        setUsbStatus(QStringLiteral("Elige antes la carpeta"));
        return;
    }
    // Set before the controller can start, because its status texts are dropped while the flag is
    // false.
    setUsbOnValue(true);
    setUsbStatus(QStringLiteral("Buscando la cámara… Conéctala por USB y enciéndela."));
    m_tether = m_makeTether ? m_makeTether(*m_destination)
                            : std::make_unique<TetherController>(*m_destination);
    TetherController *controller = m_tether.get();
    connect(controller, &TetherController::status, this, [this](const QString &text) {
        if (m_usbOn)
            setUsbStatus(text);
    });
    connect(controller, &TetherController::fileArrived, this, &CameraHub::handleArrival);
    // Queued: the controller is deleted from the hub's own event, not from inside its report.
    connect(
        controller, &TetherController::finished, this,
        [this, controller] { onTetherFinished(controller); }, Qt::QueuedConnection);
    // May start nothing yet: with an earlier controller still ending, this one waits until
    // onTetherFinished() calls startTether() again.
    startTether();
}

void CameraHub::startTether()
{
    // One session with the camera at a time: a controller still ending holds it.
    if (m_tether && m_stoppingTethers.empty())
        m_tether->start();
}

// The pointer is only compared, never followed, since the controller may already be gone when this
// queued call arrives. One that ends while still in m_tether is not in the list and stays there
// until USB is switched off.
void CameraHub::onTetherFinished(TetherController *controller)
{
    const auto found = std::find_if(m_stoppingTethers.begin(), m_stoppingTethers.end(),
        [controller](const std::unique_ptr<TetherController> &c) { return c.get() == controller; });
    if (found == m_stoppingTethers.end())
        return;
    m_stoppingTethers.erase(found);
    // Starts a waiting controller once the last stopping one is gone. Switch USB off and on while
    // A is still ending, and B waits; A's end removes it from the list and B starts here.
    startTether();
}

void CameraHub::setWifiOn(bool on, AppState *state)
{
    rememberState(state);
    if (on && m_wifiOn)
        return;
    if (!on) {
        stopReceiver();
        setWifiOnValue(false);
        setWifiStatus(QString());
        return;
    }
    if (!m_destination) {
        setWifiStatus(QStringLiteral("Elige antes la carpeta"));
        return;
    }
    // Only the port listened on is clamped; m_port is saved as it was set.
    const quint16 listening = listenerPort(m_port);
    saveSettings();
    setWifiOnValue(true);
    setWifiStatus(QStringLiteral("Poniendo en marcha…"));
    m_receiver = std::make_unique<FTPReceiver>(*m_destination, user(), m_password);
    // Queued: the receiver's reports reach the hub after whatever the hub is doing now. Those of
    // a receiver that was stopped meanwhile are dropped.
    const quint64 run = ++m_receiverRun;
    connect(
        m_receiver.get(), &FTPReceiver::event, this,
        [this, run](const FTPReceiver::Event &event) {
            if (run == m_receiverRun)
                handleEvent(event);
        },
        Qt::QueuedConnection);
    // Started after the connection is made, so that no report is missed.
    m_receiver->start(listening);
}

void CameraHub::stopReceiver()
{
    if (!m_receiver)
        return;
    // Raised before the stop, so events already queued or sent while stopping are dropped. An
    // event queued in run 3 finds m_receiverRun at 4 and is ignored.
    ++m_receiverRun;
    m_receiver->stop();
    m_receiver.reset();
}

quint16 CameraHub::listenerPort(qint64 port)
{
    // Brings the value into the valid range before narrowing it to 16 bits: 0 becomes 1 and 70000
    // becomes 65535.
    return quint16(std::clamp<qint64>(port, 1, 65535));
}

void CameraHub::setPort(qint64 port)
{
    if (m_port == port)
        return;
    m_port = port;
    Q_EMIT portChanged();
}

// Refused while Wi-Fi is on, because the running receiver was given the current password when it
// was made.
void CameraHub::newPassword()
{
    if (m_wifiOn)
        return;
    setPasswordRenewed(false);
    setPassword(FTPPassword::make());
    m_preferences.setValue(passwordKey, m_password);
}

void CameraHub::setDestination(const std::optional<QString> &destination)
{
    if (m_destination == destination)
        return;
    m_destination = destination;
    Q_EMIT destinationChanged();
}

void CameraHub::setAutoServer(const std::optional<QUuid> &server)
{
    if (m_autoServer == server)
        return;
    m_autoServer = server;
    Q_EMIT autoServerChanged();
}

// With no server chosen the key is removed, so the next start does not bring back an earlier
// choice.
void CameraHub::saveSettings()
{
    m_preferences.setValue(portKey, m_port);
    if (m_autoServer)
        m_preferences.setValue(serverKey, UploadIds::text(*m_autoServer));
    else
        m_preferences.remove(serverKey);
}

void CameraHub::handleEvent(const FTPReceiver::Event &event)
{
    // Covers events that arrive after Wi-Fi was switched off.
    if (!m_wifiOn)
        return;
    using Kind = FTPReceiver::Event::Kind;
    switch (event.kind) {
    // Goes through the separate steps rather than setWifiOn(false), which would blank the status
    // and lose the reason for the failure. The receiver can be destroyed here because its events
    // arrive queued, not from inside its own call.
    case Kind::failed:
        setWifiStatus(event.text);
        stopReceiver();
        setWifiOnValue(false);
        break;
    case Kind::client:
        setWifiStatus(QStringLiteral("Conectada la cámara (") + event.text + QStringLiteral(")"));
        break;
    case Kind::file:
        handleArrival(event.text);
        break;
    case Kind::warning:
        setWifiStatus(event.text);
        if (m_state)
            m_state->showToast(event.text);
        break;
    case Kind::ready:
        setWifiStatus(QStringLiteral("Esperando a la cámara…"));
        break;
    }
}

// The common end of both routes, also reached by a USB controller that is finishing after USB was
// switched off.
void CameraHub::handleArrival(const QString &path)
{
    // Sidecars and sound files are stored, but neither counted nor announced.
    if (!FileKinds::mediaExtensions().contains(FileKinds::lowerExtension(path)))
        return;
    // A camera that sends a file again whose copy is already there (a retry, a second "send
    // all") gets the file there named back, untouched: it is received once.
    const QFileInfo info(path);
    // Path, modification time and size together identify a file, so the same path counts again if
    // its time or size has changed. Cleaning the path makes "/fotos//a.jpg" and "/fotos/a.jpg" the
    // same.
    const QString identity = standardized(path) + QLatin1Char('\n')
        + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n')
        + QString::number(info.size());
    if (m_counted.contains(identity))
        return;
    m_counted.insert(identity);
    ++m_received;
    Q_EMIT receivedChanged();
    const QString name = QFileInfo(path).fileName();
    if (m_lastName != name) {
        m_lastName = name;
        Q_EMIT lastNameChanged();
    }
    // The count and the last name are already updated; only the live folder needs a state and a
    // destination.
    if (!m_state || !m_destination)
        return;
    m_state->liveFolder().noteWrittenFiles({ FolderPath::parent(path) });
    // A rescan is scheduled only while the window browses the destination itself. The destination
    // is compared, not the file's parent, so a file stored in a subfolder also triggers it.
    const std::optional<QString> &folder = m_state->folder();
    if (folder && standardized(*folder) == standardized(*m_destination)
        && m_state->browseMode() == BrowseMode::folder)
        m_state->liveFolder().scheduleFolderRescan(true, rescanDelay);
}

// This setter and the ones below share a pattern: an equal value returns without a signal, and a
// new one is stored before the signal, so a slot that reads the property sees the new value. They
// start and stop nothing.
void CameraHub::setUsbOnValue(bool on)
{
    if (m_usbOn == on)
        return;
    m_usbOn = on;
    Q_EMIT usbOnChanged();
}

void CameraHub::setUsbStatus(const QString &text)
{
    if (m_usbStatus == text)
        return;
    m_usbStatus = text;
    Q_EMIT usbStatusChanged();
}

void CameraHub::setWifiOnValue(bool on)
{
    if (m_wifiOn == on)
        return;
    m_wifiOn = on;
    Q_EMIT wifiOnChanged();
}

void CameraHub::setWifiStatus(const QString &text)
{
    if (m_wifiStatus == text)
        return;
    m_wifiStatus = text;
    Q_EMIT wifiStatusChanged();
}

void CameraHub::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void CameraHub::setPasswordRenewed(bool renewed)
{
    if (m_passwordRenewed == renewed)
        return;
    m_passwordRenewed = renewed;
    Q_EMIT passwordRenewedChanged();
}
