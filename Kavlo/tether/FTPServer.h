#pragma once

#include "tether/FTPReceiver.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class FTPSession;
class QTcpServer;

// The inside of an FTPReceiver, living on the receiver's thread: the control listener, the open
// sessions and the record of wrong passwords per address. Sessions reach it through a QPointer.
class FTPServer final : public QObject
{
    Q_OBJECT

public:
    FTPServer(const QString &folder, const QString &user, const QString &password);
    ~FTPServer() override;

    static constexpr int maxSessions = 8;
    static constexpr int maxSessionsPerAddress = 4;
    static constexpr int warnAfterFailures = 3;
    static constexpr int blockAfterFailures = 10;
    static constexpr qint64 failureWindowMs = 600'000;
    // The warning about connections held open without a login is given at most this often for
    // one address.
    static constexpr qint64 heldWarningIntervalMs = 60'000;

    QString folder() const { return m_folder; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    const FTPReceiver::Timeouts &timeouts() const { return m_timeouts; }
    void setTimeouts(const FTPReceiver::Timeouts &timeouts) { m_timeouts = timeouts; }

    // The port proposed when the one asked for cannot be used, and how many after it are tried.
    static constexpr int suggestedPort = 2121;
    static constexpr int suggestedPortRange = 100;

    void listen(quint16 port);
    // The first port from suggestedPort on, other than `busy`, that `isFree` accepts; the first
    // one other than `busy` when none is.
    static quint16 portToPropose(quint16 busy, const std::function<bool(quint16)> &isFree);
    // Whether a listener can open on `port` now (it is closed again at once).
    static bool canListen(quint16 port);
    // Closes the listener and every session; run on the server's thread as it ends.
    void teardown();

    // False while `address` is blocked.
    bool isAllowed(const QString &address) const;
    void recordFailure(const QString &address);
    // A session from `address` is being closed because it did not log in in time. When the
    // server is full, or the address has all its places, that kept others out: a warning.
    void noteHeldConnection(const QString &address);
    void clearFailures(const QString &address);
    // A session ended: it leaves the table and is deleted later.
    void removeSession(FTPSession *session);
    void report(FTPReceiver::Event::Kind kind, const QString &text = {});

Q_SIGNALS:
    void event(const FTPReceiver::Event &event);

private:
    void acceptConnections();
    int sessionsFrom(const QString &address) const;
    // Closes the oldest session that has not logged in (one that has sent nothing before one
    // that has), from `address` only when given; false when there is none.
    bool makeRoom(const std::optional<QString> &address);
    void warnOfHeldConnections(const QString &address);

    const QString m_folder;
    const QString m_user;
    const QString m_password;
    FTPReceiver::Timeouts m_timeouts;
    QTcpServer *m_listener = nullptr;
    QList<QPointer<FTPSession>> m_sessions;
    QElapsedTimer m_clock;
    QHash<QString, QList<qint64>> m_failures; // times of wrong passwords, ms on m_clock
    QHash<QString, qint64> m_blockedUntil; // ms on m_clock
    QHash<QString, qint64> m_heldWarnedAt; // ms on m_clock
};
