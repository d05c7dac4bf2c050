#include "model/Photo.h"

#include "model/FacetLabelKey.h"
#include "model/FacetValues.h"

#include <cmath>

void Photo::applyMeta(const PhotoMeta &meta, double offset)
{
    setRawMeta(meta);
    setSearchCache(std::nullopt);

    // An offset that no clock can be off by (not finite, or decades) moves nothing.
    const bool usable = std::isfinite(offset) && std::fabs(offset) < 1e9;
    PhotoMeta shifted = meta;
    if (usable && offset != 0 && shifted.date)
        shifted.date = shifted.date->addMSecs(std::llround(offset * 1000.0));
    setTimeOffset(meta.date && usable ? offset : 0);
    setFacets(facetValues(shifted, files(), fileCreated(), fileModified()));
    setMeta(shifted);
}

void Photo::setFacets(const QHash<Facet, QList<FacetValue>> &facets)
{
    m_facets = facets;
    m_facetKeys.fill(FacetLabelKey::kNone);
    for (auto it = m_facets.cbegin(); it != m_facets.cend(); ++it) {
        quint32 &key = m_facetKeys[size_t(it.key())];
        if (it.value().size() == 1)
            key = FacetLabelKey::of(it.value().first().label);
        else if (it.value().size() > 1)
            key = FacetLabelKey::kSeveral;
    }
    Q_EMIT facetsChanged();
}
