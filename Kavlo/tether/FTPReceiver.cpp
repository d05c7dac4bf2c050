#include "tether/FTPReceiver.h"

#include "tether/FTPServer.h"

#include <QThread>

FTPReceiver::FTPReceiver(
    const QString &folder, const QString &user, const QString &password, QObject *parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_server(new FTPServer(folder, user, password))
{
    qRegisterMetaType<FTPReceiver::Event>();
    m_thread->setObjectName(QStringLiteral("com.morvek.kavlo.ftp-recibir"));
    m_server->moveToThread(m_thread);
    // The server closes its listener and its sessions on its own thread once that thread's event
    // loop has ended, and goes with them. Ending the loop takes no event, so a stop works also
    // while no event reaches any thread any more (as the application object is destroyed).
    connect(
        m_thread, &QThread::finished, m_server,
        [server = m_server] {
            server->teardown();
            delete server;
        },
        Qt::DirectConnection);
    // Queued: events cross from the server's thread to this object's.
    connect(m_server, &FTPServer::event, this, &FTPReceiver::event, Qt::QueuedConnection);
}

FTPReceiver::~FTPReceiver()
{
    stop();
    wait();
}

void FTPReceiver::setTimeoutsForTesting(const Timeouts &timeouts)
{
    // Before start(): the server's thread does not run yet.
    if (!m_thread->isRunning())
        m_server->setTimeouts(timeouts);
}

void FTPReceiver::start(quint16 port)
{
    if (m_thread->isRunning() || m_stopped)
        return;
    m_thread->start();
    QMetaObject::invokeMethod(
        m_server, [server = m_server, port] { server->listen(port); }, Qt::QueuedConnection);
}

void FTPReceiver::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (!m_thread->isRunning()) {
        delete m_server;
        m_server = nullptr;
        return;
    }
    m_thread->quit();
}

void FTPReceiver::wait()
{
    m_thread->wait();
}
