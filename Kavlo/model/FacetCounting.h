#pragma once

#include "model/Facet.h"
#include "model/FacetGroup.h"
#include "model/FacetValue.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class CoreState;

// Counting the values of the facets as plain values: the state's photos and filter are taken
// on the main thread into an `Input` that owns everything it holds (implicitly shared copies,
// which a later change of a photo detaches from), so that the counting itself may run on any
// thread.
namespace FacetCounting {

// The facet values of one photo.
using FacetTable = QHash<Facet, QList<FacetValue>>;

// The facet values of photos, in order: each photo's table, and beside it the key of its one
// label of each facet (FacetLabelKey). A pass over many photos reads the keys, which lie
// together, and a photo's table only where it holds several values of a facet.
struct Values
{
    QList<FacetTable> tables;
    // Each photo's keys in turn, Facets::kCount to a photo in the facets' order.
    QList<quint32> keys;

    qsizetype size() const { return tables.size(); }
    quint32 key(qsizetype photo, Facet facet) const
    {
        return keys[photo * Facets::kCount + qsizetype(facet)];
    }
};

struct Input
{
    // The facet values of each photo, in the state's order.
    Values facets;
    // Whether each photo passes the filter's restrictions other than the chosen facet values;
    // empty when the filter has none, and every photo passes.
    QList<bool> passesRest;
    // The chosen facet values of the filter, by facet.
    QHash<Facet, QSet<QString>> chosen;
    // The other files the grid shows beside the photos (folder mode with "gridOtherFiles"),
    // counted as types; empty otherwise.
    QStringList otherFiles;

    // Main thread: the state's photos, filter and other files now.
    static Input of(const CoreState &state);
    // The same with the photos' facet values taken earlier (`facetsOf`), when no photo's values
    // and not the photos have changed since: taking them is most of the time spent here.
    static Input of(const CoreState &state, const Values &facets);
};

// Main thread: the facet values of the state's photos, in order. The keys are written into
// `former`'s when nothing else holds them: on some machines a page of fresh memory costs more
// to touch the first time than the copy itself.
Values facetsOf(const CoreState &state, Values former = {});

// The values of `facet` over the photos that pass the filter when the facet's own choices are
// left out, with their counts, in display order: by order, then text facets by frequency, then
// by name. Chosen labels that no photo carries stay listed, last, with no photos. Any thread.
QList<FacetCount> count(const Input &input, Facet facet);

} // namespace FacetCounting
