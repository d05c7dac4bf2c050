#pragma once

#include "tether/FTPAddresses.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class FTPDataConnection;
class FTPPassiveListener;
class FTPServer;
class QTcpSocket;
class QTimer;

// One control connection of the built-in FTP server, with its data channel and the upload it
// receives. Lives on the server's thread; its timers and sockets are its children.
class FTPSession final : public QObject
{
    Q_OBJECT

public:
    // Takes ownership of `control`.
    FTPSession(QTcpSocket *control, const QString &ip, FTPServer *server);
    ~FTPSession() override;

    static constexpr qsizetype maxLineLength = 4096;
    static constexpr qsizetype maxBuffered = 65536;
    static constexpr qsizetype controlReadBuffer = 16 * 1024;
    static constexpr qsizetype dataBlock = 1024 * 1024;
    static constexpr qint64 minimumFreeSpace = 512LL * 1024 * 1024;
    static constexpr qint64 maximumUpload = 16LL * 1024 * 1024 * 1024;
    static constexpr int maxFailedLogins = 3;

    QString ip() const { return m_ip; }
    bool isClosed() const { return m_closed; }
    bool isLoggedIn() const { return m_loggedIn; }
    // Whether the client has sent anything at all.
    bool hasSpoken() const { return m_spoken; }

    void start();
    // Ends the session once: timers stopped, the data channel and any unfinished upload dropped,
    // the control connection closed after the replies already written.
    void close();
    // Ends a session that has not logged in, to make room for a new connection.
    void giveWay();

private:
    // The control channel.
    void reply(int code, const QString &text);
    void send(const QByteArray &bytes);
    void onReadyRead();
    void onDisconnected();
    void processLines();
    void armIdleTimer();
    void idleExpired();
    void endCommand();

    // The commands.
    void handleCommand(const QString &line);
    void checkPassword(const QString &password);
    void answerFailedLogin();
    void rename(const QString &argument);

    // The data channel.
    void openPassive(bool extended);
    void acceptData(FTPPassiveListener *listener, int descriptor);
    void setActiveTarget(const std::optional<FTP::Target> &target, const QString &refusal);
    void withDataConnection(std::function<void()> body);
    void armDataWatch(std::chrono::milliseconds wait, std::function<void()> action);
    void closeData();
    std::optional<quint32> localIPv4() const;
    void sendListing();

    // Reception.
    void beginStore(const QString &name);
    void openUpload(const QString &temporaryPath, const QString &name);
    void receiveChunks();
    void abandonUpload(int code, const QString &text);
    void finishUpload();
    void dropUpload();

    struct Upload
    {
        int fd = -1;
        QString temporaryPath;
        QString name;
        qint64 written = 0;
    };

    QTcpSocket *m_ctrl = nullptr;
    const QString m_ip;
    QPointer<FTPServer> m_server;
    QString m_folder;
    QString m_user;
    QString m_password;
    QByteArray m_buffer;
    QString m_userName;
    bool m_loggedIn = false;
    bool m_spoken = false;
    int m_failedLogins = 0;
    QString m_cwd = QStringLiteral("/");
    std::optional<QString> m_renameFrom;
    QHash<QString, QString> m_stored;
    bool m_busy = false;
    bool m_closed = false;
    QTimer *m_idle = nullptr;
    QTimer *m_dataWatch = nullptr;
    FTPPassiveListener *m_pasv = nullptr;
    FTPDataConnection *m_data = nullptr;
    std::function<void()> m_waitingData;
    std::function<void()> m_watchAction;
    std::optional<FTP::Target> m_activeTarget;
    std::optional<Upload> m_upload;
    QByteArray m_block;
};
