#pragma once

#include "model/Facet.h"
#include "model/FacetValue.h"

#include <QList>
#include <QString>

// A heading of the info panel and the facets listed under it. Its id is the heading itself.
struct FacetGroup
{
    QString id;
    // The symbol shown beside the heading.
    QString icon;
    QList<Facet> facets;

    // The six groups, in display order, covering every facet once; built once.
    static const QList<FacetGroup> &all();

    friend bool operator==(const FacetGroup &, const FacetGroup &) = default;
};

// One value of a facet and how many photos have it; its identity is the value.
struct FacetCount
{
    FacetValue value;
    int count = 0;

    friend bool operator==(const FacetCount &, const FacetCount &) = default;
};

// The counted values of one facet, for one list of the info panel; its identity is the facet.
struct FacetItem
{
    Facet facet = Facet::type;
    QList<FacetCount> counts;

    friend bool operator==(const FacetItem &, const FacetItem &) = default;
};
