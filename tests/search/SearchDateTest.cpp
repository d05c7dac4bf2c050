// A search rule's dates are stored as fractional seconds since 2001-01-01 00:00:00 UTC and read
// back exactly: through the rule's stored form, the saved-searches list in the preferences file,
// and the probe's "searches save", which saves as the advanced search sheet does.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/SearchRule.h"
#include "platform/prefs/Preferences.h"
#include "search/SavedSearch.h"
#include "search/SearchScope.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct DateCase
{
    const char *name;
    double date;
    double date2;
};

// Seconds that milliseconds cannot hold, and some that they can.
const DateCase kDates[] = {
    { "nanoseconds after a day", 123456789.12345679, 123456789.98765432 },
    { "milliseconds exactly", 694224000.123, 694224000.5 },
    { "the origin and a hair after it", 0.0, 1e-9 },
    { "a sum that is not a tenth", 0.1 + 0.2, 1.0 / 3.0 },
    { "before the origin", -0.0004, -978307200.000001 },
    { "a whole second in 2024", 725846400.0, 725932799.0 },
    { "far ahead", 31556952000.25, 31556952000.0000038 },
};

SearchRule dateRule(const DateCase &item)
{
    SearchRule rule = SearchRule::forField(SearchField::captureDate);
    rule.op = SearchOp::dateBetween;
    rule.date = SearchDate::fromStored(item.date);
    rule.date2 = SearchDate::fromStored(item.date2);
    return rule;
}

TEST(SearchDate, AStoredDateReadsBackAndIsWrittenAgainExactly)
{
    for (const DateCase &item : kDates) {
        SCOPED_TRACE(item.name);
        QJsonObject stored = dateRule(item).toJson();
        stored.insert(QStringLiteral("date"), item.date);
        stored.insert(QStringLiteral("date2"), item.date2);
        // Through the bytes of a document, as the preferences hold it.
        const QByteArray bytes = QJsonDocument(stored).toJson(QJsonDocument::Compact);
        const std::optional<SearchRule> read
            = SearchRule::fromJson(QJsonDocument::fromJson(bytes).object());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->date.stored(), item.date);
        EXPECT_EQ(read->date2.stored(), item.date2);
        const QJsonObject again = read->toJson();
        EXPECT_EQ(again.value(QStringLiteral("date")).toDouble(), item.date);
        EXPECT_EQ(again.value(QStringLiteral("date2")).toDouble(), item.date2);
        EXPECT_EQ(QJsonDocument(again).toJson(QJsonDocument::Compact), bytes);
    }
}

TEST(SearchDate, SavedSearchesKeepTheirDatesInThePreferencesFile)
{
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.json"));
    QList<SavedSearch> saved;
    for (const DateCase &item : kDates)
        saved.append(SavedSearch { QUuid::createUuid(), QString::fromUtf8(item.name),
            SearchQuery { true, { dateRule(item) } }, SearchScope::folder });
    {
        Preferences preferences(file);
        saveSavedSearches(saved, preferences);
        preferences.flush();
    }
    Preferences reread(file);
    const QList<SavedSearch> back = loadSearches(QStringLiteral("savedSearches"), reread);
    ASSERT_EQ(back.size(), saved.size());
    for (qsizetype i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(kDates[i].name);
        const SearchRule &rule = back.at(i).query.rules.first();
        EXPECT_EQ(rule.date.stored(), kDates[i].date);
        EXPECT_EQ(rule.date2.stored(), kDates[i].date2);
        EXPECT_EQ(back.at(i), saved.at(i));
    }
}

TEST(SearchDate, DaysAndTimesComeFromTheStoredSeconds)
{
    // 2024-06-15 14:30:05.25 UTC, a quarter second that milliseconds hold.
    const QDateTime moment(QDate(2024, 6, 15), QTime(14, 30, 5, 250), Qt::UTC);
    const SearchDate date(moment);
    EXPECT_EQ(date.stored(), 740154605.25);
    EXPECT_EQ(date.toDateTime(), moment);
    EXPECT_EQ(SearchDate::fromStored(740154605.25), date);
    // Below the millisecond the moment rounds to the nearest one; the stored seconds stay.
    const SearchDate fine = SearchDate::fromStored(740154605.2506);
    EXPECT_EQ(fine.toDateTime(), moment.addMSecs(1));
    EXPECT_NE(fine, date);
    // Seconds beyond any calendar still give a valid moment.
    EXPECT_TRUE(SearchDate::fromStored(1e300).toDateTime().isValid());
    EXPECT_TRUE(SearchDate::fromStored(-1e300).toDateTime().isValid());
}

TEST(SearchDate, TheProbeSavesASearchWithItsDatesExactly)
{
    TempDir dir;
    QJsonArray rules;
    for (const DateCase &item : kDates) {
        QJsonObject rule = dateRule(item).toJson();
        rule.insert(QStringLiteral("date"), item.date);
        rule.insert(QStringLiteral("date2"), item.date2);
        rules.append(rule);
    }
    const QString query = dir.write(QStringLiteral("q.json"),
        QJsonDocument(QJsonObject { { "all", false }, { "rules", rules } }).toJson());
    const QStringList environment { QStringLiteral("XDG_CONFIG_HOME=")
        + dir.mkdir(QStringLiteral("config")) };
    const ToolResult saved = runProbe({ "searches", "save", "Fechas", query }, environment);
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    // Listed by a second run, from the preferences file the first one left.
    const ToolResult listed = runProbe({ "searches", "list" }, environment);
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    for (const ToolResult *result : { &saved, &listed }) {
        const QJsonArray list
            = QJsonDocument::fromJson(result->out).object().value("saved").toArray();
        ASSERT_EQ(list.size(), 1);
        const QJsonArray back = list.first()["query"]["rules"].toArray();
        ASSERT_EQ(back.size(), rules.size());
        for (qsizetype i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(kDates[i].name);
            EXPECT_EQ(back.at(i)["date"].toDouble(), kDates[i].date);
            EXPECT_EQ(back.at(i)["date2"].toDouble(), kDates[i].date2);
        }
    }
}

} // namespace
