// Camera reception as the camera window runs it.
//
//   camera DIR [--wifi] [--port P] [--for SECONDS]
//       Opens DIR as the folder and as the destination of the camera hub, switches reception
//       over Wi-Fi on with --wifi (on port P when given), and runs until SIGTERM, SIGINT or
//       SECONDS, then saves the hub's settings. Prints one JSON line at the start and one per
//       change of the hub or of the photos: {"wifiOn","wifiStatus","usbOn","usbStatus",
//       "received","lastName","passwordRenewed","photos":[names]}, and {"toast":TEXT} per toast.
//       Arrivals go on to the upload server named by "cam.autoServer", as in the application.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "tether/CameraHub.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

QJsonObject hubLine(const CameraHub &hub, const CoreState &state)
{
    QJsonArray photos;
    for (const std::shared_ptr<Photo> &photo : state.photos())
        photos.append(photo->name());
    return QJsonObject {
        { QStringLiteral("wifiOn"), hub.wifiOn() },
        { QStringLiteral("wifiStatus"), hub.wifiStatus() },
        { QStringLiteral("usbOn"), hub.usbOn() },
        { QStringLiteral("usbStatus"), hub.usbStatus() },
        { QStringLiteral("received"), hub.received() },
        { QStringLiteral("lastName"), hub.lastName() ? QJsonValue(*hub.lastName()) : QJsonValue() },
        { QStringLiteral("passwordRenewed"), hub.passwordRenewed() },
        { QStringLiteral("photos"), photos },
    };
}

int cameraCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--port"), QStringLiteral("--for") };
    const QStringList positional = positionalArguments(arguments, valued);
    bool portOk = true;
    const qint64 port = optionValue(arguments, QStringLiteral("--port")).toLongLong(&portOk);
    bool forOk = true;
    const double seconds = optionValue(arguments, QStringLiteral("--for")).toDouble(&forOk);
    if (positional.size() != 1 || (hasFlag(arguments, QStringLiteral("--port")) && !portOk)
        || (hasFlag(arguments, QStringLiteral("--for")) && (!forOk || seconds < 0)))
        return fail(QStringLiteral("usage: camera DIR [--wifi] [--port P] [--for SECONDS]"), 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(QStringLiteral("no signal pipe"));
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(
        &signalNotifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::exit(0); });
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    const std::unique_ptr<CoreState> held = CoreState::make(Preferences::shared());
    CoreState &state = *held;
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    CameraHub &hub = CameraHub::shared();
    // A password made at creation is on disk before the first line.
    Preferences::shared().flush();
    if (hasFlag(arguments, QStringLiteral("--port")))
        hub.setPort(port);
    hub.setDestination(folder);

    // One line per change, once the change is complete; none when nothing shown changed.
    QJsonObject printed;
    QTimer coalesce;
    coalesce.setSingleShot(true);
    coalesce.setInterval(0);
    QObject::connect(&coalesce, &QTimer::timeout, &coalesce, [&] {
        const QJsonObject line = hubLine(hub, state);
        if (line == printed)
            return;
        printed = line;
        printJson(line);
    });
    const auto changed = [&coalesce] { coalesce.start(); };
    for (const auto signal : { &CameraHub::wifiOnChanged, &CameraHub::wifiStatusChanged,
             &CameraHub::usbOnChanged, &CameraHub::usbStatusChanged, &CameraHub::receivedChanged,
             &CameraHub::lastNameChanged, &CameraHub::passwordRenewedChanged })
        QObject::connect(&hub, signal, &coalesce, changed);
    QObject::connect(&state, &CoreState::photosChanged, &coalesce, changed);
    QObject::connect(&state, &CoreState::toastChanged, &coalesce, [&state] {
        if (state.toast())
            printJson(QJsonObject { { QStringLiteral("toast"), state.toast()->message } });
    });

    printed = hubLine(hub, state);
    printJson(printed);
    if (hasFlag(arguments, QStringLiteral("--wifi")))
        hub.setWifiOn(true, &state.app());
    if (hasFlag(arguments, QStringLiteral("--for")))
        QTimer::singleShot(int(seconds * 1000), qApp, [] { QCoreApplication::exit(0); });
    const int status = QCoreApplication::exec();
    hub.saveSettings();
    hub.setWifiOn(false);
    hub.setUsbOn(false);
    Preferences::shared().flush();
    return status;
}

const bool registered = registerProbeCommand(QStringLiteral("camera"),
    QStringLiteral("camera DIR [--wifi] [--port P] [--for SECONDS]"), &cameraCommand);

} // namespace
