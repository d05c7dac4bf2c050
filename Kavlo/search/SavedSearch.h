#pragma once

#include "model/SearchQuery.h"
#include "search/SearchScope.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class Preferences;

// A named search: the saved searches and the recent ones are lists of these.
struct SavedSearch
{
    QUuid id = QUuid::createUuid();
    QString name;
    SearchQuery query;
    SearchScope scope = SearchScope::tree;

    // The stored form: {"id", "name", "query", "scope"}, identifiers in upper case; every key
    // required when reading.
    QJsonObject toJson() const;
    static std::optional<SavedSearch> fromJson(const QJsonObject &object);

    friend bool operator==(const SavedSearch &, const SavedSearch &) = default;
};

// ---- Stored lists ------------------------------------------------------------------------------
// "savedSearches" (newest first) and "recentSearches" (newest first, at most 6) each hold one
// data value: the UTF-8 JSON array of the list. Main thread.

// The list stored under `key`; empty when nothing is stored or when what is stored does not read
// whole (one damaged record spoils the list).
QList<SavedSearch> loadSearches(const QString &key, Preferences &preferences);
// Stores the whole saved list under "savedSearches".
void saveSavedSearches(const QList<SavedSearch> &list, Preferences &preferences);
// Puts the query first among the recent searches under "recentSearches", named by its summary;
// an entry whose query reads the same is dropped, and only the newest 6 are kept.
void addRecentSearch(const SearchQuery &query, SearchScope scope, Preferences &preferences);
// The saved list with a search saved under `name`, trimmed of spaces and tabs: the new entry
// first, and no other entry named the same without regard to letter case. An empty name leaves
// the list as it is.
QList<SavedSearch> withSavedSearch(const QList<SavedSearch> &list, const QString &name,
    const SearchQuery &query, SearchScope scope);
