#pragma once

#include "platform/keychain/Keychain.h"

// Passwords in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret: one item
// per account with the attributes "service" = "com.morvek.kavlo.ftp" and "account". Storing
// replaces the item in place. Without a Secret Service on the session bus every call returns at
// once: a read gives none, a write or removal does nothing.
class SecretServiceKeychainStore final : public KeychainStore
{
public:
    std::optional<QString> read(const QString &account) override;
    void write(const QString &account, const QString &password) override;
    void remove(const QString &account) override;

    // Whether a Secret Service runs on the session bus or can be started there.
    static bool available();
};
