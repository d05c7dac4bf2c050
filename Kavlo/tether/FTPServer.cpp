/*
 * Listens on the control port, decides which connections become sessions and keeps the record of
 * wrong passwords per address. Each accepted socket becomes an FTPSession held in m_sessions, and
 * sessions call back to check a block, note a failure, pass on an event or leave the table.
 * Closing a session takes it out of m_sessions before the call returns, so code that closes
 * several loops over a copy, and makeRoom() closes its one after the loop. Times in the tables are
 * milliseconds on m_clock.
 */
#include "tether/FTPServer.h"

#include "platform/log/ArchivosLog.h"
#include "platform/net/NetworkErrorText.h"
#include "tether/FTPAddresses.h"
#include "tether/FTPSession.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <optional>

FTPServer::FTPServer(const QString &folder, const QString &user, const QString &password)
    : m_folder(folder)
    , m_user(user)
    , m_password(password)
{
    m_clock.start();
}

FTPServer::~FTPServer() = default;

void FTPServer::listen(quint16 port)
{
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &FTPServer::acceptConnections);
    // Accepting can fail long after the port opened, so a failed event may follow a ready one.
    connect(m_listener, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        ArchivosLog::error(
            QStringLiteral("servidor FTP: no acepta conexiones: ") + m_listener->errorString());
        report(FTPReceiver::Event::Kind::failed,
            QStringLiteral("No se pudo abrir el servidor: ") + NetworkErrorText::socket(error));
    });
    if (m_listener->listen(QHostAddress::Any, port)) {
        report(FTPReceiver::Event::Kind::ready);
        return;
    }
    const QAbstractSocket::SocketError error = m_listener->serverError();
    ArchivosLog::error(QStringLiteral("servidor FTP: no escucha en el puerto %1: %2")
                           .arg(QString::number(port), m_listener->errorString()));
    if (error == QAbstractSocket::AddressInUseError) {
        report(FTPReceiver::Event::Kind::failed,
            QStringLiteral("El puerto %1 está ocupado por otra app. Prueba con otro (p. ej. %2) "
                           "y ponlo también en la cámara.")
                .arg(QString::number(port), QString::number(portToPropose(port, &canListen))));
        return;
    }
    QString text
        = QStringLiteral("No se pudo abrir el servidor: ") + NetworkErrorText::socket(error);
    if (port < 1024)
        text += QStringLiteral(". En este ordenador los puertos por debajo de 1024 necesitan "
                               "permisos de administrador: prueba con otro (p. ej. %1) y ponlo "
                               "también en la cámara.")
                    .arg(portToPropose(port, &canListen));
    report(FTPReceiver::Event::Kind::failed, text);
}

bool FTPServer::canListen(quint16 port)
{
    // The probe closes as it leaves scope, so another program can still take the port before it is
    // used.
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

// Asks for 2121 to 2220 in order. With busy 2121 the first port tried is 2122, which is also the
// answer when none is free. The loop skips at most one port, so the fallback is set as long as
// suggestedPortRange is at least 2.
quint16 FTPServer::portToPropose(quint16 busy, const std::function<bool(quint16)> &isFree)
{
    std::optional<quint16> fallback;
    for (int candidate = suggestedPort; candidate < suggestedPort + suggestedPortRange;
         ++candidate) {
        if (candidate == busy)
            continue;
        if (isFree(quint16(candidate)))
            return quint16(candidate);
        if (!fallback)
            fallback = quint16(candidate);
    }
    return *fallback;
}

void FTPServer::teardown()
{
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
    const QList<QPointer<FTPSession>> sessions = m_sessions;
    for (const QPointer<FTPSession> &session : sessions) {
        if (session)
            session->close();
    }
    m_sessions.clear();
}

void FTPServer::acceptConnections()
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        const QHostAddress peer = socket->peerAddress();
        const std::optional<QString> address = FTP::hostText(peer);
        const auto blocked = address ? m_blockedUntil.constFind(*address) : m_blockedUntil.cend();
        // Refused without a word: nothing is sent before the connection is cut.
        bool refused = !FTP::isLocalPeer(peer) || !address
            || (blocked != m_blockedUntil.cend() && *blocked > m_clock.elapsed());
        // When the places are taken, one held by a connection that has not logged in goes to
        // the newcomer: connections that never log in cannot keep the camera out.
        if (!refused && sessionsFrom(*address) >= maxSessionsPerAddress)
            refused = !makeRoom(*address);
        else if (!refused && m_sessions.size() >= maxSessions)
            refused = !makeRoom(std::nullopt);
        // Closing one session satisfies both limits: with 8 open and 4 of them from the newcomer's
        // address, ending one of those 4 leaves 7 and 3.
        if (refused) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *session = new FTPSession(socket, *address, this);
        // Entered before start(), which may serve bytes already waiting and close the session;
        // entered afterwards, a closed session would take up a place.
        m_sessions.append(session);
        session->start();
    }
}

