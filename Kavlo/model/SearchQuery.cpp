/*
 * Puts a query into words and converts it to and from JSON, leaving the work on each rule to
 * SearchRule. Incomplete rules are left out of activeRules() and of the summary but are still
 * written to JSON, so a half-filled rule survives storing. Reading is all or nothing.
 */
#include "model/SearchQuery.h"

#include <QJsonArray>
#include <QJsonValue>

QList<SearchRule> SearchQuery::activeRules() const
{
    QList<SearchRule> active;
    for (const SearchRule &rule : rules) {
        if (rule.isComplete())
            active.append(rule);
    }
    return active;
}

QString SearchQuery::summary() const
{
    QStringList parts;
    for (const SearchRule &rule : rules) {
        if (rule.isComplete())
            parts.append(rule.summary());
    }
    return parts.join(all ? QStringLiteral(" · ") : QStringLiteral(" o "));
}

QJsonObject SearchQuery::toJson() const
{
    QJsonArray list;
    for (const SearchRule &rule : rules)
        list.append(rule.toJson());
    return QJsonObject { { QStringLiteral("all"), all }, { QStringLiteral("rules"), list } };
}

std::optional<SearchQuery> SearchQuery::fromJson(const QJsonObject &object)
{
    const QJsonValue all = object.value(QStringLiteral("all"));
    const QJsonValue rules = object.value(QStringLiteral("rules"));
    if (!all.isBool() || !rules.isArray())
        return std::nullopt;
    SearchQuery query;
    query.all = all.toBool();
    const QJsonArray list = rules.toArray();
    for (const QJsonValue &item : list) {
        // One unreadable rule rejects the whole query, since leaving it out would change what the
        // search finds.
        if (!item.isObject())
            return std::nullopt;
        const std::optional<SearchRule> rule = SearchRule::fromJson(item.toObject());
        if (!rule)
            return std::nullopt;
        query.rules.append(*rule);
    }
    return query;
}
