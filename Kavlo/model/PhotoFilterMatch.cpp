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

FacetChoice::FacetChoice(const QHash<Facet, QSet<QString>> &chosen)
{
    constexpr qsizetype kListed = 8;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        Chosen entry { it.key(), {}, {} };
        if (it.value().size() <= kListed)
            entry.labels = it.value().values();
        else
            entry.set = it.value();
        m_chosen.push_back(std::move(entry));
    }
}

bool FacetChoice::passes(
    const QHash<Facet, QList<FacetValue>> &facets, std::optional<Facet> ignoring) const
{
    for (const Chosen &entry : m_chosen) {
        if (ignoring && entry.facet == *ignoring)
            continue;
        const auto values = facets.constFind(entry.facet);
        if (values == facets.cend())
            return false;
        const auto isChosen = [&entry](const FacetValue &value) {
            if (!entry.set.isEmpty())
                return entry.set.contains(value.label);
            return std::any_of(entry.labels.cbegin(), entry.labels.cend(),
                [&value](const QString &label) { return label == value.label; });
        };
        const bool any = std::any_of(values->cbegin(), values->cend(), isChosen);
        if (!any)
            return false;
    }
    return true;
}

qsizetype PhotoFilter::matchSlice(qsizetype count) const
{
    constexpr qsizetype kSlice = 8192;
    return advanced ? std::max<qsizetype>(count, 1) : kSlice;
}

bool PhotoFilter::matches(const Photo &photo, std::optional<Facet> ignoring) const
{
    return matches(photo, FacetChoice(meta), ignoring);
}

bool PhotoFilter::matches(
    const Photo &photo, const FacetChoice &chosen, std::optional<Facet> ignoring) const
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
    if (!chosen.passes(photo.facets(), ignoring))
        return false;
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
