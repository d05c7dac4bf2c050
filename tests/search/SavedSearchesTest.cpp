/*
 * Checks how searches are added to the recent and saved lists and how both lists survive storage
 * in the preferences. Recent searches are told apart by the summary of their conditions, saved
 * ones by their name. Adding a recent search writes it at once, while withSavedSearch just returns
 * a new list that saveSavedSearches must store. The last test damages stored values to see what
 * reading and writing do with them.
 */
#include "search/SavedSearch.h"
#include "search/SearchScope.h"

#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

SearchQuery isoQuery(const QString &iso, bool all = true)
{
    SearchRule rule = SearchRule::forField(SearchField::iso);
    rule.op = SearchOp::gte;
    rule.text = iso;
    return SearchQuery { all, { rule } };
}

// The order of the members matters: the preferences take their path from the directory, so it must
// be built first, and it is destroyed after them.
struct Store
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    QList<SavedSearch> recent() { return loadSearches("recentSearches", preferences); }
};

// Seven searches go in, from 100 to 700, and the oldest drops out, leaving 700 down to 200. Index
// 3 therefore holds 400, the one that is repeated further down.
TEST(SavedSearchesTest, RecentListKeepsSixDistinctSummariesNewestFirst)
{
    Store store;
    EXPECT_TRUE(store.recent().isEmpty());
    for (int i = 1; i <= 7; ++i)
        addRecentSearch(isoQuery(QString::number(i * 100)), SearchScope::tree, store.preferences);
    QList<SavedSearch> recent = store.recent();
    ASSERT_EQ(recent.size(), 6);
    EXPECT_EQ(recent.first().name, QStringLiteral("ISO es como mínimo 700"));
    EXPECT_EQ(recent.last().name, QStringLiteral("ISO es como mínimo 200"));

    // The same conditions again, in another scope and in "any" mode (one rule reads the same):
    // one entry, first, with a new id and the latest scope.
    const QUuid before = recent.at(3).id;
    addRecentSearch(isoQuery(QStringLiteral("400"), false), SearchScope::disk, store.preferences);
    recent = store.recent();
    ASSERT_EQ(recent.size(), 6);
    EXPECT_EQ(recent.first().name, QStringLiteral("ISO es como mínimo 400"));
    EXPECT_EQ(recent.first().scope, SearchScope::disk);
    EXPECT_NE(recent.first().id, before);
    int fours = 0;
    for (const SavedSearch &search : recent)
        fours += search.name == QStringLiteral("ISO es como mínimo 400");
    EXPECT_EQ(fours, 1);
}

// The name is trimmed and compared without case, so " \tBODA " takes the place of "Boda" and stays
// first, with the new spelling, query and scope. A name of blanks alone leaves the list as it was.
TEST(SavedSearchesTest, SavingANameReplacesItWithoutRegardToCase)
{
    Store store;
    QList<SavedSearch> saved
        = withSavedSearch({}, QStringLiteral("Boda"), isoQuery("100"), SearchScope::tree);
    saved = withSavedSearch(saved, QStringLiteral("Otra"), isoQuery("200"), SearchScope::tree);
    saved = withSavedSearch(saved, QStringLiteral(" \tBODA "), isoQuery("300"), SearchScope::disk);
    EXPECT_EQ(
        withSavedSearch(saved, QStringLiteral(" \t "), isoQuery("1"), SearchScope::tree), saved);
    saveSavedSearches(saved, store.preferences);
    const QList<SavedSearch> read = loadSearches("savedSearches", store.preferences);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.first().name, QStringLiteral("BODA"));
    EXPECT_EQ(read.first().query.summary(), QStringLiteral("ISO es como mínimo 300"));
    EXPECT_EQ(read.first().scope, SearchScope::disk);
    EXPECT_EQ(read.last().name, QStringLiteral("Otra"));
    EXPECT_EQ(read, saved);
}

TEST(SavedSearchesTest, OneDamagedRecordSpoilsTheListAndItsBytesAreKept)
{
    Store store;
    addRecentSearch(isoQuery("100"), SearchScope::tree, store.preferences);
    addRecentSearch(isoQuery("200"), SearchScope::tree, store.preferences);
    QJsonArray array = QJsonDocument::fromJson(*store.preferences.data("recentSearches")).array();
    QJsonObject second = array.at(1).toObject();
    QJsonObject query = second.value("query").toObject();
    QJsonArray rules = query.value("rules").toArray();
    QJsonObject rule = rules.at(0).toObject();
    // An ISO rule has no use for the days, yet a record without them is refused, and the whole
    // list with it.
    rule.remove("days");
    // Qt's JSON values are copies, so the change has to be put back level by level, from the rule
    // out to the array.
    rules.replace(0, rule);
    query.insert("rules", rules);
    second.insert("query", query);
    array.replace(1, second);
    const QByteArray damaged = QJsonDocument(array).toJson();
    store.preferences.setValue("recentSearches", damaged);
    EXPECT_TRUE(store.recent().isEmpty());
    // Reading leaves it alone; the next write keeps its bytes aside.
    EXPECT_EQ(store.preferences.data("recentSearches"), damaged);
    addRecentSearch(isoQuery("300"), SearchScope::tree, store.preferences);
    EXPECT_EQ(store.recent().size(), 1);
    EXPECT_EQ(store.preferences.data("recentSearches.ilegible"), damaged);

    // A value of another kind is kept as it was.
    store.preferences.setValue("savedSearches", QStringLiteral("no es una lista"));
    EXPECT_TRUE(loadSearches("savedSearches", store.preferences).isEmpty());
    // Even saving an empty list first moves the foreign value aside, here as the string it was.
    saveSavedSearches({}, store.preferences);
    EXPECT_EQ(
        store.preferences.string("savedSearches.ilegible"), QStringLiteral("no es una lista"));
    EXPECT_EQ(store.preferences.data("savedSearches"), QByteArray("[]"));
}

} // namespace
