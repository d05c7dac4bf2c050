#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class FTPServer;
class QThread;

// The built-in FTP server for cameras on the local network: one user, uploads only, every file
// written into one folder. The server runs on a thread of its own, with its listener, its
// sessions and their timers; what it reports arrives through event() on the thread that created
// the receiver.
class FTPReceiver final : public QObject
{
    Q_OBJECT

public:
    struct Event
    {
        enum class Kind {
            failed, // text: the listener could not open or failed later
            client, // text: the address of a camera that logged in
            file, // text: the path of a file stored or renamed in the folder
            // text: repeated wrong passwords from one address, or connections from one
            // address held open without a login while they keep others out
            warning,
            ready, // the listener is listening
        };
        Kind kind = Kind::ready;
        QString text;

        bool operator==(const Event &) const = default;
    };

    // The waits of the server. Only tests shorten them.
    struct Timeouts
    {
        // From the connection to the login: a camera logs in at once, so a connection that is
        // still not in after this holds a place for nothing and is closed.
        std::chrono::milliseconds idleBeforeLogin { 10'000 };
        std::chrono::milliseconds idleAfterLogin { 1'200'000 };
        std::chrono::milliseconds failedLoginAnswer { 1'000 };
        std::chrono::milliseconds dataConnection { 30'000 };
        std::chrono::milliseconds stalledUpload { 120'000 };
    };

    FTPReceiver(const QString &folder, const QString &user, const QString &password,
        QObject *parent = nullptr);
    // Stops the server and waits for its thread.
    ~FTPReceiver() override;

    // Opens the control listener on `port` (1..65535) on every address; ready or failed follows.
    void start(quint16 port);
    // Ends the server's thread, which then closes the listener and every session (an upload not
    // yet received whole is deleted); returns at once.
    void stop();
    // Waits until the server's thread has ended after stop().
    void wait();

    void setTimeoutsForTesting(const Timeouts &timeouts);

Q_SIGNALS:
    void event(const FTPReceiver::Event &event);

private:
    QThread *m_thread = nullptr;
    FTPServer *m_server = nullptr;
    bool m_stopped = false;
};

Q_DECLARE_METATYPE(FTPReceiver::Event)
