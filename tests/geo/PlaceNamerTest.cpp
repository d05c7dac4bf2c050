/*
 * Tests how place names are looked up from coordinates, mostly against a fake geocoder that
 * records its requests, so that caching, waiting after failures and spacing can be read from
 * counts and times. Most of these tests move time by hand and need no real waiting, while the
 * threaded one uses the real clock. The last test sends real HTTP requests to a local server
 * process and checks both the parsed answers and the query that was sent.
 */
#include "GeoTestSupport.h"

#include "geo/NominatimGeocoder.h"
#include "geo/PlaceNamer.h"

#include "platform/prefs/Preferences.h"
#include "support/TempDir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = PlaceNamer::Clock;

// Answers from a table by latitude and counts the requests.
class FakeGeocoder final : public ReverseGeocoder
{
public:
    // An answer has three outcomes: a place, an empty optional when nothing is found there, or a
    // Failure. The default is a place whose second field, the city, is filled.
    std::function<Answer(double lat)> answer = [](double) {
        return Answer(std::optional(PlaceName { {}, QStringLiteral("Lugo"), {}, {}, {} }));
    };
    std::atomic<int> requests = 0;
    // Guards times, since the threaded test may call reverse from several threads and QList
    // appends are not thread-safe.
    std::mutex mutex;
    QList<Clock::time_point> times;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    Answer reverse(double lat, double) override
    {
        ++requests;
        {
            std::lock_guard lock(mutex);
            times.append(now());
        }
        return answer(lat);
    }
};

// A namer on a hand-driven clock: sleeping moves it forward.
struct Fixture
{
    // Must stay declared before namer, which is initialised from it.
    std::shared_ptr<FakeGeocoder> geocoder = std::make_shared<FakeGeocoder>();
    PlaceNamer namer { geocoder };
    Clock::time_point now = Clock::time_point(1000s);
    QList<Clock::duration> sleeps;

    Fixture()
    {
        // The callbacks capture this, so a Fixture must stay where it was built; a copy would
        // still drive the first one's clock.
        namer.setClockForTesting([this] { return now; },
            [this](Clock::duration d) {
                sleeps.append(d);
                now += d;
            });
        geocoder->now = [this] { return now; };
    }
};

TEST(PlaceNamer, FineKeysAndCellsSpareRequests)
{
    Fixture f;
    ASSERT_TRUE(f.namer.name(43.36234, -8.41152, false));
    f.now += 5s;
    // Both points round to 43.362, -8.412 at three decimals, so the second call is served without
    // a request.
    EXPECT_EQ(f.namer.name(43.36201, -8.41198, false)->city, "Lugo");
    EXPECT_EQ(f.geocoder->requests, 1);
    // At three decimals this point is 43.365, -8.415, a new key, but at two it shares 43.36, -8.41
    // with the first. Passing true accepts that coarser match; passing false below costs a
    // request.
    EXPECT_TRUE(f.namer.name(43.3649, -8.4149, true));
    EXPECT_EQ(f.geocoder->requests, 1);
    EXPECT_TRUE(f.namer.name(43.3649, -8.4149, false));
    EXPECT_EQ(f.geocoder->requests, 2);
}

TEST(PlaceNamer, MissesAndNetworkFailuresWaitAMinute)
{
    Fixture f;
    f.geocoder->answer = [](double lat) -> ReverseGeocoder::Answer {
        // Low latitudes give a miss, the others a network failure, so one test covers both waits.
        if (lat < 10)
            return std::optional<PlaceName>();
        return ReverseGeocoder::Failure { true };
    };
    EXPECT_FALSE(f.namer.name(1, 1, false));
    const Clock::time_point missed = f.now;
    f.now = missed + 59s;
    EXPECT_FALSE(f.namer.name(1, 1, false));
    EXPECT_EQ(f.geocoder->requests, 1);
    // The wait ends at exactly 60 seconds: 59 is still too early, 60 asks again.
    f.now = missed + 60s;
    EXPECT_FALSE(f.namer.name(1, 1, false));
    EXPECT_EQ(f.geocoder->requests, 2);

    f.now += 10s;
    EXPECT_FALSE(f.namer.name(20, 20, false));
    const Clock::time_point offline = f.now;
    EXPECT_EQ(f.geocoder->requests, 3);
    f.now = offline + 59s;
    // A network failure holds back other places too: 30, 30 was never asked for, yet it sends
    // nothing within the minute.
    EXPECT_FALSE(f.namer.name(30, 30, false));
    EXPECT_FALSE(f.namer.name(20, 20, false));
    EXPECT_EQ(f.geocoder->requests, 3);
    f.now = offline + 60s;
    f.geocoder->answer = [](double) {
        return ReverseGeocoder::Answer(
            std::optional(PlaceName { {}, QStringLiteral("Ourense"), {}, {}, {} }));
    };
    EXPECT_EQ(f.namer.name(20, 20, false)->city, "Ourense");
    EXPECT_EQ(f.geocoder->requests, 4);
}

