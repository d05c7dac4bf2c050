/*
 * Names coordinates through a reverse geocoder while caching results and spacing requests across
 * threads. lookup() tries the caches, then recent misses and the offline pause, and only then
 * queues for a turn and asks the service. m_mutex guards the caches and clock state and is held
 * briefly; m_turnMutex is held through the sleep so that callers start one after another. When
 * both are needed, m_turnMutex is taken first, and keeping that order avoids a deadlock.
 */
#include "geo/PlaceNamer.h"

#include "geo/GeoCoordinate.h"
#include "geo/NominatimGeocoder.h"
#include "platform/net/NetworkErrorText.h"

#include <QSet>

#include <thread>

// Duplicates are compared without case and the first spelling wins: "Madrid", " madrid " and
// "España" give "Madrid, España". Absent and blank parts leave no stray separator.
QString joinPlaceParts(const QList<std::optional<QString>> &parts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const std::optional<QString> &part : parts) {
        if (!part)
            continue;
        qsizetype start = 0;
        qsizetype end = part->size();
        while (start < end && ((*part)[start] == u' ' || (*part)[start] == u'\t'))
            ++start;
        while (end > start && ((*part)[end - 1] == u' ' || (*part)[end - 1] == u'\t'))
            --end;
        const QString text = part->mid(start, end - start);
        if (text.isEmpty() || seen.contains(text.toLower()))
            continue;
        seen.insert(text.toLower());
        kept.append(text);
    }
    return kept.join(QStringLiteral(", "));
}

PlaceNamer &PlaceNamer::shared()
{
    static PlaceNamer namer(std::make_shared<NominatimGeocoder>());
    return namer;
}

PlaceNamer::PlaceNamer(std::shared_ptr<ReverseGeocoder> geocoder)
    : m_geocoder(std::move(geocoder))
    , m_now([] { return Clock::now(); })
    , m_sleep([](Clock::duration duration) { std::this_thread::sleep_for(duration); })
{ }

void PlaceNamer::setClockForTesting(
    std::function<Clock::time_point()> now, std::function<void(Clock::duration)> sleep)
{
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
    m_sleep = std::move(sleep);
}

// Takes no lock itself: the caller must hold m_mutex. The exact key goes first, so a coarser cell
// name never hides a more precise one.
std::optional<PlaceName> PlaceNamer::cached(
    const QString &fine, const QString &cell, bool allowCell) const
{
    if (const auto found = m_cache.constFind(fine); found != m_cache.cend())
        return *found;
    if (allowCell) {
        if (const auto found = m_cells.constFind(cell); found != m_cells.cend())
            return *found;
    }
    return std::nullopt;
}

// Takes a turn for a request made outside lookup(), sharing its spacing. With 1.1 s spacing and
// the last start 0.4 s ago, the caller sleeps 0.7 s.
void PlaceNamer::waitTurn()
{
    std::lock_guard turn(m_turnMutex);
    Clock::duration wait {};
    std::function<void(Clock::duration)> sleep;
    {
        std::lock_guard lock(m_mutex);
        wait = m_anyRequest ? m_lastStart + kSpacing - m_now() : Clock::duration::zero();
        sleep = m_sleep;
    }
    if (wait > Clock::duration::zero())
        sleep(wait);
    // The start is stamped after the sleep, from the clock, so an overlong sleep cannot shorten
    // the next gap.
    std::lock_guard lock(m_mutex);
    m_lastStart = m_now();
    m_anyRequest = true;
}

QString PlaceNamer::unreachableText()
{
    return QStringLiteral("no hay conexión con OpenStreetMap");
}

QString PlaceNamer::noPlaceText()
{
    return QStringLiteral("OpenStreetMap no conoce ningún lugar ahí");
}

std::optional<PlaceName> PlaceNamer::name(double lat, double lon, bool allowCell)
{
    return lookup(lat, lon, allowCell).name;
}

PlaceNamer::Lookup PlaceNamer::lookup(double lat, double lon, bool allowCell)
{
    // A fine key covers about 110 m from north to south, a cell about 1.1 km.
    const QString fine = fixedDecimals(lat, 3) + u',' + fixedDecimals(lon, 3);
    const QString cell = fixedDecimals(lat, 2) + u',' + fixedDecimals(lon, 2);

    {
        std::lock_guard lock(m_mutex);
        if (auto name = cached(fine, cell, allowCell))
            return { name, {} };
        const Clock::time_point now = m_now();
        if (const auto miss = m_misses.constFind(fine);
            miss != m_misses.cend() && now - miss->at < kMissMemory)
            return { std::nullopt, miss->why };
        // Checked after the caches, so known names are still served during the offline pause.
        if (now < m_offlineUntil)
            return { std::nullopt, unreachableText() };
    }

    // Callers on several threads take their turns here, so that requests really start 1.1 s
    // apart, however long each sleep overran.
    std::unique_lock turn(m_turnMutex);
    Clock::duration wait {};
    std::function<void(Clock::duration)> sleep;
    {
        std::lock_guard lock(m_mutex);
        // Another thread may have stored this name while we queued for the turn.
        if (auto name = cached(fine, cell, allowCell))
            return { name, {} };
        wait = m_anyRequest ? m_lastStart + kSpacing - m_now() : Clock::duration::zero();
        sleep = m_sleep;
    }
    if (wait > Clock::duration::zero())
        sleep(wait);
    {
        // Earlier requests run without the turn lock and can finish during our sleep. Returning
        // here leaves m_lastStart alone, so the unused turn costs the next caller nothing.
        std::lock_guard lock(m_mutex);
        if (auto name = cached(fine, cell, allowCell))
            return { name, {} };
        m_lastStart = m_now();
        m_anyRequest = true;
    }
    // Released before the request: only starts are spaced, and a slow answer does not hold up the
    // next caller.
    turn.unlock();

    const ReverseGeocoder::Answer answer = m_geocoder->reverse(lat, lon);

    std::lock_guard lock(m_mutex);
    const Clock::time_point now = m_now();
    if (const auto *failure = std::get_if<ReverseGeocoder::Failure>(&answer)) {
        // Stops new requests from all positions for a while, sparing each caller its own timeout.
        if (failure->network)
            m_offlineUntil = now + kOfflinePause;
        // Only a connection that failed is a missing connection; a service that answered
        // with an error says what it was.
        const QString why = failure->network ? unreachableText()
            : failure->reason.isEmpty() ? NetworkErrorText::reply(QNetworkReply::UnknownServerError)
                                        : failure->reason;
        m_misses.insert(fine, { now, why });
        return { std::nullopt, why };
    }
    const std::optional<PlaceName> &name = std::get<std::optional<PlaceName>>(answer);
    if (!name) {
        m_misses.insert(fine, { now, noPlaceText() });
        return { std::nullopt, noPlaceText() };
    }
    m_cache.insert(fine, *name);
    // The first name found in a cell stays, so callers that accept cell names keep getting the
    // same one.
    if (!m_cells.contains(cell))
        m_cells.insert(cell, *name);
    // Drops an expired miss now that the position has a name.
    m_misses.remove(fine);
    return { name, {} };
}
