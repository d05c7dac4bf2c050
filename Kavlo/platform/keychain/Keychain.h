#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// What became of one keychain call.
enum class KeychainStatus {
    // Done. A read may still find no password for the account.
    ok,
    // No keychain to ask: no Secret Service on the session bus, or no session bus at all.
    noService,
    // The keyring is locked and was not unlocked (an unlock prompt dismissed or impossible).
    locked,
    // The keychain answered with an error.
    refused,
};

// A read: the account's password, or none when the account has none or the keychain could not
// be read (`status` then says why).
struct KeychainRead
{
    KeychainStatus status = KeychainStatus::ok;
    std::optional<QString> password;

    friend bool operator==(const KeychainRead &, const KeychainRead &) = default;
};

// Where the passwords of upload servers live, one per account (a server's id as upper-case UUID
// text). Every call is synchronous and may block for as long as the keychain waits for the user
// (an unlock prompt): never call it on the main thread. Each call says how it went.
class KeychainStore
{
public:
    virtual ~KeychainStore() = default;

    // Whether a keychain is there to keep passwords (a Secret Service on the session bus).
    virtual bool answers() { return true; }
    virtual KeychainRead read(const QString &account) = 0;
    // Replaces the account's password; `password` is never empty here.
    virtual KeychainStatus write(const QString &account, const QString &password) = 0;
    // Removing a password the account does not have is done (ok).
    virtual KeychainStatus remove(const QString &account) = 0;
};

// Passwords held in memory for the life of the process: tests and the probe.
class MemoryKeychainStore final : public KeychainStore
{
public:
    KeychainRead read(const QString &account) override;
    KeychainStatus write(const QString &account, const QString &password) override;
    KeychainStatus remove(const QString &account) override;

private:
    std::mutex m_mutex;
    QHash<QString, QString> m_passwords;
};

// The keychain as the rest of Kavlo sees it. Blocking, like the store behind it: the upload
// servers' passwords reach it only through UploadPasswords, which keeps it off the main thread.
class Keychain final
{
public:
    Keychain() = delete;

    static KeychainRead read(const QString &account);
    // The password alone: none when the account has none or it could not be read.
    static std::optional<QString> password(const QString &account);
    // Stores `password` for `account`; an empty password leaves the account without one.
    static KeychainStatus setPassword(const QString &password, const QString &account);

    // The store behind the calls. Tests put a MemoryKeychainStore here.
    static std::shared_ptr<KeychainStore> store();
    static void setStore(std::shared_ptr<KeychainStore> store);
};
