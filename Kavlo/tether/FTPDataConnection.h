#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class QSocketNotifier;

// One data connection of an FTP session, on its socket descriptor: Qt's sockets report a
// connection reset exactly like an orderly close, and an upload cut by a reset must never be
// stored as complete. Reads go straight into the caller's block, so nothing is buffered here.
class FTPDataConnection final : public QObject
{
    Q_OBJECT

public:
    enum class ReadResult {
        data, // bytes were read
        none, // nothing to read yet
        end, // the peer finished sending
        cut, // the connection was reset or failed
    };

    // Takes an accepted, connected descriptor.
    FTPDataConnection(int descriptor, QObject *parent);
    // Connects to `address`:`port`; connected() or failed() follows.
    FTPDataConnection(const QHostAddress &address, quint16 port, QObject *parent);
    ~FTPDataConnection() override;

    bool isConnected() const { return m_connected; }
    QHostAddress peerAddress() const;

    // Emits readyRead() whenever there is something to read (bytes, the end or a reset).
    void startReading();
    ReadResult read(QByteArray &block, qsizetype &count);
    // Ends the stream without sending anything.
    void finishSending();
    // Closes the descriptor; nothing more is reported.
    void cancel();

Q_SIGNALS:
    void connected();
    void failed();
    void readyRead();

private:
    void onWritable();

    int m_fd = -1;
    bool m_connected = false;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};

// The listener a passive data channel waits on; hands over each accepted descriptor, which the
// receiver of accepted() adopts or closes.
class FTPPassiveListener final : public QTcpServer
{
    Q_OBJECT

public:
    using QTcpServer::QTcpServer;

Q_SIGNALS:
    void accepted(int descriptor);

protected:
    void incomingConnection(qintptr descriptor) override;
};
