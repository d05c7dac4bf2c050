#pragma once

#include <QString>
#include <QUrl>

// Why an update check failed. Each has one plain Spanish message (UpdateCheckResult::message).
enum class UpdateCheckError {
    // The built-in public key is not the base64 form of 32 bytes.
    badKey,
    // Our own version is not a dotted number.
    badVersion,
    // The feed's address is not https.
    insecureAddress,
    // The server sent the request on to an address that is not https.
    insecureRedirect,
    // The server's certificate is not trusted.
    untrustedCertificate,
    // No connection, or the connection broke.
    network,
    // No answer in time.
    timedOut,
    // The server answered the feed's request with an error status.
    serverError,
    // The feed or its signature is larger than we accept.
    tooLarge,
    // The feed has no signature beside it.
    missingSignature,
    // The signature is not the signature of the feed's bytes under our key.
    badSignature,
    // The signed feed is not a list of releases we can read.
    unreadableFeed,
};

// The outcome of one update check: a newer release (its version and page), none, or a failure.
struct UpdateCheckResult
{
    enum class Outcome { found, none, failed };

    Outcome outcome = Outcome::none;
    QString version;
    QUrl page;
    UpdateCheckError error = UpdateCheckError::network;
    // What the network said, in Spanish, for a failure to reach the server or an error status
    // ("el servidor rechaza la conexión"); empty otherwise. A detail: results compare without it.
    QString reason;

    static UpdateCheckResult found(const QString &version, const QUrl &page);
    static UpdateCheckResult none();
    static UpdateCheckResult failed(UpdateCheckError error, const QString &reason = {});

    // The reason of a failure, for the user.
    static QString message(UpdateCheckError error);
    // The message of this failure with its reason, if any: "… actualizaciones. Motivo: …".
    QString failureText() const;
    // The machine name of an error ("badSignature"...), for logs and the probe.
    static QString rawValue(UpdateCheckError error);

    friend bool operator==(const UpdateCheckResult &a, const UpdateCheckResult &b)
    {
        if (a.outcome != b.outcome)
            return false;
        switch (a.outcome) {
        case Outcome::found:
            return a.version == b.version && a.page == b.page;
        case Outcome::none:
            return true;
        case Outcome::failed:
            return a.error == b.error;
        }
        return false;
    }
};
