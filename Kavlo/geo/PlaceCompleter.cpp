/*
 * Turns the text of a search field into place suggestions, waiting for a pause in typing and
 * keeping at most one request out. update() restarts the pause, its timer calls ask(), and the
 * answer fills the list. Each update that starts a pause and each cancel() raises m_generation;
 * timers and answers carry the value they started with and are ignored when it no longer matches.
 */
#include "geo/PlaceCompleter.h"

#include "geo/TypedCoordinate.h"
#include "marks/IPTCData.h"
#include "model/TextFolding.h"

#include <QPointer>
#include <QTimer>

PlaceCompleter::PlaceCompleter(std::shared_ptr<PlaceSearchService> service, QObject *parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_timer([this](int ms, const std::function<void()> &action) {
        QTimer::singleShot(ms, this, action);
    })
{ }

PlaceSuggestion PlaceCompleter::suggestionFor(const PlaceItem &place)
{
    QString title = place.name;
    QString subtitle = place.displayName;
    // Without a name, the description's first part becomes the title: "Calle Mayor, Madrid" splits
    // into "Calle Mayor" and "Madrid".
    if (title.isEmpty())
        title = subtitle.section(QStringLiteral(", "), 0, 0);
    if (subtitle.startsWith(title))
        subtitle = subtitle.mid(title.size());
    if (subtitle.startsWith(QStringLiteral(", ")))
        subtitle = subtitle.mid(2);
    return { title, subtitle, place };
}

void PlaceCompleter::setResults(QList<PlaceSuggestion> results)
{
    if (results.size() > kMaxResults)
        results.resize(kMaxResults);
    if (results == m_results)
        return;
    m_results = std::move(results);
    Q_EMIT resultsChanged();
}

void PlaceCompleter::setUnreachable(bool unreachable)
{
    if (unreachable == m_unreachable)
        return;
    m_unreachable = unreachable;
    Q_EMIT unreachableChanged();
}

void PlaceCompleter::cancel()
{
    ++m_generation;
    m_text.clear();
    m_waiting = false;
    m_askAgain = false;
    // Clearing goes through the setters, so listeners hear of it only if something changed. A
    // request still out is not aborted; its answer arrives stale.
    setResults({});
    setUnreachable(false);
}

void PlaceCompleter::update(const QString &text, const std::optional<GeoRegion> &region)
{
    const QString trimmed = trimmingSpaces(text);
    if (characterCount(trimmed) < 3 || parseTypedCoordinate(trimmed)) {
        cancel();
        return;
    }
    // A call without a region keeps the last one given.
    if (region)
        m_region = region;
    // The same text neither restarts a running pause nor repeats a request that is out, even if
    // the region moved.
    if (trimmed == m_text && (m_waiting || m_inFlight))
        return;
    m_text = trimmed;
    const quint64 generation = ++m_generation;
    m_waiting = true;
    // A replaced timer may not know this object's lifetime, so the action checks for itself that
    // the completer still exists.
    const QPointer<PlaceCompleter> weak(this);
    m_timer(kPauseMs, [weak, generation] {
        if (!weak || weak->m_generation != generation)
            return;
        weak->m_waiting = false;
        weak->ask();
    });
}

void PlaceCompleter::ask()
{
    if (m_inFlight) {
        m_askAgain = true;
        return;
    }
    // Set before the call, so that a service answering immediately can still clear it.
    m_inFlight = true;
    const quint64 generation = m_generation;
    m_service->search(m_text, m_region, kMaxResults, this,
        [this, generation](const PlaceSearchService::Answer &answer) {
            m_inFlight = false;
            if (generation == m_generation) {
                QList<PlaceSuggestion> suggestions;
                for (const PlaceItem &place : answer.value_or(QList<PlaceItem>()))
                    suggestions.append(suggestionFor(place));
                setResults(suggestions);
                setUnreachable(!answer && answer.unreached);
            } else if (std::exchange(m_askAgain, false) && !m_waiting && !m_text.isEmpty()) {
                // The text changed while this one was out and its pause is over.
                ask();
                return;
            }
            // When a follow-up request was started above, the signal waits for that one to end.
            Q_EMIT answered();
        });
}
