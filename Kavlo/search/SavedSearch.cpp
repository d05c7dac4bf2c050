/*
 * Keeps lists of named searches in the preferences, one compact JSON array per key. Reading is all
 * or nothing: a record that fromJson turns down makes the whole list unreadable, and loadSearches
 * then gives an empty one, while storeList sets the unreadable value aside before writing over it.
 * withSavedSearch only returns a new list, which reaches the preferences through
 * saveSavedSearches; addRecentSearch loads, reorders and stores in one call.
 */
#include "search/SavedSearch.h"

#include "model/SearchWords.h"
#include "model/UUIDText.h"
#include "platform/log/ArchivosLog.h"
#include "platform/prefs/Preferences.h"
#include "search/SearchScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

constexpr qsizetype kRecentLimit = 6;

// No value means damage, while an empty list means a readable `[]`. storeList needs that
// difference to decide whether the old bytes must be kept, so do not fold the two together here.
std::optional<QList<SavedSearch>> decodeList(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<SavedSearch> list;
    const QJsonArray array = document.array();
    for (const QJsonValue &item : array) {
        if (!item.isObject())
            return std::nullopt;
        const std::optional<SavedSearch> search = SavedSearch::fromJson(item.toObject());
        if (!search)
            return std::nullopt;
        list.append(*search);
    }
    return list;
}

// Writes the list under `key`. A stored value that does not read as a list is not lost to the
// write: its bytes are kept first under key + ".ilegible".
void storeList(const QString &key, const QList<SavedSearch> &list, Preferences &preferences)
{
    // A key that is present but gives no bytes holds some other kind of value; it is kept through
    // its JSON form instead.
    if (preferences.contains(key)) {
        const std::optional<QByteArray> stored = preferences.data(key);
        if (!stored || !decodeList(*stored)) {
            const QString keep = key + QStringLiteral(".ilegible");
            if (stored)
                preferences.setValue(keep, *stored);
            else
                preferences.setJsonValue(keep, preferences.jsonValue(key));
            qCWarning(lcArchivos) << "unreadable stored search list kept under" << keep;
        }
    }
    QJsonArray array;
    for (const SavedSearch &search : list)
        array.append(search.toJson());
    preferences.setValue(key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

QJsonObject SavedSearch::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), name },
        { QStringLiteral("query"), query.toJson() },
        { QStringLiteral("scope"), SearchScopes::rawValue(scope) },
    };
}

std::optional<SavedSearch> SavedSearch::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue query = object.value(QStringLiteral("query"));
    const QJsonValue scope = object.value(QStringLiteral("scope"));
    // The types are checked before converting because toString() and toObject() turn a wrong type
    // into an empty value instead of failing. A missing key is undefined and fails here too.
    if (!id.isString() || !name.isString() || !query.isObject() || !scope.isString())
        return std::nullopt;
    const std::optional<QUuid> uuid = UUIDText::parse(id.toString());
    const std::optional<SearchScope> knownScope = SearchScopes::fromRaw(scope.toString());
    const std::optional<SearchQuery> knownQuery = SearchQuery::fromJson(query.toObject());
    if (!uuid || !knownScope || !knownQuery)
        return std::nullopt;
    return SavedSearch { *uuid, name.toString(), *knownQuery, *knownScope };
}

QList<SavedSearch> loadSearches(const QString &key, Preferences &preferences)
{
    const std::optional<QByteArray> stored = preferences.data(key);
    if (!stored)
        return {};
    return decodeList(*stored).value_or(QList<SavedSearch>());
}

void saveSavedSearches(const QList<SavedSearch> &list, Preferences &preferences)
{
    storeList(QStringLiteral("savedSearches"), list, preferences);
}

void addRecentSearch(const SearchQuery &query, SearchScope scope, Preferences &preferences)
{
    const QString key = QStringLiteral("recentSearches");
    const QString summary = query.summary();
    QList<SavedSearch> list;
    // The new entry goes in ahead of the stored ones, which keeps the list newest first and lets
    // the cut below drop the oldest.
    list.append(SavedSearch { QUuid::createUuid(), summary, query, scope });
    const QList<SavedSearch> stored = loadSearches(key, preferences);
    for (const SavedSearch &search : stored) {
        // Only the summaries are compared, so the same query run in another scope replaces the
        // earlier entry.
        if (search.query.summary() != summary)
            list.append(search);
    }
    // The size is checked first because resize would pad a shorter list with default entries. Six
    // stored entries with no match make seven, and the last one goes; with one match the list
    // stays at six.
    if (list.size() > kRecentLimit)
        list.resize(kRecentLimit);
    storeList(key, list, preferences);
}

QList<SavedSearch> withSavedSearch(const QList<SavedSearch> &list, const QString &name,
    const SearchQuery &query, SearchScope scope)
{
    const QString trimmed = trimmedOfSpacesAndTabs(name);
    if (trimmed.isEmpty())
        return list;
    // The entry gets a new id even when it replaces one of the same name, so an id does not
    // survive saving again.
    QList<SavedSearch> result { SavedSearch { QUuid::createUuid(), trimmed, query, scope } };
    for (const SavedSearch &search : list) {
        // Saving "raw " over "RAW" trims to "raw", both sides become "raw" in lower case, and the
        // old entry is left out.
        if (search.name.toLower() != trimmed.toLower())
            result.append(search);
    }
    return result;
}