int FTPServer::sessionsFrom(const QString &address) const
{
    int count = 0;
    for (const QPointer<FTPSession> &session : std::as_const(m_sessions)) {
        if (session && session->ip() == address)
            ++count;
    }
    return count;
}

bool FTPServer::makeRoom(const std::optional<QString> &address)
{
    // The table is in the order the sessions came, oldest first.
    FTPSession *chosen = nullptr;
    for (const QPointer<FTPSession> &session : std::as_const(m_sessions)) {
        if (!session || session->isClosed() || session->isLoggedIn()
            || (address && session->ip() != *address))
            continue;
        // The oldest silent session is taken at once, while one that has sent something is only
        // remembered. If A has spoken and the younger B and C have not, B is closed; A goes only
        // when no silent one is found.
        if (!session->hasSpoken()) {
            chosen = session;
            break;
        }
        if (!chosen)
            chosen = session;
    }
    if (!chosen)
        return false;
    warnOfHeldConnections(chosen->ip());
    chosen->giveWay();
    return true;
}

// Must run before the session closes, because that session counts too: when one of eight times out
// the size is still 8 and the warning is given, while after its close it would be 7.
void FTPServer::noteHeldConnection(const QString &address)
{
    if (m_sessions.size() >= maxSessions || sessionsFrom(address) >= maxSessionsPerAddress)
        warnOfHeldConnections(address);
}

void FTPServer::warnOfHeldConnections(const QString &address)
{
    const qint64 now = m_clock.elapsed();
    const auto last = m_heldWarnedAt.constFind(address);
    // An address warned about at 5,000 ms is not named again until 65,000.
    if (last != m_heldWarnedAt.cend() && now - *last < heldWarningIntervalMs)
        return;
    m_heldWarnedAt.insert(address, now);
    report(FTPReceiver::Event::Kind::warning,
        QStringLiteral("Hay conexiones abiertas sin entrar desde %1. Kavlo las cierra para dejar "
                       "paso a la cámara; si no es tu cámara, revisa quién está en esta red.")
            .arg(address));
}

bool FTPServer::isAllowed(const QString &address) const
{
    const auto blocked = m_blockedUntil.constFind(address);
    // A block ends by comparison with the clock, not by removing its entry; at the exact end time
    // the address is allowed again.
    return blocked == m_blockedUntil.cend() || *blocked <= m_clock.elapsed();
}

void FTPServer::recordFailure(const QString &address)
{
    const qint64 now = m_clock.elapsed();
    QList<qint64> times = m_failures.value(address);
    times.removeIf([now](qint64 time) { return now - time >= failureWindowMs; });
    times.append(now);
    // A tenth failure at 90,000 ms, with the other nine less than ten minutes old, blocks the
    // address until 690,000. The list is emptied so that counting starts from zero after the
    // block.
    if (times.size() >= blockAfterFailures) {
        m_blockedUntil.insert(address, now + failureWindowMs);
        m_failures.insert(address, {});
        report(FTPReceiver::Event::Kind::warning,
            QStringLiteral("Bloqueada 10 minutos la dirección %1: ha fallado 10 veces la "
                           "contraseña. Si no es tu cámara, alguien de esta red está intentando "
                           "entrar.")
                .arg(address));
        // This also closes the session whose password is being checked, so the caller has to look
        // at its own closed state on return.
        const QList<QPointer<FTPSession>> sessions = m_sessions;
        for (const QPointer<FTPSession> &session : sessions) {
            if (session && session->ip() == address && !session->isClosed())
                session->close();
        }
        return;
    }
    m_failures.insert(address, times);
    // Equality warns at the third failure and not at the fourth to ninth. The warning can return
    // once old failures drop out and the count climbs back to 3.
    if (times.size() == warnAfterFailures)
        report(FTPReceiver::Event::Kind::warning,
            QStringLiteral("Contraseña incorrecta varias veces desde %1. Si no es tu cámara, "
                           "revisa quién está en esta red.")
                .arg(address));
}

void FTPServer::clearFailures(const QString &address)
{
    m_failures.remove(address);
}

void FTPServer::removeSession(FTPSession *session)
{
    m_sessions.removeAll(session);
    // The call comes from the session's own close(), whose code is still running, so the object
    // may not be deleted here directly.
    session->deleteLater();
}

void FTPServer::report(FTPReceiver::Event::Kind kind, const QString &text)
{
    Q_EMIT event(FTPReceiver::Event { kind, text });
}
