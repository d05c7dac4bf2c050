// The suggestions while typing come from a service made for it: Photon (the public one unless
// the settings name another), or the user's own Nominatim server; asked on loopback here.

#include "GeoTestSupport.h"
#include "geo/PlaceCompleter.h"
#include "geo/PlaceSuggestionSearch.h"
#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Checks which service the completer's real search asks, what it sends and how it reads the
// answers, using Python servers on loopback. Two settings decide the choice: an address for
// completion means Photon there, a geocoder address alone means that Nominatim server, and neither
// means the public Photon. A test stores the address that serve() returns, builds a completer and
// runs complete(), then reads the server's log through requests(). The settings are shared by the
// whole process, so they are removed before and after each test.
const QString kCompleterKey = QStringLiteral("geo.completerURL");
const QString kGeocoderKey = QStringLiteral("geo.geocoderURL");

class PlaceSuggestions : public ::testing::Test
{
protected:
    // Removes both settings, since a value left by another test would change which service is
    // chosen.
    void SetUp() override
    {
        Preferences::shared().remove(kCompleterKey);
        Preferences::shared().remove(kGeocoderKey);
    }
    void TearDown() override
    {
        // Only some tests start a server, so the state is checked first. waitForFinished() makes
        // sure the process has ended before its object and the log's directory go.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
        Preferences::shared().remove(kCompleterKey);
        Preferences::shared().remove(kGeocoderKey);
    }

    // Starts a fixture server and returns its address.
    QString serve(const char *script)
    {
        // The script gets the path of its log as its argument, the same file that requests()
        // reads.
        m_server.start(QStringLiteral("python3"),
            { QStringLiteral(KAVLO_TESTS_DIR "/geo/") + QLatin1String(script),
                m_dir.filePath(QStringLiteral("log")) });
        // The server's first output line is its port, so waiting for output also waits for the
        // server to be up. EXPECT is used because gtest's ASSERT cannot return from a function
        // that gives a value.
        EXPECT_TRUE(m_server.waitForReadyRead(10000));
        return QStringLiteral("http://127.0.0.1:")
            + QString::fromLatin1(m_server.readLine()).trimmed();
    }

    // Reads the log anew at each call, one JSON object per line, in the order written. With no log
    // file yet the list is empty.
    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> lines;
        QFile file(m_dir.filePath(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!line.trimmed().isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }

    // Completes a text and waits for the answer.
    static void complete(::PlaceCompleter &completer, const QString &text,
        const std::optional<GeoRegion> &region = std::nullopt)
    {
        // Runs the action at once, so there is no pause and update() sends its request before it
        // returns.
        completer.setTimer([](int, const std::function<void()> &action) { action(); });
        completer.update(text, region);
        // For a text that asks nothing the condition already holds and the wait ends at once. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&completer] { return !completer.isAsking(); }, 30000));
    }

    // Declared before the process, so it is destroyed after it and the log's directory lasts as
    // long as the server's object.
    TempDir m_dir;
    QProcess m_server;
};

} // namespace

