#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// The name of a place, in Spanish; every part may be missing.
struct PlaceName
{
    std::optional<QString> sublocation;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;
    std::optional<QString> countryCode;

    bool operator==(const PlaceName &) const = default;
};

// The parts present, trimmed of blanks, without empty ones or ones repeated but for letter case,
// joined with ", ".
QString joinPlaceParts(const QList<std::optional<QString>> &parts);

// A reverse geocoding service: the place at a position, no place, or an error (the network one
// told apart).
class ReverseGeocoder
{
public:
    struct Failure
    {
        bool network = false;
        QString reason; // what went wrong, in Spanish (empty: unknown)
    };
    using Answer = std::variant<std::optional<PlaceName>, Failure>;

    virtual ~ReverseGeocoder() = default;
    // Blocks until the service answers; any thread.
    virtual Answer reverse(double lat, double lon) = 0;
};

// The one reverse geocoder of the application. Every answer is kept while the application runs
// (by position to three decimals, and the first one of each two-decimal cell for callers that
// allow it); a position that found nothing is not asked again for a minute; after a network
// failure nothing is asked for a minute; requests start at least 1.1 s apart, also for callers
// on several threads. Thread-safe; name() blocks, so call it off the main thread.
class PlaceNamer
{
public:
    using Clock = std::chrono::steady_clock;

    static PlaceNamer &shared();

    explicit PlaceNamer(std::shared_ptr<ReverseGeocoder> geocoder);

    // A name, or why there is none.
    struct Lookup
    {
        std::optional<PlaceName> name;
        QString why; // in Spanish, when there is no name
    };

    std::optional<PlaceName> name(double lat, double lon, bool allowCell);
    Lookup lookup(double lat, double lon, bool allowCell);

    // Why nothing is named: the service could not be reached, or it knows no place there.
    static QString unreachableText();
    static QString noPlaceText();
    // Waits for a turn at the service's pace and takes it, for other requests to the same
    // service (the place search). Blocks.
    void waitTurn();

    // Tests: the clock and the pause between requests.
    void setClockForTesting(
        std::function<Clock::time_point()> now, std::function<void(Clock::duration)> sleep);

    static constexpr std::chrono::milliseconds kSpacing { 1100 };
    static constexpr std::chrono::seconds kMissMemory { 60 };
    static constexpr std::chrono::seconds kOfflinePause { 60 };

private:
    std::optional<PlaceName> cached(const QString &fine, const QString &cell, bool allowCell) const;

    std::shared_ptr<ReverseGeocoder> m_geocoder;
    std::function<Clock::time_point()> m_now;
    std::function<void(Clock::duration)> m_sleep;
    mutable std::mutex m_mutex;
    std::mutex m_turnMutex;
    QHash<QString, PlaceName> m_cache;
    QHash<QString, PlaceName> m_cells;
    struct Miss
    {
        Clock::time_point at;
        QString why;
    };
    QHash<QString, Miss> m_misses;
    Clock::time_point m_offlineUntil {};
    Clock::time_point m_lastStart {};
    bool m_anyRequest = false;
};