TEST(PlaceNamer, RequestsAreSpacedByOneSecondAndATenth)
{
    Fixture f;
    f.namer.name(1, 1, false);
    f.now += 300ms;
    f.namer.name(2, 2, false);
    f.namer.name(3, 3, false);
    ASSERT_EQ(f.geocoder->times.size(), 3);
    // The first request starts at 1000 s. At 1000.3 s the second sleeps the remaining 800 ms and
    // starts at 1001.1 s; the third sleeps a full 1100 ms and starts at 1002.2 s.
    EXPECT_EQ(f.geocoder->times[1] - f.geocoder->times[0], 1100ms);
    EXPECT_EQ(f.geocoder->times[2] - f.geocoder->times[1], 1100ms);
    EXPECT_EQ(f.sleeps.first(), 800ms);
}

// The time each thread last read from the namer's clock: inside the geocoder, the instant the
// namer took as the start of that request.
thread_local Clock::time_point lastRead;

TEST(PlaceNamer, CallersOnSeveralThreadsQueueBehindEachOther)
{
    auto geocoder = std::make_shared<FakeGeocoder>();
    PlaceNamer namer(geocoder);
    // The real clock and sleep. The geocoder records the namer's own start of each request,
    // not the moment its thread reached it, which a busy machine can delay.
    namer.setClockForTesting([] { return lastRead = Clock::now(); },
        [](Clock::duration d) { std::this_thread::sleep_for(d); });
    geocoder->now = [] { return lastRead; };
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&namer, i] { namer.name(10.0 * (i + 1), 0, false); });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(geocoder->times.size(), 3);
    // Threads may append in a different order from their start times, so the gaps are only
    // meaningful after sorting.
    std::sort(geocoder->times.begin(), geocoder->times.end());
    EXPECT_GE(geocoder->times[1] - geocoder->times[0], 1100ms);
    EXPECT_GE(geocoder->times[2] - geocoder->times[1], 1100ms);
}

TEST(PlaceNamer, JoinedParts)
{
    // Parts are trimmed, blank ones dropped, and repeats differing only in case removed, keeping
    // the first spelling.
    EXPECT_EQ(joinPlaceParts({ QStringLiteral(" Centro "), QStringLiteral("Lugo"),
                  QStringLiteral("lugo"), {} }),
        "Centro, Lugo");
    EXPECT_EQ(joinPlaceParts({ {}, {} }), "");
    EXPECT_EQ(joinPlaceParts({ QStringLiteral("Lugo"), QStringLiteral("LUGO") }), "Lugo");
    EXPECT_EQ(joinPlaceParts({ QStringLiteral("   "), QStringLiteral("Lugo") }), "Lugo");
}

TEST(PlaceNamer, NominatimServiceOnLoopback)
{
    TempDir dir;
    const QString log = dir.filePath("peticiones.jsonl");
    QProcess server;
    const QString url = startNominatimFixture(server, log);
    ASSERT_FALSE(url.isEmpty());
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), url);

    NominatimGeocoder geocoder;
    const auto named = [&](double lat) {
        // std::get throws if the answer is a Failure, so the nullopt expectations below prove a
        // miss and not an error.
        return std::get<std::optional<PlaceName>>(geocoder.reverse(lat, -3.69));
    };
    EXPECT_EQ(named(1.5),
        (PlaceName { "Museo del Prado", "Madrid", "Comunidad de Madrid", "España", "ES" }));
    EXPECT_EQ(named(2.5), (PlaceName { "Rúa Nova", "Arzúa", "A Coruña", "España", "ES" }));
    EXPECT_EQ(named(3.5), std::nullopt);
    EXPECT_EQ(named(5.5), std::nullopt);
    const auto httpError = geocoder.reverse(4.5, 0);
    ASSERT_TRUE(std::holds_alternative<ReverseGeocoder::Failure>(httpError));
    // An HTTP error is a Failure with network unset, unlike the refused connection at the end.
    EXPECT_FALSE(std::get<ReverseGeocoder::Failure>(httpError).network);

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log holds one JSON object per line, so the first line belongs to the lookup at latitude
    // 1.5.
    const QJsonObject first = QJsonDocument::fromJson(file.readLine()).object();
    EXPECT_EQ(first.value("path").toString(), "/reverse");
    const QJsonObject query = first.value("query").toObject();
    EXPECT_EQ(query.value("format").toString(), "jsonv2");
    EXPECT_EQ(query.value("addressdetails").toString(), "1");
    EXPECT_EQ(query.value("accept-language").toString(), "es");
    EXPECT_TRUE(first.value("agent").toString().startsWith("Kavlo/"));
    server.kill();
    server.waitForFinished();

    // Nothing listening: the network failure.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), unreachableAddress());
    const auto refused = geocoder.reverse(1, 1);
    ASSERT_TRUE(std::holds_alternative<ReverseGeocoder::Failure>(refused));
    EXPECT_TRUE(std::get<ReverseGeocoder::Failure>(refused).network);
    // The preferences are shared across the process, so the address is cleared for whatever runs
    // next.
    Preferences::shared().setValue(QStringLiteral("geo.geocoderURL"), QVariant());
}

} // namespace
