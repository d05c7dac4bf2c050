#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// One Kavlo per user. The first start listens on a local socket in the user's private runtime
// folder; a later start hands its files and folders to it over that socket and ends. The
// listener answers only peers of the same user.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/kavlo/instance, in a folder only the user can enter.
    static QString defaultSocketPath();

    // Hands the items to the running instance; true when one took them. An instance that has
    // not answered within `timeoutMs` in all (connecting, sending and its answer) counts as none:
    // it may be hung, and this start then goes on by itself.
    bool handToRunning(const QStringList &items, int timeoutMs = 3000);
    // Starts listening for later starts, replacing a socket left by a run that ended; false when
    // the socket cannot be made.
    bool listen();
    // Stops listening and removes the socket: an instance that quits takes nothing more, so that
    // a start meanwhile goes on by itself at once.
    void close();

Q_SIGNALS:
    void itemsHandedOver(const QStringList &items);

private:
    void acceptConnection();

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
