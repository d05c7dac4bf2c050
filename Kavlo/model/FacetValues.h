#pragma once

#include "model/Facet.h"
#include "model/FacetValue.h"
#include "model/PhotoMeta.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

// The facet values of one photo: for each of the 32 facets a non-empty list of values (one
// value, or one per keyword, person or file type), the no-data value where nothing is known.
// Computed from the metadata summary (its capture date already moved by the camera clock
// offset), the photo's files and their creation and modification dates. Pure; any thread.
QHash<Facet, QList<FacetValue>> facetValues(const PhotoMeta &meta, const QStringList &files,
    const std::optional<QDateTime> &fileCreated, const std::optional<QDateTime> &fileModified);
