#pragma once

#include "platform/updates/UpdateCheckResult.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// One check of the signed update feed over HTTPS: fetches the feed and its ".sig" beside it
// (https only, redirects only to https, never more than UpdateFeed's limits, the server's
// certificate checked against the system's authorities and any extra one given), then verifies
// and reads them off the main thread and reports once through `finished`. Main thread.
class FeedCheck final : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QUrl feed;
        // The base64 Ed25519 key the feed is signed with.
        QString publicKey;
        // Ours, a dotted version.
        QString currentVersion;
        // Authorities trusted beside the system's (a private server, the tests' own).
        QList<QSslCertificate> extraAuthorities;
    };

    // Each fetch gives up after this long without progress.
    static constexpr int kTransferTimeoutMs = 15000;

    explicit FeedCheck(QObject *parent = nullptr);
    ~FeedCheck() override;

    // Starts a check; `finished` follows, later, exactly once. A check already running goes on
    // and this one is ignored.
    void start(const Request &request);
    bool isRunning() const { return m_running; }

    // The address of the signature of the feed at `feed`.
    static QUrl signatureUrl(const QUrl &feed);
    // The failure a request of the feed (or of its signature) ended in: `answered` when the
    // server sent an HTTP status. A connection or server failure carries its Spanish reason.
    static UpdateCheckResult failureOf(
        QNetworkReply::NetworkError error, bool answered, bool signature);

Q_SIGNALS:
    void finished(const UpdateCheckResult &result);

private:
    enum class Stage { feed, signature };

    void fetch(const QUrl &url, Stage stage);
    void onReplyFinished(QNetworkReply *reply, Stage stage);
    void evaluate();
    // Reports on the next turn of the event loop, so that a caller of start never sees the
    // signal from inside the call.
    void finishLater(const UpdateCheckResult &result);
    void finish(const UpdateCheckResult &result);

    QNetworkAccessManager *m_network = nullptr;
    Request m_request;
    QByteArray m_key;
    QByteArray m_feed;
    QByteArray m_signature;
    QPointer<QNetworkReply> m_reply;
    // A failure decided while the reply ran (a redirect refused, too many bytes).
    std::optional<UpdateCheckError> m_abortReason;
    bool m_running = false;
};
