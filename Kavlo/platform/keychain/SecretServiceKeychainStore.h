#pragma once

#include "platform/keychain/Keychain.h"

// Passwords in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret: one item
// per account with the attributes "service" = "com.morvek.kavlo.ftp" and "account". Storing
// replaces the item in place. Without a Secret Service on the session bus every call returns at
// once with `noService`; a locked keyring may make a call wait for the user's unlock prompt.
class SecretServiceKeychainStore final : public KeychainStore
{
public:
    bool answers() override { return available(); }
    KeychainRead read(const QString &account) override;
    KeychainStatus write(const QString &account, const QString &password) override;
    KeychainStatus remove(const QString &account) override;

    // Whether a Secret Service runs on the session bus or can be started there.
    static bool available();
};
