// The feed check against a real HTTPS server on loopback, whose test authority only these
// tests trust; and the probe's update command on the same server.

#include "UpdateTestServer.h"

#include "platform/updates/FeedCheck.h"
#include "support/Tools.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Gives the tests a shared server, a request that is valid for it, and a way to run one check to
// its end. Tests start from the valid request and alter one part, so a failure can be put down to
// that part.
class UpdatesFeedCheck : public ::testing::Test
{
protected:
    // Runs once after the last test of the suite, because the server is shared between tests and
    // not owned by the fixture.
    static void TearDownTestSuite() { UpdateTestServer::shutDown(); }

    void SetUp() override
    {
        QString error;
        m_server = UpdateTestServer::shared(&error);
        // A fatal failure here keeps the test body from running, so the tests can use the pointer
        // without checking it.
        ASSERT_NE(m_server, nullptr) << error.toStdString();
    }

    // The server's authority goes in with each request; without it the certificate would be
    // refused, as one of the cases below shows.
    FeedCheck::Request request(const QUrl &feed) const
    {
        FeedCheck::Request request;
        request.feed = feed;
        request.publicKey = m_server->publicKey();
        request.currentVersion = QString::fromLatin1(UpdateTestServer::kOurVersion);
        request.extraAuthorities = m_server->authority();
        return request;
    }

    // Runs one check and waits for its answer through the event loop. An empty result means that
    // no answer came within 30 seconds, which differs from a check that finished with a failure.
    static std::optional<UpdateCheckResult> check(const FeedCheck::Request &request)
    {
        FeedCheck check;
        std::optional<UpdateCheckResult> result;
        int reports = 0;
        // Counts the reports besides keeping the answer, so that a second report or one made too
        // early is noticed.
        QObject::connect(
            &check, &FeedCheck::finished, &check, [&](const UpdateCheckResult &answer) {
                result = answer;
                ++reports;
            });
        QSignalSpy finished(&check, &FeedCheck::finished);
        check.start(request);
        // Never from inside start.
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(check.isRunning());
        if (!finished.wait(30000))
            return std::nullopt;
        // One answer per check, and by the time it has been delivered the check no longer counts
        // as running.
        EXPECT_EQ(reports, 1);
        EXPECT_FALSE(check.isRunning());
        return result;
    }

    UpdateTestServer *m_server = nullptr;
};

