/*
 * Runs a dbus-daemon for the life of one object and hands out named connections to it. The
 * constructor writes a configuration into a temporary folder, starts the daemon and reads the bus
 * address from its output. If either wait fails the address stays empty, so callers check
 * isValid() before they connect. The destructor closes the connections it handed out and then
 * stops the daemon.
 */
#pragma once

#include "support/TempDir.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStringList>

// A session bus of the test's own, with no services to start: nothing answers a name unless a
// test registers it.
class PrivateBus final
{
public:
    PrivateBus()
    {
        m_config = m_dir.write(QStringLiteral("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir="
                + QFile::encodeName(m_dir.path())
                + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                  "<allow own=\"*\"/></policy></busconfig>\n");
        // Without forking the daemon stays a direct child that terminate() can reach. The socket
        // gets its name at start, so the address has to be printed.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--config-file=") + m_config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(5000))
            return;
        if (m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    bool isValid() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        m_connections.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    TempDir m_dir;
    QString m_config;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
