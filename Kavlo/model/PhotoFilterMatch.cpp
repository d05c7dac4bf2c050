#include "model/PhotoFilter.h"

#include "model/Photo.h"

#include <algorithm>

int PhotoFilter::metaValueCount() const
{
    int count = 0;
    for (const QSet<QString> &labels : meta)
        count += int(labels.size());
    return count;
}

bool PhotoFilter::isActive() const
{
    return !colors.isEmpty() || minRating >= 1 || metaValueCount() >= 1 || burstBestOnly
        || sharp != SharpFilter::any || newOnly || !words.isEmpty() || advanced.has_value()
        || person.has_value();
}

qsizetype PhotoFilter::matchSlice(qsizetype count) const
{
    constexpr qsizetype kSlice = 8192;
    return advanced ? std::max<qsizetype>(count, 1) : kSlice;
}

bool PhotoFilter::matches(const Photo &photo, std::optional<Facet> ignoring) const
{
    if (!colors.isEmpty() && !colors.contains(photo.colorClass()))
        return false;
    if (photo.rating() < minRating)
        return false;
    if (burstBestOnly && photo.burstCount() > 0 && !photo.isBurstBest())
        return false;
    if (newOnly && !photo.isNew())
        return false;
    switch (sharp) {
    case SharpFilter::any:
        break;
    case SharpFilter::blurry:
        if (photo.sharpnessVerdict() != 1)
            return false;
        break;
    case SharpFilter::sharp:
        if (photo.sharpnessVerdict() != 3)
            return false;
        break;
    case SharpFilter::eyesClosed:
        if (!photo.eyesClosed())
            return false;
        break;
    }
    if (!meta.isEmpty()) {
        const QHash<Facet, QList<FacetValue>> &facets = photo.facets();
        for (auto it = meta.cbegin(); it != meta.cend(); ++it) {
            if (it.value().isEmpty() || (ignoring && it.key() == *ignoring))
                continue;
            const auto values = facets.constFind(it.key());
            if (values == facets.cend())
                return false;
            bool chosen = false;
            for (const FacetValue &value : *values) {
                if (it.value().contains(value.label)) {
                    chosen = true;
                    break;
                }
            }
            if (!chosen)
                return false;
        }
    }
    if (!words.isEmpty()) {
        const QString text = photo.searchText();
        for (const QString &word : words) {
            if (!text.contains(word))
                return false;
        }
    }
    if (advanced && !advanced->matches(photo))
        return false;
    if (person && !photo.personIDs().contains(*person))
        return false;
    return true;
}