TEST_F(UpdatesFeedCheck, TellsFoundNoneAndEveryFailureApart)
{
    const UpdateCheckResult found
        = UpdateCheckResult::found(QString::fromLatin1(UpdateTestServer::kFoundVersion),
            QUrl(QString::fromLatin1(UpdateTestServer::kFoundPage)));
    struct Case
    {
        const char *name;
        FeedCheck::Request request;
        UpdateCheckResult expected;
    };
    // The same feed as the successful case, checked against a key that did not sign it.
    FeedCheck::Request wrongKey = request(m_server->url(QStringLiteral("found.xml")));
    wrongKey.publicKey = m_server->otherPublicKey();
    FeedCheck::Request untrustedAuthority = request(m_server->url(QStringLiteral("found.xml")));
    // The server and its certificate stay the same; only the knowledge of its authority is taken
    // away.
    untrustedAuthority.extraAuthorities.clear();
    // Neighbouring cases differ in one respect. A redirect is followed when it stays on https and
    // refused when it leads to http. The feed with a DTD is signed, so its failure has to come
    // from reading it and not from the signature.
    const Case cases[] = {
        { "found", request(m_server->url(QStringLiteral("found.xml"))), found },
        { "none", request(m_server->url(QStringLiteral("none.xml"))), UpdateCheckResult::none() },
        { "tampered feed", request(m_server->url(QStringLiteral("tampered.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::badSignature) },
        { "wrong key", wrongKey, UpdateCheckResult::failed(UpdateCheckError::badSignature) },
        { "missing signature", request(m_server->url(QStringLiteral("unsigned.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::missingSignature) },
        { "http address", request(m_server->httpUrl(QStringLiteral("found.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::insecureAddress) },
        { "certificate of another authority",
            request(m_server->untrustedUrl(QStringLiteral("found.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::untrustedCertificate) },
        { "test authority not trusted", untrustedAuthority,
            UpdateCheckResult::failed(UpdateCheckError::untrustedCertificate) },
        { "oversized feed", request(m_server->url(QStringLiteral("big.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::tooLarge) },
        { "redirect to http", request(m_server->url(QStringLiteral("redirect-http/found.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::insecureRedirect) },
        { "redirect within https",
            request(m_server->url(QStringLiteral("redirect-https/found.xml"))), found },
        { "signed feed with a DTD", request(m_server->url(QStringLiteral("doctype.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::unreadableFeed) },
        { "no such feed", request(m_server->url(QStringLiteral("gone.xml"))),
            UpdateCheckResult::failed(UpdateCheckError::serverError) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<UpdateCheckResult> result = check(c.request);
        // Fails on a check that never answered before the result is dereferenced.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected) << UpdateCheckResult::rawValue(result->error).toStdString();
    }
}

TEST_F(UpdatesFeedCheck, RefusesABadKeyOrVersionBeforeConnecting)
{
    FeedCheck::Request badKey = request(m_server->url(QStringLiteral("found.xml")));
    badKey.publicKey = QStringLiteral("c2hvcnQ=");
    // An optional is compared with a plain result here, so a check that ran out of time is simply
    // unequal and needs no test of its own.
    EXPECT_EQ(check(badKey), UpdateCheckResult::failed(UpdateCheckError::badKey));
    FeedCheck::Request badVersion = request(m_server->url(QStringLiteral("found.xml")));
    // An empty version cannot be compared with the one in the feed, so it is an error and not an
    // old version.
    badVersion.currentVersion.clear();
    EXPECT_EQ(check(badVersion), UpdateCheckResult::failed(UpdateCheckError::badVersion));
}

TEST_F(UpdatesFeedCheck, AServerThatCannotBeReachedIsToldInSpanish)
{
    // Port 0 lets the system pick a free port. Closing the listener leaves an address on which
    // nobody answers, so the connection is refused at once and the test need not wait for a
    // timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    QUrl feed(QStringLiteral("https://127.0.0.1/feed.xml"));
    feed.setPort(closed.serverPort());
    closed.close();
    const std::optional<UpdateCheckResult> refused = check(request(feed));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, UpdateCheckResult::failed(UpdateCheckError::network));
    // Checked separately, since the expected result above is built from the error alone.
    EXPECT_EQ(refused->reason, QStringLiteral("el servidor rechaza la conexión"));
    EXPECT_EQ(refused->failureText(),
        QStringLiteral("No se pudo conectar con el servidor de actualizaciones. Motivo: el "
                       "servidor rechaza la conexión."));

    const std::optional<UpdateCheckResult> missing
        = check(request(m_server->url(QStringLiteral("gone.xml"))));
    ASSERT_TRUE(missing.has_value());
    // Here the server did answer, so the text speaks of an error in the reply and not of a failed
    // connection.
    EXPECT_EQ(missing->failureText(),
        QStringLiteral("El servidor de actualizaciones respondió con un error. Motivo: el "
                       "servidor no tiene lo que se le pide."));
}

// Whatever Qt reports, for the feed or its signature, answered or not, the user reads Spanish.
TEST(UpdatesFeedCheckFailures, EveryNetworkErrorEndsInASpanishText)
{
    // Walks the enumeration by reflection, so error codes of the Qt in use are covered without a
    // list kept by hand. No server is needed, because failureOf works from its arguments.
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // Whole words only, in upper or lower case, so that a short word such as "not" does not match
    // inside "nota".
    const QRegularExpression english(
        QStringLiteral(
            "\\b(the|not|connection|refused|closed|host|found|timed|operation|canceled|network|"
            "unknown|server|request|content|access|denied|failed|proxy|protocol)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = QNetworkReply::NetworkError(errors.value(i));
        if (error == QNetworkReply::NoError)
            continue;
        // Each error is tried four times: with and without an answer from the server, for the feed
        // and for its signature.
        for (const bool answered : { false, true }) {
            for (const bool signature : { false, true }) {
                SCOPED_TRACE(std::string(errors.key(i)) + (answered ? " answered" : "")
                    + (signature ? " signature" : ""));
                const UpdateCheckResult result = FeedCheck::failureOf(error, answered, signature);
                EXPECT_EQ(result.outcome, UpdateCheckResult::Outcome::failed);
                const QString text = result.failureText();
                EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
                // The reason, when there is one, is Spanish; the proxy keeps its name.
                EXPECT_FALSE(
                    QString(result.reason).remove(QStringLiteral("proxy")).contains(english))
                    << text.toStdString();
                // Here "proxy" is not removed first, so the general message may not contain even
                // that word.
                EXPECT_FALSE(UpdateCheckResult::message(result.error).contains(english));
            }
        }
    }
    EXPECT_EQ(FeedCheck::failureOf(QNetworkReply::HostNotFoundError, false, false).failureText(),
        QStringLiteral("No se pudo conectar con el servidor de actualizaciones. Motivo: no se "
                       "encuentra el servidor (revisa la dirección)."));
    // A signature that the server says it does not have counts as missing, not as a server error
    // like the absent feed above.
    EXPECT_EQ(FeedCheck::failureOf(QNetworkReply::ContentNotFoundError, true, true),
        UpdateCheckResult::failed(UpdateCheckError::missingSignature));
    // The general message already says everything, so no reason follows it.
    EXPECT_EQ(FeedCheck::failureOf(QNetworkReply::TimeoutError, false, false).failureText(),
        QStringLiteral("El servidor de actualizaciones no respondió a tiempo."));
}

TEST_F(UpdatesFeedCheck, TheProbeChecksAFeed)
{
    // The probe is a separate process, so it gets the authority as a file and not as the object
    // the fixture passes to a request.
    const QStringList common { QStringLiteral("--key"), m_server->publicKey(),
        QStringLiteral("--version"), QString::fromLatin1(UpdateTestServer::kOurVersion),
        QStringLiteral("--ca"), m_server->authorityFile() };
    struct Case
    {
        const char *name;
        QString feed;
        QJsonObject expected;
    };
    // The last case has an empty feed address: checking is off, which is a state of its own and
    // leaves the error empty.
    const Case cases[] = {
        { "found", m_server->url(QStringLiteral("found.xml")).toString(),
            { { "state", "found" }, { "version", UpdateTestServer::kFoundVersion },
                { "page", UpdateTestServer::kFoundPage }, { "error", "" } } },
        { "tampered", m_server->url(QStringLiteral("tampered.xml")).toString(),
            { { "state", "failed" }, { "version", "" }, { "page", "" },
                { "error", "badSignature" } } },
        { "off", QString(),
            { { "state", "off" }, { "version", "" }, { "page", "" }, { "error", "" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result
            = runProbe(QStringList { QStringLiteral("update"), QStringLiteral("check"),
                           QStringLiteral("--feed"), c.feed }
                + common);
        // The exit code is 0 for the tampered feed too: it tells that the command ran, while the
        // outcome of the check is in the JSON.
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // Compares the whole object, so an extra or missing field fails as well as a wrong value.
        EXPECT_EQ(QJsonDocument::fromJson(result.out).object(), c.expected)
            << result.out.toStdString();
    }
}

} // namespace
