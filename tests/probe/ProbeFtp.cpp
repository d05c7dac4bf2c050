// The built-in FTP server run on its own, for tests that talk to it with real FTP clients.
//
//   ftpd --folder DIR --port P --user U --password PW
//       Runs one receiver into DIR and prints each of its events as one JSON line:
//       {"event":"ready"}, {"event":"client","ip":TEXT}, {"event":"file","path":PATH},
//       {"event":"warning","text":TEXT}, {"event":"failed","text":TEXT}. SIGTERM or SIGINT stop
//       the receiver and end with 0; a failure ends with 1.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "tether/FTPReceiver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QSocketNotifier>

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

QJsonObject eventJson(const FTPReceiver::Event &event)
{
    using Kind = FTPReceiver::Event::Kind;
    switch (event.kind) {
    case Kind::ready:
        return { { QStringLiteral("event"), QStringLiteral("ready") } };
    case Kind::client:
        return { { QStringLiteral("event"), QStringLiteral("client") },
            { QStringLiteral("ip"), event.text } };
    case Kind::file:
        return { { QStringLiteral("event"), QStringLiteral("file") },
            { QStringLiteral("path"), event.text } };
    case Kind::warning:
        return { { QStringLiteral("event"), QStringLiteral("warning") },
            { QStringLiteral("text"), event.text } };
    case Kind::failed:
        break;
    }
    return { { QStringLiteral("event"), QStringLiteral("failed") },
        { QStringLiteral("text"), event.text } };
}

int ftpdCommand(const QStringList &arguments)
{
    const QString folder = absolutePath(optionValue(arguments, QStringLiteral("--folder")));
    bool ok = false;
    const uint port = optionValue(arguments, QStringLiteral("--port")).toUInt(&ok);
    const QString user = optionValue(arguments, QStringLiteral("--user"));
    const QString password = optionValue(arguments, QStringLiteral("--password"));
    if (!ok || port < 1 || port > 65535 || user.isEmpty() || password.isEmpty())
        return fail(QStringLiteral("usage: ftpd --folder DIR --port P --user U --password PW"), 2);
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(QStringLiteral("no signal pipe"));
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(
        &signalNotifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::exit(0); });
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    FTPReceiver receiver(folder, user, password);
    QObject::connect(&receiver, &FTPReceiver::event, qApp, [](const FTPReceiver::Event &event) {
        printJson(eventJson(event));
        if (event.kind == FTPReceiver::Event::Kind::failed)
            QCoreApplication::exit(1);
    });
    receiver.start(quint16(port));
    const int status = QCoreApplication::exec();
    receiver.stop();
    receiver.wait();
    return status;
}

const bool registered = registerProbeCommand(QStringLiteral("ftpd"),
    QStringLiteral("ftpd --folder DIR --port P --user U --password PW"), &ftpdCommand);

} // namespace
