#pragma once

#include "platform/updates/UpdateCheckResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The signed list of releases and what it says about ours. The feed is an XML document
//
//   <kavlo-updates><release version="2.1.0" page="https://…"/>…</kavlo-updates>
//
// and beside it, at the feed's address plus ".sig", the base64 Ed25519 signature of the feed's
// exact bytes. The signature is checked before a single byte of the feed is parsed; the
// parser takes no DTD and no entity of its own. Pure functions, callable on any thread.
class UpdateFeed final
{
public:
    struct Release
    {
        QString version;
        QUrl page;

        friend bool operator==(const Release &, const Release &) = default;
    };

    UpdateFeed() = delete;

    // The feed and its signature are never larger than these.
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;
    static constexpr qint64 kMaxSignatureBytes = 4096;

    // The 32 bytes of a base64 Ed25519 public key; none when the text is not one.
    static std::optional<QByteArray> decodePublicKey(const QString &base64);
    // Whether `signatureBase64` (surrounding white space allowed) is the Ed25519 signature of
    // `data` under the 32-byte `publicKey`.
    static bool verify(
        const QByteArray &data, const QByteArray &signatureBase64, const QByteArray &publicKey);

    // The releases of a feed, in document order; none when the document is not a feed. A
    // release without a version or a page is left out.
    static std::optional<QList<Release>> parse(const QByteArray &feed);

    // The numbers of a dotted version ("2.10.1"); none when it is not one.
    static std::optional<QList<qint64>> versionNumbers(const QString &version);
    // Compares two dotted versions numerically, a missing number counting as 0 ("2.1" equals
    // "2.1.0"): negative, zero or positive; none when either is not a dotted version.
    static std::optional<int> compareVersions(const QString &a, const QString &b);

    // The newest release above `currentVersion` whose page is an https address, if any.
    static std::optional<Release> newerRelease(
        const QList<Release> &releases, const QString &currentVersion);

    // The whole decision on fetched bytes: signature first, then the feed, then the releases.
    static UpdateCheckResult evaluate(const QByteArray &feed, const QByteArray &signatureBase64,
        const QByteArray &publicKey, const QString &currentVersion);
};
