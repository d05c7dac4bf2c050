#pragma once

#include "platform/keychain/Keychain.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class SerialQueue;

// The passwords of the upload servers: the one source that sends, connection tests, the
// camera's automatic sending and the upload window read. A password comes from the keychain,
// except one that the keychain has not been given yet or could not keep: that one is held here,
// in this process's memory only, until Kavlo quits (never written anywhere else, never logged).
// Every keychain call runs on one serial queue of its own, in the order asked, never on the main
// thread: a locked keyring that waits for the user holds up that queue, not the window.
class UploadPasswords final : public QObject
{
    Q_OBJECT

public:
    // A server's password as read.
    struct Read
    {
        std::optional<QString> password;
        // Why the keychain could not give or keep the password; none when it could.
        std::optional<KeychainStatus> problem;

        friend bool operator==(const Read &, const Read &) = default;
    };

    // Where passwords are kept on this computer: in the keychain when a Secret Service answers,
    // else for this run only, asked for once in each run.
    enum class Keeping { unknown, keychain, thisRun };

    // How long a typed password waits for more typing before it goes to the keychain.
    static constexpr std::chrono::milliseconds typingDelay { 600 };

    // Made on first use; lives until Kavlo quits.
    static UploadPasswords &shared();
    ~UploadPasswords() override;

    // The server's password: the one held here, else the keychain's. Blocks until the keychain
    // work asked before it is done and the keychain has answered: never on the main thread.
    Read read(const QUuid &server);
    // The password a transfer uses, empty when there is none: read() without the problem.
    QString password(const QUuid &server);
    // Reads in the background and hands the result to `then` on the main thread, unless
    // `context` is gone by then.
    void readLater(const QUuid &server, QObject *context, std::function<void(const Read &)> then);

    // Any thread. Holds `password` for the server at once, so every later read gets it, and
    // gives it to the keychain after `delay`; a newer password for the same server replaces one
    // still waiting. An empty password removes the server's item. Once the keychain keeps the
    // password the held copy is dropped; otherwise it stays until Kavlo quits. `written` follows.
    void store(const QString &password, const QUuid &server,
        std::chrono::milliseconds delay = std::chrono::milliseconds::zero());
    // Gives `to` the password of `from`, in the background (a duplicated server).
    void copy(const QUuid &from, const QUuid &to);
    // Gives the keychain the passwords still waiting, now.
    void writeWaiting();
    // The same, then waits until every keychain call asked so far is done. Blocks.
    void finishWrites();
    // The same, waiting at most `bound`: false when the keychain has not answered by then (a
    // locked keyring waiting for the user), whose calls go on without the caller.
    bool finishWrites(std::chrono::milliseconds bound);

    // Where passwords are kept; `unknown` until the keychain has been asked, which the first
    // call starts in the background (keepingChanged follows). Main thread.
    Keeping keeping();
    // Asks the keychain again (it may have started or gone since).
    void checkKeeping();

    // Why the keychain could not give or keep a password: "No hay llavero del sistema", "El
    // llavero del sistema está bloqueado", "El llavero del sistema ha dado un error".
    static QString problemText(KeychainStatus problem);
    // Why a send has no password for its server, when the keychain could not give one and none
    // was given in this run: "no hay ninguna contraseña guardada para este servidor", or the
    // locked keychain, or its error.
    static QString missingText(KeychainStatus problem);
    // The problem behind a failure text of missingText(); none for any other text.
    static std::optional<KeychainStatus> missingProblem(const QString &failure);

Q_SIGNALS:
    // After each keychain write, on the main thread: `problem` is none when the keychain keeps
    // the server's password.
    void written(const QUuid &server, std::optional<KeychainStatus> problem);
    void keepingChanged();

private:
    struct Held
    {
        QString password;
        // What the keychain said to the last write that failed.
        std::optional<KeychainStatus> problem;
        // Which store() this is, so that the answer to an older write leaves a newer one alone.
        quint64 generation = 0;
    };

    UploadPasswords();

    quint64 hold(const QString &password, const QUuid &server);
    // On the queue.
    Read readNow(const QUuid &server);
    void write(const QString &password, const QUuid &server, quint64 generation);
    // Any thread: what a keychain call said of where passwords are kept.
    void learnKeeping(Keeping keeping);

    std::mutex m_mutex;
    QHash<QUuid, Held> m_held;
    quint64 m_generation = 0;
    Keeping m_keeping = Keeping::unknown;
    bool m_checked = false;
    std::unique_ptr<SerialQueue> m_queue;
};
