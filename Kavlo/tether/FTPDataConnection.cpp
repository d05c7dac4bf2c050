/*
 * Runs one FTP data stream on a non-blocking descriptor, either adopted after an accept or opened
 * by an outgoing connect. An outgoing connect waits on the write notifier, and onWritable() then
 * reports connected() or failed(). After startReading(), the read notifier announces input and the
 * owner pulls it with read() until the result is end or cut. The methods share m_fd, where -1
 * means closed, and cancel() is where it gets closed.
 */
#include "tether/FTPDataConnection.h"

#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

FTPDataConnection::FTPDataConnection(int descriptor, QObject *parent)
    : QObject(parent)
    , m_fd(descriptor)
    , m_connected(true)
{
    // Accepted descriptors come blocking.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

FTPDataConnection::FTPDataConnection(const QHostAddress &address, quint16 port, QObject *parent)
    : QObject(parent)
{
    sockaddr_storage storage {};
    socklen_t length = 0;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        // toIPv4Address() gives host byte order, so it is swapped here; the IPv6 bytes below
        // already stand in network order.
        v4->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
    } else {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::copy(bytes.c, bytes.c + 16, v6->sin6_addr.s6_addr);
        // Qt names a scope by its interface ("eth0") or by the interface's number.
        bool numbered = false;
        const uint index = address.scopeId().toUInt(&numbered);
        // A link-local address needs its interface to be reachable; 0 leaves the scope unset.
        v6->sin6_scope_id = numbered
            ? index
            : uint(std::max(QNetworkInterface::interfaceIndexFromName(address.scopeId()), 0));
        length = sizeof(sockaddr_in6);
    }
    m_fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // EINPROGRESS is the usual answer of a non-blocking connect. An immediate success takes the
    // same path: the socket is writable at once, so connected() still comes from the event loop,
    // after the caller has connected to it.
    if (m_fd >= 0
        && (::connect(m_fd, reinterpret_cast<sockaddr *>(&storage), length) == 0
            || errno == EINPROGRESS)) {
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, &FTPDataConnection::onWritable);
        return;
    }
    cancel();
    // Reported once the caller has connected to failed().
    QTimer::singleShot(0, this, &FTPDataConnection::failed);
}

FTPDataConnection::~FTPDataConnection()
{
    cancel();
}

QHostAddress FTPDataConnection::peerAddress() const
{
    sockaddr_storage storage {};
    socklen_t length = sizeof(storage);
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
        return QHostAddress();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&storage));
}

void FTPDataConnection::onWritable()
{
    // A connected socket stays writable, so the notifier would fire again and again.
    m_writeNotifier->setEnabled(false);
    int error = 0;
    socklen_t length = sizeof(error);
    // A failed connect makes the socket writable too; only SO_ERROR tells it from success.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        Q_EMIT failed();
        return;
    }
    m_connected = true;
    Q_EMIT connected();
}

void FTPDataConnection::startReading()
{
    if (m_fd < 0 || m_readNotifier)
        return;
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &FTPDataConnection::readyRead);
}

FTPDataConnection::ReadResult FTPDataConnection::read(QByteArray &block, qsizetype &count)
{
    count = 0;
    if (m_fd < 0)
        return ReadResult::cut;
    ssize_t received = -1;
    // The block must not be empty: a receive of zero bytes returns 0, which would pass for the end
    // of the stream.
    do
        received = ::recv(m_fd, block.data(), size_t(block.size()), 0);
    while (received < 0 && errno == EINTR);
    if (received > 0) {
        count = received;
        return ReadResult::data;
    }
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return ReadResult::none;
    // After the end or a reset the socket stays readable, and an enabled notifier would repeat
    // readyRead() endlessly.
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    return received == 0 ? ReadResult::end : ReadResult::cut;
}

void FTPDataConnection::finishSending()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

void FTPDataConnection::cancel()
{
    if (m_fd < 0)
        return;
    // Later: cancelling may happen inside a notifier's own signal.
    for (QSocketNotifier *notifier : { m_readNotifier, m_writeNotifier }) {
        if (notifier) {
            // Disabled before the close below, since the system may give the same descriptor
            // number to another file.
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
}

void FTPPassiveListener::incomingConnection(qintptr descriptor)
{
    // The base implementation is not called, so Qt makes no QTcpSocket that would own the
    // descriptor as well.
    Q_EMIT accepted(int(descriptor));
}
