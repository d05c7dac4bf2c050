#include "model/Photo.h"

#include "model/FacetLabelKey.h"
#include "model/FacetValues.h"

#include <cmath>

namespace {

// The key of each facet's one label, kNone without a value, kSeveral with several.
std::array<quint32, Facets::kCount> labelKeys(const QHash<Facet, QList<FacetValue>> &facets)
{
    std::array<quint32, Facets::kCount> keys;
    keys.fill(FacetLabelKey::kNone);
    for (auto it = facets.cbegin(); it != facets.cend(); ++it) {
        quint32 &key = keys[size_t(it.key())];
        if (it.value().size() == 1)
            key = FacetLabelKey::of(it.value().first().label);
        else if (it.value().size() > 1)
            key = FacetLabelKey::kSeveral;
    }
    return keys;
}

} // namespace

Photo::PreparedMeta Photo::prepareMeta(const PhotoMeta &meta, double offset,
    const QStringList &files, const std::optional<QDateTime> &created,
    const std::optional<QDateTime> &modified)
{
    PreparedMeta prepared;
    prepared.read = meta;
    // An offset that no clock can be off by (not finite, or decades) moves nothing.
    const bool usable = std::isfinite(offset) && std::fabs(offset) < 1e9;
    prepared.shifted = meta;
    if (usable && offset != 0 && prepared.shifted.date) {
        prepared.shifted.date = prepared.shifted.date->addMSecs(std::llround(offset * 1000.0));
        prepared.dateMoved = true;
    }
    prepared.timeOffset = meta.date && usable ? offset : 0;
    prepared.facets = facetValues(prepared.shifted, files, created, modified);
    prepared.facetKeys = labelKeys(prepared.facets);
    return prepared;
}

void Photo::applyMeta(const PhotoMeta &meta, double offset)
{
    applyPreparedMeta(prepareMeta(meta, offset, files(), fileCreated(), fileModified()));
}

void Photo::applyPreparedMeta(const PreparedMeta &prepared)
{
    applyPreparedMeta(PreparedMeta(prepared));
}

void Photo::applyPreparedMeta(PreparedMeta &&prepared)
{
    // Those told of the offset and the facets see the new summary as read beside the former
    // shifted one, as they always have; the two are one again at the end when nothing moved.
    m_rawMetaApart = std::make_unique<std::optional<PhotoMeta>>(std::move(prepared.read));
    setSearchCache(std::nullopt);
    setTimeOffset(prepared.timeOffset);
    m_facets = std::move(prepared.facets);
    m_facetKeys = std::move(prepared.facetKeys);
    Q_EMIT facetsChanged();
    // PhotoMeta has no equality: every write notifies, as setMeta does.
    m_meta = std::move(prepared.shifted);
    if (!prepared.dateMoved)
        m_rawMetaApart.reset();
    Q_EMIT metaChanged();
}

void Photo::setFacets(const QHash<Facet, QList<FacetValue>> &facets)
{
    m_facets = facets;
    m_facetKeys = labelKeys(facets);
    Q_EMIT facetsChanged();
}
