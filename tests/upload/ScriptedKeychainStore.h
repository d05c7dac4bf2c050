#pragma once

#include "platform/keychain/Keychain.h"

#include <QHash>
#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>

// A keychain for the tests of what Kavlo does with the keychain's answers. It keeps passwords
// like the memory store, but answers every call with a chosen failure when told to, can hold
// every call until it is opened (a locked keyring waiting for the user), and notes each call
// and whether it ran on the main thread.
class ScriptedKeychainStore final : public KeychainStore
{
public:
    struct Call
    {
        enum class Kind { read, write, remove };
        Kind kind;
        QString account;
        QString password;
        bool onMainThread = false;
    };

    // The answer to every call from now on; a failing write or removal changes nothing.
    void setAnswer(KeychainStatus status);
    // Calls wait until open(), or until a held call has waited 20 seconds (timedOut()).
    void close();
    void open();
    // How many calls are held now.
    int waiting() const;
    bool timedOut() const;
    QList<Call> calls() const;
    // The password kept for the account, looked at without a call.
    std::optional<QString> kept(const QString &account) const;
    // Keeps a password without a call.
    void keep(const QString &account, const QString &password);

    KeychainRead read(const QString &account) override;
    KeychainStatus write(const QString &account, const QString &password) override;
    KeychainStatus remove(const QString &account) override;

private:
    // Notes the call and waits while closed; the answer to give.
    KeychainStatus begin(Call::Kind kind, const QString &account, const QString &password);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_closed = false;
    int m_waiting = 0;
    bool m_timedOut = false;
    KeychainStatus m_answer = KeychainStatus::ok;
    QHash<QString, QString> m_passwords;
    QList<Call> m_calls;
};
