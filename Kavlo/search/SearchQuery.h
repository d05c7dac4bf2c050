#pragma once

#include "search/SearchRule.h"

#include <QList>

// An advanced search: its rules, and whether every rule (`all`) or any one must hold.
struct SearchQuery
{
    bool all = true;
    QList<SearchRule> rules;

    friend bool operator==(const SearchQuery &, const SearchQuery &) = default;
};
