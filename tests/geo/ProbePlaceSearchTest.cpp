// The place search and its completer through the probe, against a search service on loopback.

#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Each test has a service process, a temporary directory and a port of its own. The probe runs as
// a separate process that learns of the service through a preferences file, so environment() comes
// before probe(). What was really sent is then read back from the service's log with requests().
class ProbePlaceSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.start(QStringLiteral("python3"),
            { QStringLiteral(KAVLO_TESTS_DIR "/geo/search_fixture.py"), m_dir.filePath("log") });
        // The script's first line of output is its port, so waiting for output also waits until
        // the port is known. A failed assertion here makes gtest skip the test body.
        ASSERT_TRUE(m_server.waitForReadyRead(10000));
        m_port = QString::fromLatin1(m_server.readLine()).trimmed();
    }
    void TearDown() override
    {
        m_server.kill();
        m_server.waitForFinished();
    }

    // Settings of their own, with the service's address when `ours`, and more values.
    QStringList environment(bool ours, const QJsonObject &more = {}) const
    {
        const QString config = m_dir.mkdir(QStringLiteral("config"));
        // QFile::open creates the file but not its directory.
        QDir(config).mkpath(QStringLiteral("kavlo"));
        QFile prefs(config + QStringLiteral("/kavlo/preferences.json"));
        EXPECT_TRUE(prefs.open(QIODevice::WriteOnly));
        // Starts from the extra values, so the service's address wins over one given in `more`.
        QJsonObject values = more;
        if (ours)
            values.insert(QStringLiteral("geo.geocoderURL"),
                QString(QStringLiteral("http://127.0.0.1:") + m_port));
        prefs.write(QJsonDocument(values).toJson());
        // Configuration and cache both lie in the test's directory, so a run neither reads the
        // user's settings nor leaves a cache for another test.
        return { QStringLiteral("XDG_CONFIG_HOME=") + config,
            QStringLiteral("XDG_CACHE_HOME=") + m_dir.filePath("cache") };
    }

    QJsonObject probe(const QStringList &arguments, const QStringList &env) const
    {
        const ToolResult result = runProbe(arguments, env);
        // The probe is expected to exit with 0 even when the service fails; such a failure is told
        // in its JSON. Output that is not a JSON object comes back as an empty object.
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return QJsonDocument::fromJson(result.out).object();
    }

    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> lines;
        QFile file(m_dir.filePath("log"));
        // No log yet counts as no requests. The file is read from its start on each call, so
        // counts add up over a test.
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!line.trimmed().isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }

    TempDir m_dir;
    QProcess m_server;
    QString m_port;
};

TEST_F(ProbePlaceSearch, ASearchSendsOneRequestInSpanishWithTheRegion)
{
    const QStringList env = environment(true);
    const QJsonObject found
        = probe({ "geosearch", "Riazor", "--region", "43.37,-8.41,0.2,0.4" }, env);
    const QJsonArray items = found.value("items").toArray();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items[0].toObject(),
        (QJsonObject { { "name", "Riazor 1" }, { "lat", 43.301 }, { "lon", -8.4 } }));
    const QList<QJsonObject> sent = requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value("path").toString(), "/search");
    const QJsonObject query = sent[0].value("query").toObject();
    EXPECT_EQ(query.value("q").toString(), "Riazor");
    EXPECT_EQ(query.value("format").toString(), "jsonv2");
    EXPECT_EQ(query.value("accept-language").toString(), "es");
    // Left, top, right, bottom. The region is centre latitude and longitude, then the two spans,
    // and half a span goes to each side: -8.41 with 0.2 either way gives -8.61 and -8.21, 43.37
    // with 0.1 gives 43.47 and 43.27.
    EXPECT_EQ(query.value("viewbox").toString(), "-8.610000,43.470000,-8.210000,43.270000");
    EXPECT_TRUE(sent[0].value("agent").toString().startsWith("Kavlo/"));

    // Nothing found, and a failing service.
    EXPECT_EQ(probe({ "geosearch", "nada" }, env), (QJsonObject { { "items", QJsonArray() } }));
    EXPECT_EQ(probe({ "geosearch", "roto" }, env), (QJsonObject { { "error", true } }));
    // Index 1 is the search for "nada", sent without a region.
    EXPECT_FALSE(requests()[1].value("query").toObject().contains("viewbox"));
}

TEST_F(ProbePlaceSearch, AUserSetServerCompletesWithSevenOfTwelve)
{
    const QStringList env = environment(true);
    const QJsonArray results
        = probe({ "geocomplete", "  Coruña\t" }, env).value("results").toArray();
    ASSERT_EQ(results.size(), 7);
    EXPECT_EQ(results[0].toObject(),
        (QJsonObject { { "title", "Coruña 1" }, { "subtitle", "A Coruña, Galicia, España" } }));
    EXPECT_EQ(results[6].toObject().value("title").toString(), "Coruña 7");
    ASSERT_EQ(requests().size(), 1);
    // The blanks and the tab round the text are gone from what is sent.
    EXPECT_EQ(requests()[0].value("query").toObject().value("q").toString(), "Coruña");
    EXPECT_EQ(requests()[0].value("query").toObject().value("limit").toString(), "7");

    // Two characters and typed coordinates send nothing.
    for (const char *text : { "Co", " Co\t", "43.37 -8.41", "43°22′N 8°24′O" })
        EXPECT_EQ(
            probe({ "geocomplete", text }, env), (QJsonObject { { "results", QJsonArray() } }))
            << text;
    // Still the one request from the first completion. " Co\t" shows that the length is judged
    // after trimming: four characters as typed, two that count.
    EXPECT_EQ(requests().size(), 1);
}

TEST_F(ProbePlaceSearch, ByDefaultAPhotonServiceCompletes)
{
    // The Photon stand-in in place of the public service, and no server of the user's own.
    QProcess photon;
    // A log of its own, so requests() goes on telling what reached the other service.
    photon.start(QStringLiteral("python3"),
        { QStringLiteral(KAVLO_TESTS_DIR "/geo/photon_fixture.py"), m_dir.filePath("photon-log") });
    ASSERT_TRUE(photon.waitForReadyRead(10000));
    const QString port = QString::fromLatin1(photon.readLine()).trimmed();
    const QStringList env = environment(false,
        QJsonObject {
            { "geo.completerURL", QStringLiteral("http://127.0.0.1:%1/api").arg(port) } });
    const QJsonArray results
        = probe({ "geocomplete", "Coruña", "--region", "43.37,-8.41,0.2,0.4" }, env)
              .value("results")
              .toArray();
    ASSERT_EQ(results.size(), 7);
    EXPECT_EQ(results[0].toObject(),
        (QJsonObject { { "title", "Coruña 1" }, { "subtitle", "A Coruña, Galicia, España" } }));
    EXPECT_TRUE(requests().isEmpty()); // the Nominatim stand-in was not asked
    // Stopped and waited for, so that the next probe run, with the same settings, no longer finds
    // it.
    photon.kill();
    photon.waitForFinished();

    // Gone: the completer says it cannot reach it.
    const QJsonObject unreached = probe({ "geocomplete", "Coruña" }, env);
    // The flag sets this apart from an empty answer, which has `results` alone.
    EXPECT_EQ(unreached, (QJsonObject { { "results", QJsonArray() }, { "unreachable", true } }));
}

} // namespace
