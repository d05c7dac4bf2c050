// The facet lists of the info panel: counts of values, ticking values in the filter, selecting
// by value, and which photos the panel describes.

#include "model/AppState.h"

#include "marks/FileKinds.h"
#include "model/AppState_p.h"
#include "model/FacetCounting.h"
#include "model/FacetGroup.h"
#include "model/NameOrder.h"

#include <QStringList>

#include <algorithm>
#include <limits>

QList<FacetCount> CoreState::facetCounts(Facet facet) const
{
    // Takes a fresh Input on each call, which reads the facet values of all the photos, then
    // counts on the calling thread.
    return FacetCounting::count(FacetCounting::Input::of(*this), facet);
}

void AppState::toggleFacetValue(Facet facet, const QString &label)
{
    applyFilter(d->filter.withValueToggled(facet, label));
}

void AppState::selectByFacetValue(Facet facet, const QString &label, bool add)
{
    if (!canAct())
        return;
    // Matches are gathered before anything changes, so a value that no visible photo holds leaves
    // the selection as it was.
    QList<QUuid> found;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->visible)) {
        const QList<FacetValue> values = photo->facets().value(facet);
        // One equal label is enough, so a photo with several keywords is found by each of them.
        if (std::any_of(values.cbegin(), values.cend(),
                [&label](const FacetValue &value) { return value.label == label; }))
            found.append(photo->id());
    }
    if (found.isEmpty()) {
        showToast(QStringLiteral("Ninguna imagen visible con ese valor"));
        return;
    }

    // The set merges repeats: adding 3 matches to 5 selected photos, one of them shared, makes 7.
    QSet<QUuid> selection = add ? d->selection : QSet<QUuid>();
    for (const QUuid &id : std::as_const(found))
        selection.insert(id);
    setSelection(selection);

    // Runs after setSelection() because it reads the new selection. With matches at 3 and 7,
    // current and anchor both become 3; when adding, this step is skipped.
    if (!add) {
        for (qsizetype i = 0; i < d->visible.size(); ++i) {
            if (d->selection.contains(d->visible.at(i)->id())) {
                setCurrentIndex(int(i));
                setAnchorIndex(int(i));
                break;
            }
        }
    }
    // One photo is counted in the singular, as every count the window shows.
    showToast(d->selection.size() == 1
            ? QStringLiteral("1 seleccionada")
            : QString::number(d->selection.size()) + QStringLiteral(" seleccionadas"));
}

CoreState::PhotoList CoreState::infoTargets() const
{
    // Outside the grid the selection is ignored: the list holds the current photo, or nothing when
    // there is none.
    if (d->mode == ViewMode::grid)
        return selectedPhotos();
    const std::shared_ptr<Photo> photo = current();
    return photo ? PhotoList { photo } : PhotoList();
}
