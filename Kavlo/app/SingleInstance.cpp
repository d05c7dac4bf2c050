/*
 * Passes a list of paths from a later start of the program to the one already running, over a
 * local socket. A start calls handToRunning first and listen only when that returns false, because
 * listen removes whatever socket file is in its way without asking whether anyone still answers.
 * On the listening side acceptConnection checks the peer's user, collects bytes up to a newline,
 * answers and emits itemsHandedOver.
 */
#include "app/SingleInstance.h"

#include "platform/paths/AppPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A message is one line of JSON: the list of absolute paths. Anything longer is not ours.
constexpr qint64 kMaxMessageSize = 1024 * 1024;
constexpr int kPeerTimeoutMs = 3000;
const QByteArray kAcknowledgement = QByteArrayLiteral("ok\n");

// Asks the kernel who is at the other end, so the answer doesn't depend on anything the peer
// sends. A failed query counts as another user.
bool peerIsSameUser(qintptr descriptor)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(socketPath)
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString base
        = runtime.isEmpty() ? AppPaths::cachesDir() : runtime + QStringLiteral("/kavlo");
    const QString folder = AppPaths::ensureDir(base);
    QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return (folder.isEmpty() ? base : folder) + QStringLiteral("/instance");
}

bool SingleInstance::handToRunning(const QStringList &items, int timeoutMs)
{
    // One deadline covers all the waits: if connecting takes 1000 of 3000 ms, 2000 are left for
    // sending and the reply. The lambda stops at 0, since a negative timeout would make Qt wait
    // without limit.
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(left()))
        return false;
    QByteArray message
        = QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact);
    // The receiver parses nothing until it sees this newline. Compact JSON contains none itself,
    // because those inside strings are escaped.
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(left()))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && !deadline.hasExpired() && socket.waitForReadyRead(left()))
        reply += socket.readAll();
    // The whole reply must match: a partial answer, or none before the deadline, counts as not
    // handed over.
    return reply == kAcknowledgement;
}

bool SingleInstance::listen()
{
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        // A socket file left by a run that ended: nobody answered handToRunning, so replace it.
        QLocalServer::removeServer(m_socketPath);
        if (!server->listen(m_socketPath)) {
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::close()
{
    if (!m_server)
        return;
    m_server->close();
    // Deleting the server also deletes the sockets it accepted, as they are its children.
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::acceptConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
        // The message can arrive in pieces, so the buffer is shared by all calls of this handler
        // and lives as long as the connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessageSize) {
                socket->abort();
                return;
            }
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0)
                return;
            const QJsonDocument document = QJsonDocument::fromJson(buffer->left(end));
            buffer->clear();
            if (!document.isArray()) {
                socket->abort();
                return;
            }
            QStringList items;
            for (const QJsonValue &value : document.array()) {
                const QString path = value.toString();
                // An entry that isn't a string turns into an empty one and is dropped here like a
                // relative path, which would mean another folder in this process. "/a/../b" is
                // passed on as "/b".
                if (QDir::isAbsolutePath(path))
                    items << QDir::cleanPath(path);
            }
            // Answered before the signal is emitted, so that slow slots don't use up the sender's
            // deadline.
            socket->write(kAcknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT itemsHandedOver(items);
        });
    }
}
