// The facet lists of the info panel: counts of values, ticking values in the filter, selecting
// by value, and which photos the panel describes.

#include "model/AppState.h"

#include "model/AppState_p.h"
#include "model/FacetGroup.h"
#include "model/FileKinds.h"
#include "model/NameOrder.h"
#include "platform/prefs/Preferences.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Facets whose real values are texts (all ordered 0): listed by frequency.
bool isTextFacet(Facet facet)
{
    switch (facet) {
    case Facet::camera:
    case Facet::serial:
    case Facet::lens:
    case Facet::colorProfile:
    case Facet::software:
    case Facet::keywords:
    case Facet::persons:
    case Facet::event:
    case Facet::city:
    case Facet::country:
    case Facet::artist:
    case Facet::copyright:
        return true;
    default:
        return false;
    }
}

// The type value of a file that is no image: its extension, after every image type.
FacetValue otherFileValue(const QString &path)
{
    const QString extension = FileKinds::lowerExtension(path);
    return { extension.isEmpty() ? QStringLiteral("Sin extensión") : extension.toUpper(),
        1'000'000 };
}

// Counts values in the order they are first met.
class ValueTally
{
public:
    void add(const FacetValue &value, int count = 1)
    {
        const auto it = m_index.constFind(value);
        if (it != m_index.cend()) {
            m_counts[*it].count += count;
            return;
        }
        m_index.insert(value, m_counts.size());
        m_counts.append({ value, count });
    }

    bool hasLabel(const QString &label) const
    {
        return std::any_of(m_counts.cbegin(), m_counts.cend(),
            [&label](const FacetCount &count) { return count.value.label == label; });
    }

    QList<FacetCount> take() { return std::move(m_counts); }

private:
    QHash<FacetValue, qsizetype> m_index;
    QList<FacetCount> m_counts;
};

} // namespace

QList<FacetCount> AppState::facetCounts(Facet facet) const
{
    const PhotoFilter &filter = d->filter;
    ValueTally tally;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->photos)) {
        if (!filter.matches(*photo, facet))
            continue;
        const auto values = photo->facets().constFind(facet);
        if (values == photo->facets().cend())
            continue;
        for (const FacetValue &value : *values)
            tally.add(value);
    }

    if (facet == Facet::type && d->browseMode == BrowseMode::folder
        && d->preferences->boolValue(QStringLiteral("gridOtherFiles")).value_or(false)) {
        for (const QString &file : std::as_const(d->otherFiles))
            tally.add(otherFileValue(file));
    }

    // Chosen labels that no photo carries stay listed, last, with no photos.
    const QSet<QString> chosenSet = filter.meta.value(facet);
    QStringList chosen(chosenSet.cbegin(), chosenSet.cend());
    chosen.sort();
    for (const QString &label : std::as_const(chosen)) {
        if (!tally.hasLabel(label))
            tally.add({ label, std::numeric_limits<double>::max() }, 0);
    }

    QList<FacetCount> counts = tally.take();
    const QCollator collator = nameCollator();
    const bool byFrequency = isTextFacet(facet);
    std::stable_sort(counts.begin(), counts.end(),
        [&collator, byFrequency](const FacetCount &a, const FacetCount &b) {
            if (a.value.order != b.value.order)
                return a.value.order < b.value.order;
            if (byFrequency && a.count != b.count)
                return a.count > b.count;
            return collator.compare(a.value.label, b.value.label) < 0;
        });
    return counts;
}

void AppState::toggleFacetValue(Facet facet, const QString &label)
{
    PhotoFilter filter = d->filter;
    QSet<QString> labels = filter.meta.value(facet);
    if (labels.contains(label))
        labels.remove(label);
    else
        labels.insert(label);
    if (labels.isEmpty())
        filter.meta.remove(facet);
    else
        filter.meta.insert(facet, labels);
    applyFilter(filter);
}

void AppState::selectByFacetValue(Facet facet, const QString &label, bool add)
{
    if (!canAct())
        return;
    QList<QUuid> found;
    for (const std::shared_ptr<Photo> &photo : std::as_const(d->visible)) {
        const QList<FacetValue> values = photo->facets().value(facet);
        if (std::any_of(values.cbegin(), values.cend(),
                [&label](const FacetValue &value) { return value.label == label; }))
            found.append(photo->id());
    }
    if (found.isEmpty()) {
        showToast(QStringLiteral("Ninguna imagen visible con ese valor"));
        return;
    }

    QSet<QUuid> selection = add ? d->selection : QSet<QUuid>();
    for (const QUuid &id : std::as_const(found))
        selection.insert(id);
    setSelection(selection);

    if (!add) {
        for (qsizetype i = 0; i < d->visible.size(); ++i) {
            if (d->selection.contains(d->visible.at(i)->id())) {
                setCurrentIndex(int(i));
                setAnchorIndex(int(i));
                break;
            }
        }
    }
    showToast(QString::number(d->selection.size()) + QStringLiteral(" seleccionadas"));
}

AppState::PhotoList AppState::infoTargets() const
{
    if (d->mode == ViewMode::grid)
        return selectedPhotos();
    const std::shared_ptr<Photo> photo = current();
    return photo ? PhotoList { photo } : PhotoList();
}
