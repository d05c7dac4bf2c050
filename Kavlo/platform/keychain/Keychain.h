#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// Where the passwords of upload servers live, one per account (a server's id as upper-case UUID
// text). Every call is synchronous and may come from any thread. Failures are silent: a password
// that cannot be read reads as none.
class KeychainStore
{
public:
    virtual ~KeychainStore() = default;

    virtual std::optional<QString> read(const QString &account) = 0;
    // Replaces the account's password; `password` is never empty here.
    virtual void write(const QString &account, const QString &password) = 0;
    virtual void remove(const QString &account) = 0;
};

// Passwords held in memory for the life of the process: tests and the probe.
class MemoryKeychainStore final : public KeychainStore
{
public:
    std::optional<QString> read(const QString &account) override;
    void write(const QString &account, const QString &password) override;
    void remove(const QString &account) override;

private:
    std::mutex m_mutex;
    QHash<QString, QString> m_passwords;
};

class Keychain final
{
public:
    Keychain() = delete;

    static std::optional<QString> password(const QString &account);
    // Stores `password` for `account`; an empty password leaves the account without one.
    static void setPassword(const QString &password, const QString &account);

    // The store behind both calls. Tests put a MemoryKeychainStore here.
    static std::shared_ptr<KeychainStore> store();
    static void setStore(std::shared_ptr<KeychainStore> store);
};
