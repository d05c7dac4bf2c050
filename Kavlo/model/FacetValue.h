#pragma once

#include <QHashFunctions>
#include <QString>

// One value of a facet: `label` is what is shown, counted and matched; `order` sorts the values
// of one facet (ascending). Equality and hashing cover both fields.
struct FacetValue
{
    QString label;
    double order = 0;

    // "(sin dato)", ordered after every real value.
    static FacetValue noData();
    // "(sin palabras clave)", the empty value of the keywords facet, ordered like noData().
    static FacetValue noKeywords();

    friend bool operator==(const FacetValue &, const FacetValue &) = default;
};

size_t qHash(const FacetValue &value, size_t seed = 0) noexcept;
