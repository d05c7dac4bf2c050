#pragma once

#include "model/ScanResult.h"
#include "model/SearchRule.h"

#include <QList>

class LoadToken;
struct CatalogEntry;

// The advanced search over the disk catalogue: every catalogued image of every volume tested
// against the rules as a photo of the catalogue's data, the hits handed to the folder loader
// with their catalogue data (volume, offline flag and, for a hit that cannot be opened now, its
// stored thumbnail) in ScanResult::extras, by the hit's position in `items`. Runs on the
// loader's background task; a cancelled search returns what it has found.
namespace Catalog {

// At most this many hits per search.
inline constexpr int kSearchLimit = 20'000;

// The search item of one entry of a volume whose base (where it is mounted now, or its stored
// root) is `base`.
ScannedItem catalogItem(const CatalogEntry &entry, const QString &base);

ScanResult searchCatalogEntries(
    bool all, const QList<SearchRule> &rules, const LoadToken &token, int limit = kSearchLimit);

} // namespace Catalog