// First the choice of service from the two settings, then the request's address; both are computed
// without asking any server.
TEST_F(PlaceSuggestions, ByDefaultThePublicPhotonServiceAndTheSettingsChooseAnother)
{
    const struct
    {
        const char *name;
        std::optional<QString> completer;
        std::optional<QString> geocoder;
        // No value means that Photon is not asked, which happens when only the geocoder address is
        // set.
        std::optional<QString> asked;
    } cases[] = {
        { "nothing set", std::nullopt, std::nullopt, PlaceSuggestionSearch::kPhotonURL },
        { "the user's Nominatim server", std::nullopt, QStringLiteral("http://mapas.local"),
            std::nullopt },
        { "the user's Photon service", QStringLiteral("http://photon.local/api"), std::nullopt,
            QStringLiteral("http://photon.local/api") },
        { "both", QStringLiteral("http://photon.local/api"), QStringLiteral("http://mapas.local"),
            QStringLiteral("http://photon.local/api") },
    };
    EXPECT_EQ(PlaceSuggestionSearch::kPhotonURL, QStringLiteral("https://photon.komoot.io/api/"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[key, value] :
            { std::pair(kCompleterKey, c.completer), std::pair(kGeocoderKey, c.geocoder) }) {
            // An empty case removes the key instead of skipping it; otherwise the value from the
            // previous case would still count.
            if (value)
                Preferences::shared().setValue(key, *value);
            else
                Preferences::shared().remove(key);
        }
        EXPECT_EQ(PlaceSuggestionSearch::photonURL(), c.asked);
    }

    // Photon's request: the text, the number wanted, the local names, the region's middle.
    const QUrl url = PlaceSuggestionSearch::photonRequest(PlaceSuggestionSearch::kPhotonURL,
        QStringLiteral("Coruña"), GeoRegion { 43.37, -8.41, 0.2, 0.4 }, 7);
    EXPECT_EQ(url.host(), QStringLiteral("photon.komoot.io"));
    EXPECT_EQ(url.path(), QStringLiteral("/api/"));
    const QUrlQuery query(url);
    EXPECT_EQ(
        query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("Coruña"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("7"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lang")), QStringLiteral("default"));
    // The region's centre goes out with six decimals, so 43.37 becomes 43.370000 and -8.41 becomes
    // -8.410000.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lat")), QStringLiteral("43.370000"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("lon")), QStringLiteral("-8.410000"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("zoom")), QStringLiteral("10"));
    // An address that is not for the web gives an invalid URL instead of a request.
    EXPECT_FALSE(PlaceSuggestionSearch::photonRequest(
        QStringLiteral("ftp://x/api"), QStringLiteral("a"), std::nullopt, 7)
                     .isValid());
}

// Follows one completion from the typed text through the real request to the titles and subtitles,
// then checks the texts that must not be sent.
TEST_F(PlaceSuggestions, PhotonIsAskedOnceTypingPausesAndSevenAreKept)
{
    Preferences::shared().setValue(
        kCompleterKey, QString(serve("photon_fixture.py") + QStringLiteral("/api")));
    ::PlaceCompleter completer(std::make_shared<PlaceSuggestionSearch>());
    // The space and the tab around the text must be gone in the logged query below.
    complete(completer, QStringLiteral(" Coruña\t"), GeoRegion { 43.37, -8.41, 0.2, 0.4 });
    const QList<PlaceSuggestion> results = completer.results();
    ASSERT_EQ(results.size(), 7);
    EXPECT_EQ(results[0].title, QStringLiteral("Coruña 1"));
    EXPECT_EQ(results[0].subtitle, QStringLiteral("A Coruña, Galicia, España"));
    EXPECT_NEAR(results[0].place.coordinate.lat, 43.301, 1e-9);
    EXPECT_NEAR(results[0].place.coordinate.lon, -8.4, 1e-9);
    // A place with no name of its own goes by its street.
    EXPECT_EQ(results[2].title, QStringLiteral("Rúa Real 7"));
    EXPECT_EQ(results[2].subtitle, QStringLiteral("A Coruña, Galicia, España"));
    EXPECT_FALSE(completer.isUnreachable());
    const QList<QJsonObject> sent = requests();
    // The text was updated once, so exactly one request is in the log.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("path").toString(), QStringLiteral("/api"));
    const QJsonObject query = sent[0].value("query").toObject();
    EXPECT_EQ(query.value("q").toString(), QStringLiteral("Coruña"));
    EXPECT_EQ(query.value("limit").toString(), QStringLiteral("7"));
    EXPECT_EQ(query.value("lang").toString(), QStringLiteral("default"));
    EXPECT_EQ(query.value("lat").toString(), QStringLiteral("43.370000"));
    EXPECT_TRUE(sent[0].value("agent").toString().startsWith(QStringLiteral("Kavlo/")));

    // Short texts and typed coordinates ask nothing.
    for (const QString &text : { QStringLiteral("Co"), QStringLiteral(" Co\t"),
             QStringLiteral("43.37 -8.41"), QStringLiteral("43°22′N 8°24′O") }) {
        SCOPED_TRACE(text.toStdString());
        complete(completer, text);
        EXPECT_TRUE(completer.results().isEmpty());
    }
    // Still the one request from the start: the four texts above never reached the server.
    EXPECT_EQ(requests().size(), 1);

    // Nothing found, and a service's own error: an empty list, nothing said.
    for (const QString &text : { QStringLiteral("nada"), QStringLiteral("roto") }) {
        SCOPED_TRACE(text.toStdString());
        complete(completer, text);
        EXPECT_TRUE(completer.results().isEmpty());
        // The server did answer in both cases, and that is what keeps them apart from a service
        // that cannot be reached.
        EXPECT_FALSE(completer.isUnreachable());
    }
}

// With only the geocoder address set, suggestions come from that server.
TEST_F(PlaceSuggestions, AUserServerAnswersInsteadOfPhoton)
{
    Preferences::shared().setValue(kGeocoderKey, serve("search_fixture.py"));
    ::PlaceCompleter completer(std::make_shared<PlaceSuggestionSearch>());
    complete(completer, QStringLiteral("Betanzos"));
    EXPECT_EQ(completer.results().size(), 7);
    ASSERT_EQ(requests().size(), 1);
    // The path is what tells the two services apart here: /search for Nominatim, where the Photon
    // test above sees /api.
    EXPECT_EQ(requests()[0].value("path").toString(), QStringLiteral("/search"));
}

// Runs once for each setting, so both the Photon and the Nominatim way have to report a failed
// connection.
TEST_F(PlaceSuggestions, AServiceThatCannotBeReachedIsToldApart)
{
    const QString address = unreachableAddress();
    for (const QString &key : { kCompleterKey, kGeocoderKey }) {
        SCOPED_TRACE(key.toStdString());
        // Both keys are removed in each round, so the geocoder round is not overruled by the
        // completer address of the round before.
        Preferences::shared().remove(kCompleterKey);
        Preferences::shared().remove(kGeocoderKey);
        Preferences::shared().setValue(key, QString(address + QStringLiteral("/api")));
        ::PlaceCompleter completer(std::make_shared<PlaceSuggestionSearch>());
        complete(completer, QStringLiteral("Coruña"));
        EXPECT_TRUE(completer.results().isEmpty());
        EXPECT_TRUE(completer.isUnreachable());
        // A text of two characters asks nothing and clears the state at once, so there is nothing
        // to wait for.
        completer.update(QStringLiteral("Co"), std::nullopt);
        EXPECT_FALSE(completer.isUnreachable());
    }
}
