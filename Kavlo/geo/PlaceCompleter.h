#pragma once

#include "geo/PlaceSearch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One suggestion under the search field: a title, the rest of the place's description, and the
// place it stands for.
struct PlaceSuggestion
{
    QString title;
    QString subtitle;
    PlaceItem place;

    bool operator==(const PlaceSuggestion &) const = default;
};

// The suggestions of the map sheet's search field. From 3 characters (graphemes, trimmed of
// spaces, tabs and the other space separators) of a text that is not a typed coordinate it
// offers at most 7 places, its suggestion service's answer once typing has paused for 0.6 s (one
// request at a time, answers to older texts dropped); a shorter text or a coordinate asks
// nothing and empties the list. A failure
// empties the list; when the service could not be reached at all, `unreachable` says so until
// the next answer or the end of the completion. Main thread.
class PlaceCompleter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxResults = 7;
    static constexpr int kPauseMs = 600;

    // Runs `action` after `ms` milliseconds (tests give their own clock).
    using Timer = std::function<void(int ms, const std::function<void()> &action)>;

    explicit PlaceCompleter(std::shared_ptr<PlaceSearchService> service, QObject *parent = nullptr);

    const QList<PlaceSuggestion> &results() const { return m_results; }
    // The last request found no service to answer it.
    bool isUnreachable() const { return m_unreachable; }
    // Whether a request is on its way (tests and the probe wait for it).
    bool isAsking() const { return m_inFlight || m_waiting; }
    void setTimer(Timer timer) { m_timer = std::move(timer); }
    void setService(std::shared_ptr<PlaceSearchService> service) { m_service = std::move(service); }

    // Starts or stops completion for the text the field now holds; the region narrows the
    // service's answers.
    void update(const QString &text, const std::optional<GeoRegion> &region);
    // Empties the list and forgets the text being completed.
    void cancel();

    // A found place's suggestion: the name, and the description without the name.
    static PlaceSuggestion suggestionFor(const PlaceItem &place);

Q_SIGNALS:
    void resultsChanged();
    void unreachableChanged();
    // A request ended (answered, failed or dropped as stale).
    void answered();

private:
    void setResults(QList<PlaceSuggestion> results);
    void setUnreachable(bool unreachable);
    void ask();

    std::shared_ptr<PlaceSearchService> m_service;
    Timer m_timer;
    QList<PlaceSuggestion> m_results;
    QString m_text; // the text being completed; empty when none
    std::optional<GeoRegion> m_region;
    quint64 m_generation = 0; // changes with every update and cancel
    bool m_waiting = false; // a pause is running
    bool m_inFlight = false;
    bool m_askAgain = false; // the text changed while a request was out
    bool m_unreachable = false;
};
