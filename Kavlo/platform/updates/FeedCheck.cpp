/*
 * Downloads an update feed, then its signature, and has the pair evaluated on a pool thread.
 * start() tests the key, version and address first; fetch() and onReplyFinished() then serve both
 * stages, sharing the current reply and the reason it was aborted. Outcomes pass through finish(),
 * which clears the running flag and emits the result. Only HTTPS addresses are followed, redirects
 * included, and both downloads have a size limit.
 */
#include "platform/updates/FeedCheck.h"

#include "platform/net/NetworkErrorText.h"
#include "platform/updates/UpdateFeed.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QtConcurrent>

namespace {

constexpr int kMaxRedirects = 5;

bool isHttps(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// The system's authorities, read once: reading them all takes a while.
const QList<QSslCertificate> &systemAuthorities()
{
    static const QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    return authorities;
}

} // namespace

FeedCheck::FeedCheck(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{ }

FeedCheck::~FeedCheck()
{
    // Nobody hears of a check that is dropped.
    if (m_reply) {
        // abort() emits finished, which would call back into an object being destroyed, so the
        // slots are disconnected first.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

// Only the path grows and a query stays behind it: /feed?a=1 becomes /feed.sig?a=1.
QUrl FeedCheck::signatureUrl(const QUrl &feed)
{
    QUrl signature = feed;
    signature.setPath(feed.path() + QStringLiteral(".sig"));
    return signature;
}

// A call during a running check is ignored and gets no result of its own.
void FeedCheck::start(const Request &request)
{
    if (m_running)
        return;
    m_running = true;
    m_request = request;
    m_feed.clear();
    m_signature.clear();
    const std::optional<QByteArray> key = UpdateFeed::decodePublicKey(request.publicKey);
    if (!key) {
        finishLater(UpdateCheckResult::failed(UpdateCheckError::badKey));
        return;
    }
    m_key = *key;
    if (!UpdateFeed::versionNumbers(request.currentVersion)) {
        finishLater(UpdateCheckResult::failed(UpdateCheckError::badVersion));
        return;
    }
    if (!isHttps(request.feed)) {
        finishLater(UpdateCheckResult::failed(UpdateCheckError::insecureAddress));
        return;
    }
    fetch(request.feed, Stage::feed);
}

void FeedCheck::fetch(const QUrl &url, Stage stage)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader,
        QString(QStringLiteral("Kavlo/") + m_request.currentVersion));
    // A cached feed could hide a newer one, so the request goes to the server and the reply is not
    // saved.
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Under this policy a redirect waits for redirectAllowed(), which the handler below emits only
    // for HTTPS targets.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(kTransferTimeoutMs);
    if (!m_request.extraAuthorities.isEmpty()) {
        // A list of authorities replaces the system's, which are loaded on demand otherwise:
        // name them both.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(systemAuthorities() + m_request.extraAuthorities);
        request.setSslConfiguration(ssl);
    }

    const qint64 limit
        = stage == Stage::feed ? UpdateFeed::kMaxFeedBytes : UpdateFeed::kMaxSignatureBytes;
    // The handlers set this before they abort. Without it an abort would look like a cancelled
    // request, which failureOf() reports as a timeout.
    m_abortReason.reset();
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        if (isHttps(target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        m_abortReason = UpdateCheckError::insecureRedirect;
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
        [this, reply, limit](qint64 received, qint64 total) {
            // total is -1 while the length is unknown, and then only the received bytes count. An
            // announced length over the limit ends the download early.
            if (m_abortReason || (received <= limit && total <= limit))
                return;
            m_abortReason = UpdateCheckError::tooLarge;
            reply->abort();
        });
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, stage] { onReplyFinished(reply, stage); });
}

void FeedCheck::onReplyFinished(QNetworkReply *reply, Stage stage)
{
    // Deferred, because this runs inside a signal of the reply.
    reply->deleteLater();
    if (m_reply != reply)
        return;
    m_reply = nullptr;
    // Tested before the reply's own error, which after an abort says only that the request was
    // cancelled.
    if (m_abortReason) {
        finish(UpdateCheckResult::failed(*m_abortReason));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(failureOf(reply->error(),
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(),
            stage == Stage::signature));
        return;
    }
    // The server may have sent more than the limit with no length announced.
    const qint64 limit
        = stage == Stage::feed ? UpdateFeed::kMaxFeedBytes : UpdateFeed::kMaxSignatureBytes;
    // One byte past the limit is enough to tell a body that is too large from one that just fits.
    const QByteArray body = reply->read(limit + 1);
    if (body.size() > limit) {
        finish(UpdateCheckResult::failed(UpdateCheckError::tooLarge));
        return;
    }
    if (stage == Stage::feed) {
        m_feed = body;
        // The address is built from the requested feed, not from where a redirect led.
        fetch(signatureUrl(m_request.feed), Stage::signature);
        return;
    }
    m_signature = body;
    evaluate();
}

// `answered` means that an HTTP status arrived. A 404 or 500 is a missing signature in the
// signature stage and a server error in the feed stage; a refused connection has no status and
// counts as a network failure.
UpdateCheckResult FeedCheck::failureOf(
    QNetworkReply::NetworkError error, bool answered, bool signature)
{
    switch (error) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::SslHandshakeFailedError:
        return UpdateCheckResult::failed(UpdateCheckError::untrustedCertificate);
    case QNetworkReply::InsecureRedirectError:
        return UpdateCheckResult::failed(UpdateCheckError::insecureRedirect);
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return UpdateCheckResult::failed(UpdateCheckError::timedOut);
    case QNetworkReply::ContentNotFoundError:
        if (signature)
            return UpdateCheckResult::failed(UpdateCheckError::missingSignature);
        break;
    default:
        break;
    }
    // An error status for the signature means there is none to be had.
    if (answered && signature)
        return UpdateCheckResult::failed(UpdateCheckError::missingSignature);
    if (answered)
        return UpdateCheckResult::failed(
            UpdateCheckError::serverError, NetworkErrorText::reply(error));
    return UpdateCheckResult::failed(UpdateCheckError::network, NetworkErrorText::reply(error));
}

void FeedCheck::evaluate()
{
    auto *watcher = new QFutureWatcher<UpdateCheckResult>(this);
    // Connected before the future is set, so that a quick result is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        finish(watcher->result());
    });
    // The arguments are copied into the task, so it does not touch this object's members from the
    // pool thread.
    watcher->setFuture(QtConcurrent::run(
        &UpdateFeed::evaluate, m_feed, m_signature, m_key, m_request.currentVersion));
}

// Posted to the event loop, so that a check failing its first tests reports after start() has
// returned, as a download does. The check counts as running until then.
void FeedCheck::finishLater(const UpdateCheckResult &result)
{
    QMetaObject::invokeMethod(
        this, [this, result] { finish(result); }, Qt::QueuedConnection);
}

void FeedCheck::finish(const UpdateCheckResult &result)
{
    // Reset before the signal, so that a listener can call start() again from its slot.
    m_running = false;
    m_feed.clear();
    m_signature.clear();
    Q_EMIT finished(result);
}
