#pragma once

#include <QString>
#include <QUrl>

// What the build says about update checks (the CMake cache variables KAVLO_UPDATE_FEED_URL and
// KAVLO_UPDATE_PUBLIC_KEY): the address of the signed feed and the base64 Ed25519 public key
// that signs it. Both are empty unless the build sets them, and then updates are off.
class UpdateBuildSettings final
{
public:
    UpdateBuildSettings() = delete;

    static QUrl feedUrl();
    static QString publicKey();
};
