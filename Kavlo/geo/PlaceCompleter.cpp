#include "geo/PlaceCompleter.h"

#include "geo/TypedCoordinate.h"
#include "model/TextFolding.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QList<PlaceItem> &foundPlaces()
{
    static QList<PlaceItem> places;
    return places;
}

} // namespace

PlaceCompleter::PlaceCompleter(std::shared_ptr<PlaceSearchService> service,
                               std::function<QList<SavedPlace>()> savedPlaces, QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_savedPlaces(std::move(savedPlaces)),
      m_timer([this](int ms, const std::function<void()> &action) { QTimer::singleShot(ms, this, action); })
{
}

void PlaceCompleter::rememberFound(const PlaceItem &place)
{
    QList<PlaceItem> &places = foundPlaces();
    places.removeIf([&](const PlaceItem &known) { return known.coordinate == place.coordinate; });
    places.prepend(place);
    if (places.size() > 200)
        places.resize(200);
}

PlaceSuggestion PlaceCompleter::suggestionFor(const PlaceItem &place)
{
    QString title = place.name;
    QString subtitle = place.displayName;
    if (title.isEmpty())
        title = subtitle.section(QStringLiteral(", "), 0, 0);
    if (subtitle.startsWith(title))
        subtitle = subtitle.mid(title.size());
    if (subtitle.startsWith(QStringLiteral(", ")))
        subtitle = subtitle.mid(2);
    return {title, subtitle, place};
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

void PlaceCompleter::cancel()
{
    ++m_generation;
    m_text.clear();
    m_waiting = false;
    m_askAgain = false;
    setResults({});
}

void PlaceCompleter::update(const QString &text, const std::optional<GeoRegion> &region)
{
    const QString trimmed = trimmedSpacesAndTabs(text);
    if (trimmed.size() < 3 || parseTypedCoordinate(trimmed)) {
        cancel();
        return;
    }
    if (region)
        m_region = region;
    if (!m_service->completesWhileTyping()) {
        m_text = trimmed;
        setResults(localSuggestions(trimmed));
        return;
    }
    if (trimmed == m_text && (m_waiting || m_inFlight))
        return;
    m_text = trimmed;
    const quint64 generation = ++m_generation;
    m_waiting = true;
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
                          } else if (std::exchange(m_askAgain, false) && !m_waiting && !m_text.isEmpty()) {
                              // The text changed while this one was out and its pause is over.
                              ask();
                              return;
                          }
                          Q_EMIT answered();
                      });
}

QList<PlaceSuggestion> PlaceCompleter::localSuggestions(const QString &text) const
{
    const QString needle = foldedForSearch(text);
    QList<PlaceSuggestion> suggestions;
    QSet<QString> seen;
    const auto offer = [&](const PlaceSuggestion &suggestion) {
        const QString key = foldedForSearch(suggestion.title);
        if (suggestions.size() >= kMaxResults || !key.contains(needle) || seen.contains(key))
            return;
        seen.insert(key);
        suggestions.append(suggestion);
    };
    for (const SavedPlace &place : m_savedPlaces ? m_savedPlaces() : QList<SavedPlace>()) {
        const QString coordinate = QString::asprintf("%.5f, %.5f", place.lat, place.lon);
        offer({place.name, coordinate, {place.name, place.name, {place.lat, place.lon}}});
    }
    for (const PlaceItem &place : std::as_const(foundPlaces()))
        offer(suggestionFor(place));
    return suggestions;
}
