#pragma once

#include "model/SearchRule.h"

#include <QJsonObject>
#include <QList>

#include <memory>
#include <optional>

class Photo;
struct CompiledSearchQuery;

// An advanced search: its rules, and whether every rule (`all`) or any one must hold. Two
// queries are equal when `all` and the rules are.
struct SearchQuery
{
    bool all = true;
    QList<SearchRule> rules;

    // The complete rules, in order; only they search and only they are put into words.
    QList<SearchRule> activeRules() const;
    // The complete rules in words, joined by " · " when all must hold and by " o " otherwise;
    // empty without a complete rule.
    QString summary() const;
    // Whether the photo satisfies the query: true without an active rule; otherwise all of them
    // or one of them, tested in order. The rules' folded texts and numbers are prepared once and
    // kept until the rules change. Main thread.
    bool matches(const Photo &photo) const;

    // The stored form: {"all", "rules"}; every key required when reading.
    QJsonObject toJson() const;
    static std::optional<SearchQuery> fromJson(const QJsonObject &object);

    friend bool operator==(const SearchQuery &a, const SearchQuery &b)
    {
        return a.all == b.all && a.rules == b.rules;
    }

    // Not part of the value: the rules as matches() prepared them, with the rule list they were
    // prepared from (sharing its data, so that any change of `rules` detaches it and tells that
    // they must be prepared again).
    mutable std::shared_ptr<const CompiledSearchQuery> prepared;
};
