#pragma once

#include "search/SearchRule.h"

#include <QList>

class Photo;

// An advanced search: its rules, and whether every rule (`all`) or any one must hold.
struct SearchQuery
{
    bool all = true;
    QList<SearchRule> rules;

    // Whether the photo satisfies the query. Evaluating rules arrives with the search feature;
    // until then only a query without rules matches.
    bool matches(const Photo &photo) const;

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;
};
