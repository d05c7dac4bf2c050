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

struct Input
{
    // The facet values of each photo, in the state's order.
    QList<FacetTable> facets;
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
    static Input of(const CoreState &state, const QList<FacetTable> &facets);
};

// Main thread: the facet values of the state's photos, in order.
QList<FacetTable> facetsOf(const CoreState &state);

// The values of `facet` over the photos that pass the filter when the facet's own choices are
// left out, with their counts, in display order: by order, then text facets by frequency, then
// by name. Chosen labels that no photo carries stay listed, last, with no photos. Any thread.
QList<FacetCount> count(const Input &input, Facet facet);

} // namespace FacetCounting
